// Lua side of the input system: the key table "KeyCode" and "InputSystem", whose one instance is
// the global "Input". Scripts may pass any virtual-key code as a number; one outside the 256-entry
// snapshot is a Lua error, so no snapshot is ever read out of range.
#include "platform/InputSystem.h"
#include "scripting/LuaBindings.h"
#include "scripting/LuaUsertype.h"
#include "simulation/Collider.h"

namespace tork {

namespace {

constexpr EnumConstant keyCodeConstants[] = {
    {"A", 65},          {"B", 66},           {"C", 67},         {"D", 68},   {"E", 69},   {"F", 70},
    {"G", 71},          {"H", 72},           {"I", 73},         {"J", 74},   {"K", 75},   {"L", 76},
    {"M", 77},          {"N", 78},           {"O", 79},         {"P", 80},   {"Q", 81},   {"R", 82},
    {"S", 83},          {"T", 84},           {"U", 85},         {"V", 86},   {"W", 87},   {"X", 88},
    {"Y", 89},          {"Z", 90},           {"TAB", 9},        {"ALT", 18}, {"ESC", 27}, {"ENTER", 13},
    {"RIGHT_MOUSE", 2}, {"MIDDLE_MOUSE", 4}, {"LEFT_MOUSE", 1},
};
static_assert(sizeof(keyCodeConstants) / sizeof(keyCodeConstants[0]) == 33);

// A key code a script passes: an integer that indexes the key snapshot.
struct KeyCode {
    int code = 0;
};

} // namespace

template <> struct LuaStack<KeyCode> {
    static KeyCode check(lua_State* L, int arg) {
        const int code = LuaStack<int>::check(L, arg);
        if (code < 0 || code > 255)
            luaL_argerror(L, arg, lua_pushfstring(L, "key code %d is outside 0..255", code));
        return {code};
    }
};

namespace {

// A key typed into an editor field while the game plays is no key of the game's.
bool getKeyTrigger(input::InputSystem& input, KeyCode key) {
    return !input.isKeyboardCaptured(key.code) && input.getKeyTrigger(key.code);
}
bool getKeyDown(input::InputSystem& input, KeyCode key) {
    return !input.isKeyboardCaptured(key.code) && input.getKeyDown(key.code);
}
bool getKeyUp(input::InputSystem& input, KeyCode key) {
    return input.isKeyboardCaptured(key.code) || input.getKeyUp(key.code);
}
bool getMouseTriggerOnCollider(input::InputSystem& input, KeyCode key, Collider* collider) {
    return input.getMouseTriggerOnCollider(key.code, collider);
}
bool getMouseDownOnCollider(input::InputSystem& input, KeyCode key, Collider* collider) {
    return input.getMouseDownOnCollider(key.code, collider);
}
bool getMouseUpOnCollider(input::InputSystem& input, KeyCode key, Collider* collider) {
    return input.getMouseUpOnCollider(key.code, collider);
}
bool getMouseHoverOnCollider(input::InputSystem& input, Collider* collider) {
    return input.getMouseHoverOnCollider(collider);
}
Vec3 getMousePosition(input::InputSystem& input) {
    return input.getMousePosition();
}
Point getCursorPosition(input::InputSystem& input, bool world) {
    return input.getCursorPosition(world);
}

int refuseNewInputSystem(lua_State* L) {
    lua::refuseNew(L, "InputSystem", "Input");
}

} // namespace

void registerInputSystemBindings(LuaState& lua) {
    lua::setEnumeration(lua, "KeyCode", keyCodeConstants);
    LuaUsertype::of<input::InputSystem>(lua, "InputSystem")
        .methods({
            {"getKeyTrigger", lua::method<&getKeyTrigger>},
            {"getKeyDown", lua::method<&getKeyDown>},
            {"getKeyUp", lua::method<&getKeyUp>},
            {"getMouseTrigger", lua::method<&getKeyTrigger>},
            {"getMouseTriggerOnCollider", lua::method<&getMouseTriggerOnCollider>},
            {"getMouseDownOnCollider", lua::method<&getMouseDownOnCollider>},
            {"getMouseUpOnCollider", lua::method<&getMouseUpOnCollider>},
            {"getMouseHoverOnCollider", lua::method<&getMouseHoverOnCollider>},
            {"getMousePosition", lua::method<&getMousePosition>},
            {"getCursorPosition", lua::method<&getCursorPosition>},
            {"new", &refuseNewInputSystem},
        });
}

} // namespace tork
