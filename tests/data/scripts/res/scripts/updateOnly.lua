-- Defines only "update": every other callback is nil.
function update() log(name, "update") end
