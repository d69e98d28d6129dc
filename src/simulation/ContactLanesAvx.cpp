// Built for AVX (see CMakeLists.txt) and run only where the processor has it: the contact
// passes with 8-wide registers. Nothing but the lane code may live here.
#include <immintrin.h>

#include "simulation/ContactLanePass.h"
#include "simulation/ContactLanes.h"

namespace tork {
namespace physics {

namespace {

struct Avx {
    using V = __m256;
    static constexpr int WIDTH = 8;
    [[gnu::always_inline]] static V set1(float x) { return _mm256_set1_ps(x); }
    [[gnu::always_inline]] static V load(const float* p) { return _mm256_loadu_ps(p); }
    [[gnu::always_inline]] static V loadMask(const std::uint32_t* p) {
        return _mm256_castsi256_ps(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)));
    }
    [[gnu::always_inline]] static void store(float* p, V x) { _mm256_storeu_ps(p, x); }
    [[gnu::always_inline]] static void storeMask(std::uint32_t* p, V x) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), _mm256_castps_si256(x));
    }
    [[gnu::always_inline]] static bool anySet(V x) { return _mm256_movemask_ps(x) != 0; }
    [[gnu::always_inline]] static V add(V a, V b) { return _mm256_add_ps(a, b); }
    [[gnu::always_inline]] static V sub(V a, V b) { return _mm256_sub_ps(a, b); }
    [[gnu::always_inline]] static V mul(V a, V b) { return _mm256_mul_ps(a, b); }
    [[gnu::always_inline]] static V div(V a, V b) { return _mm256_div_ps(a, b); }
    [[gnu::always_inline]] static V sqrt(V a) { return _mm256_sqrt_ps(a); }
    [[gnu::always_inline]] static V bitAnd(V a, V b) { return _mm256_and_ps(a, b); }
    [[gnu::always_inline]] static V bitOr(V a, V b) { return _mm256_or_ps(a, b); }
    [[gnu::always_inline]] static V bitXor(V a, V b) { return _mm256_xor_ps(a, b); }
    [[gnu::always_inline]] static V andNot(V a, V b) { return _mm256_andnot_ps(b, a); }
    // Ordered and quiet, as the 4-wide cmplt and cmpgt: false for NaN.
    [[gnu::always_inline]] static V less(V a, V b) { return _mm256_cmp_ps(a, b, _CMP_LT_OQ); }
    [[gnu::always_inline]] static V greater(V a, V b) { return _mm256_cmp_ps(a, b, _CMP_GT_OQ); }
};

} // namespace

void runContactPassesAvx(ContactLanes& lanes, int passes) {
    contactPasses<Avx>(lanes, passes);
}

} // namespace physics
} // namespace tork
