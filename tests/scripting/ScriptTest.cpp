/*
 * Checks how the Script component is read from JSON, written back and copied. Full and Blueprint
 * reads must keep the file name and every variable as given. Write, read, write must give the same
 * object. Malformed variables must each be reported on stderr and then dropped or kept. A prefab
 * read may replace only a file name it is given, and a clone must be a separate deep copy.
 */
#include <gtest/gtest.h>

#include <string>

#include "scripting/Script.h"
#include "support/ComponentTestSupport.h"
#include "support/TestText.h"

using componenttest::context;
using tork::Entity;
using tork::ReadMode;
using tork::Script;
using tork::test::countLines;
using tork::test::parseJson;

namespace {

class ScriptTest : public componenttest::ComponentTest {
protected:
    // Full mode attaches the component inside readFull, while Blueprint mode returns a component
    // that this helper attaches itself. The result comes from getComponent, so it is null if
    // nothing was attached.
    Script* read(Entity* e, const Json::Value& object, ReadMode mode) {
        if (mode == ReadMode::Full) {
            Script::readFull(*e, object, context(mode));
        } else {
            e->addComponent(Script::readBlueprint(*e, object, context(mode)));
        }
        return e->getComponent<Script>();
    }
};

// The three variables cover a plain number, a nested object value and an entry with no value at
// all.
const char* const WITH_VARIABLES = R"({"filename": "res/scripts/Fox.lua", "variables": [
    {"name": "speed", "dataType": "float", "value": 3},
    {"name": "where", "dataType": "vector", "value": {"x": 1, "y": [2, 3]}},
    {"name": "label", "dataType": "string"}]})";

TEST_F(ScriptTest, FullAndBlueprintKeepTheFileAndEveryVariableValueUnchanged) {
    const Json::Value object = parseJson(WITH_VARIABLES);
    for (ReadMode mode : {ReadMode::Full, ReadMode::Blueprint}) {
        Script* s = read(makeEntity(), object, mode);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->filename, "res/scripts/Fox.lua");
        ASSERT_EQ(s->variables.size(), 3u);
        EXPECT_EQ(s->variables[0].name, "speed");
        EXPECT_EQ(s->variables[0].dataType, "float");
        EXPECT_EQ(s->variables[0].value, Json::Value(3));
        // The nested object is compared as a whole against the parsed input, so every level of it
        // must survive the read.
        EXPECT_EQ(s->variables[1].value, object["variables"][1]["value"]);
        // An entry with no value field reads as a null value.
        EXPECT_TRUE(s->variables[2].value.isNull());
    }
}

// serialize nests its output under a "ScriptComponent" key, so the second read takes that member
// rather than the whole object.
TEST_F(ScriptTest, WriteReadWriteGivesTheSameObjectWithOrWithoutVariables) {
    for (const char* text : {WITH_VARIABLES, R"({"filename": "a.lua"})"}) {
        Script* s = read(makeEntity(), parseJson(text), ReadMode::Full);
        Json::Value first;
        s->serialize(first);
        Script* again = read(makeEntity(), first["ScriptComponent"], ReadMode::Full);
        Json::Value second;
        again->serialize(second);
        EXPECT_EQ(first, second) << text;
    }
    // An empty variables array leaves no variables key at all in the written object.
    Json::Value bare;
    read(makeEntity(), parseJson(R"({"filename": "a.lua", "variables": []})"), ReadMode::Full)
        ->serialize(bare);
    EXPECT_EQ(bare, parseJson(R"({"ScriptComponent": {"filename": "a.lua"}})"));
}

// Each case gives the number of stderr lines expected and how many variables survive. Non-object
// array entries are reported one line each and dropped. A non-array variables field is reported
// once. Wrongly typed name or dataType is reported but the entry is still kept. A numeric file
// name passes silently, while an array file name is reported.
TEST_F(ScriptTest, MalformedVariablesAreReportedAndSkipped) {
    const struct {
        const char* text;
        int lines;
        size_t kept;
    } cases[] = {
        {R"({"filename": "a.lua", "variables": [1, {"name": "n", "dataType": "int", "value": 2}, "x"]})", 2,
         1},
        {R"({"filename": "a.lua", "variables": {"name": "n"}})", 1, 0},
        {R"({"filename": "a.lua", "variables": [{"name": 5, "dataType": [], "value": 1}]})", 1, 1},
        {R"({"filename": 7})", 0, 0},
        {R"({"filename": []})", 1, 0},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStderr();
        Script* s = read(makeEntity(), parseJson(c.text), ReadMode::Full);
        const std::string err = testing::internal::GetCapturedStderr();
        ASSERT_NE(s, nullptr) << c.text;
        EXPECT_EQ(countLines(err), c.lines) << c.text << "\n" << err;
        EXPECT_EQ(s->variables.size(), c.kept) << c.text;
    }
}

TEST_F(ScriptTest, PrefabOverrideReplacesOnlyAGivenFileName) {
    Entity* e = makeEntity();
    read(e, parseJson(WITH_VARIABLES), ReadMode::Blueprint);
    Script* s = e->getComponent<Script>();

    // The prefab's empty variables array does not clear the three variables read from the
    // blueprint.
    Script::readPrefab(*e, parseJson(R"({"filename": "b.lua", "variables": []})"), context(ReadMode::Prefab));
    EXPECT_EQ(s->filename, "b.lua");
    EXPECT_EQ(s->variables.size(), 3u);

    // With no file name in the prefab, or a null prefab object, the earlier file name stays.
    Script::readPrefab(*e, parseJson(R"({"variables": []})"), context(ReadMode::Prefab));
    EXPECT_EQ(s->filename, "b.lua");
    Script::readPrefab(*e, Json::Value(), context(ReadMode::Prefab));
    EXPECT_EQ(s->filename, "b.lua");

    Entity* bare = makeEntity();
    // A prefab read adds no Script to an entity that lacks one.
    Script::readPrefab(*bare, parseJson(R"({"filename": "b.lua"})"), context(ReadMode::Prefab));
    EXPECT_EQ(bare->getComponent<Script>(), nullptr);
}

TEST_F(ScriptTest, CloneIsASeparateEqualScript) {
    Entity* e = makeEntity();
    Script* source = read(e, parseJson(WITH_VARIABLES), ReadMode::Full);
    // The clone shares its owner entity but not its variable storage, as the later write to the
    // copy shows.
    Script* copy = static_cast<Script*>(source->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, source);
    EXPECT_EQ(copy->getGameObject(), e);
    EXPECT_EQ(copy->filename, source->filename);
    ASSERT_EQ(copy->variables.size(), 3u);
    EXPECT_EQ(copy->variables[1].value, source->variables[1].value);
    copy->variables[0].value = 9;
    EXPECT_EQ(source->variables[0].value, Json::Value(3));
    // The test frees the clone itself through tork::memory::destroy.
    tork::memory::destroy(copy);
}

} // namespace
