// The config transforms' line rules read the slow, plain way: the text split into
// lines at every LF that is not the trail byte of a two-byte character, each line
// searched on its own. The unit tests and the fuzz targets hold the fast transforms
// against these.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "settings/gbk_text.h"

namespace linerules {

// The text the line rules look for: the key "CM" with its quotes.
inline constexpr std::string_view kCmKeyMarker = "\"CM\"";

inline std::vector<std::string_view> Lines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == '\n') {
            lines.push_back(text.substr(start, i - start));
            start = ++i;
        } else {
            i += gbk::CharLength(text, i);
        }
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

// A pin: a line holding the "CM" key becomes the CM line with endpoints; else one
// holding pattern becomes the host line (or stays, without a host); every line ends
// with LF.
inline std::string Pin(std::string_view text, std::string_view endpoints, const GbkText* host,
                       std::string_view pattern) {
    std::string out;
    for (std::string_view line : Lines(text)) {
        if (gbk::Contains(line, kCmKeyMarker)) {
            out.append("\t\t\t\t\"CM\"\t\t\"").append(endpoints).append("\"\n");
        } else if (host && gbk::Contains(line, pattern)) {
            out.append("\t\t\t\t\t").append(*host).push_back('\n');
        } else {
            out.append(line).push_back('\n');
        }
    }
    return out;
}

// '{' or '}' for a line that is that brace once one final CR and the spaces and
// TABs around it are gone, else NUL.
inline char Brace(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = gbk::TrimSpacesAndTabs(line);
    return line == "{" || line == "}" ? line[0] : '\0';
}

// An unpin: lines holding the "CM" key go; a line holding pattern goes, and with
// it the block that follows when the next line is "{", up to its closing "}".
inline std::string Unpin(std::string_view text, std::string_view pattern) {
    const std::vector<std::string_view> lines = Lines(text);
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (gbk::Contains(lines[i], pattern)) {
            if (i + 1 < lines.size() && Brace(lines[i + 1]) == '{') {
                int depth = 0;
                for (++i; i < lines.size(); ++i) {
                    if (Brace(lines[i]) == '{') ++depth;
                    if (Brace(lines[i]) == '}' && --depth == 0) break;
                }
            }
        } else if (!gbk::Contains(lines[i], kCmKeyMarker)) {
            out.append(lines[i]).push_back('\n');
        }
    }
    return out;
}

}  // namespace linerules
