-- Keeps every object it makes, until the interpreter has no memory left for more.
local keep = {}
function update()
    for i = 1, 200000 do keep[#keep + 1] = Entity.new() end
end
