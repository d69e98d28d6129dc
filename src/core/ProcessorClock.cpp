#include "core/ProcessorClock.h"

#if defined(__x86_64__) || defined(__i386__)
#define QUILLISK_HAS_TSC 1
#include <cpuid.h>
#include <x86intrin.h>
#else
#include <atomic>
#include <chrono>
#endif

#ifdef __linux__
#include <sched.h>
#include <sys/resource.h>
#endif

namespace tork {
namespace ProcessorClock {

#ifdef QUILLISK_HAS_TSC

std::uint64_t readCounter() {
    return __rdtsc();
}

std::uint64_t readCounterOrdered() {
    unsigned int processor = 0;
    return __rdtscp(&processor);
}

void serialise() {
    unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
    __cpuid(0, eax, ebx, ecx, edx);
    (void)eax;
    (void)ebx;
    (void)ecx;
    (void)edx;
}

#else

namespace {
std::uint64_t steadyNanoseconds() {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}
} // namespace

std::uint64_t readCounter() {
    return steadyNanoseconds();
}
std::uint64_t readCounterOrdered() {
    return steadyNanoseconds();
}
void serialise() {
    std::atomic_thread_fence(std::memory_order_seq_cst);
}

#endif

void pinToFirstProcessor() {
#ifdef __linux__
    // The first processor this process may run on, so a restricted CPU set still gets pinned.
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    int first = 0;
    if (sched_getaffinity(0, sizeof(allowed), &allowed) == 0) {
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
            if (CPU_ISSET(cpu, &allowed)) {
                first = cpu;
                break;
            }
        }
    }
    cpu_set_t only;
    CPU_ZERO(&only);
    CPU_SET(first, &only);
    (void)sched_setaffinity(0, sizeof(only), &only);
#endif
}

void raisePriority() {
#ifdef __linux__
    // A raised nice value stands for a high priority class. Only privileged processes may
    // take it; others get EACCES or EPERM, and the profiler works without it.
    constexpr int raisedNice = -10;
    (void)setpriority(PRIO_PROCESS, 0, raisedNice);
#endif
}

} // namespace ProcessorClock
} // namespace tork
