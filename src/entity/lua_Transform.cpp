// Lua side of the Transform component: "Transform". Scripts get transforms from their entity and
// cannot make one.
#include "entity/Entity.h"
#include "entity/Transform.h"
#include "scripting/LuaBindings.h"
#include "scripting/LuaUsertype.h"
#include "simulation/FallCatch.h"

namespace tork {

namespace {

// A script may set a body down inside a platform that holds things only from above; the
// fall catch lifts it onto that platform before it would fall through.
void setPosition(Transform& transform, const Vec3& position) {
    transform.setPosition(position);
    if (Entity* owner = transform.getGameObject()) collision::FallCatch::markPlaced(*owner);
}

} // namespace

void registerTransformBindings(LuaState& lua) {
    LuaUsertype::of<Transform>(lua, "Transform")
        .methods({
            {"move", lua::method<&Transform::move>},
            {"getGameObject", lua::method<&Component::getGameObject, Transform>},
            {"getPosition", lua::method<&Transform::getPosition>},
            {"getRotation", lua::method<&Transform::getRotation>},
            {"getScale", lua::method<&Transform::getScale>},
            {"setScale", lua::method<&Transform::setScale>},
            {"setPosition", lua::method<&setPosition>},
        });
}

} // namespace tork
