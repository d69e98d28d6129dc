// A scoped sample: counter readings at construction and destruction, recorded by the profiler.
#pragma once

#include <cstdint>
#include <string>

namespace tork {

class ProfileScope {
public:
    ProfileScope(const std::string& name, const bool& enabled);
    ~ProfileScope();

    ProfileScope(const ProfileScope&) = delete;
    ProfileScope& operator=(const ProfileScope&) = delete;

private:
    std::string name;
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    bool enabled = false;
};

} // namespace tork
