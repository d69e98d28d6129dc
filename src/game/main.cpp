// Program entry: builds the engine from the configuration, runs it, and takes it down again.
#include "game/EngineHost.h"

int main() {
    tork::EngineHost host("res/json/config.json");
    if (host.init("Quillisk!") != 0) return 1;
    host.run();
    return 0;
}
