/*
 * Times the 4x4 matrix product, a 3x3 matrix applied to 3- and 2-component vectors, and lookups in
 * the name tables. Each iteration hands its inputs to DoNotOptimize, so the work cannot be
 * computed once and hoisted out of the loop.
 */
#include <benchmark/benchmark.h>

#include <string>

#include "core/Matrix3.h"
#include "core/Matrix4.h"
#include "core/NameTables.h"

using namespace tork;

static void BM_Matrix4Product(benchmark::State& state) {
    Matrix4 a = Matrix4::perspective(60.0f, 16.0f / 9.0f, 0.9f, 5000.0f);
    const Matrix4 b = Matrix4::lookAt(Vec3(1, 2, -10), Vec3(0, 0, 0), Vec3(0, 1, 0));
    for (auto _ : state) {
        // Treating a as possibly changed each pass forces the product to be recomputed every
        // iteration.
        benchmark::DoNotOptimize(a);
        Matrix4 r = a * b;
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_Matrix4Product);

static void BM_Matrix3TimesVector(benchmark::State& state) {
    const Matrix3 m = Matrix3::rotationDegrees(37.0f) * Matrix3::scale(2.0f, 3.0f);
    Vec3 v3(1.0f, 2.0f, 1.0f);
    Vec2 v2(3.0f, -4.0f);
    for (auto _ : state) {
        benchmark::DoNotOptimize(v3);
        benchmark::DoNotOptimize(v2);
        Vec3 r3 = m * v3;
        Vec2 r2 = m * v2;
        benchmark::DoNotOptimize(r3);
        benchmark::DoNotOptimize(r2);
    }
}
BENCHMARK(BM_Matrix3TimesVector);

static void BM_NameTableLookup(benchmark::State& state) {
    const std::string names[] = {"CARRY_CHICKEN_SWIM", "THROW LURE", "IDLE", "NOT A NAME"};
    const std::string track = "sound_INGAME_FROG_diveinwater";
    // The table references are fetched before the loop, so only the find calls are timed.
    const auto& anims = animStateFromName();
    const auto& sounds = soundIdFromName();
    const auto& toName = animStateToName();
    // Each iteration makes four name lookups, one sound lookup and one reverse lookup from state
    // to name.
    for (auto _ : state) {
        for (const std::string& name : names) {
            auto it = anims.find(name);
            benchmark::DoNotOptimize(it);
        }
        auto s = sounds.find(track);
        benchmark::DoNotOptimize(s);
        auto n = toName.find(animation::SWIM_FOX_EAT);
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_NameTableLookup);
