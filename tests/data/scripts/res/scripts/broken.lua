-- Does not compile.
function init( log(name, "init") end
