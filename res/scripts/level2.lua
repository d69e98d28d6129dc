-- Level 2's rules: shows how often level 1 was started (kept in the save data by level 1's
-- script) and goes back to level 1 when the player presses ENTER. The level file gives this
-- script its variable previousLevel.

local leaving = false

function init()
    leaving = false
    Camera:setProjection(CAMPROJ.ORTHO)
    Camera:reset()
    local title = GameObject:findWithTag("Title")
    if title ~= nil then
        local starts = SaveData:getInt("level1Starts")
        local times = starts .. " times"
        if starts == 1 then
            times = "once"
        end
        title:getTextComponent():setText("Level 2: level 1 was started " .. times .. "\nPress ENTER to go back")
    end
end

function update()
    if Scene:getState() == SceneState.GAME_PAUSE then
        return
    end
    if not leaving and Input:getKeyTrigger(KeyCode.ENTER) then
        leaving = true
        Sound:playMusic(SoundCode.UI_click)
        Scene:loadScene(previousLevel, 0.5)
    end
end
