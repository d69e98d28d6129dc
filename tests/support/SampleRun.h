// Runs the real game, as the program entry does, on the working directory's res/ until the scene
// quits (see SampleFolder.h for a copy of the sample to run it on).
#pragma once

#include <memory>
#include <utility>

#include "core/FrameRateController.h"
#include "game/CurrentScene.h"
#include "game/EngineHost.h"
#include "game/GameSceneBase.h"
#include "platform/InputSystem.h"
#include "support/GlDriver.h"

namespace tork::test {

// The scene becomes the current one; keys, when given, replace the key snapshot the input system
// polls. Every frame takes stepsPerFrame fixed steps, whatever time it took, so that a run plays
// the same on a busy machine as on an idle one. Returns what the start-up returned (0 when the
// game ran).
inline int runSample(std::unique_ptr<GameSceneBase> scene, input::InputSystem::KeySource keys = {},
                     int stepsPerFrame = 1) {
    struct FixedSteps {
        explicit FixedSteps(int steps) { FrameRateController::setStepsPerFrame(steps); }
        ~FixedSteps() { FrameRateController::setStepsPerFrame(0); }
    } fixedSteps(stepsPerFrame);
    EngineHost host("res/json/config.json");
    setCurrentScene(scene.get());
    host.setScene(std::move(scene));
    const int started = host.init("Quillisk!");
    keepGlDriverLoaded();
    if (started == 0) {
        if (keys) input::InputSystem::get()->setKeySource(std::move(keys));
        host.run();
    }
    return started;
}

} // namespace tork::test
