// Lua side of the particle emitter component: "ParticleEmitter". The methods that start, spawn
// or restyle particles come with the particle simulation; until then scripts switch the emitter.
#include "scripting/LuaBindings.h"
#include "scripting/LuaUsertype.h"
#include "simulation/ParticleEmitter.h"

namespace tork {

void registerParticleEmitterBindings(LuaState& lua) {
    LuaUsertype::of<ParticleEmitter>(lua, "ParticleEmitter")
        .properties({
            {"enabled", lua::field<&ParticleEmitter::isEnabled>},
        });
}

} // namespace tork
