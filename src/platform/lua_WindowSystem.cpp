// Lua side of the window system: "WindowSystem", whose one instance is the global "Window". It has
// no "new": a second window system would take over the process-wide pointer.
#include "platform/WindowSystem.h"
#include "scripting/LuaBindings.h"
#include "scripting/LuaUsertype.h"

namespace tork {

void registerWindowSystemBindings(LuaState& lua) {
    LuaUsertype::of<WindowSystem>(lua, "WindowSystem")
        .methods({
            {"isFullscreen", lua::method<&WindowSystem::isFullscreen>},
            {"setFullscreen", lua::method<&WindowSystem::setFullscreen>},
        });
}

} // namespace tork
