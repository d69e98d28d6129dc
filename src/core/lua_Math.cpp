// Lua side of the math values and the texture state tables: "Point", "Vec2", "Vec3", "MinSec",
// "TextureState", "AnimState" and the free functions. Depends on the binding layer.
#include "core/Enums.h"
#include "core/FrameRateController.h"
#include "core/MathUtils.h"
#include "core/Point.h"
#include "core/Vector2D.h"
#include "core/Vector3D.h"
#include "scripting/LuaBindings.h"
#include "scripting/LuaUsertype.h"

namespace tork {

void registerMathBindings(LuaState& lua) {
    LuaUsertype::of<Point>(lua, "Point")
        .methods({{"new", lua::constructors<Point(), Point(int, int)>}})
        .properties({{"x", lua::field<&Point::x>}, {"y", lua::field<&Point::y>}});
    LuaUsertype::of<Vec2>(lua, "Vec2")
        .methods({{"new", lua::constructors<Vec2(), Vec2(float, float)>}})
        .properties({{"x", lua::field<&Vec2::x>}, {"y", lua::field<&Vec2::y>}});
    // No "z": scripts place things in the plane, and a Vec3 they hand back keeps the z it had.
    LuaUsertype::of<Vec3>(lua, "Vec3")
        .methods({{"new", lua::constructors<Vec3(), Vec3(float, float, float)>}})
        .properties({{"x", lua::field<&Vec3::x>}, {"y", lua::field<&Vec3::y>}});
}

void registerTextureStateEnums(LuaState& lua) {
    lua::setEnumeration(lua, "TextureState", luaTextureStateConstants);
    lua::setEnumeration(lua, "AnimState", luaAnimStateConstants);
}

void registerMinSecBindings(LuaState& lua) {
    LuaUsertype::of<MinSec>(lua, "MinSec")
        .methods({{"new", lua::constructors<MinSec()>}})
        .properties({{"minute", lua::field<&MinSec::minute>}, {"second", lua::field<&MinSec::second>}});
}

void registerMathFunctions(LuaState& lua) {
    lua.setFunction("fixedDeltaTime", &lua::function<&fixedDeltaTime>);
    lua.setFunction("convertSecToMinSec", &lua::function<&convertSecToMinSec>);
    lua.setFunction("getRandomFloat", &lua::function<&getRandomFloat>);
}

} // namespace tork
