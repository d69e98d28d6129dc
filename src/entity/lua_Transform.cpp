// Lua side of the Transform component: "Transform". Scripts get transforms from their entity and
// cannot make one.
#include "entity/Entity.h"
#include "entity/Transform.h"
#include "scripting/LuaBindings.h"
#include "scripting/LuaUsertype.h"

namespace tork {

void registerTransformBindings(LuaState& lua) {
    LuaUsertype::of<Transform>(lua, "Transform")
        .methods({
            {"move", lua::method<&Transform::move>},
            {"getGameObject", lua::method<&Component::getGameObject, Transform>},
            {"getPosition", lua::method<&Transform::getPosition>},
            {"getRotation", lua::method<&Transform::getRotation>},
            {"getScale", lua::method<&Transform::getScale>},
            {"setScale", lua::method<&Transform::setScale>},
            {"setPosition", lua::method<&Transform::setPosition>},
        });
}

} // namespace tork
