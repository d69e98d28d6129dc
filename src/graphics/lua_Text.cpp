// Lua side of the Text component: "Text".
#include "graphics/Text.h"
#include "scripting/LuaBindings.h"
#include "scripting/LuaUsertype.h"

namespace tork {

void registerTextBindings(LuaState& lua) {
    LuaUsertype::of<Text>(lua, "Text")
        .methods({
            {"setActive", lua::method<&Text::setActive>},
            {"setText", lua::method<&Text::setText>},
        });
}

} // namespace tork
