// The start-up object of the program entry: the engine, the scene and the configuration.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <memory>
#include <string>

#include "entity/EngineConfig.h"

namespace tork {

class Engine;
class GameSceneBase;
class ScriptSystem;
namespace input {
class InputSystem;
}

class EngineHost {
public:
    explicit EngineHost(const std::string& configPath);
    ~EngineHost();
    EngineHost(const EngineHost&) = delete;
    EngineHost& operator=(const EngineHost&) = delete;

    // Takes the scene, appended last by init, and gives it the configured play-on-start.
    void setScene(std::unique_ptr<GameSceneBase> gameScene);
    // Creates and appends the systems, hands the configured first level to the scene, appends
    // the scene, then initialises them all. Returns 0 when the window and everything the game
    // cannot run without came up, non-zero otherwise.
    int init(const std::string& caption);
    void run();

    // Whether dir holds the res/ folder the game reads everything from. When it does not, one
    // line saying so and how to start the game goes to err.
    static bool checkResourceFolder(const std::filesystem::path& dir, std::ostream& err);

    Engine* getEngine() const { return engine.get(); }
    const EngineConfig& getConfig() const { return config; }

private:
    static void connectInputAndDrawing(input::InputSystem& input);
    static void connectSceneAndScripts(GameSceneBase& gameScene, ScriptSystem& scripting);

    std::unique_ptr<Engine> engine;
    std::unique_ptr<GameSceneBase> ownScene; // until init hands it to the engine
    GameSceneBase* scene = nullptr;          // the scene, wherever it is owned
    EngineConfig config;
};

} // namespace tork
