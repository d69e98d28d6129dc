// The contact passes of many resolutions side by side, one resolution in each lane of the
// processor's float registers; the physics system's batched resolution packs its manifolds here.
// Depends on nothing but the standard library.
#pragma once

#include <cstdint>

namespace tork {
namespace physics {

// Plain data on purpose, without constructors or member functions: it is shared with a file
// built for AVX, and an inline function built there could be the copy the linker keeps for
// every processor. Zero it with value-initialisation (ContactLanes lanes{}).
struct ContactLanes {
    static constexpr int LANES = 32;
    // Body A of each lane: velocity, angular velocity and their inverse mass and inertia.
    float vx[LANES], vy[LANES], w[LANES], invMass[LANES], invInertia[LANES];
    // The manifold: normal, restitution (0 once resting), frictions, resting speed squared.
    float nx[LANES], ny[LANES], e[LANES], sf[LANES], df[LANES], resting[LANES];
    // Per contact: the impulse share, A's arm, and B's velocity at the contact (B never moves).
    float share[2][LANES], rax[2][LANES], ray[2][LANES], bx[2][LANES], by[2][LANES];
    // Masks, all bits set or none: still running, stopped by a separating contact, contact
    // present, contact able to take an impulse.
    std::uint32_t running[LANES], separated[LANES], has[2][LANES], usable[2][LANES];
};

// Up to `passes` passes over every lane, ending early once no lane runs. With wide, 8-wide
// registers where the processor has AVX, else 4-wide ones; the results are the same bits.
void runContactPasses(ContactLanes& lanes, int passes, bool wide);
// The 8-wide passes; only for a processor with AVX.
void runContactPassesAvx(ContactLanes& lanes, int passes);

} // namespace physics
} // namespace tork
