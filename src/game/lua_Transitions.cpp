// The Lua side of the fades: the usertype "Transitions" and the scene's global "Transition".
#include "game/Transitions.h"
#include "scripting/LuaState.h"
#include "scripting/LuaUsertype.h"

namespace tork {

void Transitions::registerLuaBindings(LuaState& lua) {
    LuaUsertype::of<Transitions>(lua, "Transitions")
        .methods({
            {"new", lua::constructors<Transitions()>},
            {"fadeIn", lua::method<&Transitions::fadeIn>},
            {"fadeOut", lua::method<&Transitions::fadeOut>},
        });
}

void Transitions::publish(LuaState& lua) {
    registerLuaBindings(lua);
    lua.setGlobal("Transition", this);
}

} // namespace tork
