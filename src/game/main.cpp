// Program entry: builds the engine from the configuration and the game scene, runs them, and
// takes them down again.
#include "game/CurrentScene.h"
#include "game/EngineHost.h"
#include "game/Game.h"

int main() {
    tork::EngineHost host("res/json/config.json");
    // The engine deletes the scene once init has appended it, also after a failed start.
    Game* game = new Game();
    tork::setCurrentScene(game);
    host.setScene(game);
    if (host.init("Quillisk!") != 0) return 1;
    host.run();
    return 0;
}
