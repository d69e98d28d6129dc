// The engine system that holds the scene state, the level paths, the fade object and the level
// change with its fade-out, swap and fade-in. The game's own scene derives from it and is the
// last system of the engine. Depends on the graphics system, the camera, the audio service and
// the entity factory; the scripting system is reached through hooks.
#pragma once

#include <functional>
#include <string>

#include "core/ISystem.h"
#include "game/SceneState.h"
#include "game/Transitions.h"

namespace tork {

class LuaState;
namespace msg {
struct Message;
}

class GameSceneBase : public system::ISystem {
public:
    static constexpr const char* DEFAULT_LEVEL_PATH = "res/json/level2.json";
    static constexpr const char* FADE_TEXTURE = "res/graphics/misc/black.png";
    static constexpr int FADE_LAYER = 3;        // the overlay, drawn over everything
    static constexpr int FADE_SIZE_FACTOR = 20; // the fade quad is 20 client sizes wide and high
    static constexpr int KEY_R = 82;            // resets the camera in the editor

    // What the scene needs of systems it does not own. Each may be empty.
    struct Hooks {
        // Hands a message straight to the scripting system (RELOAD_SCRIPTS); empty: not sent.
        std::function<void(msg::Message& message)> sendToScripts;
        // The scripting system's Lua state; empty or null: no globals are published.
        std::function<LuaState*()> scriptState;
        // Stops every play of the audio service; empty: the game's audio service.
        std::function<void()> stopAllMusic;
        // A key pressed this frame and not in the previous one (Windows virtual-key code);
        // empty: no key is ever pressed.
        std::function<bool(int key)> keyTriggered;
    };

    GameSceneBase();
    // Stops being the current scene; the fade quad and its renderer go.
    ~GameSceneBase() override;
    GameSceneBase(const GameSceneBase&) = delete;
    GameSceneBase& operator=(const GameSceneBase&) = delete;

    void handleMessage(msg::Message* message) override { (void)message; }
    std::string getName() const override { return "Scene Base"; }
    // The fade quad: black, 20 client sizes, on the overlay layer; the graphics system is told
    // to read the scene state from the current scene.
    void init() override;

    // Applies the new state to the derived scene's own objects.
    virtual void onStateChanged() = 0;
    // Drops the running level.
    virtual void unload() = 0;
    virtual void reportMemory() = 0;

    SceneState getState() const { return state; }
    // The state is stored first, so every effect already sees it. PLAY reloads the scripts when
    // coming from PLAY, the start state or, with a level change pending, GAME_PAUSE; then the
    // derived scene's objects follow, then the full viewport when asked. EDITOR_PAUSE sets the
    // editor viewport. The start state unloads the level, initialises the scene again (loading
    // levelPath), stops the music and sets the editor viewport.
    void setState(const SceneState& newState, const bool& fullViewport);
    // Starts a level change: a fade-out of t seconds, then in later steps the swap to path and a
    // fade-in of t seconds. A request during the fade-out replaces the path and time; one during
    // the fade-in is kept and starts when the fade-in ends.
    void loadScene(const std::string& path, const float& t);
    // The scripts' "loadScene": the same, for relative paths under res/ without ".." only; any
    // other path is refused in one line and changes nothing.
    void loadSceneFromScript(const std::string& path, const float& t);
    // Also sets the graphics system's flag.
    void setDebugDraw(const bool& on);
    void setPlayOnStart(bool on) { playOnStart = on; }
    // A test run from the editor: play-on-start still enters PLAY after a level change, but the
    // editor stays on, so its Stop can always bring the level back.
    void setEditorTest(bool on) { editorTest = on; }
    // Drops a level change that has been asked for or is fading: the fade object is cleared and
    // no swap follows.
    void cancelLevelChange();

    // One fixed step each, called by the derived scene.
    void updateCamera();
    void updateTransition();
    void drawDebugOverlay();

    Hooks& getHooks() { return hooks; }
    // The number of RELOAD_SCRIPTS messages the scene has sent.
    unsigned getScriptReloadCount() const { return scriptReloads; }
    bool isLevelChangeQueued() const { return changeQueued; }
    // How many levels a level change has swapped in so far: whatever names the level (a path
    // the editor sets, a file saved under another name), only a swap changes what is played.
    unsigned getLevelChangeCount() const { return levelChanges; }

    // The enumeration table "SceneState" (without the start state) and the usertype
    // "GameSceneBase" with "getState", "setState" and "loadScene".
    static void registerLuaBindings(LuaState& lua);

    std::string levelPath = DEFAULT_LEVEL_PATH; // the level the next initialisation loads
    std::string savePath = levelPath;           // what the editor's "Quick Save" writes
    bool debugDraw = false;
    bool transitioning = false; // a level change is running
    bool fadingIn = false;      // that level change is in its fade-in half
    bool playOnStart = false;   // enter PLAY at the end of every initialisation
    bool editorTest = false;    // playing from the editor's Play: the editor is never turned off
    bool loadPending = false;   // a level change was asked for and the new level is not loaded yet
    SceneState state = SceneState::START;
    Transitions transitions; // the Lua global "Transition"
    std::string nextLevelPath;
    float fadeTime = 1.0f; // seconds, each half of the running level change

    // Through the hook when one is set, else the game's audio service.
    void stopAllMusic();

protected:
    void sendReloadScripts();

    Hooks hooks;

private:
    unsigned scriptReloads = 0;
    unsigned levelChanges = 0;
    bool changeQueued = false; // asked for during a fade-in; starts when it ends
};

} // namespace tork
