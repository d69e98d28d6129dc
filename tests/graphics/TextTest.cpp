/*
 * Tests the Text component: its constructor and setters, cloning, JSON writing, the full,
 * blueprint and prefab read paths, visibility and draw position. The fixture installs a memory
 * block, checked empty at teardown. It registers a blueprint lookup that resolves only "Sign" and
 * makes entities through tork::memory, so each test's entities are destroyed afterwards. A prefab
 * instance is a copy of the "Sign" blueprint with its components re-owned. The override and write
 * tests compare such an instance's Text against the blueprint's.
 */
#include <gtest/gtest.h>

#include <json/json.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "core/MemoryManager.h"
#include "entity/BlueprintLookup.h"
#include "entity/Entity.h"
#include "entity/JsonFile.h"
#include "entity/ReadContext.h"
#include "entity/Transform.h"
#include "graphics/Text.h"
#include "graphics/TextRenderer.h"
#include "support/InstalledBlock.h"
#include "support/TestText.h"

using tork::Entity;
using tork::ReadContext;
using tork::ReadMode;
using tork::Text;
using tork::Vec3;

using tork::test::parseJson;

namespace {

// This is the blueprint lookUpSign returns. makeBlueprint sets it, and TearDown clears it so no
// test sees another test's entity.
Entity* signBlueprint = nullptr;

// Passed to setBlueprintLookup. Any name other than "Sign", and "Sign" before makeBlueprint has
// run, resolves to null, which the "Gone" tests rely on.
Entity* lookUpSign(const std::string& name) {
    return name == "Sign" ? signBlueprint : nullptr;
}

// Compares every field at once, with the colour checked one channel at a time under float
// tolerance.
void expectFields(const Text& t, const std::string& text, float size, Vec3 color, float ox, float oy,
                  bool active) {
    EXPECT_EQ(t.text, text);
    EXPECT_FLOAT_EQ(t.fontSize, size);
    EXPECT_FLOAT_EQ(t.color.x, color.x);
    EXPECT_FLOAT_EQ(t.color.y, color.y);
    EXPECT_FLOAT_EQ(t.color.z, color.z);
    EXPECT_FLOAT_EQ(t.offsetX, ox);
    EXPECT_FLOAT_EQ(t.offsetY, oy);
    EXPECT_EQ(t.active, active);
}

class TextTest : public ::testing::Test {
protected:
    void SetUp() override { tork::setBlueprintLookup(lookUpSign); }
    // Entities are destroyed before usedBytes is checked. Any entity or component a read path left
    // behind would show as bytes still in use.
    void TearDown() override {
        for (Entity* e : entities)
            tork::memory::destroy(e);
        entities.clear();
        tork::setBlueprintLookup(nullptr);
        signBlueprint = nullptr;
        EXPECT_EQ(block.usedBytes(), 0u);
    }

    // Entities come from tork::memory and are recorded so that TearDown frees them. Returned
    // references stay valid because the vector holds pointers.
    Entity& make(const std::string& name = "e") {
        Entity* e = tork::memory::create<Entity>();
        e->name = name;
        entities.push_back(e);
        return *e;
    }
    // The blueprint "Sign" with the Text ("Hi", 1.5, (0.2, 0.4, 0.6), offset (3, -4)).
    Entity& makeBlueprint() {
        Entity& bp = make("Sign");
        bp.isBlueprint = true;
        bp.addComponent(
            tork::allocateComponent<Text>(&bp, "Hi", 1.5f, Vec3(0.25f, 0.5f, 0.75f), 3.0f, -4.0f));
        signBlueprint = &bp;
        return bp;
    }
    // A fresh prefab instance of "Sign", as the factory clones it.
    Entity& makeInstance() {
        // Reuses an existing blueprint, so several instances in one test share it.
        Entity& bp = signBlueprint ? *signBlueprint : makeBlueprint();
        Entity* clone = tork::memory::create<Entity>(bp);
        entities.push_back(clone);
        clone->isBlueprint = false;
        // prefabName "Sign" is how readPrefab and serialize find the blueprint through lookUpSign.
        // The copied components are then given the clone as their owner.
        clone->prefabName = "Sign";
        clone->setComponentsOwner(clone);
        return *clone;
    }
    // where names the file in error messages, and the tests look for "level.json" in the reported
    // lines.
    static ReadContext context(ReadMode mode, const Json::Value* entry = nullptr) {
        ReadContext ctx;
        ctx.mode = mode;
        ctx.entry = entry;
        ctx.where = "level.json";
        return ctx;
    }
    // Reads object in full or blueprint mode into a new entity; the Text, or null.
    Text* readInto(Entity& e, ReadMode mode, const Json::Value& object) {
        Json::Value entry(Json::objectValue);
        entry["TextComponent"] = object;
        const ReadContext ctx = context(mode, &entry);
        if (mode == ReadMode::Full) {
            Text::readFull(e, object, ctx);
        } else {
            tork::Component* c = Text::readBlueprint(e, object, ctx);
            if (c) e.addComponent(c);
        }
        return e.getComponent<Text>();
    }

    // A 1 MiB block is installed for the fixture's lifetime. All entities and components in a test
    // are placed in it.
    tork::test::InstalledBlock block{1u << 20};
    std::vector<Entity*> entities;
};

TEST_F(TextTest, ConstructorTakesItsArgumentsAndStartsActive) {
    Entity& e = make();
    Text t(&e, "one\ntwo", 0.5f, Vec3(1.0f, 0.5f, 0.0f), -2.0f, 7.0f);
    expectFields(t, "one\ntwo", 0.5f, Vec3(1.0f, 0.5f, 0.0f), -2.0f, 7.0f, true);
    EXPECT_EQ(t.getGameObject(), &e);
    // The setters change the public fields this test then reads directly.
    t.setActive(false);
    t.setText("bye");
    EXPECT_FALSE(t.active);
    EXPECT_EQ(t.text, "bye");
}

// A script's 72 MiB string was laid out whole every frame, seconds each: a text no screen can
// show is refused, and the Text keeps what it showed.
TEST_F(TextTest, SetTextRefusesATextLongerThanAnyScreenShowsInOneLine) {
    Entity& e = make();
    e.name = "Score";
    Text t(&e, "before", 1.0f, Vec3(), 0.0f, 0.0f);
    // Exactly MAX_TEXT_BYTES is accepted silently. One byte more gives the 65537 bytes named in
    // the message below.
    const std::string longest(Text::MAX_TEXT_BYTES, 'x');
    testing::internal::CaptureStderr();
    t.setText(longest);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(t.text.size(), Text::MAX_TEXT_BYTES) << "the longest text taken whole";
    t.setText("before");
    testing::internal::CaptureStderr();
    // Both refusals together must print one line, so the report is made once rather than on every
    // refused call.
    t.setText(longest + "y");
    t.setText(std::string(72u << 20, 'z')); // asked every frame: said once
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(tork::test::countLines(err), 1) << err;
    EXPECT_NE(err.find("Text of \"Score\": a text of 65537 bytes refused"), std::string::npos) << err;
    EXPECT_EQ(t.text, "before");
    t.setText("after");
    EXPECT_EQ(t.text, "after") << "a text of a sensible length is still taken";
}

TEST_F(TextTest, CloneIsASeparateEqualTextWithTheSameOwner) {
    Entity& e = make();
    Text original(&e, "score", 2.0f, Vec3(0.1f, 0.2f, 0.3f), 4.0f, 5.0f);
    original.active = false;
    // clone returns a new Text from the memory system, which this test destroys itself. It shares
    // the owner but not the string, as the setText below shows.
    Text* copy = static_cast<Text*>(original.clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, &original);
    expectFields(*copy, "score", 2.0f, Vec3(0.1f, 0.2f, 0.3f), 4.0f, 5.0f, false);
    EXPECT_EQ(copy->getGameObject(), &e);
    copy->setText("changed");
    EXPECT_EQ(original.text, "score");
    tork::memory::destroy(copy);
}

TEST_F(TextTest, SerializeWritesEveryKeyForAPlainEntity) {
    Entity& e = make();
    // allocateComponent places the Text in the installed block, and addComponent hands it to the
    // entity. TearDown's destroy must free it for usedBytes to reach 0.
    e.addComponent(tork::allocateComponent<Text>(&e, "Hi", 1.5f, Vec3(0.25f, 0.5f, 1.0f), 3.0f, -4.0f));
    Json::Value out(Json::objectValue);
    out["Name"] = "kept";
    e.getComponent<Text>()->serialize(out);
    // An entity without a prefabName writes all six keys under "TextComponent" and keeps keys
    // already in the object.
    EXPECT_EQ(out, parseJson(R"({"Name": "kept", "TextComponent": {"active": true, "text": "Hi",
        "fontSize": 1.5, "offset": {"x": 3.0, "y": -4.0}, "color": {"r": 0.25, "g": 0.5, "b": 1.0}}})"));
    // fontSize must be stored as a JSON double, not as an integer.
    EXPECT_TRUE(out["TextComponent"]["fontSize"].isDouble());
}

TEST_F(TextTest, FullAndBlueprintModesBuildFromTheObjectAndIgnoreActive) {
    struct Case {
        const char* object;
        const char* text;
        float size;
        Vec3 color;
        float ox, oy;
    };
    const Case cases[] = {
        {R"({"text": "Go", "fontSize": 0.75, "offset": {"x": 1, "y": 2}, "color": {"r": 1, "g": 0, "b": 0.5},
             "active": false})",
         "Go", 0.75f, Vec3(1.0f, 0.0f, 0.5f), 1.0f, 2.0f},
        {R"({})", "", 0.0f, Vec3(), 0.0f, 0.0f},
        {R"({"text": "a", "offset": {"y": 9}, "color": {"g": 0.5}})", "a", 0.0f, Vec3(0.0f, 0.5f, 0.0f), 0.0f,
         9.0f},
    };
    for (ReadMode mode : {ReadMode::Full, ReadMode::Blueprint}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(mode == ReadMode::Full ? "full " : "blueprint ") + c.object);
            Entity& e = make();
            Text* t = readInto(e, mode, parseJson(c.object));
            ASSERT_NE(t, nullptr);
            // active is expected true in every case, because neither mode reads the "active":
            // false of the first case.
            expectFields(*t, c.text, c.size, c.color, c.ox, c.oy, true);
            EXPECT_EQ(t->getGameObject(), &e);
        }
    }
}

// Each wrong type prints exactly one line naming the member and its path. The Text is still made,
// with that value read as missing.
TEST_F(TextTest, WrongTypesAreReportedAndReadAsMissing) {
    struct Case {
        const char* object;
        const char* message; // a part of the one line expected
    };
    const Case cases[] = {
        {R"({"text": {"a": 1}, "fontSize": 2})", "'text'"},
        {R"({"text": "x", "fontSize": "big"})", "'fontSize'"},
        {R"({"text": "x", "fontSize": 2, "offset": 7})", "TextComponent: member 'offset' is not an object"},
        {R"({"text": "x", "fontSize": 2, "color": {"r": "red"}})", "TextComponent.color: member 'r'"},
        {R"([1, 2])", "level.json: TextComponent"},
    };
    for (ReadMode mode : {ReadMode::Full, ReadMode::Blueprint}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.object);
            Entity& e = make();
            testing::internal::CaptureStderr();
            Text* t = readInto(e, mode, parseJson(c.object));
            const std::string err = testing::internal::GetCapturedStderr();
            ASSERT_NE(t, nullptr);
            EXPECT_NE(err.find(c.message), std::string::npos) << err;
            EXPECT_EQ(tork::test::countLines(err), 1) << err;
            // In every case offset and colour are absent or of the wrong type, so both read 0.
            EXPECT_FLOAT_EQ(t->offsetX, 0.0f);
            EXPECT_FLOAT_EQ(t->color.x, 0.0f);
        }
    }
}

TEST_F(TextTest, WriteReadWriteGivesTheSameJson) {
    Entity& source = make();
    Text* t = tork::allocateComponent<Text>(&source, "line one\nline two", 0.8f, Vec3(0.1f, 0.7f, 0.3f),
                                            -12.5f, 40.0f);
    source.addComponent(t);
    Json::Value first(Json::objectValue);
    t->serialize(first);
    // A level and a blueprint go through their text form.
    const Json::Value reread = parseJson(tork::json::toText(first));
    for (ReadMode mode : {ReadMode::Full, ReadMode::Blueprint}) {
        Entity& e = make();
        Text* read = readInto(e, mode, reread["TextComponent"]);
        ASSERT_NE(read, nullptr);
        Json::Value second(Json::objectValue);
        read->serialize(second);
        // Both modes must give JSON equal to the first write, so a read loses nothing that
        // serialize writes.
        EXPECT_EQ(first, second);
    }
}

TEST_F(TextTest, InactiveTextComesBackActiveFromAFullEntry) {
    Entity& source = make();
    Text* t = tork::allocateComponent<Text>(&source, "hidden", 1.0f, Vec3(), 0.0f, 0.0f);
    source.addComponent(t);
    t->setActive(false);
    Json::Value saved(Json::objectValue);
    t->serialize(saved);
    EXPECT_FALSE(saved["TextComponent"]["active"].asBool());
    Entity& e = make();
    // A full read ignores "active", so the saved false comes back true.
    EXPECT_TRUE(readInto(e, ReadMode::Full, saved["TextComponent"])->active);
}

TEST_F(TextTest, FullModeRefusesASecondText) {
    Entity& e = make();
    readInto(e, ReadMode::Full, parseJson(R"({"text": "first"})"));
    testing::internal::CaptureStderr();
    // The second read reports "already exist" and leaves the first Text in place.
    readInto(e, ReadMode::Full, parseJson(R"({"text": "second"})"));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("already exist"), std::string::npos) << err;
    EXPECT_EQ(e.getComponent<Text>()->text, "first");
}

TEST_F(TextTest, PrefabOverridesReadPresentKeysOverTheBlueprint) {
    struct Case {
        const char* entry;
        const char* text;
        float size;
        Vec3 color;
        float ox, oy;
        bool active;
    };
    const Vec3 bpColor(0.25f, 0.5f, 0.75f);
    const Case cases[] = {
        {R"({"Prefab": "Sign"})", "Hi", 1.5f, bpColor, 3.0f, -4.0f, true},
        {R"({"Prefab": "Sign", "TextComponent": {}})", "Hi", 1.5f, bpColor, 3.0f, -4.0f, true},
        {R"({"Prefab": "Sign", "TextComponent": {"text": "Bye"}})", "Bye", 1.5f, bpColor, 3.0f, -4.0f, true},
        {R"({"Prefab": "Sign", "TextComponent": {"active": false}})", "Hi", 1.5f, bpColor, 3.0f, -4.0f,
         false},
        {R"({"Prefab": "Sign", "TextComponent": {"fontSize": 3}})", "Hi", 3.0f, bpColor, 3.0f, -4.0f, true},
        // Inside "offset" and "color" a missing member reads 0.
        {R"({"Prefab": "Sign", "TextComponent": {"offset": {"y": 8}}})", "Hi", 1.5f, bpColor, 0.0f, 8.0f,
         true},
        {R"({"Prefab": "Sign", "TextComponent": {"color": {"r": 1}}})", "Hi", 1.5f, Vec3(1.0f, 0.0f, 0.0f),
         3.0f, -4.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        Entity& e = makeInstance();
        // The clone was changed since it was made: absent keys go back to the blueprint's.
        e.getComponent<Text>()->offsetX = 99.0f;
        const Json::Value entry = parseJson(c.entry);
        const ReadContext ctx = context(ReadMode::Prefab, &entry);
        // The first entry has no "TextComponent", so readPrefab gets a null value and must still
        // reset every field to the blueprint's.
        Text::readPrefab(e, entry["TextComponent"], ctx);
        expectFields(*e.getComponent<Text>(), c.text, c.size, c.color, c.ox, c.oy, c.active);
    }
}

TEST_F(TextTest, PrefabOverridesOfAWrongTypeKeepTheBlueprintValue) {
    Entity& e = makeInstance();
    const Json::Value entry =
        parseJson(R"({"Prefab": "Sign", "TextComponent": {"fontSize": "big", "text": "ok"}})");
    testing::internal::CaptureStderr();
    Text::readPrefab(e, entry["TextComponent"], context(ReadMode::Prefab, &entry));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("level.json: TextComponent: member 'fontSize'"), std::string::npos) << err;
    // The fontSize of the wrong type keeps the blueprint's 1.5, while the valid "text" key in the
    // same object still applies.
    expectFields(*e.getComponent<Text>(), "ok", 1.5f, Vec3(0.25f, 0.5f, 0.75f), 3.0f, -4.0f, true);
}

TEST_F(TextTest, PrefabOverridesWithoutABlueprintKeepTheClonesValues) {
    Entity& e = makeInstance();
    e.prefabName = "Gone";
    const Json::Value entry = parseJson(R"({"Prefab": "Gone", "TextComponent": {"text": "new"}})");
    // "Gone" resolves to no blueprint, so only the present key changes and the other fields keep
    // the clone's values.
    Text::readPrefab(e, entry["TextComponent"], context(ReadMode::Prefab, &entry));
    expectFields(*e.getComponent<Text>(), "new", 1.5f, Vec3(0.25f, 0.5f, 0.75f), 3.0f, -4.0f, true);
}

TEST_F(TextTest, PrefabOverridesLeaveACloneWithoutTextAlone) {
    Entity& e = make();
    e.prefabName = "Sign";
    makeBlueprint();
    const Json::Value entry = parseJson(R"({"Prefab": "Sign", "TextComponent": {"text": "x"}})");
    // An entity without a Text is not given one by a prefab override.
    Text::readPrefab(e, entry["TextComponent"], context(ReadMode::Prefab, &entry));
    EXPECT_EQ(e.getComponent<Text>(), nullptr);
}

TEST_F(TextTest, DeserializeWithoutAPrefabReadsMissingKeysAsEmpty) {
    Entity& e = make();
    Text t(&e, "old", 2.0f, Vec3(1.0f, 1.0f, 1.0f), 5.0f, 5.0f);
    // deserialize sets every field missing from the entry to empty or zero, including active,
    // which reads false here unlike in readFull.
    t.deserialize(parseJson(R"({"TextComponent": {"fontSize": 0.5}})"));
    expectFields(t, "", 0.5f, Vec3(), 0.0f, 0.0f, false);
}

TEST_F(TextTest, PrefabInstanceWritesOnlyWhatDiffersFromItsBlueprint) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        void (*change)(Text&);
        const char* expected;
    };
    const Case cases[] = {
        {"unchanged", [](Text&) {}, R"({})"},
        {"colour", [](Text& t) { t.color = Vec3(1.0f, 0.0f, 0.0f); },
         R"({"color": {"r": 1.0, "g": 0.0, "b": 0.0}})"},
        {"one channel", [](Text& t) { t.color.z = 1.0f; }, R"({"color": {"r": 0.25, "g": 0.5, "b": 1.0}})"},
        {"offset y", [](Text& t) { t.offsetY = 6.0f; }, R"({"offset": {"x": 3.0, "y": 6.0}})"},
        {"active", [](Text& t) { t.active = false; }, R"({"active": false})"},
        {"text and size",
         [](Text& t) {
             t.text = "Yo";
             t.fontSize = 2.0f;
         },
         R"({"text": "Yo", "fontSize": 2.0})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Entity& e = makeInstance();
        Text& t = *e.getComponent<Text>();
        c.change(t);
        Json::Value out(Json::objectValue);
        t.serialize(out);
        ASSERT_TRUE(out.isMember("TextComponent"));
        EXPECT_EQ(out["TextComponent"], parseJson(c.expected));
    }
    Entity& e = makeInstance();
    // NaN compares unequal to any size, the blueprint's included, so fontSize must still be
    // written.
    e.getComponent<Text>()->fontSize = nan;
    Json::Value out(Json::objectValue);
    e.getComponent<Text>()->serialize(out);
    EXPECT_TRUE(out["TextComponent"].isMember("fontSize"));
}

TEST_F(TextTest, WithoutAReferenceTextThePrefabInstanceWritesTheFullForm) {
    Entity& bp = makeBlueprint();
    Entity& e = makeInstance();
    Json::Value full(Json::objectValue);
    // With prefabName cleared, the instance writes the full form, which serves as the reference
    // for both cases below.
    e.prefabName.clear();
    e.getComponent<Text>()->serialize(full);

    // A prefab name that names no blueprint.
    e.prefabName = "Gone";
    Json::Value out(Json::objectValue);
    e.getComponent<Text>()->serialize(out);
    EXPECT_EQ(out, full);

    // The blueprint itself named as its own prefab (a blueprint saved again): comparing it
    // with itself would write nothing and lose every value.
    bp.prefabName = "Sign";
    Json::Value own(Json::objectValue);
    bp.getComponent<Text>()->serialize(own);
    EXPECT_EQ(own, full);
}

TEST_F(TextTest, SerializeRefusesAnEntityValueThatIsNoObject) {
    Entity& e = make();
    Text t(&e, "x", 1.0f, Vec3(), 0.0f, 0.0f);
    Json::Value notObject(5);
    testing::internal::CaptureStderr();
    // A target that is not an object gets a reported error and is left unchanged.
    t.serialize(notObject);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("TextComponent"), std::string::npos);
    EXPECT_EQ(notObject, Json::Value(5));
}

} // namespace

TEST_F(TextTest, ShownOnlyWhileTheTextAndItsEntityAreActive) {
    struct Case {
        bool text;
        bool entity;
        bool shown;
    };
    // isShown needs both the Text's flag and its entity's flag set. All four combinations are
    // checked, each on a fresh entity.
    for (const Case c : {Case{true, true, true}, Case{false, true, false}, Case{true, false, false},
                         Case{false, false, false}}) {
        Entity& e = make();
        e.setActive(c.entity);
        Text t(&e, "hi", 1.0f, Vec3(), 0.0f, 0.0f);
        t.setActive(c.text);
        EXPECT_EQ(t.isShown(), c.shown) << c.text << " " << c.entity;
    }
}

TEST_F(TextTest, DrawnAtTheTransformPositionPlusTheOffset) {
    Entity& e = make();
    // Transform (100, -20) plus offset (3, -4) gives (103, -24). With no transform, the offset
    // alone is the position.
    tork::Transform transform(&e, 100.0f, -20.0f);
    Text t(&e, "hi", 1.0f, Vec3(), 3.0f, -4.0f);
    const tork::Vec2 at = t.getDrawPosition(&transform);
    EXPECT_FLOAT_EQ(at.x, 103.0f);
    EXPECT_FLOAT_EQ(at.y, -24.0f);
    const tork::Vec2 alone = t.getDrawPosition(nullptr);
    EXPECT_FLOAT_EQ(alone.x, 3.0f);
    EXPECT_FLOAT_EQ(alone.y, -4.0f);

    // Without a font the renderer draws nothing, and makes no GL call in this GL-less binary.
    tork::TextRenderer renderer(7);
    t.draw(renderer, &transform);
}
