/*
 * Runs the contact passes over a ContactLanes block with 4-wide SSE registers, and hands off to
 * the 8-wide AVX build only when the caller asks for width and the processor supports AVX. Sse
 * supplies the vector operations that the contactPasses template is written against. Its loads and
 * stores are unaligned, so the lane arrays need no 16-byte alignment.
 */
#include "simulation/ContactLanes.h"

#include <emmintrin.h>

#include "simulation/ContactLanePass.h"

namespace tork {
namespace physics {

namespace {

// 4-wide registers: every x86-64 processor has them.
struct Sse {
    using V = __m128;
    static constexpr int WIDTH = 4;
    [[gnu::always_inline]] static V set1(float x) { return _mm_set1_ps(x); }
    [[gnu::always_inline]] static V load(const float* p) { return _mm_loadu_ps(p); }
    // Reinterprets the mask words' bits as floats without any numeric conversion, so an all-ones
    // lane stays all-ones and works with bitAnd and bitOr.
    [[gnu::always_inline]] static V loadMask(const std::uint32_t* p) {
        return _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    }
    [[gnu::always_inline]] static void store(float* p, V x) { _mm_storeu_ps(p, x); }
    [[gnu::always_inline]] static void storeMask(std::uint32_t* p, V x) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_castps_si128(x));
    }
    // movemask gathers only each lane's sign bit, which is enough because each mask lane has all
    // bits set or none.
    [[gnu::always_inline]] static bool anySet(V x) { return _mm_movemask_ps(x) != 0; }
    [[gnu::always_inline]] static V add(V a, V b) { return _mm_add_ps(a, b); }
    [[gnu::always_inline]] static V sub(V a, V b) { return _mm_sub_ps(a, b); }
    [[gnu::always_inline]] static V mul(V a, V b) { return _mm_mul_ps(a, b); }
    [[gnu::always_inline]] static V div(V a, V b) { return _mm_div_ps(a, b); }
    [[gnu::always_inline]] static V sqrt(V a) { return _mm_sqrt_ps(a); }
    [[gnu::always_inline]] static V bitAnd(V a, V b) { return _mm_and_ps(a, b); }
    [[gnu::always_inline]] static V bitOr(V a, V b) { return _mm_or_ps(a, b); }
    [[gnu::always_inline]] static V bitXor(V a, V b) { return _mm_xor_ps(a, b); }
    // Computes a & ~b; the intrinsic negates its first operand, hence the swapped arguments.
    [[gnu::always_inline]] static V andNot(V a, V b) { return _mm_andnot_ps(b, a); }
    [[gnu::always_inline]] static V less(V a, V b) { return _mm_cmplt_ps(a, b); }
    [[gnu::always_inline]] static V greater(V a, V b) { return _mm_cmpgt_ps(a, b); }
};

} // namespace

void runContactPasses(ContactLanes& lanes, int passes, bool wide) {
    // Checked once: the processor and its operating system both have to keep the 8-wide state.
    static const bool avx = __builtin_cpu_supports("avx");
    if (wide && avx) return runContactPassesAvx(lanes, passes);
    contactPasses<Sse>(lanes, passes);
}

} // namespace physics
} // namespace tork
