// Lua side of the Animator component: "Animator".
#include "graphics/Animator.h"
#include "scripting/LuaBindings.h"
#include "scripting/LuaUsertype.h"

namespace tork {

void registerAnimatorBindings(LuaState& lua) {
    // Exposes three Animator members to Lua under the type name "Animator"; each lua::method
    // wrapper turns a member function into a Lua-callable method.
    LuaUsertype::of<Animator>(lua, "Animator")
        .methods({
            {"hasAnimEnded", lua::method<&Animator::hasAnimEnded>},
            {"setAnimState", lua::method<&Animator::setAnimState>},
            {"resetFrameIndex", lua::method<&Animator::resetFrameIndex>},
        });
}

} // namespace tork
