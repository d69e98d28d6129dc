-- Level 1's rules. The level file gives this script its variables: timeLimit (seconds),
-- cornToWin (how many chickens must be fed), nextLevel (the level file that follows) and
-- showHints.
-- The player works with the mouse: the tool bar (or the keys G, H, T, C, A and F) chooses the
-- glove, the hammer, the trampoline or a bait; the glove carries lures and wakes frogs, the
-- hammer breaks rocks, and the other tools put a trampoline or a fresh bait where the mouse
-- is clicked, as long as their stock lasts; the hint line says how many are left. Every
-- chicken that has eaten counts towards the goal; when enough have eaten the level is won and
-- the next one follows. The clock counts down on the title and the star bar, the save data
-- keeps how often the level was started, and ENTER skips to the next level.

local elapsed = 0
local leaving = false
local won = false
local wonAt = 0
local fed = 0
local tool = CursorState.GLOVE
local title = nil
local starBar = nil
local frame = nil
local hint = nil

-- Tools that put something into the level: the pool each one takes from, how many the pool
-- holds, and the name the hint line gives the tool.
local stock = {
    {CursorState.TRAMPOLINE, "TRAMPOLINE", 3, "Trampoline"},
    {CursorState.CORN, "CORN", 6, "Corn"},
    {CursorState.APPLE, "APPLE", 4, "Apple"},
    {CursorState.FLY, "FLY", 4, "Fly"},
}
local placed = {}
-- How many each of those tools can still put down. What it puts down never comes back: an
-- eaten lure is destroyed, not returned to its pool.
local left = {}
local toolNames = {}
-- The tool bar's buttons, left to right, and the keys that choose the same tools.
local TOOL_BAR_LEFT = -760
local TOOL_BAR_STEP = 88
local TOOL_BAR_BOTTOM = 420
local DROP_HEIGHT = 48
local toolKeys = {
    {KeyCode.G, CursorState.GLOVE},
    {KeyCode.H, CursorState.HAMMER},
    {KeyCode.T, CursorState.TRAMPOLINE},
    {KeyCode.C, CursorState.CORN},
    {KeyCode.A, CursorState.APPLE},
    {KeyCode.F, CursorState.FLY},
}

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

-- What the hint line says of each tool.
local toolHints = {
    [CursorState.GLOVE] = "Glove: carry corn to the chickens, click a frog to make it sing",
    [CursorState.HAMMER] = "Hammer: five blows break the rock",
    [CursorState.TRAMPOLINE] = "Trampoline: click the ground; a creature that walks onto it bounces",
    [CursorState.CORN] = "Corn: click to drop a fresh corn for the chickens",
    [CursorState.APPLE] = "Apple: click to drop an apple that keeps the fox busy",
    [CursorState.FLY] = "Fly: click near a frog to feed it",
}

local function showHint()
    if hint == nil then
        return
    end
    local text = toolHints[tool]
    if text == nil then
        text = ""
    end
    if left[tool] ~= nil then
        if left[tool] > 0 then
            text = text .. " (" .. left[tool] .. " left)"
        else
            text = toolNames[tool] .. ": none left"
        end
    end
    if showHints then
        text = text .. "\nKeys G H T C A F choose a tool, ENTER skips the level"
    end
    hint:getTextComponent():setText(text)
end

-- Called by the tool buttons as well as the keys.
function chooseTool(chosen)
    tool = chosen
    Cursor:setState(chosen)
    if frame ~= nil then
        frame:getTransformComponent():setPosition(Vec3.new(TOOL_BAR_LEFT + TOOL_BAR_STEP * chosen, 468, 0))
    end
    showHint()
end

-- Called by a chicken's script the first time it has eaten.
function onChickenFed()
    fed = fed + 1
    if fed >= cornToWin and not won then
        won = true
        wonAt = elapsed
        Sound:playMusic(SoundCode.UI_click)
    end
end

function init()
    elapsed = 0
    leaving = false
    won = false
    fed = 0
    -- The level is laid out in the 1920 x 1080 reference space around the origin.
    Camera:setProjection(CAMPROJ.ORTHO)
    Camera:reset()
    Sound:playMusic(SoundCode.OST_mainmenu)

    local starts = SaveData:getInt("level1Starts") + 1
    SaveData:setInt("level1Starts", starts)
    SaveData:save()

    title = GameObject:findWithTag("Title")
    starBar = GameObject:findWithTag("Timer")
    frame = GameObject:findWithTag("ToolFrame")
    hint = GameObject:findWithTag("Hint")

    for i = 1, #stock do
        local chosen, pool, count, name = stock[i][1], stock[i][2], stock[i][3], stock[i][4]
        GameObject:createGameObjectPool(pool, count)
        placed[chosen] = pool
        left[chosen] = count
        toolNames[chosen] = name
    end
    GameObject:createGameObjectPool("HAMMER_HIT", 5)

    Cursor:setEnabled(true)
    chooseTool(CursorState.GLOVE)
end

-- A trampoline or a bait where the player clicked, below the tool bar.
local function placeAtCursor()
    local pool = placed[tool]
    if pool == nil or left[tool] <= 0 or not Input:getMouseTrigger(KeyCode.LEFT_MOUSE) then
        return
    end
    local at = Input:getCursorPosition(true)
    if at.y > TOOL_BAR_BOTTOM then
        return
    end
    -- Put down a little above the pointer, it falls onto whatever is below: a click on the
    -- meadow itself must not bury it in the ground, where nothing would hold it up.
    local thing = GameObject:instantiate(pool, Vec3.new(at.x, at.y + DROP_HEIGHT, 1))
    if thing == nil then
        -- Something else emptied the pool: say so rather than promise what is not there.
        left[tool] = 0
    else
        left[tool] = left[tool] - 1
        local lure = thing:getLureComponent()
        if lure ~= nil then
            lure:updatePlaceNum()
        end
        Sound:playMusic(SoundCode.UI_click)
    end
    showHint()
end

function update()
    -- The pause button and losing the focus pause the game: the clock and ENTER wait with it.
    if leaving or Scene:getState() == SceneState.GAME_PAUSE then
        return
    end
    elapsed = elapsed + fixedDeltaTime()

    if won then
        if title ~= nil then
            title:getTextComponent():setText("Level 1: Well done!   fed " .. fed .. "/" .. cornToWin)
        end
        -- A moment to see the fed chickens before the next level.
        if elapsed - wonAt >= 2 then
            leaving = true
            Camera:shake(0.3, 8)
            Scene:loadScene(nextLevel, 1.0)
        end
        return
    end

    -- Scripts have no standard library: a plain loop over the key table.
    for i = 1, #toolKeys do
        if Input:getKeyTrigger(toolKeys[i][1]) then
            chooseTool(toolKeys[i][2])
        end
    end
    placeAtCursor()

    local left = timeLimit - elapsed
    if left < 0 then
        left = 0
    end
    if title ~= nil then
        local time = convertSecToMinSec(left)
        local text = "Level 1: Feed the chickens  " .. time.minute .. ":" .. twoDigits(time.second) ..
                         "   fed " .. fed .. "/" .. cornToWin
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
