// Preloaded into the game by bench/startup/first-frame-time: at the first buffer swap it
// prints the milliseconds since QUILLISK_EXEC_US (microseconds of the wall clock taken just
// before exec) and ends the process. Not part of the game.
#include <dlfcn.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

extern "C" void SDL_GL_SwapWindow(void* window) {
    using Swap = void (*)(void*);
    static const Swap realSwap = reinterpret_cast<Swap>(dlsym(RTLD_NEXT, "SDL_GL_SwapWindow"));
    if (realSwap) realSwap(window);
    const auto now = std::chrono::duration_cast<std::chrono::microseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    const char* exec = std::getenv("QUILLISK_EXEC_US");
    const long long start = exec ? std::atoll(exec) : 0;
    std::fprintf(stdout, "first frame after %.1f ms\n", static_cast<double>(now - start) / 1000.0);
    std::fflush(stdout);
    _exit(0);
}
