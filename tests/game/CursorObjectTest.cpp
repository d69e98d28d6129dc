// The cursor object: pictures per tool and button, the glove's pick-up and drop, frogs under the
// glove, the hammer's shared five-blow count and its "HAMMER_HIT" pool, and a held lure that
// goes away while held. Real factory, collision, particle, graphics and input systems; the
// left button comes from a key source the test sets.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "core/MemoryManager.h"
#include "entity/Entity.h"
#include "entity/EntityFactory.h"
#include "entity/Transform.h"
#include "game/CursorObject.h"
#include "graphics/Animator.h"
#include "graphics/GameCamera.h"
#include "graphics/Graphics.h"
#include "graphics/Renderer.h"
#include "platform/InputSystem.h"
#include "scripting/LuaBindings.h"
#include "scripting/LuaState.h"
#include "simulation/AI.h"
#include "simulation/AISystem.h"
#include "simulation/Body.h"
#include "simulation/Collider.h"
#include "simulation/CollisionSystem.h"
#include "simulation/Lure.h"
#include "simulation/ParticleSystem.h"
#include "support/InstalledBlock.h"
#include "support/TempDir.h"
#include "support/TestText.h"

using tork::CursorObject;
using tork::CursorState;
using tork::Entity;
using tork::Vec3;

namespace {

namespace fs = std::filesystem;

// One frame at sixty frames a second; frame() hands it to input.update.
constexpr float STEP = 1.0f / 60.0f;
// A small non-looping emitter, written under each effect name in SetUp so that every effect the
// tests trigger finds a blueprint to build from.
const char* const EFFECT = R"({"TransformComponent": {"x": 0, "y": 0},
    "ParticleEmitterComponent": {"maxParticles": 2, "looping": false, "duration": 0.1}})";

class CursorObjectTest : public ::testing::Test {
protected:
    // The blueprints are written before loadBlueprints runs, because it reads them from the BP
    // folder of the temporary directory. HAMMER_HIT has only a transform, so the hammer test can
    // read where each hit was placed.
    void SetUp() override {
        fs::create_directories(dir.path + "/BP");
        for (const char* name : {"STAR_BURST", "PS_Rock", "PS_Hammer_Miss"})
            dir.write(std::string("BP/") + name + ".json", EFFECT);
        dir.write("BP/HAMMER_HIT.json", R"({"TransformComponent": {"x": 0, "y": 0}})");
        factory = std::make_unique<tork::factory::EntityFactory>(dir.path + "/BP/");
        factory->loadBlueprints();
        // Byte 1 of the snapshot is the left button. It holds 0x80 while mouseDown is true, and
        // the rest of the snapshot is cleared on every read.
        input.setKeySource([this](unsigned char out[]) {
            std::memset(out, 0, tork::platform::KEY_SNAPSHOT_SIZE);
            out[1] = mouseDown ? 0x80 : 0;
        });
        // These counters are globals shared by every test, so each test starts from no hammer
        // blows and placement number zero.
        tork::hammerHitCount = 0;
        tork::lurePlaceCounter = 0;
        // The camera is a singleton, and the cursor's scale factor takes the zoom at init, so it
        // must be 1 before init.
        tork::GameCamera::getInstance()->zoom = 1.0f;
        cursor = std::make_unique<CursorObject>();
        cursor->init("res/graphics/item/item_glove_tool_sheet.png", 75.0f, 75.0f);
        cursor->setEnabled(true);
    }
    // The cursor is released before the factory unloads everything. Zoom is restored for the next
    // test. The block must end with no bytes in use, so every entity and component allocated here
    // must have been freed.
    void TearDown() override {
        cursor.reset();
        factory->unloadAll();
        factory.reset();
        tork::GameCamera::getInstance()->zoom = 1.0f;
        EXPECT_EQ(block.usedBytes(), 0u);
    }

    // A dynamic entity at p in the collision layer: a lure when type >= 0, else a frog or a rock.
    Entity* place(const char* layer, const Vec3& p, int lureType = -1) {
        // The entity comes from the installed memory block and takes its id from the factory;
        // TearDown's usedBytes check relies on the factory freeing it.
        Entity* e = tork::memory::create<Entity>();
        e->name = layer;
        e->id = factory->takeId();
        e->addComponent(tork::allocateComponent<tork::Transform>(e, p.x, p.y));
        e->addComponent(tork::allocateComponent<tork::Body>(e, true));
        // The collider is a 40 x 40 box centred at p, not solid, in the named layer. Its half
        // height of 20 is the offset the ground test expects.
        e->addComponent(
            tork::allocateComponent<tork::Collider>(e, 40.0f, 40.0f, p, Vec3(), false, layer, false));
        // A lure of any type can sit in any layer; only the layer name decides frog AI.
        if (lureType >= 0)
            e->addComponent(tork::allocateComponent<tork::Lure>(e, static_cast<tork::LureType>(lureType)));
        if (std::string(layer) == "FROG")
            e->addComponent(tork::allocateComponent<tork::AI>(e, tork::FROG, tork::IDLE,
                                                              std::vector<std::string>{}, 1.0f, 2.0f, 1.0f,
                                                              2.0f, 10.0f, 10.0f, 0.0f, 0.0f, 0.0f, false));
        // The entity is registered as dynamic in its layer so the cursor's collision checks can
        // find it.
        EXPECT_TRUE(factory->addToLevel(e));
        collision.addEntity(true, e, layer);
        return e;
    }

    // One frame with the button as given, the cursor at p.
    void frame(bool down, const Vec3& p = Vec3()) {
        // The key source reads mouseDown during input.update, so it must be set first; the cursor
        // then sees this frame's button state.
        mouseDown = down;
        int one = 1;
        input.update(STEP, &one);
        cursor->update(p);
    }
    // Press, then release at the same point, leaving the button up for whatever comes next.
    void click(const Vec3& p) {
        frame(true, p);
        frame(false, p);
    }
    // This is the texture state index of the cursor's renderer; each tool's idle and pressed
    // numbers are checked against it.
    int picture() const { return cursor->getComponent<tork::Renderer>()->getTextureState(); }

    tork::test::TempDir dir;
    // 1u << 24 gives a 16,777,216-byte block. It is declared before the systems below, so it is
    // destroyed after them.
    tork::test::InstalledBlock block{1u << 24};
    bool mouseDown = false;
    tork::Graphics graphics;
    tork::input::InputSystem input;
    tork::collision::CollisionSystem collision;
    tork::particlesystem::ParticleSystem particles;
    std::unique_ptr<tork::factory::EntityFactory> factory;
    std::unique_ptr<CursorObject> cursor;
};

// The cursor starts on the glove with picture 2, and its renderer stays inactive until the scene
// shows it.
TEST_F(CursorObjectTest, PicturesFollowTheToolAndTheButtonWhetherEnabledOrNot) {
    EXPECT_EQ(cursor->getState(), CursorState::GLOVE);
    EXPECT_EQ(picture(), 2);
    EXPECT_FALSE(cursor->getComponent<tork::Renderer>()->getActive()) << "hidden until the scene shows it";
    // When disabled, the cursor still changes pictures, scale and tilt and still follows the
    // mouse, but it picks nothing up, as checked after the loop.
    cursor->setEnabled(false);
    // Pressing changes the glove's picture from 2 to 1 and the trampoline's from 5 to 6. The
    // hammer keeps picture 3 and only tilts by 0.6. The three lure tools keep one picture.
    const struct {
        CursorState tool;
        int idle;
        int pressed;
        float scale;
    } cases[] = {
        {CursorState::GLOVE, 2, 1, 1.0f},      {CursorState::HAMMER, 3, 3, 1.8f}, // pressed: only the tilt
        {CursorState::TRAMPOLINE, 5, 6, 1.8f}, {CursorState::CORN, 7, 7, 0.75f},
        {CursorState::APPLE, 8, 8, 0.75f},     {CursorState::FLY, 9, 9, 0.75f},
    };
    // A corn under the pressed cursor at the origin; it must stay free while the cursor is
    // disabled.
    Entity* corn = place("CORN", Vec3(0, 0, 0), tork::CORN);
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.tool));
        cursor->setState(c.tool);
        EXPECT_EQ(picture(), c.idle);
        EXPECT_FLOAT_EQ(cursor->getScaleFactor(), c.scale);
        frame(true);
        EXPECT_EQ(picture(), c.pressed);
        EXPECT_FLOAT_EQ(cursor->getTilt(), c.tool == CursorState::HAMMER ? 0.6f : 0.0f);
        // Releasing at (5,6) moves the cursor's transform there and clears the hammer's tilt.
        frame(false, Vec3(5, 6, 0));
        EXPECT_EQ(picture(), c.idle);
        EXPECT_EQ(cursor->getTilt(), 0.0f);
        EXPECT_EQ(cursor->getComponent<tork::Transform>()->position, Vec3(5, 6, 0));
    }
    EXPECT_FALSE(cursor->isHolding()) << "nothing is picked up before a script enables the tools";
    EXPECT_TRUE(corn->getComponent<tork::Collider>()->active);

    // The zoom is taken at init and by updateSize.
    tork::GameCamera::getInstance()->zoom = 2.0f;
    cursor->setState(CursorState::HAMMER);
    EXPECT_FLOAT_EQ(cursor->getScaleFactor(), 1.8f);
    cursor->updateSize();
    EXPECT_FLOAT_EQ(cursor->getScaleFactor(), 3.6f);
    cursor->setState(CursorState::CORN);
    EXPECT_FLOAT_EQ(cursor->getScaleFactor(), 1.5f);
}

TEST_F(CursorObjectTest, TheGloveCarriesALureAndDropsItWithTheNextPlacementNumber) {
    // All three lures overlap the press point, so the choice between them is by type.
    Entity* fly = place("FLY", Vec3(100, 0, 0), tork::FLY);
    Entity* apple = place("APPLE", Vec3(100, 0, 0), tork::APPLE);
    Entity* corn = place("CORN", Vec3(100, 0, 0), tork::CORN);
    (void)fly;
    (void)apple;
    // Dropping stamps the counter's current value, 4, on the lure and advances the counter to 5.
    tork::lurePlaceCounter = 4;
    frame(true, Vec3(100, 0, 0));
    ASSERT_TRUE(cursor->isHolding());
    EXPECT_EQ(cursor->getHeldEntity(), corn) << "corn wins over apple and fly";
    auto* lure = corn->getComponent<tork::Lure>();
    EXPECT_TRUE(lure->grabbed);
    EXPECT_FALSE(corn->getComponent<tork::Collider>()->active);
    // A held lure follows the cursor and has its velocity zeroed, so the 3,4 set here must be gone
    // after the next held frame.
    corn->getComponent<tork::Body>()->velocity = Vec3(3, 4, 0);
    frame(true, Vec3(300, 50, 0));
    EXPECT_EQ(corn->getComponent<tork::Transform>()->position, Vec3(300, 50, 0));
    EXPECT_EQ(corn->getComponent<tork::Body>()->velocity, Vec3(0, 0, 0));
    frame(false, Vec3(310, 60, 0));
    EXPECT_FALSE(cursor->isHolding());
    EXPECT_EQ(cursor->getHeldEntity(), nullptr);
    EXPECT_FALSE(lure->grabbed);
    EXPECT_TRUE(corn->getComponent<tork::Collider>()->active);
    EXPECT_EQ(lure->placeNum, 4u);
    EXPECT_EQ(tork::lurePlaceCounter, 5u);

    // A lure being eaten stays where it is.
    apple->getComponent<tork::Lure>()->beingEaten = true;
    fly->getComponent<tork::Collider>()->setActive(false);
    click(Vec3(100, 0, 0));
    EXPECT_FALSE(cursor->isHolding());
    EXPECT_FALSE(apple->getComponent<tork::Lure>()->grabbed);
}

// Let go inside a platform that only holds up what comes from above, a lure would fall through
// it for ever: it is set on the platform's top. Let go inside a rock, it comes out of it, here
// on the side nearer its centre. Anywhere else it stays where it was let go.
TEST_F(CursorObjectTest, ALureLetGoInsideTheGroundOrARockComesOutOfIt) {
    // The platform and the rock have static bodies in the DEFAULT layer, registered as
    // non-dynamic; solid picks the rock's behaviour.
    const auto ground = [this](float x, float y, float w, float h, bool solid) {
        Entity* e = tork::memory::create<Entity>();
        e->id = factory->takeId();
        e->addComponent(tork::allocateComponent<tork::Transform>(e, x, y));
        e->addComponent(tork::allocateComponent<tork::Body>(e, false));
        e->addComponent(tork::allocateComponent<tork::Collider>(e, w, h, Vec3(x, y, 0), Vec3(), solid,
                                                                std::string("DEFAULT"), false));
        ASSERT_TRUE(factory->addToLevel(e));
        collision.addEntity(false, e, "DEFAULT");
    };
    // This platform is centred at y = -100 and 64 high, so it spans -132 to -68 in y and -200 to
    // 200 in x.
    ground(0.0f, -100.0f, 400.0f, 64.0f, false); // top at -68
    // The rock's top is at the platform's top plus 56. A corn dropped at x = 110 lies right of the
    // rock's centre at 100, so it is pushed out to 128 + 20 = 148.
    ground(100.0f, -40.0f, 56.0f, 56.0f, true);  // a rock on it: 72 .. 128, top at -12
    const struct {
        const char* what;
        Vec3 at;
        Vec3 out; // where the corn (40 x 40) is afterwards
    } cases[] = {
        {"inside, below the height that holds it up", Vec3(0, -90, 0), Vec3(0, -48, 0)},
        {"inside, just under the top", Vec3(50, -60, 0), Vec3(50, -48, 0)},
        {"above the ground", Vec3(0, 30, 0), Vec3(0, 30, 0)},
        {"beside the ground", Vec3(230, -90, 0), Vec3(230, -90, 0)},
        {"inside the rock", Vec3(110, -40, 0), Vec3(148, -40, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case picks up a fresh corn at (300,300), away from the platform and rock, so the
        // grab cannot be mixed up with the drop.
        Entity* corn = place("CORN", Vec3(300, 300, 0), tork::CORN);
        frame(true, Vec3(300, 300, 0));
        ASSERT_TRUE(cursor->isHolding());
        frame(true, c.at);
        frame(false, c.at);
        ASSERT_FALSE(cursor->isHolding());
        const Vec3 p = corn->getComponent<tork::Transform>()->position;
        EXPECT_FLOAT_EQ(p.x, c.out.x);
        EXPECT_FLOAT_EQ(p.y, c.out.y);
        EXPECT_FLOAT_EQ(corn->getComponent<tork::Collider>()->box.vertices[1].y, c.out.y - 20.0f)
            << "the collider came along";
        // The corn is destroyed and removed from collision, so the next case's press at (300,300)
        // finds only its own corn.
        factory->destroy(corn);
        collision.removeEntity(true, corn->id);
    }
}

TEST_F(CursorObjectTest, AFrogUnderTheGloveSingsDismountsOrIsLeftAlone) {
    // The frog and the corn both overlap the click at (5,5); only the frog may react.
    Entity* frog = place("FROG", Vec3(0, 0, 0));
    Entity* corn = place("CORN", Vec3(0, 0, 0), tork::CORN);
    auto* ai = frog->getComponent<tork::AI>();
    // An idle frog not carrying anything starts to sing. A riding frog that is carrying dismounts
    // and spawns one star effect. A swimming frog is left alone.
    const struct {
        bool carrying;
        tork::AIState before;
        tork::AIState after;
        bool star;
    } cases[] = {
        {false, tork::IDLE, tork::SINGING, false},
        {true, tork::RIDING, tork::DISMOUNT, true},
        {true, tork::SWIMMING, tork::SWIMMING, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        ai->carryingCreature = c.carrying;
        ai->state = c.before;
        // A state change resets stateTime to 0, while an untouched frog keeps 2.
        ai->stateTime = 2.0f;
        // The count of active entities before the click shows whether a star effect was added.
        const std::size_t entities = factory->getActiveEntities().size();
        click(Vec3(5, 5, 0));
        EXPECT_EQ(ai->state, c.after);
        EXPECT_EQ(ai->stateTime, c.after == c.before ? 2.0f : 0.0f);
        EXPECT_EQ(factory->getActiveEntities().size(), entities + (c.star ? 1 : 0));
        EXPECT_FALSE(cursor->isHolding()) << "the frog wins over the corn at the same point";
        EXPECT_FALSE(corn->getComponent<tork::Lure>()->grabbed);
    }
}

// A frog made to sing or dismount in the middle of a meal lets its fly go: otherwise no creature
// would go for it again and the glove could never take it.
TEST_F(CursorObjectTest, AFrogMadeToSingOrDismountMidMealLetsItsFlyGo) {
    tork::ai::AISystem creatures;
    Entity* frog = place("FROG", Vec3(0, 0, 0));
    Entity* fly = place("FLY", Vec3(300, 0, 0), tork::FLY);
    // The fly gets a renderer so the test can check that it is shown again after being hidden
    // mid-meal.
    auto* picture = tork::allocateComponent<tork::Renderer>(fly, std::string(), 32.0f, 32.0f);
    fly->addComponent(picture);
    auto* ai = frog->getComponent<tork::AI>();
    auto* meal = fly->getComponent<tork::Lure>();
    for (bool carrying : {false, true}) {
        SCOPED_TRACE(carrying ? "dismount" : "sing");
        ai->carryingCreature = carrying;
        // The frog is put in the middle of eating the fly, with both sides of the meal marked.
        ai->state = tork::EATING_LURE;
        ai->targetLure = fly;
        meal->beingEaten = true;
        picture->setActive(false); // gulped halfway
        click(Vec3(5, 5, 0));
        EXPECT_EQ(ai->state, carrying ? tork::DISMOUNT : tork::SINGING);
        EXPECT_EQ(ai->targetLure, nullptr);
        EXPECT_FALSE(meal->beingEaten);
        EXPECT_TRUE(picture->getActive());
        // The fly at x = 300 is far from the frog. The glove must now be able to take it, and it
        // is dropped so the next pass starts empty-handed.
        frame(true, Vec3(300, 0, 0));
        EXPECT_TRUE(cursor->isHolding()) << "the glove takes it";
        frame(false, Vec3(300, 0, 0));
    }
}

TEST_F(CursorObjectTest, FiveSharedHammerBlowsBreakARock) {
    Entity* first = place("ROCK", Vec3(0, 0, 0));
    Entity* second = place("ROCK", Vec3(500, 0, 0));
    // A pool of ten HAMMER_HIT entities, enough for the five hits below.
    factory->createGameObjectPool("HAMMER_HIT", 10);
    cursor->setState(CursorState::HAMMER);
    // With rocks 40 wide at x = 0 and x = 500, x = 250 touches neither.
    click(Vec3(250, 0, 0)); // a miss changes nothing
    EXPECT_EQ(tork::hammerHitCount, 0);
    for (int i = 0; i < 3; ++i)
        click(Vec3(0, 0, 0));
    EXPECT_EQ(tork::hammerHitCount, 3);
    EXPECT_TRUE(first->active);
    // The fourth blow overall lands on the second rock and leaves it standing. The fifth breaks
    // it, queues it for destruction and resets the count to 0.
    click(Vec3(500, 0, 0));
    EXPECT_TRUE(second->active);
    click(Vec3(500, 0, 0));
    EXPECT_FALSE(second->active) << "the count is shared: the second rock breaks on its second blow";
    ASSERT_FALSE(factory->getPendingDestroy().empty());
    EXPECT_EQ(factory->getPendingDestroy().back(), second);
    EXPECT_EQ(tork::hammerHitCount, 0);
    EXPECT_EQ(cursor->getHeldEntity(), nullptr);
    // Each hit took an effect out of the pool and put it at the strike point.
    Entity* hit = factory->getActiveEntities().back();
    EXPECT_EQ(hit->prefabName, "HAMMER_HIT");
    // The effect for the blow at (500,0) sits 30 to the left of and 15 below the cursor.
    EXPECT_EQ(hit->getComponent<tork::Transform>()->position, Vec3(470, -15, 0));
}

// No HAMMER_HIT pool exists here, so both hits are counted, but the failure is reported on one
// stderr line.
TEST_F(CursorObjectTest, AnEmptyHitPoolStillCountsTheHitAndSaysSoOnce) {
    place("ROCK", Vec3(0, 0, 0));
    cursor->setState(CursorState::HAMMER);
    testing::internal::CaptureStderr();
    click(Vec3(0, 0, 0));
    click(Vec3(0, 0, 0));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(tork::hammerHitCount, 2);
    EXPECT_EQ(tork::test::countLines(err), 1) << err;
    EXPECT_NE(err.find("HAMMER_HIT"), std::string::npos) << err;
}

TEST_F(CursorObjectTest, AHeldLureIsLetGoWhenItGoesAwayOrTheToolChanges) {
    // Once a level is unloaded, its corn is not read again. In the other cases it still exists and
    // must be found let go.
    const struct {
        const char* label;
        void (*away)(tork::factory::EntityFactory& factory, CursorObject& cursor, Entity* lure);
        bool stillThere;
    } cases[] = {
        {"destroyed", [](auto& f, auto&, Entity* lure) { f.destroy(lure); }, true},
        {"put back in its pool",
         [](auto& f, auto&, Entity* lure) { f.deactivateGameObjectFromPool("CORN", lure); }, true},
        {"tool changed", [](auto&, CursorObject& c, Entity*) { c.setState(CursorState::HAMMER); }, true},
        {"level unloaded", [](auto& f, auto&, Entity*) { f.unloadLevel(); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        cursor->setState(CursorState::GLOVE);
        Entity* corn = place("CORN", Vec3(0, 0, 0), tork::CORN);
        frame(true, Vec3(0, 0, 0));
        ASSERT_TRUE(cursor->isHolding());
        c.away(*factory, *cursor, corn);
        // The button stays down while the cursor moves to (50,50). A lure still held would be
        // dragged there, so x = 0 shows it was let go.
        frame(true, Vec3(50, 50, 0)); // touches nothing that is gone
        EXPECT_FALSE(cursor->isHolding());
        EXPECT_EQ(cursor->getHeldEntity(), nullptr);
        if (c.stillThere) {
            EXPECT_FALSE(corn->getComponent<tork::Lure>()->grabbed);
            EXPECT_TRUE(corn->getComponent<tork::Collider>()->active);
            EXPECT_EQ(corn->getComponent<tork::Transform>()->position.x, 0.0f) << "not moved once let go";
        }
        // The button is released, and level and collision are cleared, so each case's corn is the
        // only one.
        frame(false);
        factory->unloadLevel();
        collision.clearEntities();
    }
}

TEST_F(CursorObjectTest, ScriptsChooseTheToolThroughTheGlobalCursor) {
    tork::LuaState lua;
    // publish exposes the global Cursor, the CursorObject type and the CursorState table to
    // scripts.
    cursor->publish(lua);
    ASSERT_TRUE(
        lua.runText("Cursor:setState(CursorState.TRAMPOLINE); Cursor:setEnabled(false)", "test").ok());
    EXPECT_EQ(cursor->getState(), CursorState::TRAMPOLINE);
    EXPECT_FALSE(cursor->isEnabled());
    ASSERT_TRUE(
        lua.runText("Cursor:setState(42); local own = CursorObject.new(); own:setState(CursorState.FLY)",
                    "test")
            .ok());
    EXPECT_EQ(static_cast<int>(cursor->getState()), 42);
    // 5 is the trampoline's idle picture, left from the first script.
    EXPECT_EQ(picture(), 5) << "a value that is no tool changes no picture";
    // CursorState is read-only, so assigning to it makes the script fail.
    EXPECT_FALSE(lua.runText("CursorState.GLOVE = 3", "test").ok());
}

} // namespace
