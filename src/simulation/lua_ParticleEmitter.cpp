// Lua side of the particle emitter component: "ParticleEmitter". Scripts start, restyle and
// switch emitters; the emitter itself checks what they pass.
#include "scripting/LuaBindings.h"
#include "scripting/LuaUsertype.h"
#include "simulation/ParticleEmitter.h"

namespace tork {

void registerParticleEmitterBindings(LuaState& lua) {
    LuaUsertype::of<ParticleEmitter>(lua, "ParticleEmitter")
        .methods({
            {"initializeAndEnable", lua::method<&ParticleEmitter::initializeAndEnable>},
            {"initializeAndDisable", lua::method<&ParticleEmitter::initializeAndDisable>},
            {"spawnStar", lua::method<&ParticleEmitter::spawnStar>},
            {"emissionUpdate", lua::method<&ParticleEmitter::emissionUpdate>},
            {"setTransparency", lua::method<&ParticleEmitter::setTransparency>},
        })
        .properties({
            {"enabled", lua::field<&ParticleEmitter::isEnabled>},
        });
}

} // namespace tork
