// Lua side of the engine: "Engine", whose one instance is the global "Application".
#include "core/Engine.h"
#include "scripting/LuaBindings.h"
#include "scripting/LuaUsertype.h"

namespace tork {

namespace {

int refuseNewEngine(lua_State* L) {
    lua::refuseNew(L, "Engine", "Application");
}

} // namespace

void registerEngineBindings(LuaState& lua) {
    LuaUsertype::of<Engine>(lua, "Engine")
        .methods({
            {"new", &refuseNewEngine},
            {"quit", lua::method<&Engine::quit>},
        });
}

} // namespace tork
