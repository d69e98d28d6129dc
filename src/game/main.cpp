// Program entry: builds the engine from the configuration and the game scene, runs them, and
// takes them down again.
#include <memory>

#include "game/CurrentScene.h"
#include "game/EngineHost.h"
#include "game/Game.h"

int main() {
    tork::EngineHost host("res/json/config.json");
    auto game = std::make_unique<Game>();
    tork::setCurrentScene(game.get());
    host.setScene(std::move(game));
    if (host.init("Quillisk!") != 0) return 1;
    host.run();
    return 0;
}
