#include "core/ProfileScope.h"

#include "core/ProcessorClock.h"
#include "core/Profiler.h"

namespace tork {

// Plain reads, no serialisation: a sample costs two counter reads and one map assignment.
ProfileScope::ProfileScope(const std::string& name, const bool& enabled) : name(name), enabled(enabled) {
    start = ProcessorClock::readCounter();
}

ProfileScope::~ProfileScope() {
    end = ProcessorClock::readCounter();
    if (enabled) Profiler::getInstance().record(name, start, end);
}

} // namespace tork
