// The Lua side of the scene: the enumeration "SceneState" and the usertype "GameSceneBase".
#include "game/GameSceneBase.h"
#include "graphics/Graphics.h"
#include "scripting/LuaState.h"
#include "scripting/LuaUsertype.h"

namespace tork {

namespace {

// Scripts may run, pause and resume, never enter the start state: that would unload the level,
// and with it the script, under the running callback.
int setStateFromLua(lua_State* L) {
    GameSceneBase& scene = lua::check<GameSceneBase>(L, 1);
    const int value = lua::check<int>(L, 2);
    const bool fullViewport = lua::check<bool>(L, 3);
    const SceneState requested = static_cast<SceneState>(value);
    if (requested != SceneState::PLAY && requested != SceneState::EDITOR_PAUSE &&
        requested != SceneState::GAME_PAUSE)
        lua::argError(
            L, 2, lua_pushfstring(L, "SceneState.PLAY, EDITOR_PAUSE or GAME_PAUSE expected, got %d", value));
    // While the editor is on, its play controls alone choose the game view ("Fullscreen On
    // Play"): a level's own pause and resume keep the view the designer is testing in.
    const Graphics* graphics = Graphics::get();
    scene.setState(requested, fullViewport && !(graphics && graphics->isEditorUIOn()));
    return 0;
}

} // namespace

void GameSceneBase::registerLuaBindings(LuaState& lua) {
    lua.setEnumeration("SceneState", {
                                         {"PLAY", static_cast<lua_Integer>(SceneState::PLAY)},
                                         {"EDITOR_PAUSE", static_cast<lua_Integer>(SceneState::EDITOR_PAUSE)},
                                         {"GAME_PAUSE", static_cast<lua_Integer>(SceneState::GAME_PAUSE)},
                                     });
    LuaUsertype::of<GameSceneBase>(lua, "GameSceneBase")
        .methods({
            {"getState", lua::method<&GameSceneBase::getState>},
            {"setState", setStateFromLua},
            {"loadScene", lua::method<&GameSceneBase::loadSceneFromScript>},
        });
}

} // namespace tork
