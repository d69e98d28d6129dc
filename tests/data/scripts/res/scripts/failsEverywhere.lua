-- Every callback fails its own way, so each error line can be told apart.
function init() failInInit() end
function update() failInUpdate() end
function onMouseUp() failInMouseUp() end
function onGameFocused() failInFocus() end
