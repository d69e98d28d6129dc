// The interface every engine system implements; the engine calls it in list order.
#pragma once

#include <string>

namespace tork {
namespace msg {
struct Message;
}

namespace system {

class ISystem {
public:
    virtual void handleMessage(msg::Message* message) { (void)message; }
    // dt is always the fixed step; steps points at the number of fixed steps due this frame.
    virtual void update(float dt, int* steps) = 0;
    virtual std::string getName() const = 0;
    virtual void init() {}
    // Runs once after every system's init, while the profiler's calibration still sleeps: work
    // the first frame would otherwise do, done early. It must change nothing that frame shows.
    virtual void prepareFirstFrame() {}
    virtual ~ISystem() = default;
};

} // namespace system
} // namespace tork
