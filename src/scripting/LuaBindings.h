// The Lua registration of each engine class (defined in the lua_<Class>.cpp file beside the
// class) and the checks they share. The script interface calls the registrations in its order.
#pragma once

#include <lua.hpp>

#include <cstddef>

#include "core/Enums.h"

namespace tork {

class LuaRef;
class LuaState;
class Script;

// core/lua_Math.cpp
void registerMathBindings(LuaState& lua);      // "Point", "Vec2", "Vec3"
void registerTextureStateEnums(LuaState& lua); // "TextureState", "AnimState"
void registerMinSecBindings(LuaState& lua);    // "MinSec"
// "fixedDeltaTime", "convertSecToMinSec", "getRandomFloat"
void registerMathFunctions(LuaState& lua);

// core/lua_Engine.cpp
void registerEngineBindings(LuaState& lua);

// entity/
void registerSaveDataBindings(LuaState& lua);
void registerTransformBindings(LuaState& lua);
void registerEntityBindings(LuaState& lua);
// "getParticleEmitterComponent", added to "Entity" after every other type is registered.
void registerEntityParticleEmitterBinding(LuaState& lua);
void registerEntityFactoryBindings(LuaState& lua);

// platform/, graphics/, audio/
void registerWindowSystemBindings(LuaState& lua);
void registerInputSystemBindings(LuaState& lua); // "KeyCode", then "InputSystem"
void registerGameCameraBindings(LuaState& lua);  // "GameCamera", then "CAMPROJ"
void registerRendererBindings(LuaState& lua);
void registerTextBindings(LuaState& lua);
void registerAnimatorBindings(LuaState& lua);
void registerSoundBindings(LuaState& lua); // "Sound", then "SoundCode"

// simulation/
void registerColliderBindings(LuaState& lua);
void registerAIBindings(LuaState& lua); // "AIState", "AIType", then "AI"
void registerLureBindings(LuaState& lua);
void registerParticleEmitterBindings(LuaState& lua);
void registerAISystemBindings(LuaState& lua); // "AISystem", whose instance is the global "AI"
void registerCollisionSystemBindings(LuaState& lua);
void registerParticleSystemBindings(LuaState& lua);

// scripting/lua_Script.cpp
void registerScriptBindings(LuaState& lua);
// Where "getEnvironment" finds a script's environment table; the scripting system, which keeps the
// environments, installs it. Without one, or when it gives null, scripts read nil.
using ScriptEnvironmentSource = const LuaRef* (*)(const Script& script);
void setScriptEnvironmentSource(ScriptEnvironmentSource source);

namespace lua {

// "new" on a type whose one instance belongs to the engine: a second one made by a script would
// take over the engine's process-wide pointers. Raises "Engine.new: scripts cannot create an
// Engine; use the global Application".
[[noreturn]] void refuseNew(lua_State* L, const char* type, const char* global);

// A global table of named integers that scripts can read and not change.
void setEnumeration(LuaState& lua, const char* name, const EnumConstant* values, std::size_t count);
template <std::size_t N>
void setEnumeration(LuaState& lua, const char* name, const EnumConstant (&values)[N]) {
    setEnumeration(lua, name, values, N);
}

// The integer at arg when it is one of the values of the enumeration table called table; anything
// else is a Lua error, so that no engine table is ever indexed with it.
int checkEnumValue(lua_State* L, int arg, const char* table, const EnumConstant* values, std::size_t count);
template <std::size_t N>
int checkEnumValue(lua_State* L, int arg, const char* table, const EnumConstant (&values)[N]) {
    return checkEnumValue(L, arg, table, values, N);
}

} // namespace lua

} // namespace tork
