// Shortcut command line: the parser and the usage text.
#include "steam/command_line.h"
#include "varnock_texts.h"

#include <string>
#include <string_view>

#include "settings/gbk_text.h"

namespace steam {
namespace {

constexpr std::string_view kRegionOption = "--region";
constexpr std::string_view kOptionsOption = "--options";
constexpr std::string_view kUnpinOption = "--unpin";
// The region value that asks for the fastest region: "fastest" or "最快".
constexpr std::string_view kFastestValue = "fastest";
constexpr char kNewLine[] = "\r\n";

bool IsHelpRequest(std::string_view arg) {
    return gbk::EqualsAsciiNoCase(arg, "--help") || gbk::EqualsAsciiNoCase(arg, "-h") ||
           arg == "/?";
}

// The index of the catalogue region that value names (its name, or its number in
// the list), or none.
std::optional<std::size_t> ResolveRegion(const GbkText& value, const RegionCatalogue& catalogue) {
    const std::vector<Region>& regions = catalogue.Regions();
    if (const Region* named = catalogue.Find(value)) {
        return static_cast<std::size_t>(named - regions.data());
    }
    // A number is written as the list shows it: no sign, no leading zero.
    if (value.empty() || value.size() > 3 || value[0] == '0') return std::nullopt;
    std::size_t number = 0;
    for (char c : value) {
        if (c < '0' || c > '9') return std::nullopt;
        number = number * 10 + static_cast<std::size_t>(c - '0');
    }
    if (number < 1 || number > regions.size()) return std::nullopt;
    return number - 1;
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

    std::optional<GbkText> regionValue;
    bool unpin = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (gbk::EqualsAsciiNoCase(arg, kUnpinOption)) {
            if (unpin) return UsageError(texts::kRepeated + GbkText(kUnpinOption));
            unpin = true;
            continue;
        }
        const std::size_t equals = arg.find('=');
        const std::string_view name = arg.substr(0, equals);
        const bool isRegion = gbk::EqualsAsciiNoCase(name, kRegionOption);
        if (!isRegion && !gbk::EqualsAsciiNoCase(name, kOptionsOption)) {
            return UsageError(texts::kUnknownArgument + Shown(args[i]));
        }
        const GbkText optionName(isRegion ? kRegionOption : kOptionsOption);
        GbkText value;
        if (equals != std::string_view::npos) {
            value = GbkText(arg.substr(equals + 1));
        } else if (i + 1 < args.size()) {
            value = args[++i];
        } else {
            return UsageError(texts::kMissingValue + optionName);
        }
        if (isRegion) {
            if (regionValue) return UsageError(texts::kRepeated + optionName);
            // "--region=" names no region: say what is missing, not that "" is unknown.
            if (value.empty()) return UsageError(texts::kMissingValue + optionName);
            regionValue = value;
        } else {
            if (request.options) return UsageError(texts::kRepeated + optionName);
            request.options = value;
        }
    }
    if (unpin) {
        if (regionValue) {
            return UsageError(texts::kConflicting + GbkText(kUnpinOption) + ", " +
                              GbkText(kRegionOption));
        }
        request.kind = CommandLineKind::kRun;
        request.action = CommandLineAction::kUnpin;
        return request;
    }
    if (!regionValue) return UsageError(texts::kMissingOption + GbkText(kRegionOption));
    if (gbk::EqualsAsciiNoCase(*regionValue, kFastestValue) ||
        *regionValue == texts::kFastestValue) {
        request.kind = CommandLineKind::kRun;
        request.action = CommandLineAction::kPinFastest;
        return request;
    }
    const std::optional<std::size_t> region = ResolveRegion(*regionValue, catalogue);
    if (!region) return UsageError(texts::kUnknownRegion + Shown(*regionValue));
    request.kind = CommandLineKind::kRun;
    request.region = region;
    return request;
}

GbkText UsageText(const GbkText& problem, const RegionCatalogue& catalogue,
                  const GbkText& programName) {
    GbkText text;
    if (!problem.empty()) text += problem + kNewLine + kNewLine;
    text += texts::kUsageHead + programName + texts::kUsageArguments + kNewLine;
    // The second form lines up under the first: as many spaces as the head, which
    // is two characters (four bytes) of CP936 text, the colon and a space.
    text += GbkText(6, ' ') + programName + texts::kUsageUnpinArguments + kNewLine + kNewLine;
    text += GbkText(texts::kFastestNote) + kNewLine + texts::kUnpinNote + kNewLine + kNewLine;
    text += GbkText(texts::kRegionsHead) + kNewLine;
    const std::vector<Region>& regions = catalogue.Regions();
    for (std::size_t i = 0; i < regions.size(); ++i) {
        text += std::to_string(i + 1) + "  " + regions[i].name + kNewLine;
    }
    text += kNewLine;
    text += texts::kSavedOptionsNote;
    return text;
}

}  // namespace steam
