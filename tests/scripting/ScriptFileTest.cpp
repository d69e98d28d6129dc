// Script files are read through the shared reader: a FIFO, a device or a folder named as a script
// is refused at once with a file error, and a real file loads as the file loader would load it.
#include <gtest/gtest.h>

#include "scripting/LuaState.h"
#include "support/NotAFile.h"
#include "support/TempDir.h"

namespace {

using tork::LuaResult;
using tork::LuaState;
using tork::test::TempDir;

TEST(ScriptFile, WhatIsNoRegularFileIsAFileErrorNamingIt) {
    TempDir dir;
    LuaState lua;
    for (const auto& c : tork::test::notAFileCases(dir, ".lua")) {
        SCOPED_TRACE(c.name);
        const LuaResult result = lua.runFile(c.path);
        EXPECT_EQ(LUA_ERRFILE, result.status);
        EXPECT_EQ("cannot open " + c.path + ": " + c.reason, result.message);
    }
    const LuaResult missing = lua.runFile(dir.file("none.lua"));
    EXPECT_EQ(LUA_ERRFILE, missing.status);
    EXPECT_EQ("cannot open " + dir.file("none.lua") + ": No such file or directory", missing.message);
}

TEST(ScriptFile, LoadsLikeTheFileLoader) {
    TempDir dir;
    LuaState lua;
    // A byte-order mark and a first line starting with '#' are skipped; line numbers stay.
    const std::string path = dir.write("s.lua", "\xEF\xBB\xBF#!/usr/bin/lua\nx = 1\nundefined()\n");
    const LuaResult result = lua.runFile(path);
    EXPECT_EQ(LUA_ERRRUN, result.status);
    EXPECT_EQ(0u, result.message.find(path + ":3: attempt to call a nil value")) << result.message;

    const std::string broken = dir.write("broken.lua", "x = \n");
    const LuaResult syntax = lua.runFile(broken);
    EXPECT_EQ(LUA_ERRSYNTAX, syntax.status);
    EXPECT_EQ(0u, syntax.message.find(broken + ":2:")) << syntax.message;
}

} // namespace
