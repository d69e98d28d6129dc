// The engine system that owns the Lua interpreter: the list of the level's script components,
// loading their files into environments of their own, and calling their callbacks. Depends on the
// Lua binding layer and the Script component.
//
// Scripts get the language and what the script interface registers, no standard library. Files
// are text chunks under "res/"; every call into a script is protected, and a script that fails
// to load is reported in one line without keeping the others from loading. A script that never
// returns is ended once the program is asked to quit (ScriptWatchdog).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/ISystem.h"
#include "core/LimitedErrorStream.h"
#include "scripting/LuaState.h"
#include "scripting/Script.h"
#include "scripting/ScriptWatchdog.h"

namespace tork {

class Entity;
class WindowSystem;

class ScriptSystem : public system::ISystem {
public:
    // Installs part of the script interface; run in the order added at every reload.
    using Registration = std::function<void(LuaState&)>;
    // The current scene's state.
    using SceneStateSource = std::function<int()>;

    // The scene states the scripts care about (the scene's own enumeration has the same values).
    static constexpr int SCENE_PLAY = 0;
    static constexpr int SCENE_EDITOR_PAUSE = 1;
    static constexpr int SCENE_GAME_PAUSE = 2;
    static constexpr int SCENE_START = 3;

    // Creates the interpreter and becomes the process-wide scripting system.
    ScriptSystem();
    // Stops listening for focus changes and closes the interpreter; scripts still holding
    // callbacks find them empty.
    ~ScriptSystem() override;
    ScriptSystem(const ScriptSystem&) = delete;
    ScriptSystem& operator=(const ScriptSystem&) = delete;

    // The scripting system constructed last and not yet destroyed; null when there is none.
    static ScriptSystem* get();

    // Listens to the window system's focus changes, when there is one. Done here rather than at
    // construction so that listeners added by earlier systems' inits (the music volume) go first.
    void init() override;
    // RELOAD_SCRIPTS: registers the script interface again and reloads every listed script.
    void handleMessage(msg::Message* message) override;
    // In PLAY and GAME_PAUSE: the mouse dispatch to the input system, then every script's
    // "update". The arguments are not used.
    void update(float dt, int* steps) override;
    std::string getName() const override { return "Scripting"; }

    // Appends the script; with load, loads it at once (an entity taken from a pool).
    void addScript(Script* script, bool load);
    // The first listed entry equal to script becomes null; the list keeps its length.
    void removeScript(Script* script);
    void clearScripts();

    // Runs the script's file in its environment (a new one when newEnvironment), fetches its
    // callbacks and calls "init". False, after one line on the error stream, when the file is
    // refused or fails to load or run; the script's callbacks are then empty.
    bool loadScript(Script* script, bool newEnvironment);
    // Gives the script a new environment, filled by populateEnvironment.
    void createEnvironment(Script* script);
    // Sets the entity, the script, the entity's components and the script's variables in the
    // environment. A variable whose value does not fit its data type is skipped with one line.
    void populateEnvironment(Entity* entity, Script* script, const LuaRef& environment);

    // "onGameFocused" / "onGameUnfocused" of every listed script, in PLAY and GAME_PAUSE only.
    void broadcastGameFocused();
    void broadcastGameUnfocused();

    // Runs the registrations of the script interface in the order they were added.
    void registerScriptApi();
    void addInterfaceRegistration(Registration registration);

    // Where the scene state comes from; without one the state is the start state.
    void setSceneStateSource(SceneStateSource source) { sceneState = std::move(source); }
    int getSceneState() const;
    // The system that runs the scripts' mouse callbacks on MOUSE_DISPATCH; none skips the dispatch.
    void setInputSystem(system::ISystem* input) { inputSystem = input; }

    LuaState& getLuaState() { return luaState; }
    const std::vector<Script*>& getScripts() const { return scripts; }
    std::uint32_t getScriptCount() const { return scriptCount; }

    // A level names the file: only relative paths under "res/" with no ".." part are loaded.
    static bool isAllowedScriptPath(const std::string& path);

    // One line on the error stream for an error a script raised: "Scripting: <where>: <message>",
    // where names the file and the callback. A script failing every frame must not bury
    // everything else: each kind of line is shown a few times until the next reload or level
    // unload, which then says how many more were held back.
    static void reportScriptError(const std::string& where, const std::string& message);

private:
    // A file compiled once for every script that uses it, until the next reload.
    struct SharedChunk {
        LuaRef code;
        bool running = false;
    };

    LuaResult runFileShared(const std::string& file, const LuaRef& environment);
    void setVariables(const LuaRef& environment, Script& script);
    bool scriptsRun() const;
    void broadcast(Script::Callback Script::*callback);

    // Restarts the limit on repeated error lines, summing up what the last one held back.
    void restartErrorLimit();
    std::ostream& errorStream();

    LuaState luaState;
    std::vector<Script*> scripts;  // not owning; removed entries are null
    std::uint32_t scriptCount = 0; // always scripts.size()
    std::vector<Registration> registrations;
    std::unordered_map<std::string, std::shared_ptr<SharedChunk>> chunks;
    // Stops a script that never returns when the program quits; goes before the interpreter.
    std::unique_ptr<ScriptWatchdog> watchdog;
    SceneStateSource sceneState;
    system::ISystem* inputSystem = nullptr;
    WindowSystem* focusWindow = nullptr; // the window system listened to, if any
    int focusListener = 0;
    // Script errors reach the error stream through this.
    LimitedErrorStream errors;
};

} // namespace tork
