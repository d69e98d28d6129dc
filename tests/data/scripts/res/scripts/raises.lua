-- Compiles, but its main chunk fails before any callback is defined.
notDefinedAnywhere()
function init() log(name, "init") end
