// Lua side of the Renderer component: "Renderer". What an entity shows is chosen through its
// texture state, with the values of "TextureState" and "AnimState".
#include "graphics/Renderer.h"
#include "scripting/LuaBindings.h"
#include "scripting/LuaUsertype.h"

namespace tork {

void registerRendererBindings(LuaState& lua) {
    LuaUsertype::of<Renderer>(lua, "Renderer")
        .methods({
            {"setRGB", lua::method<&Renderer::setRGB>},
            {"getTextureState", lua::method<&Renderer::getTextureState>},
            {"setTransparency", lua::method<&Renderer::setTransparency>},
            {"setTextureState", lua::method<&Renderer::setTextureState>},
            {"getActive", lua::method<&Renderer::getActive>},
            {"setActive", lua::method<&Renderer::setActive>},
            {"getHeight", lua::method<&Renderer::getHeight>},
        });
}

} // namespace tork
