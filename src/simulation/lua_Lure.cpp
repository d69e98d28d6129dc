// Lua side of the Lure component: "Lure".
#include "scripting/LuaBindings.h"
#include "scripting/LuaUsertype.h"
#include "simulation/Lure.h"

namespace tork {

void registerLureBindings(LuaState& lua) {
    LuaUsertype::of<Lure>(lua, "Lure")
        .methods({
            {"updatePlaceNum", lua::method<&Lure::updatePlaceNum>},
        });
}

} // namespace tork
