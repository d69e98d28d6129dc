#include "scripting/ScriptSystem.h"

#include <algorithm>
#include <exception>
#include <iostream>
#include <memory>
#include <unordered_set>
#include <utility>

#include "core/FileReader.h"
#include "core/Message.h"
#include "entity/Entity.h"
#include "platform/WindowSystem.h"
#include "scripting/LuaBindings.h"
#include "scripting/ScriptInterface.h"

namespace tork {

namespace {

ScriptSystem* instance = nullptr;

// The first line of an error: a runtime error's traceback follows on the next lines.
std::string firstLine(const std::string& text) {
    return text.substr(0, text.find('\n'));
}

// The load-error text: "sol: <status> error: <message>".
std::string loadError(const LuaResult& result) {
    std::string text = std::string("sol: ") + LuaState::statusName(result.status) + " error";
    if (!result.message.empty()) text += ": " + firstLine(result.message);
    return text;
}

const char* jsonTypeName(const Json::Value& value) {
    switch (value.type()) {
    case Json::nullValue:
        return "null";
    case Json::intValue:
    case Json::uintValue:
    case Json::realValue:
        return "a number";
    case Json::stringValue:
        return "a string";
    case Json::booleanValue:
        return "a boolean";
    case Json::arrayValue:
        return "an array";
    case Json::objectValue:
        return "an object";
    }
    return "a value";
}

// The registrations run inside a protected call, so that a Lua error raised while registering
// (out of memory, a registration's own mistake) is reported instead of ending the process.
int runRegistrations(lua_State* L) {
    auto* work =
        static_cast<std::pair<std::vector<ScriptSystem::Registration>*, LuaState*>*>(lua_touserdata(L, 1));
    lua_settop(L, 0);
    for (const ScriptSystem::Registration& registration : *work->first)
        if (registration) registration(*work->second);
    return 0;
}

// One copy of each "<file>: <callback>" text for the life of the process: a callback refers to it
// without owning it, so a call that releases its own callback can still be named. There are
// only as many as script files times callback names.
const std::string* callbackLabel(const std::string& text) {
    static std::unordered_set<std::string>* const labels = new std::unordered_set<std::string>();
    return &*labels->insert(text).first;
}

} // namespace

ScriptSystem::ScriptSystem() : errors("Scripting") {
    instance = this;
    watchdog = std::make_unique<ScriptWatchdog>(luaState);
    // Scripts reach each other's environments through "getEnvironment".
    setScriptEnvironmentSource([](const Script& script) -> const LuaRef* {
        const LuaRef& environment = script.getEnvironment();
        return environment.valid() ? &environment : nullptr;
    });
}

ScriptSystem::~ScriptSystem() {
    watchdog.reset();
    // The window system goes last, so it normally still exists here; one that was replaced is
    // not ours to touch.
    if (focusWindow && WindowSystem::get() == focusWindow) focusWindow->removeFocusListener(focusListener);
    focusWindow = nullptr;
    if (instance == this) {
        instance = nullptr;
        setScriptEnvironmentSource(nullptr);
    }
}

void ScriptSystem::restartErrorLimit() {
    errors.restart();
}

std::ostream& ScriptSystem::errorStream() {
    return errors.stream();
}

void ScriptSystem::reportScriptError(const std::string& where, const std::string& message) {
    std::ostream& out = instance ? instance->errorStream() : std::cerr;
    out << "Scripting: " << where << ": " << message << std::endl;
}

ScriptSystem* ScriptSystem::get() {
    return instance;
}

void ScriptSystem::init() {
    if (focusWindow) return;
    focusWindow = WindowSystem::get();
    if (!focusWindow) return;
    // The listener finds the scripting system when it fires, so a focus change while there is
    // none does nothing.
    focusListener = focusWindow->addFocusListener([](bool focused) {
        ScriptSystem* scripting = ScriptSystem::get();
        if (!scripting) return;
        if (focused) {
            scripting->broadcastGameFocused();
        } else {
            scripting->broadcastGameUnfocused();
        }
    });
}

int ScriptSystem::getSceneState() const {
    return sceneState ? sceneState() : SCENE_START;
}

bool ScriptSystem::scriptsRun() const {
    const int state = getSceneState();
    return state == SCENE_PLAY || state == SCENE_GAME_PAUSE;
}

void ScriptSystem::addInterfaceRegistration(Registration registration) {
    registrations.push_back(std::move(registration));
}

void ScriptSystem::registerScriptApi() {
    lua_State* L = luaState.get();
    std::pair<std::vector<Registration>*, LuaState*> work(&registrations, &luaState);
    lua_pushcfunction(L, &runRegistrations);
    lua_pushlightuserdata(L, &work);
    if (lua_pcall(L, 1, 0, 0) != LUA_OK) {
        const char* message = lua_tostring(L, -1);
        std::cerr << "Scripting: registering the script interface failed: "
                  << (message != nullptr ? message : "(no message)") << std::endl;
        lua_pop(L, 1);
    }
}

void ScriptSystem::handleMessage(msg::Message* message) {
    if (!message || message->id != msg::RELOAD_SCRIPTS) return;
    // A reload reads every file again, and shows again the errors it brings.
    chunks.clear();
    restartErrorLimit();
    registerScriptApi();
    // Every environment is ready before any file runs, so that an "init" can reach the other
    // scripts' environments.
    for (Script* script : scripts)
        if (script) createEnvironment(script);
    // Only the scripts listed when the reload began: one appended meanwhile (a pool entity taken
    // by an "init") was loaded when it was added and would otherwise run its file twice.
    const std::size_t listed = scripts.size();
    for (std::size_t i = 0; i < listed && i < scripts.size(); ++i)
        if (Script* script = scripts[i]) loadScript(script, false);
}

void ScriptSystem::update(float dt, int* steps) {
    (void)dt;
    (void)steps;
    if (!scriptsRun()) return;
    if (inputSystem) {
        msg::Message dispatch(msg::MOUSE_DISPATCH);
        inputSystem->handleMessage(&dispatch);
    }
    // The length is read again on every pass: scripts added by a callback run in this frame too.
    for (std::size_t i = 0; i < scripts.size(); ++i)
        if (Script* script = scripts[i]) script->update();
}

void ScriptSystem::broadcast(Script::Callback Script::*callback) {
    if (!scriptsRun()) return;
    for (std::size_t i = 0; i < scripts.size(); ++i)
        if (Script* script = scripts[i]) (script->*callback)();
}

void ScriptSystem::broadcastGameFocused() {
    broadcast(&Script::onGameFocused);
}

void ScriptSystem::broadcastGameUnfocused() {
    broadcast(&Script::onGameUnfocused);
}

void ScriptSystem::addScript(Script* script, bool load) {
    if (!script) return;
    scripts.push_back(script);
    scriptCount = static_cast<std::uint32_t>(scripts.size());
    if (load) loadScript(script, true);
}

void ScriptSystem::removeScript(Script* script) {
    if (!script) return;
    auto it = std::find(scripts.begin(), scripts.end(), script);
    if (it != scripts.end()) *it = nullptr;
}

void ScriptSystem::clearScripts() {
    scripts.clear();
    scriptCount = 0;
    restartErrorLimit();
}

bool ScriptSystem::isAllowedScriptPath(const std::string& path) {
    return FileReader::isResourcePath(path);
}

void ScriptSystem::createEnvironment(Script* script) {
    if (!script) return;
    script->environment = luaState.newEnvironment();
    populateEnvironment(script->getGameObject(), script, script->environment);
}

bool ScriptSystem::loadScript(Script* script, bool newEnvironment) {
    if (!script) return false;
    if (newEnvironment || !script->environment.valid()) createEnvironment(script);
    // A script that does not load runs nothing, not even the callbacks of an earlier load.
    for (Script::Callback Script::*slot : Script::CALLBACK_SLOTS)
        script->*slot = Script::Callback();

    const std::string file = script->filename;
    if (!isAllowedScriptPath(file)) {
        errorStream() << "Scripting: cannot load \"" << file
                      << "\": a script file must be a relative path under res/ without \"..\"" << std::endl;
        return false;
    }
    // The environment is held for the run: the main chunk may give the script a new one.
    const LuaRef environment = script->environment.duplicate();
    const LuaResult result = runFileShared(file, environment);
    if (!result.ok()) {
        errorStream() << "Scripting: cannot load " << file << ": " << loadError(result) << std::endl;
        return false;
    }
    for (int i = 0; i < Script::CALLBACK_COUNT; ++i) {
        LuaRef value = luaState.getField(environment, Script::CALLBACK_NAMES[i]);
        if (!value.valid()) continue;
        Script::Callback callback;
        callback.function = std::move(value);
        callback.label = callbackLabel(file + ": " + Script::CALLBACK_NAMES[i]);
        script->*Script::CALLBACK_SLOTS[i] = std::move(callback);
    }
    script->init();
    return true;
}

// Each file is compiled once per reload, and every script using it runs that one compiled chunk
// in its own environment. A chunk that is running already (its main chunk took a pool entity with
// the same file) cannot be shared by the nested run, which compiles a copy of its own.
LuaResult ScriptSystem::runFileShared(const std::string& file, const LuaRef& environment) {
    std::shared_ptr<SharedChunk> chunk;
    if (const auto found = chunks.find(file); found != chunks.end()) {
        chunk = found->second;
    } else {
        chunk = std::make_shared<SharedChunk>();
        const LuaResult compiled = luaState.loadFile(file, chunk->code);
        if (!compiled.ok()) return compiled;
        chunks.emplace(file, chunk);
    }
    if (chunk->running) return luaState.runFile(file, environment);
    chunk->running = true;
    const LuaResult result = luaState.runShared(chunk->code, environment);
    chunk->running = false;
    return result;
}

void ScriptSystem::populateEnvironment(Entity* entity, Script* script, const LuaRef& environment) {
    if (!script) return;
    auto writeVariables = [this](LuaState&, const LuaRef& env, Script& owner) { setVariables(env, owner); };
    if (entity) {
        tork::populateEnvironment(luaState, environment, *entity, *script, writeVariables);
        return;
    }
    luaState.setField(environment, "script", script);
    setVariables(environment, *script);
}

// Each variable goes in under its name, converted by its data type; one that does not fit is
// left out with a line, and the others still go in.
void ScriptSystem::setVariables(const LuaRef& environment, Script& script) {
    for (const ScriptVariable& variable : script.variables) {
        const char* name = variable.name.c_str();
        const std::string& type = variable.dataType;
        // The JSON library throws for a value that cannot be read as the type; the value is
        // converted first and handed to Lua outside the handler.
        bool fits = true;
        bool asBool = false;
        lua_Integer asInt = 0;
        float asFloat = 0.0f;
        std::string asString;
        try {
            if (type == "bool") {
                asBool = variable.value.asBool();
            } else if (type == "int") {
                asInt = variable.value.asInt();
            } else if (type == "float") {
                asFloat = variable.value.asFloat();
            } else if (type == "string") {
                asString = variable.value.asString();
            } else {
                continue; // kept in the file, never handed to the script
            }
        } catch (const std::exception&) {
            fits = false;
        }
        if (!fits) {
            std::cerr << "Scripting: " << script.filename << ": variable '" << variable.name << "' is "
                      << jsonTypeName(variable.value) << " that does not fit its data type \"" << type
                      << "\"; skipped" << std::endl;
            continue;
        }
        if (type == "bool") {
            luaState.setField(environment, name, asBool);
        } else if (type == "int") {
            luaState.setField(environment, name, asInt);
        } else if (type == "float") {
            luaState.setField(environment, name, asFloat);
        } else {
            luaState.setField(environment, name, asString);
        }
    }
}

} // namespace tork
