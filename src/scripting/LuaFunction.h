// Binding C++ functions to Lua: member functions, free functions and lambdas become Lua C
// functions that check self and every argument, call, and push the result. Depends on LuaStack.
//
//   lua::method<&Transform::move>               a member function; self is argument 1
//   lua::method<&Component::getOwner, Transform>  an inherited one, self checked as a Transform
//   lua::method<&moveBy>                         a free function taking self (Transform&) first
//   lua::function<&convertSecToMinSec>           a free function (the same binder)
//   lua::overloads<&Vec2::setX, &Vec2::setXY>    the one whose argument count (self included)
//                                                matches exactly
//   lua::constructors<Vec2(), Vec2(float, float)>  "new", chosen by argument count
//   lua::getter<&T::x>, lua::setter<&T::setX>, lua::field<&T::x>   property accessors
//
// Parameters and results follow LuaStack. Extra arguments are ignored, as Lua functions do; a
// missing one is "got no value". A C++ exception thrown by a bound function becomes a Lua error
// carrying its what() text.
#pragma once

#include <lua.hpp>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <initializer_list>
#include <new>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "scripting/LuaStack.h"

namespace tork {

// A property's accessors; a read-only property has no set.
struct LuaAccessors {
    lua_CFunction get = nullptr;
    lua_CFunction set = nullptr;
};

namespace lua {

// Raises a Lua error with what (an exception's text), at the position of the calling script.
[[noreturn]] void raiseException(lua_State* L, const std::string& what);
// Raises "not enough memory" at the position of the calling script.
[[noreturn]] void raiseOutOfMemory(lua_State* L);
// Raises "wrong number of arguments to 'name' (0 or 2 expected, got 1)"; counts exclude self
// when the function was called as a method.
[[noreturn]] void argumentCountError(lua_State* L, int got, std::initializer_list<int> counts);
// Raises "bad value for property 'key' of Type (reason)" for a property assignment.
[[noreturn]] void propertyValueError(lua_State* L, const char* reason);

namespace detail {

template <class... A> struct Types {};

template <class F> struct Signature;
template <class R, class... A> struct Signature<R (*)(A...)> {
    using Result = R;
    using Self = void;
    using Params = Types<A...>;
    static constexpr int arity = sizeof...(A);
};
template <class R, class... A> struct Signature<R (*)(A...) noexcept> : Signature<R (*)(A...)> {};
template <class R, class C, class... A> struct Signature<R (C::*)(A...)> {
    using Result = R;
    using Self = C;
    using Params = Types<A...>;
    static constexpr int arity = 1 + static_cast<int>(sizeof...(A));
};
template <class R, class C, class... A> struct Signature<R (C::*)(A...) const> : Signature<R (C::*)(A...)> {};
template <class R, class C, class... A>
struct Signature<R (C::*)(A...) noexcept> : Signature<R (C::*)(A...)> {};
template <class R, class C, class... A>
struct Signature<R (C::*)(A...) const noexcept> : Signature<R (C::*)(A...)> {};

// A lambda or other function object: its call operator, without the object as self.
template <class F, class = void> struct CallableSignature : Signature<F> {};
template <class F> struct CallableSignature<F, std::enable_if_t<std::is_class_v<F>>> {
    using Params = typename Signature<decltype(&F::operator())>::Params;
};

template <class M> struct Member;
template <class V, class C> struct Member<V C::*> {
    using Class = C;
    using Value = V;
};

// The type self is checked as: the class that declares the member, or the registered class
// given in its place (a class derived from it, for members it inherits).
template <class Declared, class Self> using SelfAs = std::conditional_t<std::is_void_v<Self>, Declared, Self>;

template <class Declared, class Self> constexpr void checkSelfType() {
    static_assert(std::is_void_v<Self> || std::is_base_of_v<Declared, Self>,
                  "self must be the member's class or derived from it");
}

// What check<P> holds while the call runs: a value, or a reference into a proxy.
template <class P> using Held = decltype(check<P>(std::declval<lua_State*>(), 0));

template <class... A, class Call, std::size_t... I>
int callChecked(lua_State* L, int first, Call& call, std::index_sequence<I...>) {
    (void)first;
    // Braced initialisation checks the arguments left to right: the first bad one is reported.
    std::tuple<Held<A>...> args{check<A>(L, first + static_cast<int>(I))...};
    using R = decltype(call(std::forward<Held<A>>(std::get<I>(args))...));
    if constexpr (std::is_void_v<R>) {
        call(std::forward<Held<A>>(std::get<I>(args))...);
        return 0;
    } else {
        pushResult(L, call(std::forward<Held<A>>(std::get<I>(args))...));
        return 1;
    }
}

// Checks the Lua arguments from index first on as the parameters A... and calls call with them;
// returns the number of results pushed.
template <class... A, class Call> int callChecked(lua_State* L, int first, Call& call, Types<A...>) {
    return callChecked<A...>(L, first, call, std::index_sequence_for<A...>{});
}

// Runs a binding and turns a C++ exception into a Lua error. Lua built as C++ raises its own
// errors by throwing a pointer; those pass through untouched. Memory running out is Lua's own
// "not enough memory" for the call. The Lua error is raised after the catch block is left, never
// from inside it.
template <class Body> int guarded(lua_State* L, Body&& body) {
    std::string failure;
    bool outOfMemory = false; // no string is built for it: that could run out too
    try {
        return body();
    } catch (void*) {
        throw;
    } catch (const std::bad_alloc&) {
        outOfMemory = true;
    } catch (const std::exception& e) {
        failure = e.what();
    } catch (...) {
        failure = "unknown exception";
    }
    if (outOfMemory) raiseOutOfMemory(L);
    raiseException(L, failure);
}

// A handle to a part of an object (a member handed out by reference) lives exactly as long as the
// object: the proxy on top takes the liveness record of the proxy of self at index 1.
void shareLiveness(lua_State* L);

template <class R> constexpr bool refersIntoObject() {
    return std::is_lvalue_reference_v<R> && !std::is_const_v<std::remove_reference_t<R>> &&
           IsUsertype<std::decay_t<R>>::value;
}

template <auto F, class Self> int invoke(lua_State* L) {
    using S = Signature<decltype(F)>;
    if constexpr (std::is_member_function_pointer_v<decltype(F)>) {
        checkSelfType<typename S::Self, Self>();
        typename S::Self& self = check<SelfAs<typename S::Self, Self>>(L, 1);
        auto call = [&self](auto&&... a) -> decltype(auto) {
            return (self.*F)(std::forward<decltype(a)>(a)...);
        };
        const int results = callChecked(L, 2, call, typename S::Params{});
        if constexpr (refersIntoObject<typename S::Result>()) shareLiveness(L);
        return results;
    } else {
        auto call = [](auto&&... a) -> decltype(auto) { return F(std::forward<decltype(a)>(a)...); };
        return callChecked(L, 1, call, typename S::Params{});
    }
}

// The value being assigned to a property: argument 3 of the __newindex dispatch (self, key,
// value), checked with a message that names the property.
template <class V> decltype(auto) checkProperty(lua_State* L) {
    using T = std::decay_t<V>;
    if (!LuaStack<T>::is(L, 3)) propertyValueError(L, LuaStack<T>::mismatch(L, 3));
    return LuaStack<T>::check(L, 3);
}

template <auto M, class Self, class V> void setThroughMember(lua_State* L, Types<V>) {
    checkSelfType<typename Signature<decltype(M)>::Self, Self>();
    typename Signature<decltype(M)>::Self& self =
        check<SelfAs<typename Signature<decltype(M)>::Self, Self>>(L, 1);
    (self.*M)(checkProperty<V>(L));
}

template <auto M, class S, class V> void setThroughFunction(lua_State* L, Types<S, V>) {
    auto&& self = check<S>(L, 1);
    M(self, checkProperty<V>(L));
}

inline void* alignUp(void* block, std::size_t align) {
    auto address = reinterpret_cast<std::uintptr_t>(block);
    return reinterpret_cast<void*>((address + align - 1) / align * align);
}

template <class F> F& storedCallable(lua_State* L, int index) {
    return *static_cast<F*>(alignUp(lua_touserdata(L, index), alignof(F)));
}

template <class F> int callStored(lua_State* L) {
    F& function = storedCallable<F>(L, lua_upvalueindex(1));
    return guarded(L, [L, &function] {
        auto call = [&function](auto&&... a) -> decltype(auto) {
            return function(std::forward<decltype(a)>(a)...);
        };
        return callChecked(L, 1, call, typename CallableSignature<F>::Params{});
    });
}

template <class T, class... A> int constructChecked(lua_State* L, Types<A...>) {
    auto build = [L](auto&&... a) { pushNew<T>(L, std::forward<decltype(a)>(a)...); };
    callChecked(L, 1, build, Types<A...>{});
    return 1;
}

template <class Sig> struct Constructor;
template <class T, class... A> struct Constructor<T(A...)> {
    static constexpr int arity = sizeof...(A);
    static int construct(lua_State* L) { return constructChecked<T>(L, Types<A...>{}); }
};

} // namespace detail

// A member function (self is argument 1) or a free function, as a Lua C function. Self names
// the registered class to check self as when the member is inherited from another class.
template <auto F, class Self = void> int method(lua_State* L) {
    return detail::guarded(L, [L] { return detail::invoke<F, Self>(L); });
}
template <auto F> int function(lua_State* L) {
    return method<F>(L);
}

// One of several functions, the first whose argument count (self included) equals the count
// given; any other count is an error naming the counts allowed.
template <auto... Fs> int overloads(lua_State* L) {
    const int count = lua_gettop(L);
    int results = -1;
    // Each step is void, so no compiler takes the unused results of the fold for a mistake.
    ((results < 0 && detail::Signature<decltype(Fs)>::arity == count ? void(results = method<Fs>(L))
                                                                     : void()),
     ...);
    if (results < 0) argumentCountError(L, count, {detail::Signature<decltype(Fs)>::arity...});
    return results;
}

// "new": a Lua-owned object built by the constructor whose parameter count equals the argument
// count, each given as a signature T(A...).
template <class... Sigs> int constructors(lua_State* L) {
    return detail::guarded(L, [L] {
        const int count = lua_gettop(L);
        int results = -1;
        ((results < 0 && detail::Constructor<Sigs>::arity == count
              ? void(results = detail::Constructor<Sigs>::construct(L))
              : void()),
         ...);
        if (results < 0) argumentCountError(L, count, {detail::Constructor<Sigs>::arity...});
        return results;
    });
}

// Reads a property: a data member (a non-const one of a registered class type is handed out as a
// pointer into the object, so that its fields can be set in place), or a method without
// arguments.
template <auto M, class Self = void> int getter(lua_State* L) {
    if constexpr (std::is_member_object_pointer_v<decltype(M)>) {
        return detail::guarded(L, [L] {
            using Declared = typename detail::Member<decltype(M)>::Class;
            detail::checkSelfType<Declared, Self>();
            Declared& self = check<detail::SelfAs<Declared, Self>>(L, 1);
            pushResult(L, self.*M);
            if constexpr (detail::refersIntoObject<typename detail::Member<decltype(M)>::Value&>())
                detail::shareLiveness(L);
            return 1;
        });
    } else {
        return method<M, Self>(L);
    }
}

// Writes a property: a data member, a member function taking the value, or a free function
// taking self and the value.
template <auto M, class Self = void> int setter(lua_State* L) {
    return detail::guarded(L, [L] {
        using F = decltype(M);
        if constexpr (std::is_member_object_pointer_v<F>) {
            using Declared = typename detail::Member<F>::Class;
            detail::checkSelfType<Declared, Self>();
            Declared& self = check<detail::SelfAs<Declared, Self>>(L, 1);
            self.*M = detail::checkProperty<typename detail::Member<F>::Value>(L);
        } else if constexpr (std::is_member_function_pointer_v<F>) {
            detail::setThroughMember<M, Self>(L, typename detail::Signature<F>::Params{});
        } else {
            detail::setThroughFunction<M>(L, typename detail::Signature<F>::Params{});
        }
        return 0;
    });
}

// A read-write data member.
template <auto M, class Self = void> inline constexpr LuaAccessors field{&getter<M, Self>, &setter<M, Self>};

// Pushes a function: a lua_CFunction as it is; any other function or lambda is kept in Lua (its
// destructor runs when Lua collects the function) and called through the argument checks.
template <class F> void pushFunction(lua_State* L, F function) {
    if constexpr (std::is_convertible_v<F, lua_CFunction>) {
        lua_pushcfunction(L, static_cast<lua_CFunction>(function));
    } else {
        void* block = lua_newuserdata(L, sizeof(F) + alignof(F) - 1);
        new (detail::alignUp(block, alignof(F))) F(std::move(function));
        if constexpr (!std::is_trivially_destructible_v<F>) {
            lua_createtable(L, 0, 1);
            lua_pushcfunction(L, [](lua_State* S) -> int {
                detail::storedCallable<F>(S, 1).~F();
                return 0;
            });
            lua_setfield(L, -2, "__gc");
            lua_setmetatable(L, -2);
        }
        lua_pushcclosure(L, &detail::callStored<F>, 1);
    }
}

} // namespace lua

} // namespace tork
