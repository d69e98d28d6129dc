-- Tells the test log about every callback it gets; "name" is a script variable.
function init() log(name, "init") end
function update() log(name, "update") end
function onGameFocused() log(name, "onGameFocused") end
function onGameUnfocused() log(name, "onGameUnfocused") end
function onMouseUp() log(name, "onMouseUp") end
