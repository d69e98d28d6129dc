// The start-up object of the program entry: the engine, the scene and the configuration.
#pragma once

#include <string>

#include "entity/EngineConfig.h"

namespace tork {

class Engine;
namespace system {
class ISystem;
}
namespace input {
class InputSystem;
}

class EngineHost {
public:
    explicit EngineHost(const std::string& configPath);
    ~EngineHost();
    EngineHost(const EngineHost&) = delete;
    EngineHost& operator=(const EngineHost&) = delete;

    // The scene is appended last; until the scene exists the list simply ends with the systems.
    void setScene(system::ISystem* gameScene);
    // Creates and appends the systems, then initialises them. Returns 0 when the window and
    // everything the game cannot run without came up, non-zero otherwise.
    int init(const std::string& caption);
    void run();

    Engine* getEngine() const { return engine; }
    const EngineConfig& getConfig() const { return config; }

private:
    static void connectInputAndDrawing(input::InputSystem& input);

    Engine* engine = nullptr;
    system::ISystem* scene = nullptr;
    EngineConfig config;
};

} // namespace tork
