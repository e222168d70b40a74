// Two-byte-aware search and trimming for GBK text.
#include "settings/gbk_text.h"

namespace gbk {

std::size_t Find(std::string_view text, std::string_view needle) {
    if (needle.empty() || needle.size() > text.size()) return npos;
    const std::size_t last = text.size() - needle.size();
    for (std::size_t i = 0; i <= last; i += CharLength(text, i)) {
        if (text.compare(i, needle.size(), needle) == 0) return i;
    }
    return npos;
}

std::string_view Trim(std::string_view text) {
    for (;;) {
        if (!text.empty() && text.front() == ' ') {
            text.remove_prefix(1);
        } else if (text.size() >= 2 && text[0] == '\xA1' && text[1] == '\xA1') {
            text.remove_prefix(2);
        } else {
            break;
        }
    }
    // Walk forward by characters so a trailing A1 A1 is only taken when it is a
    // whole character, never the trail byte of one character plus a lead byte.
    std::size_t end = 0;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t len = CharLength(text, i);
        const bool space =
            text[i] == ' ' || (len == 2 && text[i] == '\xA1' && text[i + 1] == '\xA1');
        i += len;
        if (!space) end = i;
    }
    text.remove_suffix(text.size() - end);
    return text;
}

GbkText AsciiLower(std::string_view text) {
    GbkText out(text);
    for (std::size_t i = 0; i < out.size(); i += CharLength(out, i)) {
        out[i] = AsciiLowerByte(out[i]);
    }
    return out;
}

}  // namespace gbk
