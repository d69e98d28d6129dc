#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "simulation/Body.h"
#include "simulation/BoxContact.h"
#include "simulation/Collider.h"
#include "simulation/CollisionSystem.h"
#include "simulation/CollisionTestSupport.h"
#include "simulation/FallCatch.h"

using tork::Body;
using tork::Collider;
using tork::Entity;
using tork::Transform;
using tork::Vec3;
using tork::collision::CollisionSystem;
using tork::collision::FallCatch;

namespace {

using FallCatchTest = collisiontest::CollisionTest;

// Nothing falls without end: a body that falls a screen's height below the lowest static collider
// is put back, at rest, where it last stood; one that never stood anywhere is held at rest there.
// Either is said in one line naming it, once per fall.
TEST_F(FallCatchTest, ABodyFallenOutOfTheLevelIsPutBackWhereItLastStood) {
    Entity* ground = platformAt(0.0f, 0.0f); // lowest point -32
    platformAt(600.0f, 300.0f, true);
    Entity* box = fallingAt(0.0f, 80.0f);
    box->name = "corn";
    for (int i = 0; i < 120; ++i)
        frame();
    ASSERT_EQ(collider(box).collidingWith, ground);
    const Vec3 stood = transform(box).position;
    Entity* rider = makeEntityAt(stood.x, stood.y + 30.0f);
    box->addChild(rider); // carried along when it is put back
    // Off the platform's end: it falls.
    transform(box).move(Vec3(300.0f, 0.0f));
    const float floor = -32.0f - FallCatch::FALL_DEPTH;
    float deepest = 0.0f;
    bool back = false;
    std::string err;
    const int lines = errorLines(
        [&] {
            for (int i = 0; i < 600 && !back; ++i) {
                frame();
                back = deepest < -500.0f && transform(box).position.y > 0.0f;
                if (!back) deepest = std::min(deepest, transform(box).position.y);
            }
        },
        &err);
    ASSERT_TRUE(back);
    EXPECT_EQ(lines, 1) << err;
    EXPECT_NE(err.find("\"corn\""), std::string::npos) << err;
    EXPECT_GT(deepest, floor) << "caught in the step it passed the depth";
    EXPECT_LT(deepest, floor + 40.0f);
    // Where it last stood, at rest on the top (without the little it had sunk in), with its
    // collider and what it carries.
    EXPECT_NEAR(transform(box).position.x, stood.x, 0.5f);
    EXPECT_NEAR(transform(box).position.y, stood.y, 1.5f);
    EXPECT_LT(std::fabs(body(box).velocity.y), 11.0f) << "at rest but for this step's gravity";
    EXPECT_EQ(body(box).velocity.x, 0.0f);
    EXPECT_NEAR(transform(rider).position.x, transform(box).position.x, 1e-3f)
        << "the carried one came along";
    EXPECT_NEAR(transform(rider).position.y, transform(box).position.y + 30.0f, 1e-3f);
    Vec3 centre;
    for (const Vec3& v : collider(box).box.vertices)
        centre = centre + v * 0.25f;
    EXPECT_NEAR(centre.x, transform(box).position.x, 1e-3f) << "its collider too";
    EXPECT_NEAR(centre.y, transform(box).position.y, 1e-3f) << "its collider too";
    for (int i = 0; i < 120; ++i)
        frame();
    EXPECT_EQ(collider(box).collidingWith, ground) << "and it stands there again";
}

// A body that never stood anywhere, or whose resting place has gone, is set on the static nearest
// beside it (and of those over it, the lowest), in one line that says where; only with nothing
// to stand on is it held at rest below the level, said once.
TEST_F(FallCatchTest, AFallenBodyWithNoPlaceToGoBackToIsSetOnTheNearestStatic) {
    struct Case {
        const char* what;
        float bodyX;
        bool farAbove; // the only static lies far above the body
        Vec3 expected;
        const char* said;
    };
    const Case cases[] = {
        // Platform (0, 0) spans -100 .. 100, top 32; the box is 40 x 40.
        {"beside the platform", 500.0f, false, Vec3(80.0f, 52.0f),
         "without ever standing anywhere; set on \"floor\" at (80, 52)"},
        {"under the platform", -30.0f, false, Vec3(-30.0f, 52.0f), "set on \"floor\" at (-30, 52)"},
        {"far under the only static", 0.0f, true, Vec3(0.0f, 6052.0f), "set on \"floor\" at (0, 6052)"},
    };
    for (const Case& c : cases) {
        Entity* floor = platformAt(0.0f, c.farAbove ? 6000.0f : 0.0f);
        floor->name = "floor";
        Entity* box = fallingAt(c.bodyX, c.farAbove ? -2000.0f : -100.0f);
        box->name = "corn";
        const std::string err = framesSaying(900);
        EXPECT_EQ(tork::test::countLines(err), 1) << c.what << ": " << err;
        EXPECT_NE(err.find("\"corn\" fell out of the level"), std::string::npos) << err;
        EXPECT_NE(err.find(c.said), std::string::npos) << err;
        EXPECT_NEAR(transform(box).position.x, c.expected.x, 3.0f) << c.what;
        EXPECT_NEAR(transform(box).position.y, c.expected.y, 1.5f) << c.what;
        EXPECT_EQ(collider(box).collidingWith, floor) << c.what << ": it stands there";
        physics.clearEntities();
        collision.clearEntities();
    }

    // Without any static collider the depth is measured from 0, and there it is held.
    Entity* alone = fallingAt(0.0f, 0.0f);
    alone->name = "fox";
    const std::string err = framesSaying(900);
    EXPECT_EQ(tork::test::countLines(err), 1) << err;
    EXPECT_NE(err.find("nothing to stand on; held at rest at (0, -1080), below the level"), std::string::npos)
        << err;
    EXPECT_NEAR(transform(alone).position.y, -FallCatch::FALL_DEPTH, 0.5f);
    EXPECT_GT(body(alone).velocity.y, -10.5f) << "at rest but for this step's gravity";
}

// Where the player's view is known, a place in it comes before a nearer one above the screen.
TEST_F(FallCatchTest, AFallenBodyIsSetDownInThePlayersViewFirst) {
    for (const bool viewKnown : {false, true}) {
        Entity* floor = platformAt(0.0f, 0.0f); // spans -100 .. 100, top 32
        floor->name = "floor";
        Entity* wall = withCollider(400.0f, 0.0f, 60.0f, 1400.0f, true, "wall"); // top at 700
        wall->addComponent(tork::allocateComponent<Body>(wall, false));
        physics.addEntity(false, wall);
        collision.addEntity(false, wall, "DEFAULT");
        if (viewKnown)
            collision.setViewSource([](CollisionSystem::ViewBounds& view) {
                view = {-960.0f, -540.0f, 960.0f, 540.0f};
                return true;
            });
        Entity* box = fallingAt(300.0f, -900.0f);
        framesSaying(300);
        EXPECT_EQ(collider(box).collidingWith, viewKnown ? floor : wall) << "view known: " << viewKnown;
        collision.setViewSource(nullptr);
        physics.clearEntities();
        collision.clearEntities();
    }
}

// A resting place whose collider is taken away (made inactive, or gone from collision, as a
// hammered rock) is no place to return to: the body is set once on another and stays there.
TEST_F(FallCatchTest, APlatformTakenAwayUnderARestingBodyGivesOnePutBackAndOneLine) {
    for (const bool removed : {false, true}) {
        Entity* ledge = platformAt(0.0f, 0.0f);
        ledge->name = "ledge";
        Entity* other = platformAt(400.0f, 0.0f); // spans 300 .. 500
        other->name = "meadow";
        Entity* box = fallingAt(0.0f, 60.0f);
        box->name = "chicken";
        for (int i = 0; i < 60; ++i)
            frame();
        ASSERT_EQ(collider(box).collidingWith, ledge);
        if (removed) {
            physics.removeEntity(false, ledge->id);
            collision.removeEntity(false, ledge->id);
        } else {
            ledge->active = false;
        }
        const std::string err = framesSaying(3600);
        EXPECT_EQ(tork::test::countLines(err), 1) << err;
        EXPECT_NE(err.find("the place it last stood on is gone; set on \"meadow\" at (320, 52)"),
                  std::string::npos)
            << err;
        EXPECT_EQ(collider(box).collidingWith, other);
        EXPECT_NEAR(transform(box).position.x, 320.0f, 5.0f);
        physics.clearEntities();
        collision.clearEntities();
    }
}

// A body that keeps falling from every place it is set on is not set down for ever: after a few
// tries it is held at rest below the level, said once, though places remain.
TEST_F(FallCatchTest, ABodyThatStaysOnNoPlaceIsHeldAfterAFewTries) {
    std::vector<Entity*> places;
    for (int i = 0; i < 5; ++i)
        places.push_back(platformAt(400.0f * static_cast<float>(i), 0.0f));
    Entity* box = fallingAt(-300.0f, -100.0f);
    std::string err;
    errorLines(
        [&] {
            for (int i = 0; i < 3000; ++i) {
                frame();
                // Each place it was set on goes before it can stand there.
                for (Entity* place : places)
                    if (body(box).lastSetOn == place) place->active = false;
            }
        },
        &err);
    EXPECT_EQ(tork::test::countLines(err), FallCatch::MAX_CATCHES + 1) << err;
    EXPECT_NE(err.find("again and again without standing anywhere; held at rest at"), std::string::npos)
        << err;
    EXPECT_TRUE(places.back()->active) << "a place was left";
    EXPECT_LT(transform(box).position.y, -1000.0f);
    EXPECT_EQ(collider(box).collidingWith, nullptr);

    // The places it was set on come back: a new round of tries, and it stands on one.
    for (Entity* place : places)
        place->active = true;
    err = framesSaying(600);
    EXPECT_EQ(tork::test::countLines(err), 1) << err;
    EXPECT_NE(err.find("held below the level has somewhere to stand; set on"), std::string::npos) << err;
    EXPECT_NE(std::find(places.begin(), places.end(), collider(box).collidingWith), places.end());
    EXPECT_FALSE(body(box).heldBelowLevel);
}

// A platform that lets a body through after the catch set it there (switched off for a moment,
// as a script may) is not chosen by the next catch, though it is back and still the nearest:
// whether the body was put back where it had stood or set there without ever standing.
TEST_F(FallCatchTest, TheNextCatchChoosesAnotherPlatformThanTheOneThatLetTheBodyThrough) {
    struct Case {
        const char* what;
        Vec3 start;
        const char* firstSaid;
    };
    const Case cases[] = {
        {"stood on it first", Vec3(80.0f, 60.0f), "put back where it last stood, on \"near\" at (80, 52)"},
        {"never stood", Vec3(150.0f, -100.0f), "without ever standing anywhere; set on \"near\" at (80, 52)"},
    };
    for (const Case& c : cases) {
        Entity* near = platformAt(0.0f, 0.0f); // spans -100 .. 100, top 32
        near->name = "near";
        Entity* far = platformAt(600.0f, 0.0f); // spans 500 .. 700
        far->name = "far";
        Entity* box = fallingAt(c.start.x, c.start.y);
        box->name = "corn";
        // The platform lets the body through: switched off when the body stands on it or has
        // just been set on it, so that it never stands there again; on once the body is under it.
        if (c.start.y > 0.0f) {
            for (int i = 0; i < 60; ++i)
                frame();
            ASSERT_EQ(collider(box).collidingWith, near) << c.what;
            collider(near).active = false;
        }
        int catches = 0;
        std::string err;
        errorLines(
            [&] {
                for (int i = 0; i < 1200; ++i) {
                    const float before = transform(box).position.y;
                    frame();
                    const float y = transform(box).position.y;
                    if (before < -500.0f && y > 0.0f && ++catches == 1) collider(near).active = false;
                    if (y < -200.0f) collider(near).active = true;
                }
            },
            &err);
        EXPECT_EQ(catches, 2) << c.what << ": " << err;
        EXPECT_EQ(tork::test::countLines(err), 2) << c.what << ": " << err;
        EXPECT_NE(err.find(c.firstSaid), std::string::npos) << c.what << ": " << err;
        EXPECT_NE(err.find("once more, not having stood where it was set; set on \"far\" at (520, 52)"),
                  std::string::npos)
            << c.what << ": " << err;
        EXPECT_EQ(collider(box).collidingWith, far) << c.what;
        physics.clearEntities();
        collision.clearEntities();
    }
}

// With nothing to stand on, a fallen body is held a screen's height below the lowest point of the
// static colliders, wherever that one lies in the list: water holds up what falls on it but is no
// place to set something down.
TEST_F(FallCatchTest, ABodyWithNowhereToStandIsHeldBelowTheLowestStatic) {
    platformAt(0.0f, 0.0f, false, "WATER");
    platformAt(300.0f, -400.0f, false, "WATER"); // the lowest: bottom at -432
    platformAt(600.0f, 200.0f, true, "WATER");
    Entity* box = fallingAt(-1500.0f, -100.0f);
    box->name = "fox";
    const float floor = -432.0f - FallCatch::FALL_DEPTH;
    const std::string err = framesSaying(900);
    EXPECT_EQ(tork::test::countLines(err), 1) << err;
    EXPECT_NE(err.find("nothing to stand on; held at rest at (-1500, -1512), below the level"),
              std::string::npos)
        << err;
    EXPECT_NEAR(transform(box).position.y, floor, 0.5f);
    EXPECT_TRUE(body(box).heldBelowLevel);
}

// A level that switches every static collider off and later on again: the body standing on one
// falls, is held below the level with nothing to stand on, and goes back where it stood as soon
// as its ground is back, in one more line; however long it was held, nothing more is said.
TEST_F(FallCatchTest, ABodyHeldBelowTheLevelStandsAgainOnceItsGroundIsBack) {
    for (const bool wholeEntity : {false, true}) {
        Entity* ledge = platformAt(0.0f, 0.0f);
        ledge->name = "ledge";
        Entity* meadow = platformAt(400.0f, -300.0f);
        Entity* box = fallingAt(-20.0f, 60.0f);
        box->name = "fox";
        for (int i = 0; i < 60; ++i)
            frame();
        ASSERT_EQ(collider(box).collidingWith, ledge);
        const Vec3 stood = transform(box).position;
        auto switchAll = [&](bool on) {
            for (Entity* s : {ledge, meadow}) {
                if (wholeEntity)
                    s->active = on;
                else
                    collider(s).active = on;
            }
        };
        switchAll(false);
        std::string err = framesSaying(600);
        EXPECT_EQ(tork::test::countLines(err), 1) << err;
        EXPECT_NE(err.find("nothing to stand on; held at rest"), std::string::npos) << err;
        ASSERT_TRUE(body(box).heldBelowLevel);

        // Back in the very step its ground is, not once it has fallen to the new, lower depth.
        switchAll(true);
        err = framesSaying(1);
        EXPECT_NEAR(transform(box).position.y, stood.y, 1.5f) << "whole entity: " << wholeEntity;
        err += framesSaying(120);
        EXPECT_EQ(tork::test::countLines(err), 1) << err;
        EXPECT_NE(err.find("\"fox\" held below the level has somewhere to stand; put back where it last "
                           "stood, on \"ledge\" at (-20, 52)"),
                  std::string::npos)
            << err;
        EXPECT_EQ(collider(box).collidingWith, ledge) << "whole entity: " << wholeEntity;
        EXPECT_NEAR(transform(box).position.x, stood.x, 0.5f);
        EXPECT_NEAR(transform(box).position.y, stood.y, 1.5f);
        EXPECT_FALSE(body(box).heldBelowLevel);
        physics.clearEntities();
        collision.clearEntities();
    }
}

// A body held below the level beside one that is not (it rests on water): when the held one's
// ground comes back it stands there again, whichever of the two comes first in the list.
TEST_F(FallCatchTest, AHeldBodyStandsAgainBesideOneThatIsNotHeld) {
    for (const bool heldFirst : {true, false}) {
        Entity* ledge = platformAt(0.0f, 0.0f);
        ledge->name = "ledge";
        Entity* water = platformAt(400.0f, -300.0f, false, "WATER");
        Entity* swimmer = heldFirst ? nullptr : fallingAt(400.0f, -240.0f);
        Entity* fox = fallingAt(-20.0f, 60.0f);
        fox->name = "fox";
        if (heldFirst) swimmer = fallingAt(400.0f, -240.0f);
        for (int i = 0; i < 60; ++i)
            frame();
        ASSERT_EQ(collider(fox).collidingWith, ledge);
        ASSERT_EQ(collider(swimmer).collidingWith, water);

        collider(ledge).active = false;
        std::string err = framesSaying(600);
        EXPECT_EQ(tork::test::countLines(err), 1) << err;
        ASSERT_TRUE(body(fox).heldBelowLevel) << err;
        EXPECT_FALSE(body(swimmer).heldBelowLevel);

        collider(ledge).active = true;
        err = framesSaying(120);
        EXPECT_EQ(tork::test::countLines(err), 1) << "held first: " << heldFirst << ": " << err;
        EXPECT_NE(err.find("\"fox\" held below the level has somewhere to stand; put back where it last "
                           "stood, on \"ledge\" at (-20, 52)"),
                  std::string::npos)
            << err;
        EXPECT_EQ(collider(fox).collidingWith, ledge) << "held first: " << heldFirst;
        EXPECT_FALSE(body(fox).heldBelowLevel) << "held first: " << heldFirst;
        EXPECT_EQ(collider(swimmer).collidingWith, water) << "held first: " << heldFirst;
        physics.clearEntities();
        collision.clearEntities();
    }
}

// Many bodies falling at once say a few lines; the rest are summed up when the level goes.
TEST_F(FallCatchTest, TheCatchsLinesGoThroughTheRepeatLimit) {
    platformAt(0.0f, 0.0f);
    for (int i = 0; i < 8; ++i)
        fallingAt(1000.0f + 100.0f * static_cast<float>(i), -40.0f);
    std::string err = framesSaying(600);
    EXPECT_EQ(tork::test::countLines(err), 5) << err;
    errorLines([&] { collision.clearEntities(); }, &err);
    EXPECT_EQ(tork::test::countLines(err), 1) << err;
    EXPECT_NE(err.find("Collision: 3 more lines like"), std::string::npos) << err;
}

// What is loaded, spawned or set by a script inside a platform that holds things only from above
// is raised onto its top before its first test; what walks or falls into one is not.
TEST_F(FallCatchTest, OnlyAPlacedBodyIsLiftedOutOfAOneWayPlatform) {
    Entity* ground = platformAt(0.0f, 0.0f); // top at 32
    Entity* loaded = fallingAt(-40.0f, -10.0f);
    frame();
    EXPECT_NEAR(transform(loaded).position.y, 52.0f, 0.5f) << "lifted when it joined";
    for (int i = 0; i < 30; ++i)
        frame();
    EXPECT_EQ(collider(loaded).collidingWith, ground);
    EXPECT_NEAR(transform(loaded).position.y, 52.0f, 1.5f) << "and rests there";

    // Moved by its own motion (or a carrier) into the platform: the one-way rule lets it through.
    transform(loaded).move(Vec3(0.0f, -50.0f));
    frame();
    EXPECT_LT(transform(loaded).position.y, 2.0f);

    // Set there again from outside: lifted again.
    transform(loaded).setPosition(Vec3(40.0f, -10.0f));
    FallCatch::markPlaced(*loaded);
    frame();
    EXPECT_NEAR(transform(loaded).position.y, 52.0f, 2.0f);

    // A static entity is never marked.
    FallCatch::markPlaced(*ground);
    EXPECT_FALSE(body(ground).justPlaced);
}

// A body put just under a ledge, its top pressed into the ledge's underside, is under it: whether
// it joined there or a script set it there, it falls to the ground below and stays there.
TEST_F(FallCatchTest, ABodyPlacedTouchingALedgeFromBelowFalls) {
    for (const bool setByScript : {false, true}) {
        Entity* ledge = platformAt(0.0f, 0.0f);                       // bottom at -32
        Entity* ground = platformAt(0.0f, -300.0f, true);             // top at -268
        Entity* box = fallingAt(0.0f, setByScript ? 200.0f : -48.0f); // top 4 into the underside
        if (setByScript) {
            frame();
            transform(box).setPosition(Vec3(0.0f, -48.0f));
            FallCatch::markPlaced(*box);
        }
        frame();
        EXPECT_LT(transform(box).position.y, -48.0f) << "script: " << setByScript;
        for (int i = 0; i < 120; ++i)
            frame();
        EXPECT_EQ(collider(box).collidingWith, ground) << "script: " << setByScript;
        EXPECT_NEAR(transform(box).position.y, -248.0f, 1.5f) << "script: " << setByScript;
        EXPECT_NE(collider(box).collidingWith, ledge);
        physics.clearEntities();
        collision.clearEntities();
    }
}

// Something set down inside a platform that only stops what comes from above is raised onto that
// platform's top (at its own x, so a turned platform's slope counts), and onto the one above when
// that sinks it into another; a solid block that pushes it up out of its top is left to do so.
// What hangs below the platform, its centre under the bottom, is not inside it and stays.
TEST_F(FallCatchTest, LiftingOntoPlatformsSetsABoxOnTheTopItSankInto) {
    struct Case {
        const char* what;
        Vec3 at;
        float expectedY;
    };
    // The box is 40 x 40; the platform at (0, 0) is 200 x 64, top at 32.
    const Case cases[] = {
        {"deep inside", Vec3(0.0f, -20.0f), 52.0f},
        {"centre just above the bottom", Vec3(0.0f, -31.0f), 52.0f},
        {"top pressed into the underside", Vec3(0.0f, -48.0f), -48.0f},
        {"top touching the underside", Vec3(0.0f, -52.0f), -52.0f},
        {"just sunk into the top", Vec3(50.0f, 45.0f), 52.0f},
        {"resting on it already", Vec3(0.0f, 52.0f), 52.0f},
        {"above it", Vec3(0.0f, 90.0f), 90.0f},
        {"centre beyond its end", Vec3(105.0f, 0.0f), 0.0f},
        {"into a platform stacked on top", Vec3(-60.0f, 20.0f), 112.0f},
        {"into the turned platform", Vec3(400.0f, 0.0f), 0.0f},
        {"inside a solid block", Vec3(-300.0f, 0.0f), 0.0f},
    };
    for (const Case& c : cases) {
        platformAt(0.0f, 0.0f);
        platformAt(-101.0f, 60.0f); // spans -201 .. -1, top at 92: x 0 is beyond its right end
        Entity* turned = platformAt(400.0f, 0.0f);
        transform(turned).rotation = 0.3f;
        platformAt(-300.0f, 0.0f, true);
        Entity* box = fallingAt(c.at.x, c.at.y);
        collision.settlePlaced(*box);
        float expected = c.expectedY;
        if (std::string(c.what) == "into the turned platform") {
            // The turned top at x 400 is the platform's centre line: 32 / cos 0.3 above it; the
            // box's lowest corner is 20 below its centre.
            expected = 32.0f / std::cos(0.3f) + 20.0f;
        }
        EXPECT_NEAR(transform(box).position.y, expected, 1e-3f) << c.what;
        EXPECT_EQ(transform(box).position.x, c.at.x) << c.what;
        float bottom = collider(box).box.vertices[0].y;
        for (const Vec3& v : collider(box).box.vertices)
            bottom = std::min(bottom, v.y);
        EXPECT_NEAR(bottom, transform(box).position.y - 20.0f, 1e-3f) << c.what << ": the collider follows";
        physics.clearEntities();
        collision.clearEntities();
    }
}

// A corner of a level: a one-way floor spanning -600 .. 600 (top 32), its left end at a wall's
// inner face, and a 56 x 56 rock standing on the floor 4 from the wall (-596 .. -540, top 88), too
// little room for a body to stand between them.
class SolidCornerTest : public FallCatchTest {
protected:
    void SetUp() override {
        FallCatchTest::SetUp();
        floor = platformAt(0.0f, 0.0f, false, "DEFAULT", 1200.0f);
        floor->name = "floor";
        wall = staticBox(-632.0f, 500.0f, 64.0f, 1400.0f, "wall"); // -664 .. -600, top 1200
        rock = staticBox(-568.0f, 60.0f, 56.0f, 56.0f, "rock");
    }
    Entity* staticBox(float x, float y, float w, float h, const std::string& name) {
        Entity* e = withCollider(x, y, w, h, true, name);
        e->addComponent(tork::allocateComponent<Body>(e, false));
        physics.addEntity(false, e);
        collision.addEntity(false, e, "DEFAULT");
        return e;
    }
    // How deep the body's box is inside the static's: 0 when apart or only touching.
    float depthInside(Entity* body, Entity* solid) {
        int face = 0;
        const float a =
            tork::collision::BoxContact::leastPenetrationAxis(collider(body).box, collider(solid).box, face);
        const float b =
            tork::collision::BoxContact::leastPenetrationAxis(collider(solid).box, collider(body).box, face);
        return std::max(0.0f, -std::max(a, b));
    }

    Entity* floor = nullptr;
    Entity* wall = nullptr;
    Entity* rock = nullptr;
};

// A body put inside a solid (loaded, spawned, set by a script or let go by the glove), where the
// solid would push it out sideways, comes out by the shortest way to a place where it can stay:
// on the solid's top, or beside it over the ground; never into the wall, nor beside the wall
// where nothing holds it up. Then it stays there, and nothing falls out of the level.
TEST_F(SolidCornerTest, ABodyPutInsideASolidComesOutOnItsTopOrBesideIt) {
    struct Case {
        const char* what;
        Vec3 at;
        Vec3 out;    // where it comes out, and falls from
        bool onRock; // else on the floor
    };
    // The body is 40 x 40: on the rock's top its centre is at 108 and within -576 .. -560; on the
    // floor at 52.
    const Case cases[] = {
        // Sunk into the rock's top: its contact pushes it up onto the top, as it does anything.
        {"sunk into the rock's top", Vec3(-568.0f, 96.0f), Vec3(-568.0f, 96.0f), true},
        {"standing on the floor, squeezed against the wall", Vec3(-584.0f, 52.0f), Vec3(-576.0f, 108.0f),
         true},
        {"near the rock's right side", Vec3(-548.0f, 52.0f), Vec3(-520.0f, 52.0f), false},
        {"in the wall and the floor, beside the rock", Vec3(-600.0f, 10.0f), Vec3(-520.0f, 52.0f), false},
        {"in the wall above the rock", Vec3(-610.0f, 300.0f), Vec3(-580.0f, 300.0f), true},
        {"deep in the wall, over the floor", Vec3(-640.0f, 400.0f), Vec3(-580.0f, 400.0f), true},
        {"above the rock, touching nothing", Vec3(-568.0f, 130.0f), Vec3(-568.0f, 130.0f), true},
        {"resting on the rock's top", Vec3(-560.0f, 108.0f), Vec3(-560.0f, 108.0f), true},
        {"touching the rock's side", Vec3(-520.0f, 52.0f), Vec3(-520.0f, 52.0f), false},
    };
    for (const bool byStep : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (byStep ? ", placed before a step" : ", let go by the glove"));
            Entity* box = fallingAt(-300.0f, 300.0f);
            frame();
            transform(box).setPosition(c.at);
            if (byStep) {
                FallCatch::markPlaced(*box);
                frame();
            } else {
                collision.settlePlaced(*box);
            }
            EXPECT_NEAR(transform(box).position.x, c.out.x, byStep ? 0.5f : 1e-3f);
            if (!byStep) {
                EXPECT_NEAR(transform(box).position.y, c.out.y, 1e-3f);
            }
            const std::string err = framesSaying(240);
            EXPECT_EQ(err, "");
            Entity* ground = c.onRock ? rock : floor;
            EXPECT_EQ(collider(box).collidingWith, ground) << "it stays there";
            EXPECT_NEAR(transform(box).position.x, c.out.x, 1.0f);
            EXPECT_NEAR(transform(box).position.y, ground == rock ? 108.0f : 52.0f, 1.5f);
            // Resting on the rock's top, it sinks in a little.
            EXPECT_LT(depthInside(box, rock), 2.0f);
            EXPECT_LT(depthInside(box, wall), 1.0f);
            box->active = false; // out of the next case
        }
    }
}

// A body with a place to come back to inside a solid (a crate set there since it stood, or the
// rock switched off while it stood by the wall) is not put back into it: the catch takes it out
// of the solid the same way, in the one line it says.
TEST_F(SolidCornerTest, TheCatchPutsNothingBackInsideASolid) {
    struct Case {
        const char* what;
        Vec3 stood;
        bool crate; // else the rock is off while it stands
        Vec3 expected;
        const char* said;
    };
    const Case cases[] = {
        // Beside the crate: nearer than its top.
        {"a crate in the open", Vec3(-300.0f, 52.0f), true, Vec3(-338.0f, 52.0f),
         "put back where it last stood, on \"floor\", out of \"crate\", at (-33"},
        // Against the wall, inside the rock: on the rock's top.
        {"the rock by the wall", Vec3(-580.0f, 52.0f), false, Vec3(-576.0f, 108.0f),
         "put back where it last stood, on \"floor\", out of \"rock\", at (-57"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        collider(rock).active = c.crate;
        Entity* box = fallingAt(c.stood.x, c.stood.y + 8.0f);
        box->name = "corn";
        for (int i = 0; i < 60; ++i)
            frame();
        ASSERT_EQ(collider(box).collidingWith, floor);
        ASSERT_NEAR(body(box).restingPlace.x, c.stood.x, 0.5f);
        // Off over nothing; meanwhile a solid comes where it stood.
        transform(box).move(Vec3(2000.0f, 0.0f));
        collider(rock).active = true;
        Entity* crate = c.crate ? staticBox(-290.0f, 60.0f, 56.0f, 56.0f, "crate") : rock;
        const std::string err = framesSaying(600);
        EXPECT_EQ(tork::test::countLines(err), 1) << err;
        EXPECT_NE(err.find(c.said), std::string::npos) << err;
        // Landing left it turned a little, which makes its box a little wider.
        EXPECT_NEAR(transform(box).position.x, c.expected.x, 2.0f);
        EXPECT_NEAR(transform(box).position.y, c.expected.y, 2.0f);
        EXPECT_LT(depthInside(box, crate), 2.0f);
        EXPECT_LT(depthInside(box, wall), 1.0f);
        // Out of the next case (the entities of this fixture share one id).
        box->active = false;
        if (c.crate) crate->active = false;
    }
}

} // namespace
