// Lua side of the particle system: "ParticleSystem", whose one instance is the global of the same
// name. A second system made by a script would take over the engine's process-wide pointer.
#include "entity/Entity.h"
#include "scripting/LuaBindings.h"
#include "scripting/LuaUsertype.h"
#include "simulation/ParticleSystem.h"

namespace tork {

namespace {

using particlesystem::ParticleSystem;

void spawnParticle(ParticleSystem& system, Entity* entity, const std::string& name, int number) {
    system.spawnParticle(entity, name, number);
}

int refuseNewParticleSystem(lua_State* L) {
    lua::refuseNew(L, "ParticleSystem", "ParticleSystem");
}

} // namespace

void registerParticleSystemBindings(LuaState& lua) {
    LuaUsertype::of<ParticleSystem>(lua, "ParticleSystem")
        .methods({
            {"new", &refuseNewParticleSystem},
            {"spawnParticle", lua::method<&spawnParticle>},
        });
}

} // namespace tork
