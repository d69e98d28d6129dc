// The sample content in res/: the first level and the blueprints it uses load cleanly with the
// real blueprint folder, come back byte for byte when saved, and name only listed images.
#include <gtest/gtest.h>

#include <json/json.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "entity/Entity.h"
#include "entity/EntityFactory.h"
#include "entity/JsonFile.h"
#include "entity/Transform.h"
#include "graphics/Animator.h"
#include "graphics/Graphics.h"
#include "graphics/QuadMesh.h"
#include "graphics/Renderer.h"
#include "graphics/ShaderRegistry.h"
#include "graphics/Text.h"
#include "scripting/Script.h"
#include "simulation/AI.h"
#include "simulation/Body.h"
#include "simulation/Collider.h"
#include "simulation/ElevatorComponent.h"
#include "simulation/Goo.h"
#include "simulation/Lure.h"
#include "simulation/ParticleEmitter.h"
#include "simulation/PressurePlateComponent.h"
#include "simulation/Tiles.h"
#include "support/InstalledBlock.h"
#include "support/LevelStart.h"
#include "support/TempDir.h"

using tork::Entity;
using tork::factory::EntityFactory;
using tork::test::readText;

namespace {

namespace fs = std::filesystem;

const std::string LEVEL = "res/json/level1.json";
const std::string BLUEPRINTS = "res/json/BP/";
// The level as written by hand, with its "ui" array; the saved form is LEVEL.
const std::string SOURCE = std::string(QUILLISK_SOURCE_DIR) + "/tests/data/entity/level1_source.json";

std::string shaderOf(const tork::Renderer& renderer) {
    return tork::ShaderRegistry::getInstance().getShaderName(renderer.quad.shaderId);
}

// Tests run from the repository root, so the game's own relative paths reach res/.
class SampleLevelTest : public ::testing::Test {
protected:
    void TearDown() override {
        factory.reset();
        EXPECT_EQ(block.usedBytes(), 0u);
    }

    // A fresh factory over folder, started as the game starts it on path, with the level loaded.
    // Returns what start-up and loading wrote on the error stream.
    std::string start(const std::string& path, const std::string& folder = BLUEPRINTS) {
        return tork::test::startLevel(factory, folder, path);
    }
    std::string save(const std::string& name) {
        const std::string path = dir.file(name);
        testing::internal::CaptureStdout();
        EXPECT_TRUE(factory->saveLevel(factory->getActiveEntities(), path));
        testing::internal::GetCapturedStdout();
        return readText(path);
    }
    const std::vector<Entity*>& level() const { return factory->getActiveEntities(); }
    Entity* named(const std::string& name) const {
        for (Entity* e : level())
            if (e->name == name) return e;
        return nullptr;
    }

    tork::test::TempDir dir;
    tork::test::InstalledBlock block{1u << 22};
    std::unique_ptr<EntityFactory> factory;
};

TEST_F(SampleLevelTest, LoadsWithoutComplaintAndSavesByteForByte) {
    const std::string original = readText(LEVEL);
    ASSERT_FALSE(original.empty());
    EXPECT_EQ(start(LEVEL), "Creating Blueprints...\nCreating Level Blueprints...\n");
    const std::string first = save("first.json");
    EXPECT_EQ(first, original);

    start(dir.file("first.json"));
    EXPECT_EQ(save("second.json"), first);
}

// The hand-written level carries a "ui" array; the writer files those entities under "entities"
// with the values they were read with, and that form is the sample level.
TEST_F(SampleLevelTest, TheHandWrittenLevelSavesToTheSampleLevel) {
    EXPECT_EQ(start(SOURCE), "Creating Blueprints...\nCreating Level Blueprints...\n");
    EXPECT_EQ(save("from-source.json"), readText(LEVEL));
}

TEST_F(SampleLevelTest, TheLevelHoldsWhatItSays) {
    start(LEVEL);
    // 23 from before the level became playable, then a second chicken, the rock, the
    // tool bar's frame and six buttons, the hint line, and the walls at both sides.
    ASSERT_EQ(level().size(), 35u);
    // The creatures, lures and platform, the sparkle, the trampoline, and the effects the
    // creatures and tools spawn by name.
    EXPECT_EQ(factory->getBlueprints().size(), 22u);
    EXPECT_EQ(factory->getLevelBlueprints().size(), 10u);

    Entity* nest = named("Nest");
    ASSERT_NE(nest, nullptr);
    ASSERT_EQ(nest->children.size(), 2u);
    EXPECT_EQ(nest->children[0]->prefabName, "CORN");
    EXPECT_EQ(nest->children[1]->prefabName, "Sparkle");
    for (Entity* child : nest->children)
        EXPECT_EQ(child->parent, nest);

    Entity* player = factory->findWithTag("Player");
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->prefabName, "Chicken");
    EXPECT_FLOAT_EQ(player->getComponent<tork::Transform>()->position.x, -528.0f);
    EXPECT_FLOAT_EQ(player->getComponent<tork::Transform>()->position.z, 1.0f); // the blueprint's

    int inactive = 0;
    for (Entity* e : level())
        if (!e->active) {
            ++inactive;
            EXPECT_EQ(e->prefabName, "CORN");
        }
    EXPECT_EQ(inactive, 1);

    // The former "ui" entries keep what UI mode gave them.
    Entity* timer = factory->findWithTag("Timer");
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(shaderOf(*timer->getComponent<tork::Renderer>()), "UIShader");
    EXPECT_EQ(timer->getComponent<tork::Renderer>()->type, static_cast<int>(tork::UIElementType::TIMER));
    EXPECT_STREQ(timer->getComponent<tork::Renderer>()->getTextureFile(3), "res/graphics/ui/timer_empty.png");
    ASSERT_NE(named("PauseButton"), nullptr);
    EXPECT_EQ(named("PauseButton")->getComponent<tork::Collider>()->layer, "UI");
    ASSERT_NE(named("LevelTitle"), nullptr);
    EXPECT_EQ(shaderOf(*named("LevelTitle")->getComponent<tork::Renderer>()), "BasicTexShader");

    Entity* pond = factory->findWithTag("Water");
    ASSERT_NE(pond, nullptr);
    EXPECT_EQ(shaderOf(*pond->getComponent<tork::Renderer>()), "WaterShader");
    EXPECT_FLOAT_EQ(pond->getComponent<tork::Renderer>()->quad.waterAmplitude, 0.5f);

    // Every component kind that level files carry.
    std::set<std::string> kinds;
    for (const Entity* e : level()) {
        if (e->getComponent<tork::Transform>()) kinds.insert("Transform");
        if (e->getComponent<tork::Renderer>()) kinds.insert("Renderer");
        if (e->getComponent<tork::Animator>()) kinds.insert("Animator");
        if (e->getComponent<tork::Collider>()) kinds.insert("Collider");
        if (const tork::Body* body = e->getComponent<tork::Body>())
            kinds.insert(body->isDynamic ? "Rigidbody" : "Staticbody");
        if (e->getComponent<tork::AI>()) kinds.insert("AI");
        if (e->getComponent<tork::Lure>()) kinds.insert("Lure");
        if (e->getComponent<tork::Goo>()) kinds.insert("Goo");
        if (e->getComponent<tork::PressurePlateComponent>()) kinds.insert("PressurePlate");
        if (e->getComponent<tork::ElevatorComponent>()) kinds.insert("Elevator");
        if (e->getComponent<tork::Script>()) kinds.insert("Script");
        if (e->getComponent<tork::Text>()) kinds.insert("Text");
        if (e->getComponent<tork::ParticleEmitter>()) kinds.insert("ParticleEmitter");
        if (e->getComponent<tork::Tiles>()) kinds.insert("Tiles");
    }
    EXPECT_EQ(kinds, (std::set<std::string>{"Transform", "Renderer", "Animator", "Collider", "Rigidbody",
                                            "Staticbody", "AI", "Lure", "Goo", "PressurePlate", "Elevator",
                                            "Script", "Text", "ParticleEmitter", "Tiles"}));

    const tork::Script* script = named("LevelController")->getComponent<tork::Script>();
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(script->filename, "res/scripts/level1.lua");
    EXPECT_EQ(script->variables.size(), 4u);
    EXPECT_TRUE(nest->children[1]->getComponent<tork::ParticleEmitter>()->isEnabled);

    // The tools and creatures find each other by these layers.
    std::map<std::string, std::multiset<std::string>> layers;
    for (const Entity* e : level())
        if (const tork::Collider* collider = e->getComponent<tork::Collider>())
            if (e->getComponent<tork::Body>())
                layers[collider->layer].insert(e->prefabName.empty() ? e->name : e->prefabName);
    EXPECT_EQ(layers["CREATURE"], (std::multiset<std::string>{"Chicken", "Chicken", "Fox"}));
    EXPECT_EQ(layers["FROG"], (std::multiset<std::string>{"Frog", "OldFrog"}));
    EXPECT_EQ(layers["CORN"], (std::multiset<std::string>{"CORN", "CORN"}));
    EXPECT_EQ(layers["APPLE"], (std::multiset<std::string>{"APPLE"}));
    EXPECT_EQ(layers["FLY"], (std::multiset<std::string>{"FLY"}));
    EXPECT_EQ(layers["WATER"], (std::multiset<std::string>{"Pond"}));
    EXPECT_EQ(layers["ROCK"], (std::multiset<std::string>{"Rock"}));
}

// Creatures walk to a lure they see until they reach it, and a solid rock stops them without
// ending the walk: a lure just beyond the rock held both chickens against it for good. The rock
// stands against a wall, so no lure can lie beyond it.
TEST_F(SampleLevelTest, TheRockLeavesNoRoomForALureBehindIt) {
    start(LEVEL);
    const Entity* rock = named("Rock");
    ASSERT_NE(rock, nullptr);
    const auto span = [](const Entity* e) {
        const float x = e->getComponent<tork::Transform>()->position.x;
        const float half = e->getComponent<tork::Collider>()->box.width / 2.0f;
        return std::make_pair(x - half, x + half);
    };
    float narrowestLure = 1e9f;
    for (const Entity* e : level())
        if (e->getComponent<tork::Lure>())
            narrowestLure = std::min(narrowestLure, e->getComponent<tork::Collider>()->box.width);
    float nearestGap = 1e9f;
    for (const Entity* e : level())
        if (e->name == "Wall") {
            const auto wall = span(e), stone = span(rock);
            nearestGap = std::min(
                {nearestGap, std::fabs(stone.first - wall.second), std::fabs(wall.first - stone.second)});
        }
    EXPECT_LT(nearestGap, narrowestLure);
}

// What holds things up in the sample levels spans what is drawn for it: a collider keeps its
// size whatever the Transform's scale, so a scaled sprite needs a collider of the drawn size, and
// a lure falling beside the drawn stones must not stop in the air. The top is where the sprite's
// is; the bottom may reach further down. The rock's box is fitted to the round stone inside its
// picture and is left out.
TEST_F(SampleLevelTest, EveryStaticColliderSpansTheSpriteDrawnForIt) {
    for (const std::string& path : {LEVEL, std::string("res/json/level2.json")}) {
        SCOPED_TRACE(path);
        start(path);
        int checked = 0;
        for (Entity* e : level()) {
            const tork::Body* body = e->getComponent<tork::Body>();
            const tork::Collider* collider = e->getComponent<tork::Collider>();
            tork::Renderer* renderer = e->getComponent<tork::Renderer>();
            if (!body || body->isDynamic || !collider || !renderer || collider->layer == "ROCK") continue;
            const tork::Transform* t = e->getComponent<tork::Transform>();
            const float drawnWidth = renderer->getQuad()->width * std::fabs(t->getScale().x);
            const float drawnTop =
                t->position.y + renderer->getQuad()->height * std::fabs(t->getScale().y) / 2.0f;
            const float top = t->position.y + collider->box.offset.y + collider->box.height / 2.0f;
            EXPECT_FLOAT_EQ(collider->box.width, drawnWidth) << e->name << " at " << t->position.x;
            EXPECT_FLOAT_EQ(collider->box.offset.x, 0.0f) << e->name << " at " << t->position.x;
            EXPECT_FLOAT_EQ(top, drawnTop) << e->name << " at " << t->position.x;
            ++checked;
        }
        EXPECT_GE(checked, 2);
    }
}

// The passes of a frame in the order they are drawn. A quad drawn twice shows as its last
// drawing left it, so that drawing is the one that counts.
enum class Pass { Background, World, UI, Overlay };

Pass lastPassOf(int layer) {
    tork::Graphics graphics;
    tork::QuadMesh quad;
    quad.layer = layer;
    graphics.submitQuad(&quad);
    if (graphics.getOverlayCount() > 0) return Pass::Overlay;
    if (graphics.getUICount() > 0) return Pass::UI;
    if (graphics.getWorldCount() > 0) return Pass::World;
    return Pass::Background;
}

// Every lure and creature of both levels, and those the scripts' pools and the tools put down,
// shows in front of every piece of scenery: the platforms, water, rock, nest, elevator, goo,
// pressure plate and the trampolines. Within one pass quads go in slot order, and an entity taken
// from a pool gets whichever slot was freed last, so only a later pass puts it in front for sure.
TEST_F(SampleLevelTest, EveryLureAndCreatureIsDrawnInFrontOfTheScenery) {
    struct Drawn {
        std::string what;
        Pass pass;
    };
    std::vector<Drawn> actors, scenery;
    const auto sort = [&](const Entity& e, const std::string& where) {
        const tork::Renderer* renderer = e.getComponent<tork::Renderer>();
        // The tool bar, the clock and the texts are drawn over the world on purpose.
        if (!renderer || e.getComponent<tork::Text>() || shaderOf(*renderer) == "UIShader") return;
        const Drawn drawn{e.name + " of " + where + " (layer " + std::to_string(renderer->quad.layer) + ")",
                          lastPassOf(renderer->quad.layer)};
        (e.getComponent<tork::Lure>() || e.getComponent<tork::AI>() ? actors : scenery).push_back(drawn);
    };
    for (const std::string& path : {LEVEL, std::string("res/json/level2.json")}) {
        start(path);
        for (const Entity* e : level())
            sort(*e, path);
    }
    for (const auto& blueprint : factory->getBlueprints())
        sort(*blueprint.second, "res/json/BP");
    ASSERT_GE(actors.size(), 10u);
    ASSERT_GE(scenery.size(), 10u);
    for (const Drawn& actor : actors)
        for (const Drawn& piece : scenery)
            EXPECT_GT(static_cast<int>(actor.pass), static_cast<int>(piece.pass))
                << actor.what << " is not drawn in front of " << piece.what;
}

// The editor's "Play" saves the running level and loads it again in the same factory, where
// entity numbers keep growing: the file keeps the numbers it was read with, so the second save
// is the first byte for byte, and the links still hold.
TEST_F(SampleLevelTest, ReloadingInTheSameFactorySavesTheSameFile) {
    start(LEVEL);
    const std::string first = save("first.json");
    const std::size_t count = level().size();
    factory->unloadLevel();
    testing::internal::CaptureStdout();
    factory->loadLevel(dir.file("first.json"));
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(level().size(), count);
    EXPECT_GE(level()[0]->id, count) << "the running numbers have moved on";
    EXPECT_EQ(save("second.json"), first);
    ASSERT_NE(named("Nest"), nullptr);
    EXPECT_EQ(named("Nest")->children.size(), 2u);
}

// A blueprint written back as a new blueprint (not an instance of another) gives its own file.
TEST_F(SampleLevelTest, EveryBlueprintSavesToItsOwnFile) {
    fs::copy(BLUEPRINTS, dir.file("BP"));
    factory = std::make_unique<EntityFactory>(dir.file("BP"));
    factory->loadBlueprints();
    std::vector<std::string> names;
    for (const auto& blueprint : factory->getBlueprints())
        names.push_back(blueprint.first);
    ASSERT_EQ(names.size(), 22u);
    testing::internal::CaptureStdout();
    for (const std::string& name : names)
        ASSERT_NE(factory->saveBlueprint(factory->getBlueprint(name), false), nullptr) << name;
    testing::internal::GetCapturedStdout();
    for (const std::string& name : names)
        EXPECT_EQ(readText(dir.file("BP/" + name + ".json")), readText(BLUEPRINTS + name + ".json")) << name;
}

TEST_F(SampleLevelTest, UnloadingGivesBackEveryByteTheLevelTook) {
    start(LEVEL);
    factory->unloadLevel();
    const std::uint32_t withBlueprints = block.usedBytes();
    for (int round = 0; round < 2; ++round) {
        testing::internal::CaptureStdout();
        factory->loadLevel(LEVEL);
        testing::internal::GetCapturedStdout();
        ASSERT_EQ(level().size(), 35u);
        EXPECT_GT(block.usedBytes(), withBlueprints);
        factory->unloadLevel();
        EXPECT_EQ(block.usedBytes(), withBlueprints) << "round " << round;
    }
}

// The art tool draws what res/graphics/README.md lists; a path missing there would be a hole.
TEST_F(SampleLevelTest, EveryImageTheSampleFilesNameIsListedForTheArtTool) {
    const std::string list = readText("res/graphics/README.md");
    ASSERT_FALSE(list.empty());
    std::vector<std::string> files = {LEVEL};
    for (const auto& entry : fs::directory_iterator(BLUEPRINTS))
        files.push_back(entry.path().string());
    const std::regex image("\"(res/graphics/[^\"]+)\"");
    int found = 0;
    for (const std::string& file : files) {
        const std::string text = readText(file);
        for (std::sregex_iterator it(text.begin(), text.end(), image), end; it != end; ++it, ++found)
            EXPECT_NE(list.find("| " + (*it)[1].str() + " |"), std::string::npos)
                << (*it)[1] << " in " << file;
    }
    EXPECT_GT(found, 30);
}

} // namespace
