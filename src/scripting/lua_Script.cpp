// Lua side of the Script component: "Script", whose "getEnvironment" gives another script's
// environment table itself, so that scripts can read and change each other's values.
#include "scripting/LuaBindings.h"
#include "scripting/LuaRef.h"
#include "scripting/LuaUsertype.h"
#include "scripting/Script.h"

namespace tork {

namespace {

ScriptEnvironmentSource environmentSource = nullptr;

int getEnvironment(lua_State* L) {
    const Script& script = lua::check<Script>(L, 1);
    const LuaRef* environment = environmentSource ? environmentSource(script) : nullptr;
    if (environment != nullptr) {
        environment->push(L);
    } else {
        lua_pushnil(L);
    }
    return 1;
}

} // namespace

void setScriptEnvironmentSource(ScriptEnvironmentSource source) {
    environmentSource = source;
}

void registerScriptBindings(LuaState& lua) {
    LuaUsertype::of<Script>(lua, "Script")
        .methods({
            {"getEnvironment", &getEnvironment},
        });
}

} // namespace tork
