// Lua-side behaviour of bound classes and functions, driven by small scripts through the real
// binding layer: methods, properties, overloads, constructors, ownership, equality and the
// standard error wording of bad calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <unordered_map>

#include "scripting/LuaState.h"
#include "scripting/LuaUsertype.h"
#include "support/TestText.h"

using tork::LuaResult;
using tork::LuaState;
using tork::LuaUsertype;
namespace lua = tork::lua;

namespace {

// Every destructor run bumps the static destroyed, including those of temporaries and copies, so
// tests read it as a difference taken after the objects they care about exist.
struct Sample {
    Sample() = default;
    Sample(float px, float py) : x(px), y(py) {}
    Sample(const Sample&) = default;
    Sample& operator=(const Sample&) = default;
    ~Sample() { ++destroyed; }

    void move(float dx, float dy) {
        x += dx;
        y += dy;
    }
    float length() const { return std::sqrt(x * x + y * y); }
    // Forwards to scaleEach with one factor for both axes; the two are bound under the single Lua
    // name "scale" and told apart by argument count, one versus two.
    void scaleBoth(float k) { scaleEach(k, k); }
    void scaleEach(float kx, float ky) {
        x *= kx;
        y *= ky;
    }
    int getCount() const { return count; }
    void setCount(int n) { count = n; }
    void setVisible(bool v) { visible = v; }
    // With label set to "hi", greet("Lua") gives "hi, Lua".
    std::string greet(const std::string& who) const { return label + ", " + who; }
    void copyFrom(const Sample& other) {
        x = other.x;
        y = other.y;
    }
    // Returned by value, so Lua receives a separate object that it owns: edits to it do not reach
    // the source, and collection or closing the state destroys it.
    Sample doubled() const { return Sample(2 * x, 2 * y); }
    // self and me hand Lua the same object, so results compare equal to it; constMe returns a
    // const reference, and the tests expect Lua to get a copy that is neither equal to nor able to
    // change the original.
    Sample* self() { return this; }
    Sample& me() { return *this; }
    const Sample& constMe() const { return *this; }
    // partner is a plain, unowned pointer; a null partner reaches Lua as nil, and nil or a missing
    // argument sets it back to null.
    Sample* getPartner() const { return partner; }
    void setPartner(Sample* p) { partner = p; }
    // The tests expect the exception's text, "sample failed", to become the Lua error message
    // after the chunk and line prefix.
    void fail() { throw std::runtime_error("sample failed"); }
    float sum() const { return x + y; }

    static int destroyed;

    float x = 0.0f;
    float y = 0.0f;
    int count = 0;
    bool visible = false;
    // Exposed only through a getter, so assigning s.id from Lua fails with a read-only error and
    // leaves the value at 7.
    int id = 7;
    std::string label = "hello";
    Sample* partner = nullptr;
};
int Sample::destroyed = 0;

struct Other {};

struct Base {
    int baseValue() const { return level * 10; }
    int level = 4;
};
struct Derived : Base {
    int own = 1;
};

// Not registered with Lua.
struct Hidden {};

// Bound with lua::method, so the first parameter is the self: for s at (1, 2), s:sumWith(3) gives
// 1 + 2 + 3 = 6.0, and a non-Sample first argument fails as argument #1.
float sumWith(const Sample& s, float k) {
    return s.x + s.y + k;
}

// Bound with lua::function, so it takes no self and is called as Sample.half(5), giving 2.5.
float halfOf(float v) {
    return v / 2.0f;
}

// Registers Sample, Other and Derived; both fixtures' SetUp and the close test call it, so each
// fresh state has the same three types.
void registerSample(LuaState& lua) {
    // "partner" pairs a field getter with setPartner as setter; "id" and "size" have only getters,
    // so they are read-only, and "size" reads length(), giving 5.0 for (3, 4).
    LuaUsertype::of<Sample>(lua, "Sample")
        .methods({
            {"new", lua::constructors<Sample(), Sample(float, float)>},
            {"move", lua::method<&Sample::move>},
            {"length", lua::method<&Sample::length>},
            {"scale", lua::overloads<&Sample::scaleBoth, &Sample::scaleEach>},
            {"getCount", lua::method<&Sample::getCount>},
            {"setCount", lua::method<&Sample::setCount>},
            {"setVisible", lua::method<&Sample::setVisible>},
            {"greet", lua::method<&Sample::greet>},
            {"copyFrom", lua::method<&Sample::copyFrom>},
            {"doubled", lua::method<&Sample::doubled>},
            {"self", lua::method<&Sample::self>},
            {"me", lua::method<&Sample::me>},
            {"constMe", lua::method<&Sample::constMe>},
            {"getPartner", lua::method<&Sample::getPartner>},
            {"setPartner", lua::method<&Sample::setPartner>},
            {"fail", lua::method<&Sample::fail>},
            {"sumWith", lua::method<&sumWith>},
            {"half", lua::function<&halfOf>},
        })
        .properties({
            {"x", lua::field<&Sample::x>},
            {"y", lua::field<&Sample::y>},
            {"count", lua::field<&Sample::count>},
            {"visible", lua::field<&Sample::visible>},
            {"label", lua::field<&Sample::label>},
            {"partner", lua::getter<&Sample::partner>, lua::setter<&Sample::setPartner>},
            {"id", lua::getter<&Sample::id>},
            {"size", lua::getter<&Sample::length>},
            {"length", lua::getter<&Sample::id>}, // hidden: methods come first
        });
    // Other has only a constructor; the tests use it as an object of the wrong registered type,
    // whose name then appears in the error text.
    LuaUsertype::of<Other>(lua, "Other").methods({{"new", lua::constructors<Other()>}});
    // baseValue and level live in Base, so the second template argument names Derived as the self
    // type; with the default level 4, d:baseValue() gives 40, and bad-self errors name Derived.
    LuaUsertype::of<Derived>(lua, "Derived")
        .methods({
            {"new", lua::constructors<Derived()>},
            {"baseValue", lua::method<&Base::baseValue, Derived>},
        })
        .properties({{"level", lua::field<&Base::level, Derived>}, {"own", lua::field<&Derived::own>}});
}

class LuaBindingTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Reset before registering so destruction counts start at zero for every test.
        Sample::destroyed = 0;
        registerSample(lua);
    }
    // Fails any test after which a helper or a binding left values behind, which is why eval pops
    // everything it pushed.
    void TearDown() override { EXPECT_EQ(lua_gettop(lua.get()), 0) << "the layer left values on the stack"; }

    // ASSERT_TRUE inside a helper only returns from the helper; the calling test goes on after the
    // failure is recorded.
    void run(const std::string& code) {
        const LuaResult result = lua.runText(code, "test");
        ASSERT_TRUE(result.ok()) << result.message;
    }
    // The value of a Lua expression as Lua writes it: "5.0" is a float, "5" an integer.
    std::string eval(const std::string& expression) {
        // Assigning the expression to the global result lets any expression be read back; a syntax
        // or runtime error comes back as text starting with "error: ", so it mismatches the
        // expected value instead of aborting the test.
        const LuaResult result = lua.runText("result = " + expression, "test");
        if (!result.ok()) return "error: " + result.message;
        lua_State* L = lua.get();
        lua_getglobal(L, "result");
        // luaL_tolstring pushes the string on top of the global, so two values are popped, and the
        // text is copied into a std::string before the pop can free the Lua string.
        std::string text = luaL_tolstring(L, -1, nullptr);
        lua_pop(L, 2);
        return text;
    }
    // The error that code raises, without the traceback.
    std::string errorOf(const std::string& code) {
        const LuaResult result = lua.runText(code, "test");
        if (result.ok()) return "(no error)";
        // Keeps the text before the first newline, dropping the traceback; with no newline, find
        // gives npos and the whole message is kept.
        return result.message.substr(0, result.message.find('\n'));
    }

    LuaState lua;
};

TEST_F(LuaBindingTest, MethodsAndPropertiesWorkOnLuaOwnedAndEngineObjects) {
    run("s = Sample.new(3, 4)");
    EXPECT_EQ(eval("s:length()"), "5.0");
    EXPECT_EQ(eval("s.size"), "5.0");
    // The name resolves to the method, not to the "length" property registered with the id getter,
    // so it is the same function as Sample.length.
    EXPECT_EQ(eval("s.length == Sample.length"), "true");
    EXPECT_EQ(eval("Sample.length(s)"), "5.0");
    run("s:move(1, 2)");
    EXPECT_EQ(eval("s.x"), "4.0");
    EXPECT_EQ(eval("s.y"), "6.0");
    // count is an int, so 3.0 is accepted because it has an integer representation and reads back
    // as the integer 3.
    run("s.x = 0.5; s.count = 3.0; s.visible = true; s.label = 'hi'");
    EXPECT_EQ(eval("s.x"), "0.5");
    EXPECT_EQ(eval("s:getCount()"), "3");
    EXPECT_EQ(eval("s.visible"), "true");
    EXPECT_EQ(eval("s:greet('Lua')"), "hi, Lua");
    EXPECT_EQ(eval("s.id"), "7");
    // Reading an unknown name or a non-string key yields nil rather than an error.
    EXPECT_EQ(eval("s.nothing"), "nil");
    EXPECT_EQ(eval("s[1]"), "nil");
    EXPECT_EQ(eval("Sample.new().x"), "0.0");

    // Handed to Lua as a pointer, so the script acts on this C++-owned object directly and the
    // changes show in native.
    Sample native(1.0f, 1.0f);
    native.count = 9;
    lua.setGlobal("native", &native);
    run("native:move(1, 1); native.y = 10; native:setVisible(true)");
    EXPECT_FLOAT_EQ(native.x, 2.0f);
    EXPECT_FLOAT_EQ(native.y, 10.0f);
    EXPECT_TRUE(native.visible);
    EXPECT_EQ(eval("native.count"), "9");
}

TEST_F(LuaBindingTest, FreeFunctionsAndInheritedMembersBindAsMethods) {
    run("s = Sample.new(1, 2); d = Derived.new()");
    EXPECT_EQ(eval("s:sumWith(3)"), "6.0");
    EXPECT_EQ(eval("Sample.half(5)"), "2.5");
    EXPECT_EQ(eval("d:baseValue()"), "40");
    run("d.level = 2; d.own = 3");
    // With level 2, baseValue gives 20; adding own 3 gives 23.
    EXPECT_EQ(eval("d:baseValue() + d.own"), "23");
    // With the dot, 1 becomes the self, so the failure is reported as argument #1.
    EXPECT_EQ(errorOf("s.sumWith(1)"), "test:1: bad argument #1 to 'sumWith' (Sample expected, got number)");
    // The wording uses the name Lua sees at the call, 'f', and the table standing in as self.
    EXPECT_EQ(errorOf("local t = {f = d.baseValue}; t:f()"),
              "test:1: calling 'f' on bad self (Derived expected, got table)");
}

TEST_F(LuaBindingTest, OverloadsAndConstructorsAreChosenByArgumentCount) {
    run("s = Sample.new(1, 2)");
    // One argument picks scaleBoth: (1, 2) times 3 is (3, 6).
    run("s:scale(3)");
    EXPECT_EQ(eval("s.x .. ' ' .. s.y"), "3.0 6.0");
    // Two arguments pick scaleEach: (3·2, 6·0.5) is (6, 3).
    run("s:scale(2, 0.5)");
    EXPECT_EQ(eval("s.x .. ' ' .. s.y"), "6.0 3.0");
    EXPECT_EQ(eval("Sample.new().y"), "0.0");
}

TEST_F(LuaBindingTest, ReferencesPointersAndValuesCrossAsDeclared) {
    run("s = Sample.new(1, 2)");
    // By value: Lua gets its own copy.
    run("d = s:doubled(); d.x = 100");
    EXPECT_EQ(eval("s.x"), "1.0");
    EXPECT_EQ(eval("d.x"), "100.0");
    run("c = s:constMe(); c.x = 50");
    EXPECT_EQ(eval("s.x"), "1.0");
    // A pointer or a non-const reference names the same object.
    run("s:me().y = 20");
    EXPECT_EQ(eval("s.y"), "20.0");
    // A value copied in as an argument.
    run("t = Sample.new(); t:copyFrom(d)");
    // t copies d's x, which is 100 after the earlier edit, not the doubled value 2.
    EXPECT_EQ(eval("t.x"), "100.0");

    // A null pointer is nil, both ways.
    EXPECT_EQ(eval("s:getPartner()"), "nil");
    EXPECT_EQ(eval("s.partner"), "nil");
    // The setter goes through setPartner with t's address, so getPartner returns an object equal
    // to t.
    run("s.partner = t");
    EXPECT_EQ(eval("s:getPartner() == t"), "true");
    run("s:setPartner(nil)");
    EXPECT_EQ(eval("s.partner"), "nil");
    // A missing argument counts as nil for a pointer parameter, unlike a reference parameter,
    // where copyFrom() fails.
    run("s:setPartner()");
    EXPECT_EQ(eval("s.partner"), "nil");

    Sample native;
    // A null pointer given from C++ reaches Lua as nil.
    lua.setGlobal("nothing", static_cast<Sample*>(nullptr));
    EXPECT_EQ(eval("nothing"), "nil");
    // Passed by value, so Lua holds a copy and the script's edit leaves native at 0.
    lua.setGlobal("copy", native);
    run("copy.x = 5");
    EXPECT_FLOAT_EQ(native.x, 0.0f);
}

TEST_F(LuaBindingTest, EqualityComparesAddresses) {
    Sample native;
    lua.setGlobal("native", &native);
    lua.setGlobal("again", &native);
    run("s = Sample.new(); o = Other.new()");
    // Equality compares the underlying C++ addresses: two pushes of one pointer are equal, copies
    // and fresh objects are not, and comparing with another type or a number gives false rather
    // than an error.
    const std::pair<const char*, const char*> cases[] = {
        {"native == again", "true"},
        {"native:self() == native", "true"},
        {"s:me() == s", "true"},
        {"s == s:constMe()", "false"},
        {"Sample.new() == Sample.new()", "false"},
        {"s == native", "false"},
        {"s ~= native", "true"},
        {"s == o", "false"},
        {"s == 1", "false"},
    };
    for (const auto& [expression, expected] : cases)
        EXPECT_EQ(eval(expression), expected) << expression;
}

TEST_F(LuaBindingTest, BadCallsFailWithTheStandardWording) {
    run("s = Sample.new(); o = Other.new()");
    // The loop below prefixes each message with "test:1: ", the chunk name and line; 1 << 40 is
    // out of int range and is refused with the same wording as a fraction.
    const std::pair<const char*, const char*> cases[] = {
        {"s:copyFrom(nil)", "bad argument #1 to 'copyFrom' (Sample expected, got nil)"},
        {"s:copyFrom()", "bad argument #1 to 'copyFrom' (Sample expected, got no value)"},
        {"s:copyFrom(o)", "bad argument #1 to 'copyFrom' (Sample expected, got Other)"},
        {"s:copyFrom({})", "bad argument #1 to 'copyFrom' (Sample expected, got table)"},
        {"Sample.copyFrom(s, 5)", "bad argument #2 to 'copyFrom' (Sample expected, got number)"},
        {"s:move(1, nil)", "bad argument #2 to 'move' (number expected, got nil)"},
        {"s:move('1', 2)", "bad argument #1 to 'move' (number expected, got string)"},
        {"s.move(1, 2)", "bad argument #1 to 'move' (Sample expected, got number)"},
        {"s.move()", "bad argument #1 to 'move' (Sample expected, got no value)"},
        {"local t = {move = s.move}; t:move(1, 2)",
         "calling 'move' on bad self (Sample expected, got table)"},
        {"o.move = s.move", "Other has no property 'move'"},
        {"s:setCount(1.5)", "bad argument #1 to 'setCount' (number has no integer representation)"},
        {"s:setCount(1 << 40)", "bad argument #1 to 'setCount' (number has no integer representation)"},
        {"s:setCount('3')", "bad argument #1 to 'setCount' (number expected, got string)"},
        {"s:setVisible(1)", "bad argument #1 to 'setVisible' (boolean expected, got number)"},
        {"s:greet(5)", "bad argument #1 to 'greet' (string expected, got number)"},
        {"Sample.new(1)", "wrong number of arguments to 'new' (0 or 2 expected, got 1)"},
        {"Sample.new(1, 2, 3)", "wrong number of arguments to 'new' (0 or 2 expected, got 3)"},
        {"s:scale()", "wrong number of arguments to 'scale' (1 or 2 expected, got 0)"},
        {"s:scale(1, 2, 3)", "wrong number of arguments to 'scale' (1 or 2 expected, got 3)"},
        {"s.x = 'far'", "bad value for property 'x' of Sample (number expected, got string)"},
        {"s.count = 2.5", "bad value for property 'count' of Sample (number has no integer representation)"},
        {"s.partner = o", "bad value for property 'partner' of Sample (Sample expected, got Other)"},
        {"s.id = 8", "property 'id' of Sample is read-only"},
        {"s.speed = 1", "Sample has no property 'speed'"},
        {"s.move = 1", "cannot assign to method 'move' of Sample"},
        {"s:fail()", "sample failed"},
        {"s:nothing()", "attempt to call a nil value (method 'nothing')"},
    };
    for (const auto& [code, message] : cases) {
        EXPECT_EQ(errorOf(code), std::string("test:1: ") + message) << code;
    }
    // Nothing was changed by the refused calls.
    EXPECT_EQ(eval("s.x .. s.count .. s.id"), "0.007");
}

TEST_F(LuaBindingTest, CollectionDestroysWhatLuaOwnsAndNothingElse) {
    Sample native;
    lua.setGlobal("native", &native);
    // a and b are Lua-owned locals and unreachable once the chunk ends; c and d point at native,
    // which Lua does not own.
    run("local a = Sample.new(); local b = a:doubled(); local c = native:self(); local d = native:me();"
        "kept = Sample.new()");
    // Taken after the chunk, so destructions of temporaries made while it ran are not counted.
    const int before = Sample::destroyed;
    lua_gc(lua.get(), LUA_GCCOLLECT, 0);
    EXPECT_EQ(Sample::destroyed - before, 2); // a and b; c and d point at native; kept is alive
    run("kept = nil");
    lua_gc(lua.get(), LUA_GCCOLLECT, 0);
    // Dropping the last reference to kept lets the next collection destroy it, making three.
    EXPECT_EQ(Sample::destroyed - before, 3);
}

TEST(LuaBindingClose, ClosingTheStateDestroysTheObjectsLuaOwns) {
    // A plain test without the fixture, so it resets the counter itself.
    Sample::destroyed = 0;
    {
        LuaState lua;
        registerSample(lua);
        ASSERT_TRUE(lua.runText("a = Sample.new(); b = a:doubled(); c = Sample.new(1, 2)", "test").ok());
        // Reset after the chunk so only destructions caused by closing the state at the end of the
        // scope count: a, b and c make three.
        Sample::destroyed = 0;
    }
    EXPECT_EQ(Sample::destroyed, 3);
}

TEST_F(LuaBindingTest, RegisteringATypeAgainAddsMethodsAndKeepsTheOthers) {
    run("early = Sample.new(1, 2)");
    // Registering Sample again only adds sum; the object made earlier still has its old methods
    // and fields.
    LuaUsertype::of<Sample>(lua, "Sample").methods({{"sum", lua::method<&Sample::sum>}});
    EXPECT_EQ(eval("early:sum()"), "3.0");
    EXPECT_EQ(eval("early:length() > 2"), "true");
    EXPECT_EQ(eval("early.x"), "1.0");
    EXPECT_EQ(eval("Sample.new(2, 2):sum()"), "4.0");
}

TEST_F(LuaBindingTest, FreeFunctionsAndLambdas) {
    int total = 0;
    const std::string prefix(40, '>'); // long enough to live on the heap: the closure must free it
    // bump captures total by reference and returns the new total: bump(2) is 2, bump(3) is 5, and
    // 2 + 5 is 7.
    lua.setFunction("bump", [&total](int by) { return total += by; });
    lua.setFunction("tag", [prefix](const std::string& text) { return prefix.substr(0, 2) + text; });
    lua.setFunction("half", &halfOf);
    lua.setFunction("make", [](float x) { return Sample(x, 0.0f); });
    // nil is accepted for the pointer parameter b, giving false, but refused for the reference
    // parameter a.
    lua.setFunction("same", [](Sample& a, const Sample* b) { return &a == b; });
    lua.setFunction("nothing", [] {});

    EXPECT_EQ(eval("bump(2) + bump(3)"), "7");
    EXPECT_EQ(total, 5);
    EXPECT_EQ(eval("tag('x')"), ">>x");
    EXPECT_EQ(eval("half(3)"), "1.5");
    EXPECT_EQ(eval("make(3):length()"), "3.0");
    // A function returning void gives nil in Lua.
    EXPECT_EQ(eval("nothing()"), "nil");
    run("s = Sample.new()");
    EXPECT_EQ(eval("same(s, s)"), "true");
    EXPECT_EQ(eval("same(s, nil)"), "false");
    EXPECT_EQ(errorOf("bump('x')"), "test:1: bad argument #1 to 'bump' (number expected, got string)");
    EXPECT_EQ(errorOf("same(nil, s)"), "test:1: bad argument #1 to 'same' (Sample expected, got nil)");
    // The refused bump('x') never ran, so total is still 5.
    EXPECT_EQ(total, 5);
}

TEST_F(LuaBindingTest, AnUnregisteredTypeIsReportedAndReachesLuaAsNil) {
    Hidden hidden;
    // Each of the two setGlobal calls, by pointer and by value, is expected to write one line
    // about the unregistered type.
    testing::internal::CaptureStderr();
    lua.setGlobal("hidden", &hidden);
    lua.setGlobal("copy", hidden);
    const std::string report = testing::internal::GetCapturedStderr();
    EXPECT_EQ(eval("hidden"), "nil");
    EXPECT_EQ(eval("copy"), "nil");
    EXPECT_NE(report.find("the type is not registered"), std::string::npos) << report;
    EXPECT_EQ(tork::test::countLines(report), 2) << report;
}

int sentinelsDestroyed = 0;
struct Sentinel {
    ~Sentinel() { ++sentinelsDestroyed; }
};

TEST_F(LuaBindingTest, ALuaErrorUnwindsCppFramesAndRunsTheirDestructors) {
    sentinelsDestroyed = 0;
    // A raw lua_CFunction; the test expects the Lua error to unwind through this frame and run
    // onTheStack's destructor exactly once.
    lua.setFunction("explode", [](lua_State* L) -> int {
        Sentinel onTheStack;
        return luaL_error(L, "exploded");
    });
    EXPECT_EQ(errorOf("explode()"), "test:1: exploded");
    EXPECT_EQ(sentinelsDestroyed, 1);
    // The same through a bound function: an argument already converted is freed.
    lua.setFunction("two", [](const std::string& text, Sample& s) { return text.size() + s.count; });
    EXPECT_EQ(errorOf("two('" + std::string(100, 'a') + "', 1)"),
              "test:1: bad argument #2 to 'two' (Sample expected, got number)");
}

enum class Mode { Fast = 1, Slow = 2, Stopped = 3 };

// Built once on first call; although listed out of order, the error for an unknown name is
// expected to list valid names sorted: FAST, SLOW, STOPPED.
const std::unordered_map<std::string, Mode>& modeFromName() {
    static const std::unordered_map<std::string, Mode> names{
        {"SLOW", Mode::Slow}, {"FAST", Mode::Fast}, {"STOPPED", Mode::Stopped}};
    return names;
}

TEST_F(LuaBindingTest, NamesAreLookedUpInANameTable) {
    lua.setFunction("modeOf", [](lua_State* L) -> int {
        // checkName returns the mapped Mode, cast to an integer for Lua, so 'SLOW' gives 2.
        lua_pushinteger(L, static_cast<lua_Integer>(lua::checkName(L, 1, modeFromName())));
        return 1;
    });
    EXPECT_EQ(eval("modeOf('SLOW')"), "2");
    EXPECT_EQ(
        errorOf("modeOf('FASTER')"),
        "test:1: bad argument #1 to 'modeOf' (unknown name 'FASTER'; valid names: FAST, SLOW, STOPPED)");
    EXPECT_EQ(errorOf("modeOf(1)"), "test:1: bad argument #1 to 'modeOf' (string expected, got number)");
}

} // namespace
