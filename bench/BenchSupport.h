// Pieces shared by the benchmark files and their entry.
#pragma once

namespace tork {
namespace bench {

// Destroys the window, GL context and graphics system that drawn-frame benchmarks share; the
// entry calls it once every benchmark has run.
void releaseSharedScenes();

// Destroys the 100,000-particle scene, if a benchmark built it; the entry calls it once every
// benchmark has run, before it takes its block away.
void releaseParticleScene();

} // namespace bench
} // namespace tork
