-- Level 1's rules. The level file gives this script its variables: timeLimit (seconds),
-- cornToWin, nextLevel (the level file that follows) and showHints.
-- It counts the time down on the title and the star bar, keeps how often the level was started
-- in the save data, plays the music, and moves on to the next level when the time is up or the
-- player presses ENTER.

local elapsed = 0
local leaving = false
local title = nil
local starBar = nil

local function twoDigits(n)
    if n < 10 then
        return "0" .. n
    end
    return "" .. n
end

local function starsFor(share)
    if share > 0.66 then
        return TextureState.BAR_THREE_STAR
    elseif share > 0.33 then
        return TextureState.BAR_TWO_STAR
    elseif share > 0 then
        return TextureState.BAR_ONE_STAR
    end
    return TextureState.BAR_EMPTY
end

function init()
    elapsed = 0
    leaving = false
    -- The level is laid out in the 1920 x 1080 reference space around the origin.
    Camera:setProjection(CAMPROJ.ORTHO)
    Camera:reset()
    Sound:playMusic(SoundCode.OST_mainmenu)

    local starts = SaveData:getInt("level1Starts") + 1
    SaveData:setInt("level1Starts", starts)
    SaveData:save()

    title = GameObject:findWithTag("Title")
    starBar = GameObject:findWithTag("Timer")
end

function update()
    -- The pause button and losing the focus pause the game: the clock and ENTER wait with it.
    if leaving or Scene:getState() == SceneState.GAME_PAUSE then
        return
    end
    elapsed = elapsed + fixedDeltaTime()
    local left = timeLimit - elapsed
    if left < 0 then
        left = 0
    end

    if title ~= nil then
        local time = convertSecToMinSec(left)
        local text = "Level 1: Feed the chickens  " .. time.minute .. ":" .. twoDigits(time.second)
        if showHints then
            text = text .. "\nPress ENTER for the next level"
        end
        title:getTextComponent():setText(text)
    end
    if starBar ~= nil then
        starBar:getRendererComponent():setTextureState(starsFor(left / timeLimit))
    end

    if left <= 0 or Input:getKeyTrigger(KeyCode.ENTER) then
        leaving = true
        Sound:playMusic(SoundCode.UI_click)
        Camera:shake(0.3, 8)
        Scene:loadScene(nextLevel, 1.0)
    end
end

-- Entering PLAY from PLAY starts every script afresh, so only a paused game is resumed.
function onGameUnfocused()
    if Scene:getState() == SceneState.PLAY then
        Scene:setState(SceneState.GAME_PAUSE, true)
    end
end

function onGameFocused()
    if Scene:getState() == SceneState.GAME_PAUSE then
        Scene:setState(SceneState.PLAY, true)
    end
end
