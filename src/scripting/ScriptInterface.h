// What a Lua script sees of the engine: every usertype and enumeration table, the globals naming
// the engine's single instances, the free functions, and each script's environment entries.
// Depends on the binding layer and the registrations beside each class (LuaBindings.h).
#pragma once

#include <functional>

namespace tork {

class Entity;
class LuaRef;
class LuaState;
class Script;

// Registers the usertypes and enumeration tables in their fixed order, then sets the globals to
// the engine's current instances, then the free functions. Run again on every script reload:
// types are extended in place, so objects already in Lua keep working.
void registerScriptInterface(LuaState& lua);

// Hands a script its variables, converted by their data types; owned by the scripting system.
using ScriptVariableWriter = std::function<void(LuaState& lua, const LuaRef& environment, Script& script)>;

// Fills a script's environment: "entity", "script", then each component the entity has
// ("renderer", "transform", "collider", "animator", "particleEmitter", "ai", "lure"), then the
// script's variables through writeVariables (none when it is empty), then "text". A component the
// entity lacks is left unset, so the name reads nil; a variable may replace a component entry,
// and "text" replaces a variable of that name.
void populateEnvironment(LuaState& lua, const LuaRef& environment, Entity& entity, Script& script,
                         const ScriptVariableWriter& writeVariables = nullptr);

} // namespace tork
