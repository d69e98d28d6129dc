// A request to end the program that code deep inside a frame can see: the engine's own quit, or
// one the platform holds (a window close, SIGINT, SIGTERM) while the main loop cannot get to it
// because a script never returns. Depends on nothing.
#pragma once

namespace tork {

class QuitRequest {
public:
    // Asks whether the platform has a quit waiting that the main loop has not handled yet; it
    // must leave that quit for the main loop to find.
    using Probe = bool (*)();

    // Safe from any thread and from a signal handler.
    static void raise();
    // A new engine starts without one.
    static void clear();
    static bool raised();

    static void setProbe(Probe probe);
    static Probe getProbe();
    // raised(), or the probe finds a quit waiting, which raises it.
    static bool check();
};

} // namespace tork
