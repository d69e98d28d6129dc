// Level 1 played without a person: the real engine and systems on a copy of the sample, the
// pointer moved through SDL's event queue and the left button held through the key snapshot,
// as a player's mouse would. The player picks the hammer and then the glove on the tool bar,
// carries the corn from the stone ledge to the chicken beside the rock, and watches it eat.
// Other runs break the rock, bounce and splash, make a frog sing and carry a chicken, feed the
// fox a corn it throws away and a frog a fly, and watch creatures that the ground holds under the
// ledge, by the wall and on the rock; the last leaves the level alone for a few seconds and looks
// at the screen.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/Engine.h"
#include "core/Profiler.h"
#include "entity/Entity.h"
#include "entity/EntityFactory.h"
#include "entity/JsonFile.h"
#include "entity/SaveData.h"
#include "entity/Transform.h"
#include "game/CurrentScene.h"
#include "game/CursorObject.h"
#include "game/EngineHost.h"
#include "game/Game.h"
#include "graphics/GameCamera.h"
#include "graphics/Renderer.h"
#include "platform/WindowSystem.h"
#include "simulation/AI.h"
#include "simulation/Body.h"
#include "simulation/Collider.h"
#include "simulation/Lure.h"
#include "support/GlDriver.h"
#include "support/SampleFolder.h"
#include "support/SamplePlayer.h"
#include "support/SampleRun.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using tork::Entity;
using tork::Vec3;
using tork::test::activeEntities;
using tork::test::hintText;
using tork::test::named;
using tork::test::positionOf;
using tork::test::titleText;

namespace {

using PlayerFolder = tork::test::SampleFolder;

bool inLevel(const Entity* entity) {
    for (Entity* e : activeEntities())
        if (e == entity) return e->active;
    return false;
}

// What a player would have seen, kept outside the scene, which the engine deletes at the end.
struct Seen {
    tork::CursorState toolAfterHammerClick = tork::CursorState::GLOVE;
    tork::CursorState toolAfterGloveClick = tork::CursorState::HAMMER;
    bool cornHeld = false;            // the glove took the ledge corn
    bool cornLandedAfterDrop = false; // it came down and rests on the meadow
    bool chickenWalkedToCorn = false;
    bool chickenAte = false;
    float chickenStartX = 0.0f;
    float chickenXWhenEating = 0.0f;
    float cornXWhenEating = 0.0f;
    bool cornGone = false;
    std::string titleBefore;
    std::string titleAfter;
    std::string failure;
};
Seen seen;

class PlayingGame : public tork::test::PlayedGame {
public:
    PlayingGame() : PlayedGame(3000, seen.failure) {}

    void act() override {
        tork::CursorObject& cursor = getCursor();
        switch (step) {
        case 0: // the level's first second: everything has fallen into place
            if (frames < 60) return;
            chicken = named("Chicken");
            for (Entity* e : activeEntities()) {
                // The corn lying on the stone ledge, far above the chickens.
                if (e && e->getComponent<tork::Lure>() && positionOf(e).y > -260.0f &&
                    positionOf(e).x < -200.0f)
                    corn = e;
                // The chicken nearest the rock, on the meadow's middle.
                if (e && e->getComponent<tork::AI>() && e->name == "Chicken" && positionOf(e).x > -400.0f)
                    chicken = e;
            }
            if (!corn || !chicken) return fail("no ledge corn or middle chicken");
            seen.titleBefore = titleText();
            ++step;
            return;
        case 1:
            if (hand.clickAt(positionOf(named("ToolHammer")))) ++step;
            return;
        case 2:
            seen.toolAfterHammerClick = cursor.getState();
            ++step;
            return;
        case 3:
            if (hand.clickAt(positionOf(named("ToolGlove")))) ++step;
            return;
        case 4:
            seen.toolAfterGloveClick = cursor.getState();
            hand.aimAt(positionOf(corn));
            ++step;
            return;
        case 5:
            hand.buttonDown();
            ++step;
            return;
        case 6: {
            seen.cornHeld = cursor.isHolding() && cursor.getHeldEntity() == corn;
            // Carry it to a spot of the meadow in front of the chicken, then let go.
            const Vec3 chickenAt = positionOf(chicken);
            seen.chickenStartX = chickenAt.x;
            hand.aimAt(Vec3(chickenAt.x - 120.0f, -380.0f, 0.0f), 4);
            ++step;
            return;
        }
        case 7:
            hand.buttonUp();
            ++step;
            return;
        case 8: { // the corn falls onto the meadow
            const tork::Lure* lure = corn->getComponent<tork::Lure>();
            const tork::Collider* collider = corn->getComponent<tork::Collider>();
            if (lure && lure->landed && collider && collider->collidingWith) {
                seen.cornLandedAfterDrop = true;
                ++step;
            }
            return;
        }
        case 9: { // the chicken notices it, walks over and starts eating
            const tork::AI* ai = chicken->getComponent<tork::AI>();
            if (ai && ai->getState() == tork::AIState::WALKING_TO_LURE) seen.chickenWalkedToCorn = true;
            if (ai && ai->getState() == tork::AIState::EATING_LURE) {
                seen.chickenAte = true;
                seen.chickenXWhenEating = positionOf(chicken).x;
                seen.cornXWhenEating = positionOf(corn).x;
                ++step;
            }
            return;
        }
        case 10: // the meal ends: the corn is gone and the level counts the chicken as fed
            if (!inLevel(corn)) {
                seen.cornGone = true;
                seen.titleAfter = titleText();
                ++step;
                hand.wait(5);
            }
            return;
        default:
            seen.titleAfter = titleText();
            quit();
        }
    }

    // Where the chicken and the corn were when the run gave up.
    std::string where() override {
        if (!chicken || !corn) return std::string();
        const tork::AI* ai = chicken->getComponent<tork::AI>();
        const tork::Lure* lure = corn->getComponent<tork::Lure>();
        return ": chicken at " + std::to_string(positionOf(chicken).x) + ", " +
               std::to_string(positionOf(chicken).y) + " in state " +
               std::to_string(ai ? static_cast<int>(ai->getState()) : -1) + ", corn at " +
               std::to_string(positionOf(corn).x) + ", " + std::to_string(positionOf(corn).y) +
               (lure && lure->landed ? " landed" : "") + (lure && lure->beingEaten ? " being eaten" : "") +
               (inLevel(corn) ? "" : " gone");
    }

    Entity* corn = nullptr;
    Entity* chicken = nullptr;
};

TEST(SamplePlayGl, TheGloveCarriesCornToAChickenThatEatsItAndCountsAsFed) {
    PlayerFolder folder;
    seen = Seen();
    testing::internal::CaptureStderr();
    EXPECT_EQ(0, tork::test::runSample(std::make_unique<PlayingGame>(), tork::test::playerKeys()));
    const std::string errors = testing::internal::GetCapturedStderr();

    EXPECT_EQ(seen.failure, "");
    // The tool bar's buttons choose the cursor's tool.
    EXPECT_EQ(seen.toolAfterHammerClick, tork::CursorState::HAMMER);
    EXPECT_EQ(seen.toolAfterGloveClick, tork::CursorState::GLOVE);
    EXPECT_TRUE(seen.cornHeld);
    EXPECT_TRUE(seen.cornLandedAfterDrop);
    // The chicken went to the corn and ate it where it lay.
    EXPECT_TRUE(seen.chickenWalkedToCorn);
    EXPECT_TRUE(seen.chickenAte);
    EXPECT_LT(seen.chickenXWhenEating, seen.chickenStartX - 40.0f);
    EXPECT_LE(std::fabs(seen.chickenXWhenEating - seen.cornXWhenEating), 40.0f);
    EXPECT_TRUE(seen.cornGone);
    // The chicken's script told the level's script, whose goal counter the title shows.
    EXPECT_NE(seen.titleBefore.find("fed 0/2"), std::string::npos) << seen.titleBefore;
    EXPECT_NE(seen.titleAfter.find("fed 1/2"), std::string::npos) << seen.titleAfter;
    EXPECT_EQ(errors.find("Scripting:"), std::string::npos) << errors;
    EXPECT_EQ(errors.find("fell out of the level"), std::string::npos) << errors;
}

// --- A busy machine: every frame catches up eight steps ---

struct BusySeen {
    std::vector<float> restingY; // where the corn rests after each drop
    std::string failure;
} busySeen;

// Frames of several steps once let a falling corn pass through the ground, and a corn let go inside
// the ground fell through it at once. The glove drops the ledge corn from high above the right
// island and then inside it; both times it must come to rest on the ground's top.
class BusyGame : public tork::test::PlayedGame {
public:
    BusyGame() : PlayedGame(1500, busySeen.failure) {}

    void act() override {
        switch (step) {
        case 0:
            if (frames < 30) return;
            for (Entity* e : activeEntities())
                if (e && e->getComponent<tork::Lure>() && positionOf(e).y > -260.0f &&
                    positionOf(e).x < -200.0f)
                    corn = e;
            if (!corn) return fail("no ledge corn");
            ++step;
            return;
        case 1: // pick it up where it lies, carry it to the drop point and let go
            hand.aimAt(positionOf(corn));
            ++step;
            return;
        case 2:
            hand.buttonDown();
            ++step;
            return;
        case 3:
            if (!getCursor().isHolding()) return fail("the glove did not take the corn");
            hand.aimAt(drops[busySeen.restingY.size()], 4);
            ++step;
            return;
        case 4:
            hand.buttonUp();
            watchFrom = frames;
            ++step;
            return;
        case 5: { // it lands, then a few frames to settle
            const tork::Lure* lure = corn->getComponent<tork::Lure>();
            const tork::Collider* collider = corn->getComponent<tork::Collider>();
            if (frames - watchFrom > 120) return fail("the corn did not land");
            if (!lure || !lure->landed || !collider || !collider->collidingWith) return;
            watchFrom = frames;
            ++step;
            return;
        }
        case 6:
            if (frames - watchFrom < 5) return;
            busySeen.restingY.push_back(positionOf(corn).y);
            step = busySeen.restingY.size() < 2 ? 1 : 7;
            return;
        default:
            quit();
        }
    }

    std::string where() override {
        return corn ? ": corn at " + std::to_string(positionOf(corn).x) + ", " +
                          std::to_string(positionOf(corn).y)
                    : std::string();
    }

    // High above the right island, out of every chicken's sight, then inside the ground there.
    const Vec3 drops[2] = {Vec3(700.0f, 300.0f, 0.0f), Vec3(710.0f, -485.0f, 0.0f)};
    Entity* corn = nullptr;
    int watchFrom = 0;
};

TEST(SamplePlayGl, OnABusyMachineADroppedCornStillComesToRestOnTheGround) {
    PlayerFolder folder;
    busySeen = BusySeen();
    testing::internal::CaptureStderr();
    EXPECT_EQ(0, tork::test::runSample(std::make_unique<BusyGame>(), tork::test::playerKeys(), 8));
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(busySeen.failure, "");
    ASSERT_EQ(busySeen.restingY.size(), 2u);
    // The island's top is at -460, as the meadow's; the corn is 32 high.
    for (float y : busySeen.restingY)
        EXPECT_NEAR(y, -444.0f, 4.0f);
    EXPECT_EQ(errors.find("fell out of the level"), std::string::npos) << errors;
}

// --- The other tools, chosen with the keys ---

struct ToolsSeen {
    tork::CursorState afterH = tork::CursorState::GLOVE;
    std::string hintAfterH, hintAfterT, hintAfterC;
    int hitsAfterBlow = 0;
    bool rockAfterFourBlows = false;
    bool rockAfterFiveBlows = true;
    int hitsAfterBreak = -1;
    bool rockChips = false;
    tork::CursorState afterT = tork::CursorState::GLOVE;
    float chickenRestY = 0.0f;
    float chickenHighestY = -1e9f;
    tork::CursorState afterC = tork::CursorState::GLOVE;
    bool baitLandedInPond = false;
    bool splash = false;
    std::string failure;
} toolsSeen;

bool effectIsShown(const std::string& name) {
    for (Entity* e : activeEntities())
        if (e && e->active && e->name == name) return true;
    return false;
}

class ToolsGame : public tork::test::PlayedGame {
public:
    ToolsGame() : PlayedGame(4000, toolsSeen.failure) {}

    void watch() override {
        if (effectIsShown("PS_Rock")) toolsSeen.rockChips = true;
        if (effectIsShown("PS_Water_Drop_Small")) toolsSeen.splash = true;
    }

    void act() override {
        tork::CursorObject& cursor = getCursor();
        switch (step) {
        case 0:
            if (frames < 60) return;
            rock = named("Rock");
            for (Entity* e : activeEntities())
                if (e && e->getComponent<tork::AI>() && e->name == "Chicken" && positionOf(e).x > -400.0f)
                    chicken = e;
            if (!rock || !chicken) return fail("no rock or middle chicken");
            hand.press('H');
            ++step;
            return;
        case 1:
            toolsSeen.afterH = cursor.getState();
            toolsSeen.hintAfterH = hintText();
            hand.aimAt(positionOf(rock));
            ++step;
            return;
        case 2: // five blows on the rock
            // Each blow shakes the camera: wait for it to settle, then aim again.
            if (hand.isFree() && tork::GameCamera::getInstance()->shaking) return;
            if (!hand.clickAt(positionOf(rock))) return;
            ++blows;
            if (tork::hammerHitCount != blows % 5)
                return fail("blow " + std::to_string(blows) + " missed the rock");
            if (blows == 1) toolsSeen.hitsAfterBlow = tork::hammerHitCount;
            if (blows == 4) toolsSeen.rockAfterFourBlows = inLevel(rock);
            if (blows == 5) ++step;
            return;
        case 3: // the factory has taken the broken rock out by now
            toolsSeen.rockAfterFiveBlows = inLevel(rock);
            toolsSeen.hitsAfterBreak = tork::hammerHitCount;
            hand.press('T');
            ++step;
            return;
        case 4: {
            toolsSeen.afterT = cursor.getState();
            toolsSeen.hintAfterT = hintText();
            // A trampoline at the chicken's feet: it drops from just above onto the meadow there.
            const Vec3 at = positionOf(chicken);
            toolsSeen.chickenRestY = at.y;
            hand.aimAt(Vec3(at.x, at.y - 20.0f, 0.0f));
            ++step;
            return;
        }
        case 5:
            if (!hand.click()) return;
            watchFrom = frames;
            ++step;
            return;
        case 6:
            toolsSeen.chickenHighestY = std::max(toolsSeen.chickenHighestY, positionOf(chicken).y);
            if (frames - watchFrom < 90) return;
            hand.press('C');
            ++step;
            return;
        case 7:
            toolsSeen.afterC = cursor.getState();
            toolsSeen.hintAfterC = hintText();
            hand.aimAt(Vec3(480.0f, -300.0f, 0.0f)); // above the pond
            ++step;
            return;
        case 8:
            if (!hand.click()) return;
            watchFrom = frames;
            ++step;
            return;
        case 9:
            for (Entity* e : activeEntities()) {
                const tork::Lure* lure = e ? e->getComponent<tork::Lure>() : nullptr;
                const tork::Collider* collider = e ? e->getComponent<tork::Collider>() : nullptr;
                if (lure && collider && lure->landed && collider->collidingWith &&
                    collider->collidingWith->name == "Pond")
                    toolsSeen.baitLandedInPond = true;
            }
            if (frames - watchFrom < 90) return;
            ++step;
            return;
        default:
            quit();
        }
    }

    int watchFrom = 0;
    int blows = 0;
    Entity* rock = nullptr;
    Entity* chicken = nullptr;
};

TEST(SamplePlayGl, TheKeysChooseTheHammerTrampolineAndBaitAndEachDoesWhatTheHintsSay) {
    PlayerFolder folder;
    toolsSeen = ToolsSeen();
    // The blow count is shared by every rock of the process; this rock starts from none.
    tork::hammerHitCount = 0;
    testing::internal::CaptureStderr();
    EXPECT_EQ(0, tork::test::runSample(std::make_unique<ToolsGame>(), tork::test::playerKeys()));
    const std::string errors = testing::internal::GetCapturedStderr();

    EXPECT_EQ(toolsSeen.failure, "");
    // H, T and C choose their tools.
    EXPECT_EQ(toolsSeen.afterH, tork::CursorState::HAMMER);
    EXPECT_EQ(toolsSeen.afterT, tork::CursorState::TRAMPOLINE);
    EXPECT_EQ(toolsSeen.afterC, tork::CursorState::CORN);
    // The hint line speaks of the tool in hand.
    EXPECT_EQ(toolsSeen.hintAfterH.rfind("Hammer:", 0), 0u) << toolsSeen.hintAfterH;
    EXPECT_EQ(toolsSeen.hintAfterT.rfind("Trampoline:", 0), 0u) << toolsSeen.hintAfterT;
    EXPECT_EQ(toolsSeen.hintAfterC.rfind("Corn:", 0), 0u) << toolsSeen.hintAfterC;
    // Each blow on the rock counts towards the five that break it, in a shower of chips; the
    // fifth breaks it and starts the count again.
    EXPECT_EQ(toolsSeen.hitsAfterBlow, 1);
    EXPECT_TRUE(toolsSeen.rockChips);
    EXPECT_TRUE(toolsSeen.rockAfterFourBlows);
    EXPECT_FALSE(toolsSeen.rockAfterFiveBlows);
    EXPECT_EQ(toolsSeen.hitsAfterBreak, 0);
    // A trampoline put under the chicken sends it well up.
    EXPECT_GT(toolsSeen.chickenHighestY, toolsSeen.chickenRestY + 60.0f)
        << "rested at " << toolsSeen.chickenRestY;
    // A corn put above the pond falls in and splashes.
    EXPECT_TRUE(toolsSeen.baitLandedInPond);
    EXPECT_TRUE(toolsSeen.splash);
    EXPECT_EQ(errors.find("Scripting:"), std::string::npos) << errors;
}

// --- What the window shows ---

// The window's last shown frame, rows from the top, RGB.
struct Screen {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;

    // Distinct colours, a cheap measure of a picture that is more than a blank or a flat fill.
    std::size_t colours() const {
        std::set<unsigned> seenColours;
        for (std::size_t i = 0; i + 2 < rgb.size(); i += 3)
            seenColours.insert(unsigned(rgb[i]) << 16 | unsigned(rgb[i + 1]) << 8 | rgb[i + 2]);
        return seenColours.size();
    }
    // Pixels that differ from another screen of the same size.
    std::size_t differingPixels(const Screen& other) const {
        std::size_t count = 0;
        for (std::size_t i = 0; i + 2 < rgb.size() && i + 2 < other.rgb.size(); i += 3)
            count +=
                rgb[i] != other.rgb[i] || rgb[i + 1] != other.rgb[i + 1] || rgb[i + 2] != other.rgb[i + 2];
        return count;
    }
};

// Reads the frame the player saw last and, given a path, writes it as a PPM. The scene runs
// after the graphics system's swap; Mesa's software swap copies the back buffer out and leaves
// it as it was, so it still holds that frame (its front buffer reads back empty under Xvfb).
Screen readScreen(const std::string& path = std::string()) {
    Screen screen;
    tork::WindowSystem* window = tork::WindowSystem::get();
    screen.width = window ? window->getClientWidth() : 0;
    screen.height = window ? window->getClientHeight() : 0;
    if (screen.width <= 0 || screen.height <= 0) return screen;
    std::vector<unsigned char> raw(static_cast<std::size_t>(screen.width) * screen.height * 3);
    // The window's own framebuffer, whatever the drawing left bound.
    GLint bound = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &bound);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, screen.width, screen.height, GL_RGB, GL_UNSIGNED_BYTE, raw.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(bound));
    screen.rgb.resize(raw.size());
    const std::size_t row = static_cast<std::size_t>(screen.width) * 3;
    for (int y = 0; y < screen.height; ++y)
        std::copy_n(&raw[(screen.height - 1 - y) * row], row, &screen.rgb[y * row]);
    if (path.empty()) return screen;
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << screen.width << ' ' << screen.height << "\n255\n";
    out.write(reinterpret_cast<const char*>(screen.rgb.data()),
              static_cast<std::streamsize>(screen.rgb.size()));
    return screen;
}

// Pixels of an entity's quad, as last drawn, in a rider's colours: the chicken's white feathers
// and red comb, the fox's orange coat. A frog alone shows little of them (the whites of its
// eyes). The quad's lowest quarter, where the dust of a hop rises, is left out.
int riderPixels(const Screen& screen, Entity* frog) {
    const auto& corners = frog->getComponent<tork::Renderer>()->getQuad()->vertices;
    float minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    for (const tork::QuadVertex& v : corners) {
        minX = std::min(minX, v.x);
        maxX = std::max(maxX, v.x);
        minY = std::min(minY, v.y);
        maxY = std::max(maxY, v.y);
    }
    float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
    if (!tork::test::clientPoint(Vec3(minX, maxY, 0.0f), left, top) ||
        !tork::test::clientPoint(Vec3(maxX, minY + (maxY - minY) / 4.0f, 0.0f), right, bottom))
        return 0;
    int count = 0;
    for (int y = std::max(0, static_cast<int>(top)); y < std::min(screen.height, static_cast<int>(bottom));
         ++y)
        for (int x = std::max(0, static_cast<int>(left)); x < std::min(screen.width, static_cast<int>(right));
             ++x) {
            const unsigned char* p = &screen.rgb[(static_cast<std::size_t>(y) * screen.width + x) * 3];
            const bool white = p[0] > 200 && p[1] > 200 && p[2] > 180;
            const bool warm = p[0] > 170 && p[0] - p[1] > 60 && p[2] < 100;
            count += white || warm;
        }
    return count;
}

bool showsCarrying(const Entity* frog) {
    const int state = frog->getComponent<tork::Renderer>()->getTextureState();
    return state >= tork::animation::CARRY_CHICKEN_IDLE && state <= tork::animation::CARRY_FOX_EAT;
}

// --- The glove on a frog ---

struct FrogSeen {
    bool sang = false;        // the frog shows its song after the click
    bool carried = false;     // the chicken put beside it rides it
    bool riderHidden = false; // the rider is off the level while carried
    bool dismounted = false;  // a second click puts it down
    bool riderBack = false;   // active again, no parent, wandering
    float riderDropDistance = 1e9f;
    int riderPixelsAlone = -1;    // on the frog's picture before the song
    int riderPixelsCarrying = -1; // on its carry picture, well after the pick-up
    std::string rider;
    std::string failure;
} frogSeen;

tork::AIState stateOf(const Entity* e) {
    const tork::AI* ai = e ? e->getComponent<tork::AI>() : nullptr;
    return ai ? ai->getState() : tork::AIState::IDLE;
}

bool onLand(const Entity* e) {
    const tork::Body* body = e ? e->getComponent<tork::Body>() : nullptr;
    const tork::Collider* collider = e ? e->getComponent<tork::Collider>() : nullptr;
    return body && !body->airborne && collider && collider->collidingWith &&
           collider->collidingWith->name != "Pond";
}

class FrogGame : public tork::test::PlayedGame {
public:
    FrogGame() : PlayedGame(5000, frogSeen.failure) {}

    void act() override {
        switch (step) {
        case 0:
            if (frames < 60) return;
            frog = named("Frog");
            for (Entity* e : activeEntities())
                if (e && e->getComponent<tork::AI>() && e->name == "Chicken" && positionOf(e).x > -400.0f)
                    chicken = e;
            if (!frog || !chicken) return fail("no frog or middle chicken");
            ++step;
            return;
        case 1: // the frog has hopped out of the pond onto the meadow and sits there
            if (onLand(frog) && stateOf(frog) == tork::AIState::IDLE) {
                if (frogSeen.riderPixelsAlone < 0)
                    frogSeen.riderPixelsAlone = riderPixels(readScreen(), frog);
                ++step;
            }
            return;
        case 2:
            if (!hand.clickOn(*frog, positionOf(&getCursor()))) return;
            // A frog that hopped off between aiming and pressing was missed: a player clicks
            // again. A click that found it must start the song.
            if (getCursor().getHeldEntity() == frog) {
                ++step;
                tries = 0;
            } else if (++misses > 20) {
                fail("the glove never found the frog" + where());
            } else {
                step = 1;
            }
            return;
        case 3: // the next step starts the song
            if (frog->getComponent<tork::AI>()->carryingCreature && !frog->children.empty()) {
                // A creature was already within the song's reach: the first step of the song
                // picked it up, and it is the rider to watch.
                frogSeen.sang = true;
                chicken = frog->children.front();
                step = 4;
                return;
            }
            if (stateOf(frog) == tork::AIState::SINGING) {
                const tork::Renderer* renderer = frog->getComponent<tork::Renderer>();
                frogSeen.sang = renderer && renderer->getTextureState() == tork::animation::SING;
                if (!frogSeen.sang) return;
                // The chicken comes close while it sings.
                const Vec3 at = positionOf(frog);
                chicken->getComponent<tork::Transform>()->setPosition(Vec3(at.x + 40.0f, at.y + 10.0f, 0.0f));
                chicken->getComponent<tork::Body>()->velocity = Vec3();
                ++step;
            } else if (++tries > 120) {
                fail("the frog did not sing" + where());
            }
            return;
        case 4: {
            const tork::AI* ai = frog->getComponent<tork::AI>();
            if (ai->carryingCreature) {
                frogSeen.carried = chicken->parent == frog;
                frogSeen.riderHidden = !chicken->active;
                frogSeen.rider = chicken->name;
                carriedAt = frames;
                ++step;
            }
            return;
        }
        case 5: // the rider is off the level: the frog's own picture must show it, once the
                // pick-up's stars have gone
            if (frames - carriedAt > 60 * 10) return fail("the carrying frog never showed a carry picture");
            if (frames - carriedAt < 90 || !showsCarrying(frog)) return;
            frogSeen.riderPixelsCarrying = riderPixels(readScreen(), frog);
            ++step;
            return;
        case 6: // on land, not mid-hop, the second click makes it put the rider down
            if (!hand.isPressing() && (!onLand(frog) || stateOf(frog) == tork::AIState::SWIMMING)) return;
            if (!hand.clickOn(*frog, positionOf(&getCursor()))) return;
            if (getCursor().getHeldEntity() == frog) {
                ++step;
                tries = 0;
            } else if (++misses > 20) {
                fail("the glove never found the carrying frog" + where());
            }
            return;
        case 7:
            if (!frog->getComponent<tork::AI>()->carryingCreature) {
                frogSeen.dismounted = true;
                // Both wander on; the chicken may already have stopped for want of ground.
                frogSeen.riderBack =
                    chicken->active && !chicken->parent && stateOf(frog) == tork::AIState::WANDER;
                const Vec3 a = positionOf(chicken), b = positionOf(frog);
                frogSeen.riderDropDistance = std::hypot(a.x - b.x, a.y - b.y);
                ++step;
            } else if (++tries > 120) {
                fail("the frog kept its rider" + where());
            }
            return;
        default:
            quit();
        }
    }

    // Where the frog and the pointer were when the run gave up.
    std::string where() override {
        if (!frog) return std::string();
        const Vec3 at = positionOf(frog);
        const Vec3 pointer = positionOf(&getCursor());
        return ": frog at " + std::to_string(at.x) + ", " + std::to_string(at.y) + " in state " +
               std::to_string(static_cast<int>(stateOf(frog))) + ", pointer at " + std::to_string(pointer.x) +
               ", " + std::to_string(pointer.y);
    }

    int tries = 0;
    int misses = 0;
    int carriedAt = 0;
    Entity* frog = nullptr;
    Entity* chicken = nullptr;
};

// The glove wakes a frog's song; a chicken beside the singing frog climbs on (or whoever the song
// reached first), and a second click on the frog puts the rider down behind it.
TEST(SamplePlayGl, AGloveClickMakesAFrogSingCarryAChickenAndPutItDown) {
    PlayerFolder folder;
    frogSeen = FrogSeen();
    testing::internal::CaptureStderr();
    EXPECT_EQ(0, tork::test::runSample(std::make_unique<FrogGame>(), tork::test::playerKeys()));
    const std::string errors = testing::internal::GetCapturedStderr();

    EXPECT_EQ(frogSeen.failure, "");
    EXPECT_TRUE(frogSeen.sang);
    EXPECT_TRUE(frogSeen.carried);
    EXPECT_TRUE(frogSeen.riderHidden);
    EXPECT_TRUE(frogSeen.dismounted);
    EXPECT_TRUE(frogSeen.riderBack);
    // Put down right beside the frog (the two may have moved a step or two since).
    EXPECT_LT(frogSeen.riderDropDistance, 100.0f);
    // While it rides, the rider shows on the frog's back: it is not drawn itself.
    EXPECT_GE(frogSeen.riderPixelsAlone, 0);
    EXPECT_LT(frogSeen.riderPixelsAlone, 20);
    EXPECT_GE(frogSeen.riderPixelsCarrying, 30) << "carrying " << frogSeen.rider;
    EXPECT_EQ(errors.find("Scripting:"), std::string::npos) << errors;
}

// As the README tells it: the glove on a frog that sits near the fox or a chicken, and the song
// picks that creature up, with nobody moved by hand.
struct NearbySeen {
    bool clickedNearby = false; // a frog was clicked with a creature close by
    bool carried = false;
    std::string rider;
    std::string failure;
} nearbySeen;

class NearbyFrogGame : public tork::test::PlayedGame {
public:
    NearbyFrogGame() : PlayedGame(60 * 80, nearbySeen.failure) {}

    void act() override {
        switch (step) {
        case 0: // a frog sits on the meadow with the fox or a chicken a few bodies away
            if (frames < 60) return;
            frog = nullptr;
            for (Entity* f : activeEntities()) {
                const tork::AI* ai = f ? f->getComponent<tork::AI>() : nullptr;
                if (ai && ai->getType() == tork::AIType::FROG && ai->getState() == tork::AIState::IDLE &&
                    nearbyCreature(f))
                    frog = f;
            }
            if (frog) ++step;
            return;
        case 1:
            if (!hand.clickOn(*frog, positionOf(&getCursor()))) return;
            // The frog or its neighbour may have moved off while the pointer caught up with the
            // frog: only a song that starts with a creature near counts, else wait for another.
            if (getCursor().getHeldEntity() == frog && nearbyCreature(frog)) {
                nearbySeen.clickedNearby = true;
                songFrom = frames;
                ++step;
            } else {
                step = 0; // it hopped off: wait for the next chance
            }
            return;
        case 2: { // the song picks the creature up well before it ends
            const tork::AI* ai = frog->getComponent<tork::AI>();
            if (ai->carryingCreature) {
                nearbySeen.carried = true;
                nearbySeen.rider = frog->children.empty() ? std::string() : frog->children.front()->name;
                ++step;
            } else if (frames - songFrom > 60 * 3) {
                fail("the frog sang and carried nobody" + where());
            }
            return;
        }
        default:
            quit();
        }
    }

    std::string where() override {
        std::string line;
        for (Entity* e : activeEntities())
            if (e && e->getComponent<tork::AI>())
                line += " " + e->name + " at " + std::to_string(positionOf(e).x) + ", " +
                        std::to_string(positionOf(e).y);
        return ":" + line;
    }

    // The fox or a chicken near the frog, both on land, as a player sees it: a few bodies apart,
    // not touching.
    static Entity* nearbyCreature(Entity* frog) {
        if (!onLand(frog)) return nullptr;
        for (Entity* c : activeEntities()) {
            const tork::AI* other = c ? c->getComponent<tork::AI>() : nullptr;
            if (!other || other->getType() == tork::AIType::FROG || !onLand(c)) continue;
            const Vec3 a = positionOf(frog), b = positionOf(c);
            const float apart = std::fabs(a.x - b.x);
            if (apart > 120.0f && apart < 220.0f && std::fabs(a.y - b.y) < 40.0f) return c;
        }
        return nullptr;
    }

    int songFrom = 0;
    Entity* frog = nullptr;
};

TEST(SamplePlayGl, AFrogMadeToSingNearTheFoxOrAChickenCarriesIt) {
    PlayerFolder folder;
    nearbySeen = NearbySeen();
    testing::internal::CaptureStderr();
    EXPECT_EQ(0, tork::test::runSample(std::make_unique<NearbyFrogGame>(), tork::test::playerKeys()));
    testing::internal::GetCapturedStderr();

    EXPECT_EQ(nearbySeen.failure, "");
    EXPECT_TRUE(nearbySeen.clickedNearby);
    EXPECT_TRUE(nearbySeen.carried);
    EXPECT_TRUE(nearbySeen.rider == "Chicken" || nearbySeen.rider == "Fox") << nearbySeen.rider;
}

// --- Baits for the fox and a frog ---

struct BaitSeen {
    bool foxWentForCorn = false;
    bool foxThrewCorn = false;
    bool foxLaughed = false;
    bool frogAteFly = false;
    bool flyGone = false;
    std::string failure;
} baitSeen;

// The newest lure of a pool's kind, the one the tool has just put down.
Entity* newestLure(const std::string& name) {
    Entity* found = nullptr;
    unsigned best = 0;
    for (Entity* e : activeEntities()) {
        const tork::Lure* lure = e ? e->getComponent<tork::Lure>() : nullptr;
        if (lure && e->active && e->name == name && (!found || lure->placeNum >= best)) {
            found = e;
            best = lure->placeNum;
        }
    }
    return found;
}

class BaitGame : public tork::test::PlayedGame {
public:
    BaitGame() : PlayedGame(6000, baitSeen.failure) {}

    void act() override {
        switch (step) {
        case 0:
            if (frames < 60) return;
            fox = named("Fox");
            frog = named("Frog");
            if (!fox || !frog) return fail("no fox or frog");
            hand.press('C');
            ++step;
            return;
        case 1: { // a corn in front of the fox, on the pond's side, away from the chickens
            if (!onLand(fox)) return;
            const Vec3 at = positionOf(fox);
            hand.aimAt(Vec3(std::min(at.x + 90.0f, 260.0f), at.y, 0.0f));
            ++step;
            return;
        }
        case 2:
            if (!hand.click()) return;
            ++step;
            return;
        case 3: { // it goes for the corn, throws it away and laughs
            const tork::AIState state = stateOf(fox);
            if (state == tork::AIState::WALKING_TO_LURE) baitSeen.foxWentForCorn = true;
            if (state == tork::AIState::THROWING_LURE) baitSeen.foxThrewCorn = true;
            if (state == tork::AIState::LAUGHING) {
                baitSeen.foxLaughed = true;
                hand.press('F');
                ++step;
            }
            return;
        }
        case 4: // the frog sits on the meadow beside the pond
            if (!onLand(frog) || stateOf(frog) != tork::AIState::IDLE) return;
            {
                const Vec3 at = positionOf(frog);
                // Towards the ground the frog sits on, away from the pond.
                const float side = at.x < 480.0f ? -80.0f : 80.0f;
                hand.aimAt(Vec3(at.x + side, at.y, 0.0f));
            }
            ++step;
            return;
        case 5:
            if (!hand.click()) return;
            fly = newestLure("FLY");
            ++step;
            return;
        case 6:
            if (stateOf(frog) == tork::AIState::EATING_LURE) baitSeen.frogAteFly = true;
            if (fly && !inLevel(fly)) {
                baitSeen.flyGone = true;
                ++step;
            }
            return;
        default:
            quit();
        }
    }

    Entity* fox = nullptr;
    Entity* frog = nullptr;
    Entity* fly = nullptr;
};

// A corn put before the fox is thrown away with a laugh; a fly put beside a frog is eaten.
TEST(SamplePlayGl, TheFoxThrowsCornAwayAndAFrogEatsAFly) {
    PlayerFolder folder;
    baitSeen = BaitSeen();
    testing::internal::CaptureStderr();
    EXPECT_EQ(0, tork::test::runSample(std::make_unique<BaitGame>(), tork::test::playerKeys()));
    const std::string errors = testing::internal::GetCapturedStderr();

    EXPECT_EQ(baitSeen.failure, "");
    EXPECT_TRUE(baitSeen.foxWentForCorn);
    EXPECT_TRUE(baitSeen.foxThrewCorn);
    EXPECT_TRUE(baitSeen.foxLaughed);
    EXPECT_TRUE(baitSeen.frogAteFly);
    EXPECT_TRUE(baitSeen.flyGone);
    EXPECT_EQ(errors.find("Scripting:"), std::string::npos) << errors;
}

// --- Places where the ground holds a creature ---

// Where a creature is put, and the moment from which it is watched.
enum class Held { UnderTheLedge, CornAgainstTheWall, EatenOnTheRock };

struct HeldSeen {
    int heldAt = -1; // the frame the watch began
    int throws = 0;  // throws of the watched corn, from the first
    std::string failure;
} heldSeen;

class HeldGame : public tork::test::PlayedGame {
public:
    explicit HeldGame(Held place) : PlayedGame(60 * 40, heldSeen.failure), place(place) {}

    void act() override {
        if (step == 0) {
            if (frames < 60) return;
            place == Held::CornAgainstTheWall ? setUpTheFox() : setUpAChicken();
            if (!creature) return fail("nothing to put in place");
            ++step;
            return;
        }
        const tork::AI* ai = creature->getComponent<tork::AI>();
        if (!ai) return fail("the creature has no AI");
        const tork::AIState now = ai->getState();
        if (heldSeen.heldAt < 0) {
            const bool begins = place == Held::UnderTheLedge ? now == tork::AIState::WALKING_TO_LURE
                                : place == Held::CornAgainstTheWall
                                    ? now == tork::AIState::THROWING_LURE
                                    : was == tork::AIState::EATING_LURE && now != tork::AIState::EATING_LURE;
            if (begins) {
                heldSeen.heldAt = frames;
                lure = ai->targetLure;
                heightThen = positionOf(creature).y;
                if (place == Held::CornAgainstTheWall) heldSeen.throws = 1;
            }
        } else if (place == Held::UnderTheLedge) {
            // It shows the player what it wants, for as long as it is left there.
            if (now != tork::AIState::WALKING_TO_LURE || ai->targetLure != lure)
                return fail("it stopped going for the corn" + where());
        } else if (place == Held::CornAgainstTheWall) {
            // The corn falls back in its sight: it goes for it and throws it again.
            if (now == tork::AIState::THROWING_LURE && was != tork::AIState::THROWING_LURE) {
                if (ai->targetLure != lure) return fail("it threw another lure" + where());
                if (++heldSeen.throws == 2) return quit();
            }
        } else {
            // A wander on the rock turns it about and ends before its first step.
            if (now == tork::AIState::WANDER && ai->stateTime > 0.0f) return fail("it wandered on" + where());
            if (std::fabs(positionOf(creature).y - heightThen) > 8.0f)
                return fail("it left the rock" + where());
        }
        if (heldSeen.heldAt >= 0 && frames - heldSeen.heldAt > 60 * 10) {
            if (place == Held::CornAgainstTheWall) return fail("no second throw" + where());
            return quit();
        }
        was = now;
    }

    std::string where() override {
        const Vec3 at = positionOf(creature);
        return ": " + (creature ? creature->name : std::string("nobody")) + " at " + std::to_string(at.x) +
               ", " + std::to_string(at.y) + " in state " +
               std::to_string(static_cast<int>(stateOf(creature)));
    }

private:
    // A corn of the level's pool, numbered as the corn tool numbers it.
    static void putCorn(const Vec3& at) {
        Entity* corn = tork::factory::EntityFactory::get()->instantiate("CORN", at);
        if (corn) corn->getComponent<tork::Lure>()->updatePlaceNum();
    }
    // The ledge: bounced up beside it, the chicken sees the nest corn it cannot reach from below.
    // The rock: a corn on top, the chicken put up there with it.
    void setUpAChicken() {
        for (Entity* e : activeEntities())
            if (e && e->name == "Chicken" &&
                (creature == nullptr || positionOf(e).x > positionOf(creature).x))
                creature = e;
        if (!creature) return;
        tork::Transform* at = creature->getComponent<tork::Transform>();
        if (place == Held::UnderTheLedge) {
            tork::factory::EntityFactory::get()->instantiate("TRAMPOLINE", Vec3(-450.0f, -420.0f, 1.0f));
            at->setPosition(Vec3(-450.0f, -330.0f, 1.0f));
        } else {
            putCorn(Vec3(-928.0f, -370.0f, 1.0f));
            at->setPosition(Vec3(-928.0f, -350.0f, 1.0f));
        }
    }
    // A corn at the meadow's right edge: the fox throws it over the pond towards the wall.
    void setUpTheFox() {
        creature = named("Fox");
        putCorn(Vec3(300.0f, -420.0f, 1.0f));
    }

    Held place;
    Entity* creature = nullptr;
    Entity* lure = nullptr; // compared, never followed
    float heightThen = 0.0f;
    tork::AIState was = tork::AIState::IDLE;
};

// Where the ground keeps a creature from its lure or from wandering, it does what its state
// asks for as long as it is left there: under the ledge the chicken keeps walking to the corn it
// cannot reach, the fox throws the corn the wall drops back at its feet again, and a chicken on
// the rock turns about between idles without stepping off.
TEST(SamplePlayGl, CreaturesHeldByTheGroundGoOnAsTheirStateAsks) {
    for (Held place : {Held::UnderTheLedge, Held::CornAgainstTheWall, Held::EatenOnTheRock}) {
        SCOPED_TRACE(static_cast<int>(place));
        PlayerFolder folder;
        heldSeen = HeldSeen();
        testing::internal::CaptureStderr();
        EXPECT_EQ(0, tork::test::runSample(std::make_unique<HeldGame>(place), tork::test::playerKeys()));
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_EQ(heldSeen.failure, "");
        EXPECT_GE(heldSeen.heldAt, 0);
        if (place == Held::CornAgainstTheWall) {
            EXPECT_EQ(heldSeen.throws, 2);
        }
        EXPECT_EQ(errors.find("Scripting:"), std::string::npos) << errors;
    }
}

// --- A few seconds of the running game, on screen ---

struct Watched {
    Screen early;
    Screen later;
    std::vector<Vec3> creatures; // where the creatures are when the later screen is taken
    std::vector<std::string> names;
} watched;

// Takes a screen once the level has drawn its first frames and another four seconds later.
class WatchedGame : public Game {
public:
    explicit WatchedGame(std::string folder) : folder(std::move(folder)) {}

    void update(float dt, int* steps) override {
        Game::update(dt, steps);
        if (tork::test::leftTheFirstLevel(*this)) return;
        if (getState() != tork::SceneState::PLAY) return;
        ++frames;
        if (frames == 5) watched.early = readScreen(folder + "/early.ppm");
        if (frames == 245) {
            watched.later = readScreen(folder + "/later.ppm");
            for (Entity* e : activeEntities())
                if (e && e->getComponent<tork::AI>()) {
                    watched.creatures.push_back(positionOf(e));
                    watched.names.push_back(e->name);
                }
            tork::Engine::get()->quit();
        }
    }

    std::string folder;
    int frames = 0;
};

// A player who only watches sees the creatures wander, fall and swim: after a few seconds the
// screen has changed and no creature stands where the level file put it.
TEST(SamplePlayGl, AfterAFewSecondsTheCreaturesHaveMovedOnScreen) {
    PlayerFolder folder;
    watched = Watched();
    // Where the file puts each creature, in the order the level lists them.
    std::vector<Vec3> fromFile;
    {
        const Json::Value level = tork::loadJsonFile("res/json/level1.json");
        for (const Json::Value& e : level["entities"])
            if (e.isMember("AIComponent"))
                fromFile.emplace_back(e["TransformComponent"]["x"].asFloat(),
                                      e["TransformComponent"]["y"].asFloat(), 0.0f);
    }
    ASSERT_EQ(fromFile.size(), 5u); // two chickens, the fox and two frogs
    // QUILLISK_SHOT_DIR keeps the screens for a person to look at.
    const char* keep = std::getenv("QUILLISK_SHOT_DIR");
    const std::string shots = keep ? std::string(keep) : folder.dir.path;
    testing::internal::CaptureStderr();
    {
        EXPECT_EQ(0, tork::test::runSample(std::make_unique<WatchedGame>(shots), [](unsigned char keys[256]) {
                      for (int i = 0; i < 256; ++i)
                          keys[i] = 0;
                  }));
    }
    const std::string errors = testing::internal::GetCapturedStderr();

    ASSERT_EQ(watched.creatures.size(), fromFile.size());
    for (std::size_t i = 0; i < fromFile.size(); ++i) {
        const float moved =
            std::hypot(watched.creatures[i].x - fromFile[i].x, watched.creatures[i].y - fromFile[i].y);
        EXPECT_GT(moved, 4.0f) << watched.names[i] << " " << i << " still at " << fromFile[i].x << ", "
                               << fromFile[i].y;
    }
    // A real picture: the level's art in many colours, not a blank or flat window.
    ASSERT_GT(watched.later.width, 0);
    EXPECT_GT(watched.later.colours(), 200u);
    // The creatures' moves (and the clock on the title) changed a good many pixels.
    EXPECT_GT(watched.later.differingPixels(watched.early), 2000u);
    EXPECT_EQ(errors.find("Scripting:"), std::string::npos) << errors;
}

} // namespace
