// Particle emitters and the particle system: bursts, lifetimes, motion, the pool's cap, the
// removal queue, effects spawned by name and the Lua methods, on a real factory and graphics
// system in a memory block that must be whole again when each test ends.
#include <gtest/gtest.h>

#include <json/json.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/MemoryManager.h"
#include "core/Random.h"
#include "entity/Entity.h"
#include "entity/EntityFactory.h"
#include "entity/Transform.h"
#include "graphics/Graphics.h"
#include "graphics/Renderer.h"
#include "scripting/LuaBindings.h"
#include "scripting/LuaState.h"
#include "simulation/AI.h"
#include "simulation/Particle.h"
#include "simulation/ParticleEmitter.h"
#include "simulation/ParticleSystem.h"
#include "support/InstalledBlock.h"
#include "support/TempDir.h"
#include "support/TestText.h"
#include "support/UsingAllocator.h"

using tork::Entity;
using tork::Particle;
using tork::ParticleEmitter;
using tork::Transform;
using tork::Vec3;
using tork::factory::EntityFactory;
using tork::particlesystem::ParticleSystem;

namespace {

namespace fs = std::filesystem;

// One fixed step of one sixtieth of a second; updates advance an emitter by whole numbers of
// steps, so the times in these tests are counted in steps.
constexpr float STEP = 1.0f / 60.0f;

class ParticleSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Three blueprints: STAR_BURST with a Transform and an emitter (pool of 8, non-looping, a
        // 0.5 s run), plus NoEmitter and NoTransform, each lacking one of the two components that
        // spawning by name needs.
        fs::create_directories(dir.path + "/BP");
        dir.write("BP/STAR_BURST.json", R"({"TransformComponent": {"x": 0, "y": 0},
            "ParticleEmitterComponent": {"maxParticles": 8, "startLifeTime": 1.0, "looping": false,
                                         "duration": 0.5, "emissionOverTime": 5.0}})");
        dir.write("BP/NoEmitter.json", R"({"TransformComponent": {"x": 0, "y": 0}})");
        dir.write("BP/NoTransform.json", R"({"ParticleEmitterComponent": {"maxParticles": 4}})");
        factory = std::make_unique<EntityFactory>(dir.path + "/BP/");
        factory->loadBlueprints();
        // Random draws start from the same state in every test, so random spawn points and
        // velocities repeat from run to run.
        tork::resetRand15ForTests();
    }
    void TearDown() override {
        // The factory's entities are unloaded and the factory is freed before the particle and
        // graphics systems; after that the block must report zero bytes used.
        factory->unloadAll();
        factory.reset();
        system.reset();
        graphics.reset();
        EXPECT_EQ(block.usedBytes(), 0u) << "a particle, emitter or entity was not given back";
    }

    // An entity of the running level at (x, y) with an emitter set up by configure, initialised
    // and registered as a blueprint copy's would be.
    template <class Configure> ParticleEmitter& effect(Configure configure, float x = 0.0f, float y = 0.0f) {
        // configure runs before addToLevel, so settings that size the pool or drive the warm-up,
        // such as maxParticles or warmupTime, are in place when the emitter is set up. The pool
        // already holds its particles when this returns.
        Entity* e = tork::memory::create<Entity>();
        e->name = "Effect";
        e->id = factory->takeId();
        e->addComponent(tork::allocateComponent<Transform>(e, x, y));
        auto* emitter = tork::allocateComponent<ParticleEmitter>(e);
        configure(*emitter);
        e->addComponent(emitter);
        emitter->setGameObject(e);
        EXPECT_TRUE(factory->addToLevel(e));
        return *emitter;
    }
    ParticleEmitter& effect() {
        return effect([](ParticleEmitter&) {});
    }

    void step(ParticleEmitter& emitter, int n = 1) {
        for (int i = 0; i < n; ++i) {
            // update takes a pointer to the count of steps that are due; each call here is one
            // step.
            int one = 1;
            emitter.update(&one);
        }
    }
    // Runs the whole system for one frame with due steps for every registered emitter; with due 0
    // even the removal queue waits.
    void frame(int due) { system->update(STEP, &due); }

    tork::test::TempDir dir;
    // 32 MiB (1 << 25 bytes), declared before the graphics and particle systems so it outlives
    // them when the fixture is destroyed.
    tork::test::InstalledBlock block{1u << 25};
    std::unique_ptr<tork::Graphics> graphics = std::make_unique<tork::Graphics>();
    std::unique_ptr<ParticleSystem> system = std::make_unique<ParticleSystem>();
    std::unique_ptr<EntityFactory> factory;
};

TEST_F(ParticleSystemTest, DefaultsBurstAllParticlesAtOnceAndAgainTwentySecondsLater) {
    ParticleEmitter& e = effect();
    // The default pool of 100 exists before any step, with nothing alive yet.
    ASSERT_EQ(e.getParticles().size(), 100u);
    EXPECT_EQ(e.getActiveCount(), 0);
    step(e);
    EXPECT_EQ(e.getActiveCount(), 100);
    EXPECT_EQ(e.particletoSpawn, 100); // 0 stood for the whole pool and keeps that value
    // A life of 2.0 s ends on the particle's 121st step (the float lifetime loses 1/60 a step).
    step(e, 119);
    EXPECT_EQ(e.getActiveCount(), 100);
    step(e);
    EXPECT_EQ(e.getActiveCount(), 0);
    // 121 steps are done so far: the burst step, then 120 steps of its life.
    int steps = 121;
    // Counts steps until the next burst brings particles back. The default interval of 20 s is
    // 1200 steps, so that burst should come on step 1 + 1200 = 1201; the cap of 2000 ends the loop
    // if no burst comes.
    while (e.getActiveCount() == 0 && steps < 2000) {
        step(e);
        ++steps;
    }
    EXPECT_NEAR(steps, 1201, 1) << "the second burst comes 20 s after the first";
}

// A busy frame hands an emitter several steps at once; its particles must still die at the step
// where one step per frame ends them, not a step early or late from the float sums.
TEST_F(ParticleSystemTest, AParticleGivenSeveralStepsAtOnceDiesAtTheSameStepAsWithSingleSteps) {
    const auto oneParticle = [](float life) {
        return [life](ParticleEmitter& p) {
            p.randomVel = false;
            p.startSpeed = 0.0f;
            p.startLifeTime = life;
            p.particletoSpawn = 1;
        };
    };
    // Lives such as 0.35, 1.7 and 0.1 are not whole numbers of steps and are not exact in float,
    // where summed steps could end a particle one step off.
    for (const float life : {2.0f, 1.0f, 0.5f, 0.35f, 1.7f, 0.1f}) {
        ParticleEmitter& single = effect(oneParticle(life));
        int death = 0;
        // The baseline: how many single steps pass until the one particle is gone.
        do {
            step(single);
            ++death;
        } while (single.getActiveCount() > 0 && death < 1000);
        ASSERT_GT(death, 1);
        for (int perFrame = 2; perFrame <= 10; ++perFrame) {
            SCOPED_TRACE("a life of " + std::to_string(life) + " s in frames of " + std::to_string(perFrame));
            ParticleEmitter& busy = effect(oneParticle(life));
            int stepsDone = 0;
            // Frames of perFrame steps each; stepsDone is the step at the end of the last frame,
            // and the death step must fall inside that frame. With death at 121 and frames of 4,
            // frames end at 120 and 124, and 120 < 121 <= 124.
            do {
                int due = perFrame;
                busy.update(&due);
                stepsDone += perFrame;
            } while (busy.getActiveCount() > 0 && stepsDone < 1000);
            EXPECT_GE(stepsDone, death) << "died before its step " << death;
            EXPECT_LT(stepsDone - perFrame, death) << "still alive in the frame of its step " << death;
        }
    }
}

TEST_F(ParticleSystemTest, BurstsNeverPassTheCapAndTheIntervalRules) {
    // 90 spawn on the first step, and a new burst comes every 2 steps.
    ParticleEmitter& e = effect([](ParticleEmitter& p) {
        p.particletoSpawn = 90;
        p.emissionOverTime = 2 * STEP;
        p.startLifeTime = 0.0f; // never dies
    });
    step(e);
    EXPECT_EQ(e.getActiveCount(), 90);
    // Raising the burst to 20 with 90 alive and a cap of 100 fills the pool, and the pool never
    // grows past maxParticles.
    e.particletoSpawn = 20;
    step(e, 2);
    EXPECT_EQ(e.getActiveCount(), 100) << "a burst of 20 with 90 alive spawns 10";
    EXPECT_EQ(e.getParticles().size(), 100u);
    step(e, 10);
    EXPECT_EQ(e.getActiveCount(), 100);

    // An interval of 0 gives one burst, then a pause of 10000 s.
    ParticleEmitter& once = effect([](ParticleEmitter& p) {
        p.emissionOverTime = 0.0f;
        p.particletoSpawn = 3;
    });
    step(once);
    EXPECT_EQ(once.getActiveCount(), 3);
    // The timer started at 10000, and one step of 1/60 s has been taken from it.
    EXPECT_NEAR(once.getEmissionTimer(), 10000.0f - STEP, 0.01f);
    // An interval shorter than a step gives several bursts in one step.
    ParticleEmitter& fast = effect([](ParticleEmitter& p) {
        p.emissionOverTime = 0.005f;
        p.particletoSpawn = 2;
    });
    step(fast);
    // Eight live particles mean four bursts of two within one step of about 0.0167 s at an
    // interval of 0.005 s.
    EXPECT_EQ(fast.getActiveCount(), 8);
}

TEST_F(ParticleSystemTest, SpawnPointsPerParticleOrPerBurst) {
    for (bool perParticle : {true, false}) {
        SCOPED_TRACE(perParticle);
        ParticleEmitter& e = effect(
            [perParticle](ParticleEmitter& p) {
                p.randomSpawnPoint = perParticle;
                p.particletoSpawn = 10;
                // A box 100 by 50 centred on the owner's (300, 400) plus the offset (10, 20) gives
                // x in [260, 360) and y in [395, 445), as the checks below spell out.
                p.shapeScale = Vec3(100.0f, 50.0f, 1.0f);
                p.shapePosition = Vec3(10.0f, 20.0f, 0.0f);
            },
            300.0f, 400.0f);
        step(e);
        std::set<std::pair<float, float>> points;
        for (int i = 0; i < e.getActiveCount(); ++i) {
            const Particle* p = e.getParticles()[static_cast<std::size_t>(i)];
            points.insert({p->startPosition.x, p->startPosition.y});
            EXPECT_GE(p->startPosition.x, 300.0f + 10.0f - 50.0f);
            EXPECT_LT(p->startPosition.x, 300.0f + 10.0f + 50.0f);
            EXPECT_GE(p->startPosition.y, 400.0f + 20.0f - 25.0f);
            EXPECT_LT(p->startPosition.y, 400.0f + 20.0f + 25.0f);
        }
        // There are ten distinct points when each particle draws its own, and one when the whole
        // burst shares a point.
        EXPECT_EQ(points.size(), perParticle ? 10u : 1u);
    }
}

TEST_F(ParticleSystemTest, StraightMotionFallsNinePointEightInTheFirstSecond) {
    ParticleEmitter& e = effect([](ParticleEmitter& p) {
        p.randomVel = false;
        p.startSpeed = 0.0f;
        p.startLifeTime = 10.0f;
        p.particletoSpawn = 1;
    });
    // 60 steps make one second; with no start speed, only gravity moves the particle, 9.8 units
    // down.
    step(e, 60);
    const Particle* p = e.getParticles()[0];
    EXPECT_NEAR(p->startPosition.y - p->position.y, 9.8f, 0.01f);
    EXPECT_EQ(p->getTransform()->position.y, p->position.y);
    // The Renderer carries the emitter's appearance.
    const tork::QuadMesh& quad = p->getRenderer()->quad;
    // Layer 2 and width 1 are the defaults of texture.depth and texture.width.
    EXPECT_EQ(quad.layer, 2);
    EXPECT_EQ(quad.width, 1.0f);

    // The new alpha reaches live particles on their next step.
    e.setTransparency(0.25f);
    // The emitter's own quad takes the new alpha at once, while the particle's quad keeps 1 until
    // the step below.
    EXPECT_EQ(e.getQuad().vertices[3].alpha, 0.25f);
    EXPECT_EQ(quad.alpha, 1.0f);
    step(e);
    EXPECT_EQ(quad.alpha, 0.25f);
    EXPECT_EQ(quad.vertices[0].alpha, 0.25f);
}

TEST_F(ParticleSystemTest, ParticlesThatNeverDieKeepAFiniteScaleAndPosition) {
    ParticleEmitter& e = effect([](ParticleEmitter& p) {
        p.startLifeTime = 0.0f;
        p.scaleOverTimeEndingScale = 0.5f;
        p.sway = true;
        p.particletoSpawn = 2;
    });
    // A life of 0 means the particles never die; 300 steps give 5 s of the sway and scale rules
    // running on that zero life.
    step(e, 300);
    EXPECT_EQ(e.getActiveCount(), 2);
    for (int i = 0; i < 2; ++i) {
        const Particle* p = e.getParticles()[static_cast<std::size_t>(i)];
        EXPECT_TRUE(std::isfinite(p->position.x) && std::isfinite(p->position.y));
        EXPECT_TRUE(std::isfinite(p->scale.x));
    }
}

TEST_F(ParticleSystemTest, FileValuesAreBroughtIntoRangeWithOneLineEach) {
    const struct {
        const char* key;
        double value;
        float (*read)(const ParticleEmitter&);
        float expected;
    } cases[] = {
        {"maxParticles", 2e9, [](const ParticleEmitter& e) { return float(e.maxParticles); }, 10000.0f},
        {"maxParticles", -5, [](const ParticleEmitter& e) { return float(e.maxParticles); }, 0.0f},
        {"particletoSpawn", 2e9, [](const ParticleEmitter& e) { return float(e.particletoSpawn); }, 10000.0f},
        {"startLifeTime", 1e39, [](const ParticleEmitter& e) { return e.startLifeTime; }, 2.0f},
        {"startLifeTime", 1e9, [](const ParticleEmitter& e) { return e.startLifeTime; }, 3600.0f},
        {"warmupTime", 1e20, [](const ParticleEmitter& e) { return e.warmupTime; }, 30.0f},
        {"emissionOverTime", -1e39, [](const ParticleEmitter& e) { return e.emissionOverTime; }, 20.0f},
        {"minVel", 1e300, [](const ParticleEmitter& e) { return e.minVel; }, -1.0f},
    };
    // Values beyond a limit are clamped to it (maxParticles and particletoSpawn to 10000 or 0,
    // startLifeTime to 3600, warmupTime to 30). Values a float cannot hold, such as 1e39 or 1e300,
    // keep the default. Either way, one line names the key.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        Json::Value object(Json::objectValue);
        object[c.key] = c.value;
        // An emitter with no owner, read by deserialize alone, so no run starts.
        ParticleEmitter e(nullptr);
        testing::internal::CaptureStderr();
        e.deserialize(object, "res/json/BP/PS_Dust.json");
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(c.read(e), c.expected);
        EXPECT_EQ(tork::test::countLines(err), 1) << err;
        EXPECT_NE(err.find(c.key), std::string::npos) << err;
    }
    // A warm-up of one second runs 61 steps; a negative one runs a single step.
    for (const auto& [warmup, elapsedSteps] : {std::pair{1.0f, 62}, std::pair{-3.0f, 2}}) {
        ParticleEmitter& e = effect([w = warmup](ParticleEmitter& p) { p.warmupTime = w; });
        // Elapsed counts one step more than the warm-up ran: 61 + 1 = 62 for one second, and 1 + 1
        // = 2 for a negative warm-up.
        EXPECT_NEAR(e.getElapsed(), elapsedSteps * STEP, 1e-4f) << warmup;
    }
}

TEST_F(ParticleSystemTest, ANonLoopingRunDestroysItsEntityOnlyWithParticlesAlive) {
    for (float life : {5.0f, 0.5f}) {
        SCOPED_TRACE(life);
        ParticleEmitter& e = effect([life](ParticleEmitter& p) {
            p.looping = false;
            p.duration = 1.0f;
            // A life of 5 s outlives the 1 s run and a life of 0.5 s ends before it, which decides
            // what the end of the run does.
            p.startLifeTime = life;
        });
        Entity* owner = e.getGameObject();
        // 59 frames of one step leave the run just short of its 1 s, which is 60 steps.
        for (int i = 0; i < 59; ++i)
            frame(1);
        EXPECT_TRUE(owner->active);
        EXPECT_TRUE(e.isEnabled);
        frame(1);
        if (life > 1.0f) {
            EXPECT_FALSE(owner->active) << "destroyed on its 60th step";
            ASSERT_EQ(factory->getPendingDestroy().back(), owner);
            // The removal takes effect on the following frame, which frees the particles and
            // empties the system's list.
            frame(1);
            EXPECT_TRUE(e.getParticles().empty()) << "a destroyed effect's particles are freed";
            EXPECT_EQ(system->getEmitters().size(), 0u);
        } else {
            EXPECT_TRUE(owner->active);
            EXPECT_FALSE(e.isEnabled) << "with none alive it only switches itself off";
            EXPECT_EQ(e.getParticles().size(), 100u);
        }
        // Clears the level before the next life, so each round starts with no entities and no
        // emitters.
        factory->unloadLevel();
        EXPECT_TRUE(system->getEmitters().empty()) << "the unload empties the system's list";
    }
}

TEST_F(ParticleSystemTest, LevelEmittersJoinTheSystemReadyToRun) {
    const std::string level = dir.write("level.json", R"({"entities": [
        {"Name": "Leaves", "Active": true, "TransformComponent": {"x": 10, "y": 20},
         "ParticleEmitterComponent": {"maxParticles": 6, "isEnabled": true}},
        {"Name": "Star", "Prefab": "STAR_BURST", "Active": true, "TransformComponent": {"x": 1, "y": 2}}]})");
    factory->loadLevel(level);
    ASSERT_EQ(factory->getActiveEntities().size(), 2u);
    ASSERT_EQ(system->getEmitters().size(), 2u);
    // Emitters are registered in the order of the level file.
    const ParticleEmitter* leaves = system->getEmitters()[0];
    const ParticleEmitter* star = system->getEmitters()[1];
    EXPECT_EQ(leaves->getParticles().size(), 6u);
    EXPECT_EQ(star->getParticles().size(), 8u);
    EXPECT_FALSE(star->isEnabled) << "copies of a blueprint start disabled";
    // particletoSpawn defaults to 0, meaning the whole pool, so one frame brings all 6 of Leaves
    // to life, while the disabled Star emits nothing.
    frame(1);
    EXPECT_EQ(leaves->getActiveCount(), 6);
    EXPECT_EQ(star->getActiveCount(), 0);
    factory->unloadLevel();
    EXPECT_TRUE(system->getEmitters().empty());
}

// The warm-ups a level asks for share one budget of particle steps (steps times pool size): a
// pool of 10,000 warming up for 30 s gets 400 steps, an emitter after it none, each with a line.
// An emitter started on its own has the budget to itself.
TEST_F(ParticleSystemTest, WarmUpsAtLoadShareOneBudgetOfParticleSteps) {
    const std::string level = dir.write("storm.json", R"({"entities": [
        {"Name": "Storm", "Active": true, "TransformComponent": {"x": 0, "y": 0},
         "ParticleEmitterComponent": {"maxParticles": 10000, "warmupTime": 30, "startLifeTime": 3600,
                                      "emissionOverTime": 0.0167}},
        {"Name": "Calm", "Active": true, "TransformComponent": {"x": 0, "y": 0},
         "ParticleEmitterComponent": {"maxParticles": 4, "warmupTime": 1}}]})");
    testing::internal::CaptureStderr();
    factory->loadLevel(level);
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_EQ(system->getEmitters().size(), 2u);
    // A pool of 10000 gets the budget divided by its size in steps, 400, which is 400 / 60 =
    // 6.66667 s of the 30 s asked for; elapsed is one step more.
    const long long stepsForStorm = ParticleEmitter::WARMUP_BUDGET / 10000;
    EXPECT_NEAR(system->getEmitters()[0]->getElapsed(), (1 + stepsForStorm) * STEP, 1e-3f);
    // Calm finds the budget used up: no warm-up steps, only the one extra step.
    EXPECT_NEAR(system->getEmitters()[1]->getElapsed(), STEP, 1e-4f);
    // (The warm-up's debug rectangles may fill the graphics system's list, which says so once.)
    int cuts = 0;
    // Counts every message about a cut warm-up; there must be one for each emitter.
    for (std::size_t at = err.find("warm-up cut"); at != std::string::npos;
         at = err.find("warm-up cut", at + 1))
        ++cuts;
    EXPECT_EQ(cuts, 2) << err;
    EXPECT_NE(err.find("Particle emitter of \"Storm\": warm-up cut to 6.66667 s of 30 s"), std::string::npos)
        << err;
    EXPECT_NE(err.find("Particle emitter of \"Calm\": warm-up cut to 0 s of 1 s"), std::string::npos) << err;
    factory->unloadLevel();

    testing::internal::CaptureStderr();
    ParticleEmitter& alone = effect([](ParticleEmitter& p) { p.warmupTime = 1.0f; });
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // The same 1 s warm-up, run after the load, gets all its steps: 61 steps plus one.
    EXPECT_NEAR(alone.getElapsed(), 62 * STEP, 1e-4f) << "a fresh budget, not what the load left";
}

TEST_F(ParticleSystemTest, TheRemovalQueueAndTheWalkThroughTheList) {
    ParticleEmitter& a = effect();
    ParticleEmitter& b = effect();
    ASSERT_EQ(system->getEmitters().size(), 2u);
    frame(1);
    const std::uint32_t firstParticle = a.getParticles()[0]->id;
    // After one frame, the first particle holds a slot in the graphics system.
    ASSERT_GE(graphics->findSlot(firstParticle), 0);

    system->removeEmitter(&a);
    // The same emitter is queued twice; the second entry is the stale one checked below.
    system->removeEmitter(&a);
    frame(0);
    EXPECT_EQ(system->getEmitters().size(), 2u) << "no step due: nothing happens";
    frame(1);
    EXPECT_EQ(system->getEmitters(), std::vector<ParticleEmitter*>{&b});
    EXPECT_TRUE(a.getParticles().empty());
    EXPECT_EQ(a.getActiveCount(), 0);
    EXPECT_EQ(graphics->findSlot(firstParticle), -1) << "cleared particles leave the graphics system";
    EXPECT_EQ(system->getRemovalQueue().size(), 1u) << "queued twice leaves one stale entry";
    // Two due steps advance every emitter by two steps.
    const float before = b.getElapsed();
    // b's elapsed grows by the two steps of one frame.
    frame(2);
    EXPECT_NEAR(b.getElapsed() - before, 2 * STEP, 1e-6f);

    // An emitter deleted while registered is forgotten at once and never touched again.
    system->addEmitter(nullptr);
    Entity* owner = b.getGameObject();
    owner->removeComponent<ParticleEmitter>();
    // Deleting b must not leave it in the queue; at most a's stale entry remains.
    EXPECT_TRUE(system->getRemovalQueue().empty() || system->getRemovalQueue().front() == &a);
    frame(1);
    EXPECT_TRUE(system->getEmitters().empty());
    // Clearing the emitters also empties the removal queue.
    system->clearEmitters();
    EXPECT_TRUE(system->getRemovalQueue().empty());
}

TEST_F(ParticleSystemTest, AnEmitterThatEndsInItsOwnUpdateIsNeitherSkippedNorRepeated) {
    auto finishing = [](ParticleEmitter& p) {
        p.looping = false;
        // A run of 2.5 steps ends in the second frame, since each emitter has one step done when
        // it joins and reaches 3 steps there. Its 5 s particles are still alive, so its entity is
        // destroyed.
        p.duration = 2.5f * STEP;
        p.startLifeTime = 5.0f;
    };
    ParticleEmitter& first = effect(finishing);
    ParticleEmitter& middle = effect();
    ParticleEmitter& last = effect(finishing);
    frame(1);
    frame(1); // first and last destroy their entities in this walk
    EXPECT_FALSE(first.getGameObject()->active);
    EXPECT_FALSE(last.getGameObject()->active);
    // middle, between the two emitters that end, still got exactly one step per frame: 1 + 2 = 3.
    EXPECT_NEAR(middle.getElapsed(), 3 * STEP, 1e-6f);
    frame(1);
    // On the next frame, the ended emitters leave the list and middle steps once more.
    EXPECT_EQ(system->getEmitters(), std::vector<ParticleEmitter*>{&middle});
    EXPECT_NEAR(middle.getElapsed(), 4 * STEP, 1e-6f);
    EXPECT_TRUE(first.getParticles().empty());
    EXPECT_TRUE(last.getParticles().empty());
}

TEST_F(ParticleSystemTest, SpawningByNameNeedsABlueprintWithATransformAndAnEmitter) {
    // Ghost has no blueprint, and the other two lack one of the two components; each must fail
    // with one line naming it and add nothing.
    for (const char* name : {"Ghost", "NoEmitter", "NoTransform"}) {
        SCOPED_TRACE(name);
        testing::internal::CaptureStderr();
        EXPECT_EQ(system->spawnParticleAt(Vec3(1, 2, 0), name, 0, false), nullptr);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(tork::test::countLines(err), 1) << err;
        EXPECT_NE(err.find(name), std::string::npos) << err;
        EXPECT_TRUE(factory->getActiveEntities().empty());
        EXPECT_TRUE(system->getEmitters().empty());
    }

    // The final true comes out as flipX on the copy, and the copy is enabled while the blueprint's
    // emitter stays disabled.
    Entity* star = system->spawnParticleAt(Vec3(5, 6, 7), "STAR_BURST", 3, true);
    ASSERT_NE(star, nullptr);
    EXPECT_EQ(factory->getActiveEntities(), std::vector<Entity*>{star});
    EXPECT_EQ(star->getComponent<Transform>()->position, Vec3(5, 6, 7));
    ParticleEmitter* emitter = star->getComponent<ParticleEmitter>();
    EXPECT_TRUE(emitter->isEnabled);
    EXPECT_TRUE(emitter->flipX);
    EXPECT_EQ(factory->getBlueprint("STAR_BURST")->getComponent<ParticleEmitter>()->isEnabled, false);
    frame(1);
    EXPECT_EQ(emitter->getActiveCount(), 8);
    // The effect ends after its duration and takes its entity with it.
    frame(30);
    EXPECT_TRUE(factory->getActiveEntities().empty());
    frame(1);
    EXPECT_TRUE(system->getEmitters().empty());
}

TEST_F(ParticleSystemTest, AnEffectBesideACreatureFollowsItsFacing) {
    Entity* creature = tork::memory::create<Entity>();
    creature->id = factory->takeId();
    // A creature at (100, 50) with a 60 by 30 Renderer and an AI whose facingLeft decides which
    // side the effect appears on.
    creature->addComponent(tork::allocateComponent<Transform>(creature, 100.0f, 50.0f, 0.0f, -2.0f, 1.0f));
    creature->addComponent(tork::allocateComponent<tork::Renderer>(creature, "", 60.0f, 30.0f));
    auto* ai =
        tork::allocateComponent<tork::AI>(creature, tork::CHICKEN, tork::IDLE, std::vector<std::string>{},
                                          1.0f, 2.0f, 1.0f, 2.0f, 10.0f, 10.0f, 0.0f, 0.0f, 0.0f, false);
    creature->addComponent(ai);
    ASSERT_TRUE(factory->addToLevel(creature));
    for (bool left : {true, false}) {
        SCOPED_TRACE(left);
        ai->facingLeft = left;
        Entity* dust = system->spawnParticle(creature, "STAR_BURST", 0);
        ASSERT_NE(dust, nullptr);
        // Facing left puts the effect at x 140 and facing right at x 60, both at y 40, and flipX
        // follows the facing.
        EXPECT_EQ(dust->getComponent<Transform>()->position, Vec3(left ? 140.0f : 60.0f, 40.0f, 0.0f));
        EXPECT_EQ(dust->getComponent<ParticleEmitter>()->flipX, left);
    }
    testing::internal::CaptureStderr();
    // An owner built from NoEmitter, with only a Transform, gets no effect and one error line.
    EXPECT_EQ(system->spawnParticle(factory->getBlueprint("NoEmitter"), "STAR_BURST", 0), nullptr);
    EXPECT_EQ(tork::test::countLines(testing::internal::GetCapturedStderr()), 1);
}

TEST_F(ParticleSystemTest, LuaStartsAndRestylesEmitters) {
    ParticleEmitter& e = effect();
    tork::LuaState lua;
    tork::registerMathBindings(lua);
    tork::registerParticleEmitterBindings(lua);
    tork::registerParticleSystemBindings(lua);
    lua.setGlobal("emitter", &e);
    lua.setGlobal("ParticleSystem", system.get());
    // The rows run in order on the same emitter and are checked after each line, so each row
    // starts from the state that the row before left.
    const struct {
        const char* code;
        float interval;
        bool enabled;
    } cases[] = {
        {"emitter:emissionUpdate(2)", 0.5f, true},        {"emitter:emissionUpdate(3)", 0.25f, true},
        {"emitter:initializeAndDisable()", 0.25f, false}, {"emitter:emissionUpdate(7)", 1.0f, true},
        {"emitter.enabled = false", 1.0f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        ASSERT_TRUE(lua.runText(c.code, "test").ok());
        EXPECT_EQ(e.emissionOverTime, c.interval);
        EXPECT_EQ(e.isEnabled, c.enabled);
    }
    // setTransparency sets the emitter's transparency, and spawnStar adds a STAR_BURST entity
    // beside the emitter's own entity.
    ASSERT_TRUE(
        lua.runText("emitter:setTransparency(0.5); emitter:spawnStar(Vec3.new(1, 2, 0))", "test").ok());
    EXPECT_EQ(e.transparency, 0.5f);
    ASSERT_EQ(factory->getActiveEntities().size(), 2u);
    EXPECT_EQ(factory->getActiveEntities().back()->prefabName, "STAR_BURST");
    // Scripts may use the system global but may not construct a new system.
    const tork::LuaResult refused = lua.runText("ParticleSystem.new()", "test");
    EXPECT_FALSE(refused.ok());
}

// The one live particle of an emitter that spawns one at the owner's origin, standing still.
Particle& onlyParticle(ParticleEmitter& e) {
    // Records a failure when the count is not one; live particles come first in the pool, so index
    // 0 is the live one.
    EXPECT_EQ(e.getActiveCount(), 1);
    return *e.getParticles()[0];
}

// Over a particle's life its scale runs linearly from the starting to the ending factor (mirrored
// by the flips), or ping-pongs between the limits by a fixed step, or stays; its rotation grows
// by the angle per second of life from the start rotation (negated when flipped).
TEST_F(ParticleSystemTest, ScaleAndRotationOverALife) {
    const auto still = [](ParticleEmitter& p) {
        p.particletoSpawn = 1;
        p.randomVel = false;
        p.startSpeed = 0.0f;
        p.startLifeTime = 2.0f;
    };
    for (bool flipped : {false, true}) {
        SCOPED_TRACE(flipped ? "flipped" : "plain");
        ParticleEmitter& e = effect([&](ParticleEmitter& p) {
            still(p);
            p.scaleOverTimeStartingScale = 1.0f;
            p.scaleOverTimeEndingScale = 0.0f;
            p.flipX = p.flipY = p.flipRotation = flipped;
            p.rotationOverTime = true;
            p.rotationOverTimeAngle = 30.0f;
            p.startRotation = 5.0f;
        });
        // 60 steps of a 2 s life is halfway, so the scale is (1 + 0) / 2 = 0.5 and the rotation is
        // 5 + 30 * 1 = 35 degrees, both negated when flipped.
        step(e, 60); // one second of life
        const Particle& p = onlyParticle(e);
        const float sign = flipped ? -1.0f : 1.0f;
        EXPECT_NEAR(p.scale.x, sign * 0.5f, 1e-4f) << "halfway from 1 to 0";
        EXPECT_NEAR(p.scale.y, sign * 0.5f, 1e-4f);
        EXPECT_EQ(p.getTransform()->scale.x, p.scale.x);
        EXPECT_EQ(p.getTransform()->scale.y, p.scale.y);
        EXPECT_NEAR(p.rotation, sign * 35.0f, 1e-3f);
        EXPECT_EQ(p.getTransform()->rotation, p.rotation);
    }

    ParticleEmitter& pingPong = effect([&](ParticleEmitter& p) {
        still(p);
        p.scaleOverTime = false;
        p.scaleLerp = true;
        p.scaleLerpSpeed = 0.25f;
        p.scaleMin = 0.5f;
        p.scaleMax = 1.0f;
        p.flipX = true; // not applied to the ping-pong
    });
    // The scale moves 0.25 each step and turns at the limits 0.5 and 1.0.
    for (float expected : {0.75f, 0.5f, 0.75f, 1.0f, 0.75f}) {
        step(pingPong);
        const Particle& p = onlyParticle(pingPong);
        EXPECT_FLOAT_EQ(p.scale.x, expected);
        EXPECT_FLOAT_EQ(p.getTransform()->scale.x, expected);
        EXPECT_FLOAT_EQ(p.getTransform()->scale.y, expected);
    }

    ParticleEmitter& plain = effect([&](ParticleEmitter& p) {
        still(p);
        p.scaleOverTime = false;
        p.startRotation = 5.0f;
    });
    step(plain, 30);
    // With both over-time rules off, the scale stays 1 and the rotation stays 0 despite
    // startRotation.
    EXPECT_EQ(onlyParticle(plain).getTransform()->scale.x, 1.0f);
    EXPECT_EQ(onlyParticle(plain).getTransform()->rotation, 0.0f) << "no rotation over time: none at all";
}

// The sway and quadratic rules add to the position at every step (they are not closed forms);
// gravity is 9.8 times the modifier, without a half.
TEST_F(ParticleSystemTest, SwayAndQuadraticMotionAddUpStepByStep) {
    const float life = 4.0f;
    ParticleEmitter& sway = effect([&](ParticleEmitter& p) {
        p.particletoSpawn = 1;
        p.startLifeTime = life;
        p.sway = true;
        p.swaySpeed = 2.0f;
        p.swayDist = 50.0f;
        p.swayEase = 1.5f;
        p.velocityLinear = Vec3(100.0f, 3.0f, 0.0f); // x is not read by the sway
        p.gravityModifier = 0.5f;
        p.emitterVelocity = 1; // the sway comes first
    });
    ParticleEmitter& quadratic = effect([&](ParticleEmitter& p) {
        p.particletoSpawn = 1;
        p.startLifeTime = life;
        p.emitterVelocity = 1;
        p.velocityLinear = Vec3(2.0f, 3.0f, 0.0f);
        p.gravityModifier = 1.0f;
    });
    Vec3 swayed = Vec3(), squared = Vec3();
    // The model subtracts STEP from a float life, as the emitter's lifetime does, so t matches the
    // emitter's own times.
    float lifetime = life;
    for (int n = 0; n < 90; ++n) {
        step(sway);
        step(quadratic);
        lifetime -= STEP;
        const float t = life - lifetime;
        // Each step adds a term: the sway's x is sin(t * swaySpeed) times t * swayEase * swayDist
        // / life, and its y is t * velocityLinear.y less t * 9.8 * gravityModifier. The quadratic
        // rule adds t squared times the linear velocity, less 9.8 t squared on y.
        swayed.x += std::sin(t * 2.0f) * (t * 1.5f * 50.0f / life);
        swayed.y += t * 3.0f - 0.5f * 9.8f * t;
        squared.x += 2.0f * t * t;
        squared.y += 3.0f * t * t - 9.8f * t * t;
    }
    // A tolerance of 0.1% of the expected sum plus 0.01 absorbs float rounding over 90 steps.
    const auto near = [](float expected) { return 1e-3f * std::fabs(expected) + 0.01f; };
    const Particle& s = onlyParticle(sway);
    EXPECT_NEAR(s.position.x - s.startPosition.x, swayed.x, near(swayed.x));
    EXPECT_NEAR(s.position.y - s.startPosition.y, swayed.y, near(swayed.y));
    EXPECT_EQ(s.getTransform()->position.x, s.position.x);
    const Particle& q = onlyParticle(quadratic);
    EXPECT_NEAR(q.position.x - q.startPosition.x, squared.x, near(squared.x));
    EXPECT_NEAR(q.position.y - q.startPosition.y, squared.y, near(squared.y));
}

// Each run waits its start delay before the first burst; nothing is emitted before it.
TEST_F(ParticleSystemTest, TheFirstBurstWaitsForTheStartDelay) {
    ParticleEmitter& e = effect([](ParticleEmitter& p) {
        p.startDelay = 0.5f;
        p.particletoSpawn = 3;
    });
    int steps = 0;
    while (e.getActiveCount() == 0 && steps < 100) {
        step(e);
        ++steps;
    }
    // 0.5 s at 60 steps a second is 30 steps.
    EXPECT_NEAR(steps, 30, 1) << "half a second of steps";
    EXPECT_EQ(e.getActiveCount(), 3);

    // A restart waits again; a frame of several steps counts each of them.
    e.initialize();
    ASSERT_EQ(e.getActiveCount(), 0);
    int twenty = 20;
    // 20 steps fall short of the 30-step delay; the second 20 bring the total to 40, and the burst
    // comes.
    e.update(&twenty);
    EXPECT_EQ(e.getActiveCount(), 0);
    e.update(&twenty);
    EXPECT_EQ(e.getActiveCount(), 3);
}

// An allocator with room for only so many particles: the pool is built short.
class RoomForSomeParticles : public tork::memory::Allocator {
public:
    // Counts only allocations exactly the size of a Particle; every other request passes straight
    // to the inner allocator.
    RoomForSomeParticles(tork::memory::Allocator& inner, int particles) : inner(inner), left(particles) {}
    using Allocator::allocate;
    std::byte* allocate(unsigned size, unsigned alignment) override {
        // Post-decrement: with 5, the first five Particle-sized requests see 5 down to 1 and
        // succeed, and the sixth sees 0 and gets null, as does every later one.
        if (size == sizeof(Particle) && left-- <= 0) return nullptr;
        return inner.allocate(size, alignment);
    }
    void free(std::byte* p) override { inner.free(p); }
    void report(std::ostream& os) override { inner.report(os); }

private:
    tork::memory::Allocator& inner;
    int left;
};

// A pool built short holds fewer particles than maxParticles asks for; no burst ever brings more
// to life than it holds.
TEST_F(ParticleSystemTest, APoolBuiltShortCapsTheLiveParticles) {
    RoomForSomeParticles shortOfRoom(block, 5);
    ParticleEmitter* e = nullptr;
    testing::internal::CaptureStderr();
    {
        // The short allocator is installed only while the effect is built and its pool filled.
        tork::test::UsingAllocator installed(&shortOfRoom);
        e = &effect([](ParticleEmitter& p) {
            p.maxParticles = 10;
            p.particletoSpawn = 4;
            p.emissionOverTime = STEP;
            p.startLifeTime = 0.0f; // never dies
        });
    }
    const std::string err = testing::internal::GetCapturedStderr();
    // Building the pool reports how many of the requested particles it got.
    EXPECT_NE(err.find("room for 5 of 10"), std::string::npos) << err;
    ASSERT_EQ(e->getParticles().size(), 5u);
    for (int n = 0; n < 5; ++n) {
        step(*e);
        // A burst of 4 each step fills the 5 slots by the second step and never goes past them.
        EXPECT_LE(e->getActiveCount(), 5);
    }
    EXPECT_EQ(e->getActiveCount(), 5);
    e->particletoSpawn = 20;
    int many = 3;
    // A burst of 20 over three steps still stops at the 5 particles the pool holds.
    e->update(&many);
    EXPECT_EQ(e->getActiveCount(), 5);
}

} // namespace
