// The processor's time-stamp counter and the pinning that keeps its readings comparable.
// On a build for a processor without one, the counter is the steady clock in nanoseconds.
#pragma once

#include <cstdint>

namespace tork {
namespace ProcessorClock {

// Plain read: cheap, may be reordered with the surrounding instructions.
std::uint64_t readCounter();
// Ordered read: waits until every earlier instruction has executed.
std::uint64_t readCounterOrdered();
// Keeps later instructions from starting before everything earlier has finished.
void serialise();

// Best effort: a request the system refuses leaves things as they were, silently.
void pinToFirstProcessor();
void raisePriority();

} // namespace ProcessorClock
} // namespace tork
