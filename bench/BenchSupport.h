// Pieces shared by the benchmark files and their entry.
#pragma once

namespace tork {
namespace bench {

// Destroys the window, GL context and graphics system that drawn-frame benchmarks share; the
// entry calls it once every benchmark has run.
void releaseSharedScenes();

} // namespace bench
} // namespace tork
