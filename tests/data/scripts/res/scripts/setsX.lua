-- A top-level assignment lands in this script's environment only.
x = 1
function init() log(name, "init") end
