// Lua side of the game camera: "GameCamera", whose single instance is the global "Camera" (a
// script may make cameras of its own, which draw nothing), and the projection table "CAMPROJ".
#include "graphics/GameCamera.h"
#include "scripting/LuaBindings.h"
#include "scripting/LuaUsertype.h"

namespace tork {

namespace {

constexpr EnumConstant projectionConstants[] = {{"ORTHO", ORTHO}, {"PERSP", PERSP}};

// A "CAMPROJ" value; any other number would leave the camera with no projection to draw through.
struct CameraProjection {
    Projection value = ORTHO;
};

} // namespace

template <> struct LuaStack<CameraProjection> {
    static CameraProjection check(lua_State* L, int arg) {
        return {static_cast<Projection>(lua::checkEnumValue(L, arg, "CAMPROJ", projectionConstants))};
    }
};

namespace {

void setProjection(GameCamera& camera, CameraProjection projection) {
    camera.setProjection(projection.value);
}

// A camera of the script's own, owned by Lua; the global "Camera" stays the one the world is
// drawn through.
int newCamera(lua_State* L) {
    if (GameCamera* camera = lua::pushNew<GameCamera>(L)) camera->drawsWorld = false;
    return 1;
}

} // namespace

void registerGameCameraBindings(LuaState& lua) {
    LuaUsertype::of<GameCamera>(lua, "GameCamera")
        .methods({
            {"setHorizontalBounds", lua::method<&GameCamera::setHorizontalBounds>},
            {"setVerticalBounds", lua::method<&GameCamera::setVerticalBounds>},
            {"setPosition", lua::method<&GameCamera::setPosition>},
            {"updateMousePanning", lua::method<&GameCamera::updateMousePanning>},
            {"panLeft", lua::method<&GameCamera::panLeft>},
            {"panRight", lua::method<&GameCamera::panRight>},
            {"panUp", lua::method<&GameCamera::panUp>},
            {"panDown", lua::method<&GameCamera::panDown>},
            {"panToPosition", lua::method<&GameCamera::panToPosition>},
            {"setZoom", lua::method<&GameCamera::setZoom>},
            {"shake", lua::method<&GameCamera::shake>},
            {"toggleProjection", lua::method<&GameCamera::toggleProjection>},
            {"reset", lua::method<&GameCamera::reset>},
            {"setZ", lua::method<&GameCamera::setZ>},
            {"setProjection", lua::method<&setProjection>},
            {"panUpToHeight", lua::method<&GameCamera::panUpToHeight>},
            {"panRightToWidth", lua::method<&GameCamera::panRightToWidth>},
            {"new", &newCamera},
        });
    lua::setEnumeration(lua, "CAMPROJ", projectionConstants);
}

} // namespace tork
