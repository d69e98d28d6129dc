/*
 * Installs itself as the stream's buffer and gathers characters into a line. At each newline,
 * endLine keys the line by kindOf and forwards it to the stream's own buffer until that kind's
 * quota is used, then only counts it. The destructor ends a partial line the same way, restores
 * the buffer and writes the counts.
 */
#include "core/RepeatLimiter.h"

#include <cctype>
#include <ostream>
#include <utility>

namespace tork {

RepeatLimiter::RepeatLimiter(std::string whereText, std::ostream& target, int limitPerKind)
    : stream(target), original(target.rdbuf()), where(std::move(whereText)),
      perKind(limitPerKind < 1 ? 1 : limitPerKind) {
    stream.rdbuf(this);
}

RepeatLimiter::~RepeatLimiter() {
    if (!line.empty()) endLine();
    stream.rdbuf(original);
    for (const std::string& key : heldKinds) {
        const Kind& kind = kinds[key];
        stream << where << ": " << kind.held << " more line" << (kind.held == 1 ? "" : "s") << " like \""
               << kind.example << "\" not shown" << std::endl;
    }
}

std::string RepeatLimiter::kindOf(const std::string& text) {
    std::string key;
    key.reserve(text.size());
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            // Quote marks stay in the key while the text between them drops, so lines naming "a"
            // and "bb" share a kind.
            quoted = !quoted;
            key += c;
        } else if (quoted) {
            continue;
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            // A digit run becomes one '#': "frame 12 of 300" keys as "frame # of #".
            if (key.empty() || key.back() != '#') key += '#';
        } else {
            key += c;
        }
    }
    return key;
}

void RepeatLimiter::forward(const std::string& text) {
    original->sputn(text.data(), static_cast<std::streamsize>(text.size()));
}

void RepeatLimiter::endLine() {
    std::string text;
    text.swap(line);
    // A line ended by the destructor may lack its newline; the kind is judged without it.
    const bool ended = !text.empty() && text.back() == '\n';
    const std::string body = ended ? text.substr(0, text.size() - 1) : text;
    Kind& kind = kinds[kindOf(body)];
    if (kind.shown < perKind) {
        ++kind.shown;
        forward(text);
        return;
    }
    // The first held line becomes the summary's example and sets the order of the summaries.
    if (kind.held++ == 0) {
        kind.example = body;
        heldKinds.push_back(kindOf(body));
    }
}

RepeatLimiter::int_type RepeatLimiter::overflow(int_type ch) {
    if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
    line += traits_type::to_char_type(ch);
    if (line.back() == '\n') endLine();
    return ch;
}

std::streamsize RepeatLimiter::xsputn(const char* text, std::streamsize count) {
    for (std::streamsize i = 0; i < count; ++i) {
        line += text[i];
        if (text[i] == '\n') endLine();
    }
    return count;
}

int RepeatLimiter::sync() {
    // Part of a line is kept until its end: the whole line decides whether it is shown.
    return original->pubsync();
}

} // namespace tork
