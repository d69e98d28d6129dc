/*
 * Reads, writes, copies and runs the Script component. Full and blueprint entries share one
 * builder: a full entry attaches its script to the entity, while a blueprint entry hands the
 * script back to its caller. A prefab entry only renames the file of a script the entity already
 * has. CALLBACK_NAMES and CALLBACK_SLOTS are parallel tables that let call() turn a Lua name into
 * a callback member. Errors raised by callbacks go through reportCallbackError to
 * ScriptSystem::reportScriptError.
 */
#include "scripting/Script.h"

#include <cstring>
#include <iostream>

#include "core/MemoryManager.h"
#include "entity/Entity.h"
#include "entity/JsonFile.h"
#include "scripting/LuaRef.h"
#include "scripting/LuaState.h"
#include "scripting/ScriptSystem.h"

namespace tork {

namespace {

// The same key is used for reading an entity's entry and for writing it back.
const char* const MEMBER = "ScriptComponent";

// Full and blueprint entries read alike.
Script* build(Entity& entity, const Json::Value& object, const ReadContext& ctx) {
    const std::string where = ctx.whereFor(MEMBER);
    const Json::Value& obj = json::asObject(object, where);
    std::string filename;
    json::readString(obj, "filename", filename, where);
    Script* script = nullptr;
    // A "variables" member that is null still takes the second branch, but it leaves the list
    // empty and prints no message.
    if (!obj.isMember("variables")) {
        script = allocateComponent<Script>(&entity, filename);
    } else {
        std::vector<ScriptVariable> variables;
        const Json::Value& list = obj["variables"];
        if (!list.isArray() && !list.isNull())
            std::cerr << where << ": member 'variables' is not an array; no variables" << std::endl;
        // Testing isArray in the loop condition means a non-array runs the loop zero times.
        for (Json::ArrayIndex i = 0; list.isArray() && i < list.size(); ++i) {
            const Json::Value& element = list[i];
            const std::string at = where + ": variables[" + std::to_string(i) + "]";
            if (!element.isObject()) {
                std::cerr << at << ": not an object; variable skipped" << std::endl;
                continue;
            }
            ScriptVariable variable;
            json::readString(element, "name", variable.name, at);
            json::readString(element, "dataType", variable.dataType, at);
            // A missing "value" reads as JSON null and is stored as it is. setVariables later
            // reports that a null does not fit when its type is int, and skips it.
            variable.value = element["value"];
            variables.push_back(std::move(variable));
        }
        // allocateComponent may return null, and the check below handles that case.
        script = allocateComponent<Script>(&entity, filename, variables);
    }
    if (!script) std::cerr << where << ": no room for the script; entity left without one" << std::endl;
    return script;
}

} // namespace

// The order here must match CALLBACK_SLOTS index for index. For example, names[1] "update" pairs
// with slots[1] &Script::update. A new callback needs an entry in both tables and a larger
// CALLBACK_COUNT.
const char* const Script::CALLBACK_NAMES[CALLBACK_COUNT] = {
    "init",
    "update",
    "onMouseDownEnter",
    "onMouseDownStay",
    "onMouseDownExit",
    "onMouseUp",
    "onMouseHoverEnter",
    "onMouseHoverStay",
    "onMouseHoverExit",
    "onAIDetectedLure",
    "onAIStartedEating",
    "onAIFinishedEating",
    "onGameUnfocused",
    "onGameFocused",
};

Script::Callback Script::*const Script::CALLBACK_SLOTS[CALLBACK_COUNT] = {
    &Script::init,
    &Script::update,
    &Script::onMouseDownEnter,
    &Script::onMouseDownStay,
    &Script::onMouseDownExit,
    &Script::onMouseUp,
    &Script::onMouseHoverEnter,
    &Script::onMouseHoverStay,
    &Script::onMouseHoverExit,
    &Script::onAIDetectedLure,
    &Script::onAIStartedEating,
    &Script::onAIFinishedEating,
    &Script::onGameUnfocused,
    &Script::onGameFocused,
};

Script::Script(Entity* owner, const std::string& filename) : Component(owner), filename(filename) {}

Script::Script(Entity* owner, const std::string& filename, const std::vector<ScriptVariable>& variables)
    : Component(owner), filename(filename), variables(variables) {}

// The Callback copies duplicate their Lua references. The environment is duplicated as well, so
// the copy and its source each release their own reference.
Script::Script(const Script& other)
    : Component(other), init(other.init), update(other.update), onMouseDownEnter(other.onMouseDownEnter),
      onMouseDownStay(other.onMouseDownStay), onMouseDownExit(other.onMouseDownExit),
      onMouseUp(other.onMouseUp), onMouseHoverEnter(other.onMouseHoverEnter),
      onMouseHoverStay(other.onMouseHoverStay), onMouseHoverExit(other.onMouseHoverExit),
      onAIDetectedLure(other.onAIDetectedLure), onAIStartedEating(other.onAIStartedEating),
      onAIFinishedEating(other.onAIFinishedEating), onGameUnfocused(other.onGameUnfocused),
      onGameFocused(other.onGameFocused), environment(other.environment.duplicate()),
      filename(other.filename), variables(other.variables) {}

// A script removed from its entity (the editor's inspector) must not stay listed for updates.
Script::~Script() {
    // ScriptSystem may already be gone at shutdown. removeScript only sets the list entry to null,
    // so index-based loops running at that moment keep their positions.
    if (ScriptSystem* scripting = ScriptSystem::get()) scripting->removeScript(this);
}

const LuaRef& Script::getEnvironment() const {
    return environment;
}

Component* Script::clone() const {
    return memory::create<Script>(*this);
}

void Script::serialize(Json::Value& entityObject) const {
    // If the entity object cannot hold the member, nothing is written.
    if (!json::canHoldMember(entityObject, MEMBER)) return;
    Json::Value object(Json::objectValue);
    object["filename"] = filename;
    for (const ScriptVariable& v : variables) {
        Json::Value element(Json::objectValue);
        element["name"] = v.name;
        element["dataType"] = v.dataType;
        element["value"] = v.value;
        // The first append creates the array. With no variables the member is never created, so
        // "variables" is left out.
        object["variables"].append(element);
    }
    entityObject[MEMBER] = object;
}

void Script::readFull(Entity& entity, const Json::Value& object, const ReadContext& ctx) {
    // When build returns null, the entity is left without a script. The message has already been
    // printed.
    if (Script* script = build(entity, object, ctx)) entity.addComponent(script);
}

Component* Script::readBlueprint(Entity& entity, const Json::Value& object, const ReadContext& ctx) {
    return build(entity, object, ctx);
}

void Script::readPrefab(Entity& entity, const Json::Value& object, const ReadContext& ctx) {
    // A prefab entry only adjusts a script cloned from the blueprint. When there is none, the
    // entry is ignored.
    Script* script = entity.getComponent<Script>();
    if (!script) return;
    const std::string where = ctx.whereFor(MEMBER);
    if (!object.isObject()) {
        if (!object.isNull())
            std::cerr << where << ": not an object; the blueprint's script kept" << std::endl;
        return;
    }
    // An absent name keeps the blueprint's file rather than leaving the clone with no script.
    json::readString(object, "filename", script->filename, where);
}

namespace {

// label is the std::string pointer from callbackLabel, carried as a void pointer. When it is null,
// the error is labelled "script".
void reportCallbackError(const void* label, const char* message, std::size_t length) {
    const auto* where = static_cast<const std::string*>(label);
    ScriptSystem::reportScriptError(where ? *where : "script", std::string(message, length));
}

} // namespace

// Called every frame for every script: an empty callback and the error text are left to
// callDropped, which looks the state up once and words an error only when there is one.
void Script::Callback::operator()() const {
    // The label is handed over before the call, which may release this callback.
    function.callDropped(&reportCallbackError, label);
}

void Script::call(const char* callbackName) const {
    if (!callbackName) return;
    // This is a linear strcmp search over the fourteen names. For example, "onMouseUp" matches at
    // index 5, which selects &Script::onMouseUp.
    for (int i = 0; i < CALLBACK_COUNT; ++i)
        if (std::strcmp(CALLBACK_NAMES[i], callbackName) == 0) {
            const Callback& callback = this->*CALLBACK_SLOTS[i];
            if (!callback.empty()) callback();
            return;
        }
}

} // namespace tork
