// The command line of a desktop shortcut that pins a region and starts Steam
// without showing the window:
//   Varnock.exe --region <name or number> [--options <launch options>]
// Parsing and the usage text only; running the request is the caller's part.
#pragma once

#include <optional>
#include <vector>

#include "settings/gbk_text.h"
#include "settings/ini_document.h"

namespace steam {

// Exit codes of a command-line run.
constexpr int kExitStarted = 0;     // Steam was started
constexpr int kExitRunFailed = 1;   // the run stopped at a failure, after its message
constexpr int kExitUsageError = 2;  // the arguments were not understood; nothing changed

// Title of the usage-error box: "参数错误" (argument error).
constexpr char kUsageErrorTitle[] = "\xB2\xCE\xCA\xFD\xB4\xED\xCE\xF3";
// Title of the box that answers a help request: "用法" (usage).
constexpr char kUsageTitle[] = "\xD3\xC3\xB7\xA8";

enum class CommandLineKind {
    kWindow,      // no arguments: the window, as without a command line
    kRun,         // run the start sequence for region, without the window
    kHelp,        // "--help" or "-h" (ASCII letters in any case: "--Help", "-H") or
                  // "/?", alone: show the usage, change nothing
    kUsageError,  // show the usage with problem, change nothing
};

struct CommandLineRequest {
    CommandLineKind kind = CommandLineKind::kWindow;
    GbkText region;                  // kRun: the catalogue key of the region
    std::optional<GbkText> options;  // kRun: the --options value exactly as given (may
                                     // be empty); none: use the saved options
    GbkText problem;                 // kUsageError: one line saying what was wrong
};

// args: the arguments after the program's own name, already split (by the rules of
// CommandLineToArgvW) and converted to CP936, the program's text, so region names
// compare byte for byte with the catalogue keys and the options go on as typed.
//
// Options are "--region" and "--options", ASCII letters in any case, each followed
// by its value as the next argument or joined with "=" ("--options=-udp"). The
// next argument is the value whatever it looks like, so "--options -udp" gives
// "-udp". A region is a key of the catalogue's Server section, byte for byte, or
// its number in list order (decimal digits without a leading zero, 1 to the number
// of regions).
// Usage errors: an unknown argument, an unknown region, a missing value (the last
// argument, or "--region="), an option given twice, and no --region at all. The
// problem names the argument or region as given, with each control character (bytes
// 0x00-0x1F and 0x7F, a line break say) written as \xNN in upper-case hex, so the
// problem stays one line of plain text.
CommandLineRequest ParseCommandLine(const std::vector<GbkText>& args, const IniDocument& catalogue);

// The text of the usage box: problem (when not empty) and an empty line, the usage
// line with programName (the executable's file name), and the regions numbered in
// list order. Lines end with CR LF.
GbkText UsageText(const GbkText& problem, const IniDocument& catalogue, const GbkText& programName);

}  // namespace steam
