-- A tool button of the tool bar. The level file gives it the variable tool (a CursorState value);
-- a click hands it to the level's script, which keeps the cursor and the bar's frame in step.

function onMouseHoverEnter()
    Sound:playMusic(SoundCode.UI_click)
end

function onMouseUp()
    local level = GameObject:findWithTag("Level")
    if level ~= nil then
        local rules = level:getScriptComponent():getEnvironment()
        if rules ~= nil and rules.chooseTool ~= nil then
            rules.chooseTool(tool)
            return
        end
    end
    Cursor:setState(tool)
end
