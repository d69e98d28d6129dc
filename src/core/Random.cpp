#include "core/Random.h"

#include <cstdint>

namespace tork {

namespace {
// Unsigned, so the multiply wraps modulo 2^32 as the sequence requires.
std::uint32_t rand15State = 1;
} // namespace

int rand15() {
    rand15State = rand15State * 214013u + 2531011u;
    return static_cast<int>((rand15State >> 16) & 0x7FFFu);
}

void resetRand15ForTests() {
    rand15State = 1;
}

} // namespace tork
