// The engine's one pseudo-random generator. It is never seeded, so every run draws the same
// sequence, and it yields the same 15-bit values on every platform (the C library's rand does not).
#pragma once

namespace tork {

constexpr int RAND15_MAX = 32767;

// Next value in 0 .. RAND15_MAX.
int rand15();

// Puts the generator back at the start of its sequence.
void resetRand15ForTests();

} // namespace tork
