// Lua side of the collision system: "CollisionSystem", whose one instance is the global
// "Collision".
#include "entity/Entity.h"
#include "scripting/LuaBindings.h"
#include "scripting/LuaUsertype.h"
#include "simulation/Collider.h"
#include "simulation/CollisionSystem.h"

namespace tork {

namespace {

using collision::CollisionSystem;

Entity* isIntersectingCollisionLayer(CollisionSystem& system, Collider* collider, const std::string& layer) {
    return system.isIntersectingCollisionLayer(collider, layer);
}

int refuseNewCollisionSystem(lua_State* L) {
    lua::refuseNew(L, "CollisionSystem", "Collision");
}

} // namespace

void registerCollisionSystemBindings(LuaState& lua) {
    LuaUsertype::of<CollisionSystem>(lua, "CollisionSystem")
        .methods({
            {"isIntersectingCollisionLayer", lua::method<&isIntersectingCollisionLayer>},
            {"new", &refuseNewCollisionSystem},
        });
}

} // namespace tork
