// Shortcut command line: the parser and the usage text.
#include "steam/command_line.h"

#include <string>
#include <string_view>

namespace steam {
namespace {

constexpr std::string_view kRegionOption = "--region";
constexpr std::string_view kOptionsOption = "--options";
constexpr std::string_view kUnpinOption = "--unpin";
// The region value that asks for the fastest region: "fastest" or "最快".
constexpr std::string_view kFastestValue = "fastest";
constexpr std::string_view kFastestValueZh = "\xD7\xEE\xBF\xEC";

// "未知的参数: ", "未知的地区: ", "缺少参数值: ", "参数重复: ", "缺少参数: "
constexpr char kUnknownArgument[] = "\xCE\xB4\xD6\xAA\xB5\xC4\xB2\xCE\xCA\xFD: ";
constexpr char kUnknownRegion[] = "\xCE\xB4\xD6\xAA\xB5\xC4\xB5\xD8\xC7\xF8: ";
constexpr char kMissingValue[] = "\xC8\xB1\xC9\xD9\xB2\xCE\xCA\xFD\xD6\xB5: ";
constexpr char kRepeated[] = "\xB2\xCE\xCA\xFD\xD6\xD8\xB8\xB4: ";
constexpr char kMissingOption[] = "\xC8\xB1\xC9\xD9\xB2\xCE\xCA\xFD: ";
// "不能同时使用: "
constexpr char kConflicting[] = "\xB2\xBB\xC4\xDC\xCD\xAC\xCA\xB1\xCA\xB9\xD3\xC3: ";

// "用法: ", " --region <地区或序号> [--options <启动参数>]"
constexpr char kUsageHead[] = "\xD3\xC3\xB7\xA8: ";
constexpr char kUsageArguments[] =
    " --region <\xB5\xD8\xC7\xF8\xBB\xF2\xD0\xF2\xBA\xC5>"
    " [--options <\xC6\xF4\xB6\xAF\xB2\xCE\xCA\xFD>]";
// The second usage line, under the first: " --unpin [--options <启动参数>]"
constexpr char kUsageUnpinArguments[] = " --unpin [--options <\xC6\xF4\xB6\xAF\xB2\xCE\xCA\xFD>]";
// "--region 最快 (或 fastest): 先测速, 再固定到最快的地区."
constexpr char kFastestNote[] =
    "--region \xD7\xEE\xBF\xEC (\xBB\xF2 fastest): \xCF\xC8\xB2\xE2\xCB\xD9, "
    "\xD4\xD9\xB9\xCC\xB6\xA8\xB5\xBD\xD7\xEE\xBF\xEC\xB5\xC4\xB5\xD8\xC7\xF8.";
// "--unpin: 取消固定, 由 Steam 自己选择服务器."
constexpr char kUnpinNote[] =
    "--unpin: \xC8\xA1\xCF\xFB\xB9\xCC\xB6\xA8, \xD3\xC9 Steam "
    "\xD7\xD4\xBC\xBA\xD1\xA1\xD4\xF1\xB7\xFE\xCE\xF1\xC6\xF7.";
// "地区:"
constexpr char kRegionsHead[] = "\xB5\xD8\xC7\xF8:";
// "不带 --options 时使用已保存的启动参数."
constexpr char kSavedOptionsNote[] =
    "\xB2\xBB\xB4\xF8 --options \xCA\xB1\xCA\xB9\xD3\xC3\xD2\xD1\xB1\xA3\xB4\xE6\xB5\xC4"
    "\xC6\xF4\xB6\xAF\xB2\xCE\xCA\xFD.";
constexpr char kNewLine[] = "\r\n";

bool EqualsAsciiNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

bool IsHelpRequest(std::string_view arg) {
    return EqualsAsciiNoCase(arg, "--help") || EqualsAsciiNoCase(arg, "-h") || arg == "/?";
}

// The region key that value names, or none.
std::optional<GbkText> ResolveRegion(const GbkText& value, const std::vector<GbkText>& regions) {
    for (const GbkText& region : regions) {
        if (value == region) return region;
    }
    // A number is written as the list shows it: no sign, no leading zero.
    if (value.empty() || value.size() > 3 || value[0] == '0') return std::nullopt;
    std::size_t number = 0;
    for (char c : value) {
        if (c < '0' || c > '9') return std::nullopt;
        number = number * 10 + static_cast<std::size_t>(c - '0');
    }
    if (number < 1 || number > regions.size()) return std::nullopt;
    return regions[number - 1];
}

// An argument as a problem shows it: control characters escaped (CP936 trail bytes
// are 0x40 and up, so these bytes are never part of a double-byte character).
GbkText Shown(std::string_view arg) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    GbkText out;
    for (const char c : arg) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        } else {
            out += c;
        }
    }
    return out;
}

CommandLineRequest UsageError(GbkText problem) {
    CommandLineRequest request;
    request.kind = CommandLineKind::kUsageError;
    request.problem = std::move(problem);
    return request;
}

}  // namespace

CommandLineRequest ParseCommandLine(const std::vector<GbkText>& args,
                                    const RegionCatalogue& catalogue) {
    CommandLineRequest request;
    if (args.empty()) return request;
    if (args.size() == 1 && IsHelpRequest(args[0])) {
        request.kind = CommandLineKind::kHelp;
        return request;
    }

    std::vector<GbkText> regions;
    for (const Region& region : catalogue.Regions()) regions.push_back(region.name);
    std::optional<GbkText> regionValue;
    bool unpin = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (EqualsAsciiNoCase(arg, kUnpinOption)) {
            if (unpin) return UsageError(kRepeated + GbkText(kUnpinOption));
            unpin = true;
            continue;
        }
        const std::size_t equals = arg.find('=');
        const std::string_view name = arg.substr(0, equals);
        const bool isRegion = EqualsAsciiNoCase(name, kRegionOption);
        if (!isRegion && !EqualsAsciiNoCase(name, kOptionsOption)) {
            return UsageError(kUnknownArgument + Shown(args[i]));
        }
        const GbkText optionName(isRegion ? kRegionOption : kOptionsOption);
        GbkText value;
        if (equals != std::string_view::npos) {
            value = GbkText(arg.substr(equals + 1));
        } else if (i + 1 < args.size()) {
            value = args[++i];
        } else {
            return UsageError(kMissingValue + optionName);
        }
        if (isRegion) {
            if (regionValue) return UsageError(kRepeated + optionName);
            // "--region=" names no region: say what is missing, not that "" is unknown.
            if (value.empty()) return UsageError(kMissingValue + optionName);
            regionValue = value;
        } else {
            if (request.options) return UsageError(kRepeated + optionName);
            request.options = value;
        }
    }
    if (unpin) {
        if (regionValue) {
            return UsageError(kConflicting + GbkText(kUnpinOption) + ", " + GbkText(kRegionOption));
        }
        request.kind = CommandLineKind::kRun;
        request.action = CommandLineAction::kUnpin;
        return request;
    }
    if (!regionValue) return UsageError(kMissingOption + GbkText(kRegionOption));
    if (EqualsAsciiNoCase(*regionValue, kFastestValue) || *regionValue == kFastestValueZh) {
        request.kind = CommandLineKind::kRun;
        request.action = CommandLineAction::kPinFastest;
        return request;
    }
    const std::optional<GbkText> region = ResolveRegion(*regionValue, regions);
    if (!region) return UsageError(kUnknownRegion + Shown(*regionValue));
    request.kind = CommandLineKind::kRun;
    request.region = *region;
    return request;
}

GbkText UsageText(const GbkText& problem, const RegionCatalogue& catalogue,
                  const GbkText& programName) {
    GbkText text;
    if (!problem.empty()) text += problem + kNewLine + kNewLine;
    text += kUsageHead + programName + kUsageArguments + kNewLine;
    // The second form lines up under the first: as many spaces as the head, which
    // is two characters (four bytes) of CP936 text, the colon and a space.
    text += GbkText(6, ' ') + programName + kUsageUnpinArguments + kNewLine + kNewLine;
    text += GbkText(kFastestNote) + kNewLine + kUnpinNote + kNewLine + kNewLine;
    text += GbkText(kRegionsHead) + kNewLine;
    const std::vector<Region>& regions = catalogue.Regions();
    for (std::size_t i = 0; i < regions.size(); ++i) {
        text += std::to_string(i + 1) + "  " + regions[i].name + kNewLine;
    }
    text += kNewLine;
    text += kSavedOptionsNote;
    return text;
}

}  // namespace steam
