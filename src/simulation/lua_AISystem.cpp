// Lua side of the AI system: "AISystem", whose one instance is the global "AI".
#include "entity/Entity.h"
#include "scripting/LuaBindings.h"
#include "scripting/LuaUsertype.h"
#include "simulation/AISystem.h"

namespace tork {

namespace {

int refuseNewAISystem(lua_State* L) {
    lua::refuseNew(L, "AISystem", "AI");
}

} // namespace

void registerAISystemBindings(LuaState& lua) {
    using ai::AISystem;
    LuaUsertype::of<AISystem>(lua, "AISystem")
        .methods({
            {"new", &refuseNewAISystem},
            {"setCreatureToRestInPeace", lua::method<&AISystem::setCreatureToRestInPeace>},
            {"setUpdate", lua::method<&AISystem::setUpdate>},
        });
}

} // namespace tork
