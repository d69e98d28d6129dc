// Lua side of entities: "Entity" with its component getters. A getter gives nil when the entity
// lacks the component; the objects are the engine's, never owned by Lua.
#include "entity/Entity.h"
#include "entity/Transform.h"
#include "graphics/Animator.h"
#include "graphics/Renderer.h"
#include "graphics/Text.h"
#include "scripting/LuaBindings.h"
#include "scripting/LuaUsertype.h"
#include "scripting/Script.h"
#include "simulation/AI.h"
#include "simulation/Collider.h"
#include "simulation/Lure.h"
#include "simulation/ParticleEmitter.h"

namespace tork {

void registerEntityBindings(LuaState& lua) {
    LuaUsertype::of<Entity>(lua, "Entity")
        .methods({
            {"getRendererComponent", lua::method<&Entity::getComponent<Renderer>>},
            {"getTransformComponent", lua::method<&Entity::getComponent<Transform>>},
            {"getColliderComponent", lua::method<&Entity::getComponent<Collider>>},
            {"getScriptComponent", lua::method<&Entity::getComponent<Script>>},
            {"getTextComponent", lua::method<&Entity::getComponent<Text>>},
            {"getAnimatorComponent", lua::method<&Entity::getComponent<Animator>>},
            {"getParticleComponent", lua::method<&Entity::getComponent<ParticleEmitter>>},
            {"getLureComponent", lua::method<&Entity::getComponent<Lure>>},
            {"getAIComponent", lua::method<&Entity::getComponent<AI>>},
            {"getTag", lua::method<&Entity::getTag>},
            {"setActive", lua::method<&Entity::setActive>},
            {"getActive", lua::method<&Entity::getActive>},
            {"getName", lua::method<&Entity::getName>},
            // A bare entity of the script's own, in no list and seen by no system.
            {"new", lua::constructors<Entity()>},
        });
}

void registerEntityParticleEmitterBinding(LuaState& lua) {
    LuaUsertype::of<Entity>(lua, "Entity")
        .methods({
            {"getParticleEmitterComponent", lua::method<&Entity::getComponent<ParticleEmitter>>},
        });
}

} // namespace tork
