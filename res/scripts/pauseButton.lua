-- The pause button: a click pauses the game and a second click lets it run on. Scripts keep
-- running while the game is paused, so the button can always be clicked again; the level
-- scripts hold their clocks while the scene is in GAME_PAUSE.

function onMouseHoverEnter()
    Sound:playMusic(SoundCode.UI_click)
end

function onMouseDownEnter()
    renderer:setTextureState(TextureState.SELECTED)
end

function onMouseUp()
    if Scene:getState() == SceneState.GAME_PAUSE then
        Scene:setState(SceneState.PLAY, true)
        renderer:setTextureState(TextureState.DEFAULT)
    else
        Scene:setState(SceneState.GAME_PAUSE, true)
        renderer:setTextureState(TextureState.SELECTED)
    end
end

function onMouseDownExit()
    renderer:setTextureState(TextureState.DEFAULT)
end
