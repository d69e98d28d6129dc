// The interpreter around the bindings: no standard library, read-only enumeration tables,
// environments falling back to the globals, text-only chunks and protected calls that hand
// errors back as text.
#include <gtest/gtest.h>

#include <string>
#include <unordered_map>

#include "scripting/LuaState.h"
#include "support/TempDir.h"

using tork::LuaRef;
using tork::LuaResult;
using tork::LuaState;

namespace {

class LuaStateTest : public ::testing::Test {
protected:
    // Fails the test if the state or a helper left anything on the stack.
    void TearDown() override { EXPECT_EQ(lua_gettop(lua.get()), 0) << "the state left values on its stack"; }

    // With the default empty reference the chunk runs against the globals, where global() reads
    // its writes back.
    void run(const std::string& code, const LuaRef& environment = LuaRef()) {
        const LuaResult result = lua.runText(code, "test", environment);
        ASSERT_TRUE(result.ok()) << result.message;
    }
    std::string text(const LuaRef& value) {
        lua_State* L = lua.get();
        // luaL_tolstring pushes a second value on top of the pushed one, hence the pop of two.
        value.push(L);
        std::string result = luaL_tolstring(L, -1, nullptr);
        lua_pop(L, 2);
        return result;
    }
    std::string global(const char* name) {
        lua_getglobal(lua.get(), name);
        // The reference keeps the value alive after the stack copy is popped, so text can push it
        // again.
        LuaRef value(lua, -1);
        lua_pop(lua.get(), 1);
        return text(value);
    }
    // The error that code raises, without the traceback.
    std::string errorOf(const std::string& code) {
        const LuaResult result = lua.runText(code, "test");
        if (result.ok()) return "(no error)";
        return result.message.substr(0, result.message.find('\n'));
    }
    // A precompiled chunk, as luac would write it.
    std::string bytecode(const char* code) {
        lua_State* L = lua.get();
        std::string out;
        EXPECT_EQ(luaL_loadstring(L, code), LUA_OK);
        // The writer appends each piece to out and returns 0 so dumping continues; the final 0
        // keeps debug information in the dump.
        lua_dump(
            L,
            [](lua_State*, const void* bytes, size_t size, void* target) {
                static_cast<std::string*>(target)->append(static_cast<const char*>(bytes), size);
                return 0;
            },
            &out, 0);
        // Pops the loaded function that was dumped.
        lua_pop(L, 1);
        return out;
    }

    LuaState lua;
};

TEST_F(LuaStateTest, ScriptsGetNoStandardLibrary) {
    for (const char* name :
         {"print", "pairs",      "ipairs", "type",    "tostring",  "setmetatable", "getmetatable", "rawset",
          "load",  "loadstring", "dofile", "require", "pcall",     "error",        "string",       "table",
          "math",  "io",         "os",     "debug",   "coroutine", "package",      "utf8"}) {
        // Reading an absent name yields nil without an error.
        run(std::string("result = ") + name);
        EXPECT_EQ(global("result"), "nil") << name;
    }
    // With no string library, strings have nothing to index, so a method call on one fails.
    EXPECT_EQ(errorOf("local s = 'x'; return s:upper()"),
              "test:1: attempt to index a string value (local 's')");
}

TEST_F(LuaStateTest, EnumerationTablesAreReadOnly) {
    // Accepts both an initializer list and a map from names to enum values.
    lua.setEnumeration("Mode", {{"FAST", 1}, {"SLOW", 2}});
    enum class Color { Red = 4, Green = 5 };
    const std::unordered_map<std::string, Color> colors{{"RED", Color::Red}, {"DARK GREEN", Color::Green}};
    lua.setEnumeration("Color", colors);

    // A missing name reads as nil, and names with spaces are reached with brackets.
    run("a = Mode.SLOW; b = Mode.NONE; c = Color['DARK GREEN']");
    EXPECT_EQ(global("a"), "2");
    EXPECT_EQ(global("b"), "nil");
    EXPECT_EQ(global("c"), "5");
    // Writes are refused for existing keys, new keys and numeric keys alike, and the refused write
    // of NEW leaves it absent.
    EXPECT_EQ(errorOf("Mode.FAST = 3"), "test:1: cannot set 'FAST': enumeration 'Mode' is read-only");
    EXPECT_EQ(errorOf("Mode.NEW = 1"), "test:1: cannot set 'NEW': enumeration 'Mode' is read-only");
    EXPECT_EQ(errorOf("Color[1] = 1"), "test:1: cannot set '1': enumeration 'Color' is read-only");
    run("a = Mode.FAST; b = Mode.NEW");
    EXPECT_EQ(global("a"), "1");
    EXPECT_EQ(global("b"), "nil");
}

TEST_F(LuaStateTest, EnvironmentsReadTheGlobalsAndKeepTheirOwnWrites) {
    lua.setGlobal("shared", 5);
    lua.setGlobal("name", "fox");
    LuaRef first = lua.newEnvironment();
    LuaRef second = lua.newEnvironment();
    lua.setField(first, "speed", 2.5);

    // shared and speed are read from the fallback and the environment, so x is 5 + 1 = 6 and fast
    // is 2.5·2 = 5.0; every write, shared included, stays in first.
    run("x = shared + 1; function get() return x end; shared = 'mine'; fast = speed * 2", first);
    // second sees neither first's x nor speed, only the globals' name.
    run("y = x; z = name; w = speed", second);

    EXPECT_EQ(text(lua.getField(first, "x")), "6");
    EXPECT_EQ(text(lua.getField(first, "fast")), "5.0");
    EXPECT_EQ(text(lua.getField(first, "shared")), "mine");
    EXPECT_EQ(text(lua.getField(second, "y")), "nil");
    EXPECT_EQ(text(lua.getField(second, "z")), "fox");
    EXPECT_EQ(text(lua.getField(second, "w")), "nil");
    EXPECT_EQ(text(lua.getField(second, "shared")), "5"); // through the fallback
    EXPECT_EQ(global("shared"), "5");
    EXPECT_EQ(global("x"), "nil");
    EXPECT_EQ(global("get"), "nil");

    // A function defined in an environment keeps reading it.
    run("x = 40", first);
    // get was defined in first and still reads first's x after the later write of 40.
    LuaRef get = lua.getField(first, "get");
    EXPECT_TRUE(lua.call(get).ok());
    EXPECT_EQ(text(lua.getField(first, "x")), "40");

    // C++ handing a non-table: one line on the error stream, nothing done.
    LuaRef notATable = lua.getField(first, "x");
    testing::internal::CaptureStderr();
    // x holds the number 40, not a table, so the lookup reports one line and returns an invalid
    // reference; the empty reference below reports the same way.
    EXPECT_FALSE(lua.getField(notATable, "y").valid());
    lua.setField(LuaRef(), "y", 1);
    const std::string report = testing::internal::GetCapturedStderr();
    EXPECT_EQ(report, "Lua: cannot reach 'y': no table\nLua: cannot reach 'y': no table\n");
}

TEST_F(LuaStateTest, OnlyTextChunksAreLoaded) {
    const std::string compiled = bytecode("shared = 1");
    const LuaResult fromText = lua.runText(compiled, "compiled");
    // Only text mode is allowed, so the binary chunk is refused as a syntax error.
    EXPECT_EQ(fromText.status, LUA_ERRSYNTAX);
    EXPECT_NE(fromText.message.find("attempt to load a binary chunk (mode is 't')"), std::string::npos)
        << fromText.message;

    tork::test::TempDir dir;
    const LuaResult fromFile = lua.runFile(dir.write("compiled.luac", compiled));
    EXPECT_EQ(fromFile.status, LUA_ERRSYNTAX);
    EXPECT_NE(fromFile.message.find("attempt to load a binary chunk"), std::string::npos) << fromFile.message;
    // Neither refused chunk ran, so shared was never set.
    EXPECT_EQ(global("shared"), "nil");

    // A first line starting with # is skipped.
    EXPECT_TRUE(lua.runFile(dir.write("level.lua", "#!shebang line skipped\nshared = 2\n")).ok());
    EXPECT_EQ(global("shared"), "2");

    const LuaResult missing = lua.runFile(dir.file("absent.lua"));
    EXPECT_EQ(missing.status, LUA_ERRFILE);
    EXPECT_STREQ(LuaState::statusName(missing.status), "file");
    // rfind(prefix, 0) == 0 checks that the message starts with the prefix.
    EXPECT_EQ(missing.message.rfind("cannot open " + dir.file("absent.lua"), 0), 0u) << missing.message;

    const LuaResult broken = lua.runFile(dir.write("broken.lua", "x = = 1"));
    EXPECT_STREQ(LuaState::statusName(broken.status), "syntax");
    EXPECT_NE(broken.message.find("broken.lua:1:"), std::string::npos) << broken.message;
}

TEST_F(LuaStateTest, ErrorsInCallbacksComeBackAsTextAndTheProgramGoesOn) {
    LuaRef environment = lua.newEnvironment();
    run("calls = 0\n"
        "function update()\n"
        "  calls = calls + 1\n"
        "  local t = nil\n"
        "  return t.x\n"
        "end\n"
        "function init() calls = calls + 100 end\n",
        environment);
    LuaRef update = lua.getField(environment, "update");
    // Each of the three calls fails the same way, and the state stays usable.
    for (int frame = 0; frame < 3; ++frame) {
        const LuaResult result = lua.call(update);
        EXPECT_EQ(result.status, LUA_ERRRUN);
        EXPECT_STREQ(LuaState::statusName(result.status), "runtime");
        EXPECT_EQ(
            result.message.rfind("test:5: attempt to index a nil value (local 't')\nstack traceback:", 0), 0u)
            << result.message;
        EXPECT_NE(result.message.find("\ttest:5: in function <test:2>"), std::string::npos) << result.message;
    }
    EXPECT_TRUE(lua.call(lua.getField(environment, "init")).ok());
    // Three increments from the failing update calls plus 100 from init give 103.
    EXPECT_EQ(text(lua.getField(environment, "calls")), "103");

    // A callback the script does not define is a nil slot: calling it fails quietly.
    const LuaResult absent = lua.call(lua.getField(environment, "onMouseUp"));
    EXPECT_EQ(absent.status, LUA_ERRRUN);
    EXPECT_NE(absent.message.find("attempt to call a nil value"), std::string::npos) << absent.message;
    EXPECT_FALSE(lua.call(LuaRef()).ok());

    // An error object that is not a string.
    lua.setFunction("throwTable", [](lua_State* L) -> int {
        // A table error object has no text, so the message is a fixed description without the
        // chunk and line prefix.
        lua_newtable(L);
        return lua_error(L);
    });
    EXPECT_EQ(errorOf("throwTable()"), "(error object is a table value)");
}

} // namespace
