-- Grows a table of tables without end; "made" counts what it got before memory ran out.
local keep = {}
made = 0
function update()
    while true do
        keep[#keep + 1] = {made}
        made = made + 1
    end
end
