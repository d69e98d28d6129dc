// Lua side of the cursor: the enumeration "CursorState", the usertype "CursorObject" and the
// scene's cursor as the global "Cursor".
#include "game/CursorObject.h"
#include "scripting/LuaBindings.h"
#include "scripting/LuaState.h"
#include "scripting/LuaUsertype.h"

namespace tork {

namespace {

constexpr EnumConstant cursorStateConstants[] = {
    {"GLOVE", 0}, {"HAMMER", 1}, {"TRAMPOLINE", 2}, {"CORN", 3}, {"APPLE", 4}, {"FLY", 5},
};

// Any number is stored; only the six tools have a picture.
void setCursorState(CursorObject& cursor, int state) {
    cursor.setState(static_cast<CursorState>(state));
}

} // namespace

void CursorObject::registerLuaBindings(LuaState& lua) {
    lua::setEnumeration(lua, "CursorState", cursorStateConstants);
    LuaUsertype::of<CursorObject>(lua, "CursorObject")
        .methods({
            {"new", lua::constructors<CursorObject()>},
            {"setState", lua::method<&setCursorState>},
            {"setEnabled", lua::method<&CursorObject::setEnabled>},
            {"updateSize", lua::method<&CursorObject::updateSize>},
        });
}

void CursorObject::publish(LuaState& lua) {
    registerLuaBindings(lua);
    lua.setGlobal("Cursor", this);
}

} // namespace tork
