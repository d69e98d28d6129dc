// Lua side of the Collider component: "Collider".
#include "scripting/LuaBindings.h"
#include "scripting/LuaUsertype.h"
#include "simulation/Collider.h"

namespace tork {

namespace {

using UpdateAt = void (Collider::*)(const Vec3&);
using UpdateAtTurned = void (Collider::*)(const Vec3&, float);

} // namespace

// Registers "Collider" with setActive and a single "update" name. lua::overloads dispatches it
// between the two update overloads, one taking a position and one a position plus a float.
void registerColliderBindings(LuaState& lua) {
    LuaUsertype::of<Collider>(lua, "Collider")
        .methods({
            {"setActive", lua::method<&Collider::setActive>},
            {"update", lua::overloads<static_cast<UpdateAt>(&Collider::update),
                                      static_cast<UpdateAtTurned>(&Collider::update)>},
        });
}

} // namespace tork
