// Text helpers for the program's text type: code page 936 (GBK) bytes.
// A byte of 0x80 or above starts a two-byte character; every search here steps
// over such a character as one unit, so a match never starts at its second byte.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/text.h"

namespace gbk {

constexpr std::size_t npos = std::string_view::npos;

inline bool IsLeadByte(char c) { return static_cast<unsigned char>(c) >= 0x80; }

// Length in bytes of the character that starts at text[i] (1 or 2; 1 at the
// very end when a lead byte has no trail byte).
inline std::size_t CharLength(std::string_view text, std::size_t i) {
    return (IsLeadByte(text[i]) && i + 1 < text.size()) ? 2 : 1;
}

// Case-sensitive search from the first character, trying character starts only.
// Gives the byte offset of the first match, or npos. An empty needle never matches.
std::size_t Find(std::string_view text, std::string_view needle);

inline bool Contains(std::string_view text, std::string_view needle) {
    return Find(text, needle) != npos;
}

// Removes ASCII spaces (0x20) and full-width spaces (A1 A1) at both ends. Tabs and
// other control bytes stay.
std::string_view Trim(std::string_view text);

inline bool IsBlank(std::string_view text) { return Trim(text).empty(); }

// A space or a TAB: the blanks around items of Steam's values and of the user's
// sections (ASCII bytes, so never part of a two-byte character).
inline bool IsSpaceOrTab(char c) { return c == ' ' || c == '\t'; }

// Removes spaces and TABs at both ends.
inline std::string_view TrimSpacesAndTabs(std::string_view text) {
    while (!text.empty() && IsSpaceOrTab(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsSpaceOrTab(text.back())) text.remove_suffix(1);
    return text;
}

// ASCII A-Z as a-z; every other byte as it is.
constexpr char AsciiLowerByte(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Lower-cases ASCII A-Z only; two-byte characters are copied unchanged.
GbkText AsciiLower(std::string_view text);

// Whether a and b are the same bytes but for the case of ASCII letters, compared
// byte by byte as Steam compares its keys (so a trail byte in A-Z folds too; for
// a b of ASCII only, as the program's option names, that never matters).
inline bool EqualsAsciiNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (AsciiLowerByte(a[i]) != AsciiLowerByte(b[i])) return false;
    }
    return true;
}

}  // namespace gbk
