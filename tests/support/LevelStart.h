// A level loaded the way the game loads it, for tests that read or save whole levels.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "entity/EntityFactory.h"

namespace tork::test {

// A fresh factory over the blueprint folder, started as the game starts it on path, with that
// level loaded. Returns what start-up and loading wrote on the error stream; the standard output
// is swallowed.
inline std::string startLevel(std::unique_ptr<factory::EntityFactory>& factory, const std::string& folder,
                              const std::string& path) {
    factory.reset();
    factory = std::make_unique<factory::EntityFactory>(folder);
    factory->setLevelPath(path);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    factory->init();
    factory->loadLevel(path);
    testing::internal::GetCapturedStdout();
    return testing::internal::GetCapturedStderr();
}

} // namespace tork::test
