// Helpers shared by the audio tests: an environment variable set for one scope, and captured
// error output split into lines.
#pragma once

#include <stdlib.h>

#include <sstream>
#include <string>
#include <vector>

namespace tork::test {

class ScopedEnv {
public:
    ScopedEnv(const char* variable, const char* value) : name(variable) {
        if (const char* old = getenv(variable)) {
            hadValue = true;
            previous = old;
        }
        setenv(variable, value, 1);
    }
    ~ScopedEnv() {
        if (hadValue)
            setenv(name.c_str(), previous.c_str(), 1);
        else
            unsetenv(name.c_str());
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name;
    std::string previous;
    bool hadValue = false;
};

// SDL's dummy driver: a real output that plays into nothing, in real time.
inline ScopedEnv dummyAudioDriver() {
    return ScopedEnv("SDL_AUDIODRIVER", "dummy");
}

inline std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

} // namespace tork::test
