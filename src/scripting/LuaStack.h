// How C++ values cross the Lua stack: checks that turn Lua arguments into C++ values, failing
// with Lua's standard wording, and pushes that hand C++ values to Lua. Depends on LuaProxy.
//
// LuaStack<T> is defined for decayed types: bool, integers (a number without an integer value,
// or one out of T's range, is refused), floating point, enumerations (as integers), std::string
// and const char* (strings only: numbers are not converted), lua_CFunction, registered classes
// (by reference into the proxy, pushed as a Lua-owned copy) and pointers to them (nil is null,
// pushed without ownership). Any other type does not compile.
#pragma once

#include <lua.hpp>

#include <cstdlib>
#include <limits>
#include <new>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

#include "scripting/LuaProxy.h"

namespace tork {

namespace lua {

// Raises Lua's standard "bad argument #arg to 'name' (message)", or "calling 'name' on bad self
// (message)" for the receiver of a method call.
[[noreturn]] void argError(lua_State* L, int arg, const char* message);

// Pushes and returns "<expected> expected, got <what is at arg>", naming a proxy by its Lua type
// ("Transform") and a missing argument "no value".
const char* typeMismatch(lua_State* L, int arg, const char* expected);

// Raises the error for a proxy at arg whose engine object has been destroyed: for the receiver
// of a call "Entity:setActive: the entity no longer exists", for another argument the standard
// bad-argument error with "the entity no longer exists".
[[noreturn]] void staleObject(lua_State* L, int arg);

// The liveness record of an object whose class carries one (entities, components), else an
// untracked id.
template <class T, class = void> struct HasLiveId : std::false_type {};
template <class T>
struct HasLiveId<T, std::void_t<decltype(std::declval<const T&>().liveId())>> : std::true_type {};
template <class T> LiveId liveIdOf(const T* object) {
    if constexpr (HasLiveId<T>::value) {
        return object != nullptr ? object->liveId() : LiveId();
    } else {
        (void)object;
        return LiveId();
    }
}

// Raises a bad-argument error for a name that is not among validNames, listing them sorted.
[[noreturn]] void unknownName(lua_State* L, int arg, const char* name, std::vector<std::string> validNames);

} // namespace lua

template <class T, class Enable = void> struct LuaStack;

template <> struct LuaStack<bool> {
    static bool is(lua_State* L, int i) { return lua_type(L, i) == LUA_TBOOLEAN; }
    static bool check(lua_State* L, int arg) {
        if (!is(L, arg)) lua::argError(L, arg, mismatch(L, arg));
        return lua_toboolean(L, arg) != 0;
    }
    static const char* mismatch(lua_State* L, int i) { return lua::typeMismatch(L, i, "boolean"); }
    static void push(lua_State* L, bool value) { lua_pushboolean(L, value ? 1 : 0); }
};

template <class T> struct LuaStack<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static bool is(lua_State* L, int i) {
        if (lua_type(L, i) != LUA_TNUMBER) return false;
        int isInteger = 0;
        const lua_Integer value = lua_tointegerx(L, i, &isInteger);
        return isInteger != 0 && fits(value);
    }
    static T check(lua_State* L, int arg) {
        if (!is(L, arg)) lua::argError(L, arg, mismatch(L, arg));
        return static_cast<T>(lua_tointegerx(L, arg, nullptr));
    }
    static const char* mismatch(lua_State* L, int i) {
        if (lua_type(L, i) == LUA_TNUMBER) return lua_pushstring(L, "number has no integer representation");
        return lua::typeMismatch(L, i, "number");
    }
    static void push(lua_State* L, T value) { lua_pushinteger(L, static_cast<lua_Integer>(value)); }

private:
    static bool fits(lua_Integer value) {
        if constexpr (std::is_signed_v<T>) {
            if constexpr (sizeof(T) >= sizeof(lua_Integer)) {
                return true;
            } else {
                return value >= std::numeric_limits<T>::min() && value <= std::numeric_limits<T>::max();
            }
        } else {
            if (value < 0) return false;
            if constexpr (sizeof(T) >= sizeof(lua_Integer)) {
                return true;
            } else {
                return static_cast<unsigned long long>(value) <= std::numeric_limits<T>::max();
            }
        }
    }
};

template <class T> struct LuaStack<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static bool is(lua_State* L, int i) { return lua_type(L, i) == LUA_TNUMBER; }
    static T check(lua_State* L, int arg) {
        if (!is(L, arg)) lua::argError(L, arg, mismatch(L, arg));
        return static_cast<T>(lua_tonumber(L, arg));
    }
    static const char* mismatch(lua_State* L, int i) { return lua::typeMismatch(L, i, "number"); }
    static void push(lua_State* L, T value) { lua_pushnumber(L, static_cast<lua_Number>(value)); }
};

// Enumerations travel as their integer values, the values of the enumeration tables.
template <class T> struct LuaStack<T, std::enable_if_t<std::is_enum_v<T>>> {
    using Integer = LuaStack<std::underlying_type_t<T>>;
    static bool is(lua_State* L, int i) { return Integer::is(L, i); }
    static T check(lua_State* L, int arg) { return static_cast<T>(Integer::check(L, arg)); }
    static const char* mismatch(lua_State* L, int i) { return Integer::mismatch(L, i); }
    static void push(lua_State* L, T value) {
        Integer::push(L, static_cast<std::underlying_type_t<T>>(value));
    }
};

template <> struct LuaStack<std::string> {
    static bool is(lua_State* L, int i) { return lua_type(L, i) == LUA_TSTRING; }
    static std::string check(lua_State* L, int arg) {
        if (!is(L, arg)) lua::argError(L, arg, mismatch(L, arg));
        std::size_t length = 0;
        const char* text = lua_tolstring(L, arg, &length);
        return std::string(text, length);
    }
    static const char* mismatch(lua_State* L, int i) { return lua::typeMismatch(L, i, "string"); }
    static void push(lua_State* L, const std::string& value) {
        lua_pushlstring(L, value.data(), value.size());
    }
};

// Valid while the argument stays on the stack, that is for the duration of the call.
template <> struct LuaStack<const char*> {
    static bool is(lua_State* L, int i) { return lua_type(L, i) == LUA_TSTRING; }
    static const char* check(lua_State* L, int arg) {
        if (!is(L, arg)) lua::argError(L, arg, mismatch(L, arg));
        return lua_tostring(L, arg);
    }
    static const char* mismatch(lua_State* L, int i) { return lua::typeMismatch(L, i, "string"); }
    static void push(lua_State* L, const char* value) {
        if (value == nullptr) {
            lua_pushnil(L);
        } else {
            lua_pushstring(L, value);
        }
    }
};

template <> struct LuaStack<lua_CFunction> {
    static bool is(lua_State* L, int i) { return lua_iscfunction(L, i) != 0; }
    static lua_CFunction check(lua_State* L, int arg) {
        if (!is(L, arg)) lua::argError(L, arg, mismatch(L, arg));
        return lua_tocfunction(L, arg);
    }
    static const char* mismatch(lua_State* L, int i) { return lua::typeMismatch(L, i, "function"); }
    static void push(lua_State* L, lua_CFunction value) { lua_pushcfunction(L, value); }
};

namespace lua {

// Pushes a new Lua-owned T built from args in the proxy's own storage; "__gc" destroys it.
// Returns null (and pushes nil) when T is not registered.
template <class T, class... A> T* pushNew(lua_State* L, A&&... args) {
    void* storage = LuaProxy::pushStorage(L, luaTypeId<T>(), sizeof(T), alignof(T), typeid(T).name());
    if (storage == nullptr) return nullptr;
    T* object = nullptr;
    if constexpr (std::is_constructible_v<T, A&&...>) {
        object = new (storage) T(std::forward<A>(args)...);
    } else {
        object = new (storage) T{std::forward<A>(args)...};
    }
    LuaProxy::adopt(L, object, [](void* p) { static_cast<T*>(p)->~T(); });
    return object;
}

} // namespace lua

// A registered class. Arguments are references to the object the proxy points at (a Lua-owned
// value or an engine object); pushing a value gives Lua its own copy.
template <class T> struct LuaStack<T, std::enable_if_t<std::is_class_v<T>>> {
    static constexpr bool usertype = true;
    static bool is(lua_State* L, int i) { return LuaProxy::test(L, i, luaTypeId<T>()) != nullptr; }
    static T& check(lua_State* L, int arg) {
        LuaProxy* proxy = LuaProxy::test(L, arg, luaTypeId<T>());
        if (proxy == nullptr) lua::argError(L, arg, mismatch(L, arg));
        if (!proxy->alive()) lua::staleObject(L, arg);
        return *static_cast<T*>(proxy->pointer);
    }
    static const char* mismatch(lua_State* L, int i) {
        return lua::typeMismatch(L, i, LuaProxy::typeName(L, luaTypeId<T>(), typeid(T).name()).c_str());
    }
    static void push(lua_State* L, const T& value) { lua::pushNew<T>(L, value); }
    static void push(lua_State* L, T&& value) { lua::pushNew<T>(L, std::move(value)); }
};

// A pointer to a registered class: nil (or no argument) is null; Lua never owns what it points at.
template <class T> struct LuaStack<T*, std::enable_if_t<std::is_class_v<T>>> {
    using Object = std::remove_cv_t<T>;
    static bool is(lua_State* L, int i) {
        return lua_isnoneornil(L, i) || LuaProxy::test(L, i, luaTypeId<Object>()) != nullptr;
    }
    static T* check(lua_State* L, int arg) {
        if (lua_isnoneornil(L, arg)) return nullptr;
        return &LuaStack<Object>::check(L, arg);
    }
    static const char* mismatch(lua_State* L, int i) { return LuaStack<Object>::mismatch(L, i); }
    static void push(lua_State* L, T* value) {
        LuaProxy::pushPointer(L, luaTypeId<Object>(), const_cast<Object*>(value), typeid(Object).name(),
                              lua::liveIdOf<Object>(value));
    }
};

namespace lua {

template <class T, class = void> struct IsUsertype : std::false_type {};
template <class T> struct IsUsertype<T, std::void_t<decltype(LuaStack<T>::usertype)>> : std::true_type {};

// The C++ value of argument arg for a parameter of type P, or a Lua error in standard wording.
// A parameter that is a reference to a registered class gets a reference into the proxy.
template <class P> decltype(auto) check(lua_State* L, int arg) {
    return LuaStack<std::decay_t<P>>::check(L, arg);
}

// Pushes a value: a pointer stays a pointer (nil when null), anything else is copied to Lua.
template <class T> void push(lua_State* L, T&& value) {
    LuaStack<std::decay_t<T>>::push(L, std::forward<T>(value));
}

// Pushes what a bound function returned. A non-const reference to a registered class is passed
// as a pointer to the same object; a const reference or a value is copied to Lua.
template <class R> void pushResult(lua_State* L, R&& value) {
    using T = std::decay_t<R>;
    if constexpr (std::is_lvalue_reference_v<R> && !std::is_const_v<std::remove_reference_t<R>> &&
                  IsUsertype<T>::value) {
        LuaStack<T*>::push(L, &value);
    } else {
        LuaStack<T>::push(L, std::forward<R>(value));
    }
}

// The value named by the string argument arg in names (an enumeration's name table), or a Lua
// error that lists the valid names.
template <class E> E checkName(lua_State* L, int arg, const std::unordered_map<std::string, E>& names) {
    const std::string name = LuaStack<std::string>::check(L, arg);
    const auto found = names.find(name);
    if (found == names.end()) {
        std::vector<std::string> validNames;
        validNames.reserve(names.size());
        for (const auto& entry : names)
            validNames.push_back(entry.first);
        unknownName(L, arg, name.c_str(), std::move(validNames));
    }
    return found->second;
}

} // namespace lua

} // namespace tork
