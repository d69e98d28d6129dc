// Program entry: builds the engine from the configuration and the game scene, runs them, and
// takes them down again.
#include <filesystem>
#include <iostream>
#include <memory>

#include "game/CurrentScene.h"
#include "game/EngineHost.h"
#include "game/Game.h"

int main() {
    // Everything is read from res/ under the working directory; started elsewhere, the game would
    // only print a screenful of missing files over an empty window.
    std::error_code ec;
    const std::filesystem::path here = std::filesystem::current_path(ec);
    if (!tork::EngineHost::checkResourceFolder(ec ? std::filesystem::path(".") : here, std::cerr)) return 1;
    tork::EngineHost host("res/json/config.json");
    auto game = std::make_unique<Game>();
    tork::setCurrentScene(game.get());
    host.setScene(std::move(game));
    if (host.init("Quillisk!") != 0) return 1;
    host.run();
    return 0;
}
