// The pass code of ContactLanes for one kind of register, included by ContactLanes.cpp (4-wide
// registers, every x86-64 processor) and ContactLanesAvx.cpp (8-wide, that file built for AVX).
// Everything here sits in an unnamed namespace, so each file has its own copy and no function
// built for AVX is ever shared with the rest of the program; for the same reason nothing here
// calls the standard library.
// Isa, supplied by the including file: the register type V, its WIDTH in floats, and static
// functions set1, load, loadMask, store, storeMask, anySet, add, sub, mul, div, sqrt, bitAnd,
// bitOr, bitXor, andNot (a and not b), less, greater.
#pragma once

#include <cstdint>

#include "simulation/ContactLanes.h"

namespace tork {
namespace physics {
namespace {

// The helpers must become a few instructions in place, their loops unrolled: left as calls or
// loops, the packs they pass go through memory and the batch is slower than one lane.
#define LANE_INLINE [[gnu::always_inline]] inline

// G registers of floats worked on together. One resolution's pass is a long chain of dependent
// operations; the chains of many lanes in the same stretch of instructions overlap.
template <typename Isa, int G> struct Pack {
    using V = typename Isa::V;
    static constexpr int W = Isa::WIDTH;
    V v[G];

    LANE_INLINE static Pack all(float x) {
        Pack r;
#pragma GCC unroll 8
        for (int g = 0; g < G; ++g)
            r.v[g] = Isa::set1(x);
        return r;
    }
    LANE_INLINE static Pack load(const float* p) {
        Pack r;
#pragma GCC unroll 8
        for (int g = 0; g < G; ++g)
            r.v[g] = Isa::load(p + W * g);
        return r;
    }
    LANE_INLINE static Pack loadMask(const std::uint32_t* p) {
        Pack r;
#pragma GCC unroll 8
        for (int g = 0; g < G; ++g)
            r.v[g] = Isa::loadMask(p + W * g);
        return r;
    }
    LANE_INLINE void store(float* p) const {
#pragma GCC unroll 8
        for (int g = 0; g < G; ++g)
            Isa::store(p + W * g, v[g]);
    }
    LANE_INLINE void storeMask(std::uint32_t* p) const {
#pragma GCC unroll 8
        for (int g = 0; g < G; ++g)
            Isa::storeMask(p + W * g, v[g]);
    }
    LANE_INLINE bool any() const {
        V x = v[0];
#pragma GCC unroll 8
        for (int g = 1; g < G; ++g)
            x = Isa::bitOr(x, v[g]);
        return Isa::anySet(x);
    }

    template <typename F> LANE_INLINE static Pack each(const Pack& a, const Pack& b, F f) {
        Pack r;
#pragma GCC unroll 8
        for (int g = 0; g < G; ++g)
            r.v[g] = f(a.v[g], b.v[g]);
        return r;
    }
    LANE_INLINE friend Pack operator+(const Pack& a, const Pack& b) {
        return each(a, b, [](V x, V y) { return Isa::add(x, y); });
    }
    LANE_INLINE friend Pack operator-(const Pack& a, const Pack& b) {
        return each(a, b, [](V x, V y) { return Isa::sub(x, y); });
    }
    LANE_INLINE friend Pack operator*(const Pack& a, const Pack& b) {
        return each(a, b, [](V x, V y) { return Isa::mul(x, y); });
    }
    LANE_INLINE friend Pack operator/(const Pack& a, const Pack& b) {
        return each(a, b, [](V x, V y) { return Isa::div(x, y); });
    }
    LANE_INLINE friend Pack operator&(const Pack& a, const Pack& b) {
        return each(a, b, [](V x, V y) { return Isa::bitAnd(x, y); });
    }
    LANE_INLINE friend Pack operator|(const Pack& a, const Pack& b) {
        return each(a, b, [](V x, V y) { return Isa::bitOr(x, y); });
    }
    LANE_INLINE friend Pack operator<(const Pack& a, const Pack& b) {
        return each(a, b, [](V x, V y) { return Isa::less(x, y); });
    }
    LANE_INLINE friend Pack operator>(const Pack& a, const Pack& b) {
        return each(a, b, [](V x, V y) { return Isa::greater(x, y); });
    }
    // Exact: flips the sign bit, as the unary minus of a float does.
    LANE_INLINE friend Pack operator-(const Pack& a) {
        return each(a, all(-0.0f), [](V x, V y) { return Isa::bitXor(x, y); });
    }
    // a & ~b, for masks.
    LANE_INLINE friend Pack andNot(const Pack& a, const Pack& b) {
        return each(a, b, [](V x, V y) { return Isa::andNot(x, y); });
    }
    LANE_INLINE friend Pack sqrt(const Pack& a) {
        Pack r;
#pragma GCC unroll 8
        for (int g = 0; g < G; ++g)
            r.v[g] = Isa::sqrt(a.v[g]);
        return r;
    }
    // a where m is set, b elsewhere.
    LANE_INLINE friend Pack select(const Pack& m, const Pack& a, const Pack& b) {
        Pack r;
#pragma GCC unroll 8
        for (int g = 0; g < G; ++g)
            r.v[g] = Isa::bitOr(Isa::bitAnd(m.v[g], a.v[g]), Isa::andNot(b.v[g], m.v[g]));
        return r;
    }
};

// As the physics system's Motion::apply, only in the lanes of m.
template <typename P>
LANE_INLINE void applyImpulse(const P& m, const P& jx, const P& jy, const P& armX, const P& armY, const P& im,
                              const P& ii, const P& twentieth, P& vx, P& vy, P& w) {
    const P turn = ii * (armX * (jy * twentieth) - armY * (jx * twentieth));
    vx = select(m, vx + jx * im, vx);
    vy = select(m, vy + jy * im, vy);
    w = select(m, w + turn, w);
}

// The same operations in the same order as the physics system's one-manifold pass, lane by lane,
// so the same bits. A lane that has stopped, or holds no resolution, keeps its values.
template <typename Isa> void contactPasses(ContactLanes& d, int passes) {
    static_assert(ContactLanes::LANES % Isa::WIDTH == 0, "whole registers");
    using P = Pack<Isa, ContactLanes::LANES / Isa::WIDTH>;
    for (int pass = 0; pass < passes && P::loadMask(d.running).any(); ++pass) {
        const P zero = P::all(0.0f), one = P::all(1.0f), twentieth = P::all(0.05f);
        const P infinity = P::all(__builtin_inff());
        P vxA = P::load(d.vx), vyA = P::load(d.vy), wA = P::load(d.w);
        const P imA = P::load(d.invMass), iiA = P::load(d.invInertia);
        const P NX = P::load(d.nx), NY = P::load(d.ny), SF = P::load(d.sf), DF = P::load(d.df);
        const P REST = P::load(d.resting);
        P E = P::load(d.e), run = P::loadMask(d.running), stopped = P::loadMask(d.separated);
        for (int c = 0; c < 2; ++c) {
            const P RAX = P::load(d.rax[c]), RAY = P::load(d.ray[c]);
            const P BX = P::load(d.bx[c]), BY = P::load(d.by[c]), SHARE = P::load(d.share[c]);
            const P active = run & P::loadMask(d.has[c]);
            P rvx = (BX - vxA) + wA * RAY;
            P rvy = (BY - vyA) - wA * RAX;
            const P speed = rvx * rvx + rvy * rvy;
            E = select(active & (speed < REST), zero, E);
            const P vn = rvx * NX + rvy * NY;
            const P separating = active & (vn > zero);
            stopped = stopped | separating;
            run = andNot(run, separating);
            const P go = andNot(active & P::loadMask(d.usable[c]), separating);
            const P j = -(one + E) * vn * SHARE;
            applyImpulse(go, -(NX * j), -(NY * j), RAX, RAY, imA, iiA, twentieth, vxA, vyA, wA);

            rvx = (BX - vxA) + wA * RAY;
            rvy = (BY - vyA) - wA * RAX;
            const P along = rvx * NX + rvy * NY;
            const P tx = rvx - NX * along, ty = rvy - NY * along;
            const P tsq = tx * tx + ty * ty;
            // tsq > 0 and finite (false for NaN as well).
            const P rubs = go & (tsq > zero) & (tsq < infinity);
            const P bound = j * SF;
            const P sticks = (bound > zero) & (tsq * SHARE * SHARE < bound * bound);
            const P scale = -j * DF / sqrt(tsq);
            const P px = select(sticks, -tx * SHARE, tx * scale);
            const P py = select(sticks, -ty * SHARE, ty * scale);
            applyImpulse(rubs, -px, -py, RAX, RAY, imA, iiA, twentieth, vxA, vyA, wA);
        }
        vxA.store(d.vx), vyA.store(d.vy), wA.store(d.w), E.store(d.e);
        run.storeMask(d.running);
        stopped.storeMask(d.separated);
    }
}

#undef LANE_INLINE

} // namespace
} // namespace physics
} // namespace tork
