#include "core/LimitedErrorStream.h"

#include <iostream>
#include <utility>

namespace tork {

namespace {

// Writes into whatever buffer the error stream has at the time of writing.
class ToErrorStream : public std::streambuf {
protected:
    int_type overflow(int_type ch) override {
        if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
        std::cerr.put(traits_type::to_char_type(ch));
        return ch;
    }
    std::streamsize xsputn(const char* text, std::streamsize count) override {
        std::cerr.write(text, count);
        return count;
    }
    int sync() override {
        std::cerr.flush();
        return 0;
    }
};

} // namespace

LimitedErrorStream::LimitedErrorStream(std::string whereText)
    : where(std::move(whereText)), forward(std::make_unique<ToErrorStream>()),
      output(std::make_unique<std::ostream>(forward.get())) {
    restart();
}

LimitedErrorStream::~LimitedErrorStream() {
    // The limiter's closing lines go out before the stream it writes them to.
    limiter.reset();
}

void LimitedErrorStream::restart() {
    limiter.reset();
    limiter = std::make_unique<RepeatLimiter>(where, *output);
}

} // namespace tork
