// A stream of its own onto the error stream, with a limit on repeated lines: a system that may
// say the same thing every step (a script error, a body that keeps falling) writes here and
// floods nothing. Lines go to whatever buffer the error stream has when they are written, so a
// redirection made later (a level's own limiter, a test's capture) still sees them.
#pragma once

#include <memory>
#include <ostream>
#include <streambuf>
#include <string>

#include "core/RepeatLimiter.h"

namespace tork {

class LimitedErrorStream {
public:
    // where: what the closing count lines are about ("Scripting", "Collision").
    explicit LimitedErrorStream(std::string where);
    ~LimitedErrorStream();
    LimitedErrorStream(const LimitedErrorStream&) = delete;
    LimitedErrorStream& operator=(const LimitedErrorStream&) = delete;

    std::ostream& stream() { return *output; }
    // Sums up what the limit held back so far and starts it afresh.
    void restart();

private:
    std::string where;
    std::unique_ptr<std::streambuf> forward;
    std::unique_ptr<std::ostream> output;
    std::unique_ptr<RepeatLimiter> limiter;
};

} // namespace tork
