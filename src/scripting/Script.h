// The component that attaches a Lua file to an entity: the file's path, the typed values a level
// designer sets per entity (script variables) and, once the scripting system has loaded the file,
// the script's own Lua environment and its fourteen callbacks.
#pragma once

#include <string>
#include <vector>

#include <json/json.h>

#include "entity/Component.h"
#include "entity/ReadContext.h"
#include "scripting/LuaRef.h"

namespace tork {

class Entity;
class ScriptSystem;

// A per-entity value handed to the script under name. dataType is "bool", "int", "float" or
// "string"; any other text is kept and written back but never reaches the script.
struct ScriptVariable {
    std::string name;
    std::string dataType;
    Json::Value value; // as read, of whatever JSON type; converted by dataType when handed over
};

class Script : public Component {
public:
    // One of the script's callbacks: a Lua value held in the interpreter's registry, called as a
    // protected call without arguments whose results are dropped. An error it raises is one
    // line naming the file and the callback (ScriptSystem::reportScriptError); the game goes on.
    // An empty one (the file does not define the name, or the script was never loaded) does
    // nothing. A copy refers to the same Lua function through a reference of its own.
    class Callback {
    public:
        Callback() = default;
        Callback(const Callback& other) : function(other.function.duplicate()), label(other.label) {}
        Callback& operator=(const Callback& other) {
            if (this != &other) {
                function = other.function.duplicate();
                label = other.label;
            }
            return *this;
        }
        Callback(Callback&&) noexcept = default;
        Callback& operator=(Callback&&) noexcept = default;

        void operator()() const;
        bool empty() const { return !function.valid(); }

    private:
        friend class ScriptSystem;
        LuaRef function; // empty once the interpreter has closed
        // "<file>: <callback name>", as its error line names it. Kept for the whole run, so
        // it outlives the call even when the call releases this callback.
        const std::string* label = nullptr;
    };

    static constexpr int CALLBACK_COUNT = 14;
    // The Lua names in slot order, the order of the callback members below.
    static const char* const CALLBACK_NAMES[CALLBACK_COUNT];
    static Callback Script::*const CALLBACK_SLOTS[CALLBACK_COUNT];

    Script(Entity* owner, const std::string& filename);
    Script(Entity* owner, const std::string& filename, const std::vector<ScriptVariable>& variables);
    // A copy shares the source's environment table and callbacks: the same Lua values, never
    // copies of them. A copy of a script that was never loaded is as empty as its source.
    Script(const Script& other);
    ~Script() override;

    // Runs the callback of that name ("onMouseUp", ...); an unknown name or an empty slot does nothing.
    void call(const char* callbackName) const;

    Component* clone() const override;
    void drawInspector() override; // src/editor/ScriptPanel.cpp
    // Writes "ScriptComponent": "filename" and, when there are any, "variables". Prefab
    // instances write the whole object too.
    void serialize(Json::Value& entityObject) const override;

    // Full and blueprint entries: "filename" and the optional "variables". An element of
    // "variables" that is not an object is reported in one line and skipped.
    static void readFull(Entity& entity, const Json::Value& object, const ReadContext& ctx);
    static Component* readBlueprint(Entity& entity, const Json::Value& object, const ReadContext& ctx);
    // Replaces only the clone's file name, and only when the object gives one; the variables
    // stay the blueprint's.
    static void readPrefab(Entity& entity, const Json::Value& object, const ReadContext& ctx);

    // The script's environment: its file's globals live there, and reads of missing names fall
    // back to the global table. An empty reference until the script is loaded.
    const LuaRef& getEnvironment() const;

    Callback init;
    Callback update;
    Callback onMouseDownEnter;
    Callback onMouseDownStay;
    Callback onMouseDownExit;
    Callback onMouseUp;
    Callback onMouseHoverEnter;
    Callback onMouseHoverStay;
    Callback onMouseHoverExit;
    Callback onAIDetectedLure;
    Callback onAIStartedEating;
    Callback onAIFinishedEating;
    Callback onGameUnfocused;
    Callback onGameFocused;
    // A copy refers to the same table; replaced by the scripting system at each load.
    LuaRef environment;
    std::string filename; // relative to the working directory, used as stored
    std::vector<ScriptVariable> variables;
};

} // namespace tork
