// A name as the diagnostics show it: in double quotes, so an empty name or one with blanks
// still reads as one.
#pragma once

#include <string>

namespace tork {

inline std::string quoted(const std::string& text) {
    return "\"" + text + "\"";
}

} // namespace tork
