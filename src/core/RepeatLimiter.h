// Keeps a flood of one message from burying everything else: while a limiter lives, each kind of
// line written to a stream (the same text apart from quoted names and numbers) is passed on a few
// times, and when the limiter ends one line per kind says how many more were held back.
#pragma once

#include <iosfwd>
#include <streambuf>
#include <string>
#include <unordered_map>
#include <vector>

namespace tork {

class RepeatLimiter : public std::streambuf {
public:
    static constexpr int DEFAULT_PER_KIND = 5;

    // From here on, lines written to stream go through the limiter; where names what they are
    // about (a file's path) in the closing count lines.
    explicit RepeatLimiter(std::string where, std::ostream& stream, int perKind = DEFAULT_PER_KIND);
    // Gives the stream back and writes "<where>: N more lines like <example> not shown" for each
    // kind that was held back.
    ~RepeatLimiter() override;
    RepeatLimiter(const RepeatLimiter&) = delete;
    RepeatLimiter& operator=(const RepeatLimiter&) = delete;

    // What makes two lines the same kind: the text with quoted parts and digit runs blanked.
    static std::string kindOf(const std::string& line);

protected:
    int_type overflow(int_type ch) override;
    std::streamsize xsputn(const char* text, std::streamsize count) override;
    int sync() override;

private:
    struct Kind {
        int shown = 0;
        unsigned long long held = 0;
        std::string example;
    };

    void endLine();
    void forward(const std::string& text);

    std::ostream& stream;
    std::streambuf* original;
    std::string where;
    int perKind;
    std::string line;
    std::unordered_map<std::string, Kind> kinds;
    std::vector<std::string> heldKinds; // in the order their first line was held back
};

} // namespace tork
