// The command line of a desktop shortcut that pins a region (or the fastest one, or
// takes the pin back) and starts Steam without showing the window:
//   Varnock.exe --region <name, number, fastest or 最快> [--options <launch options>]
//   Varnock.exe --unpin [--options <launch options>]
// Parsing and the usage text only; running the request is the caller's part.
#pragma once

#include <optional>
#include <vector>

#include "settings/gbk_text.h"
#include "steam/region_catalogue.h"

namespace steam {

// Exit codes of a command-line run.
constexpr int kExitStarted = 0;     // Steam was started
constexpr int kExitRunFailed = 1;   // the run stopped at a failure, after its message
constexpr int kExitUsageError = 2;  // the arguments were not understood; nothing changed

enum class CommandLineKind {
    kWindow,      // no arguments: the window, as without a command line
    kRun,         // run the start sequence (action), without the window
    kHelp,        // "--help" or "-h" (ASCII letters in any case: "--Help", "-H") or
                  // "/?", alone: show the usage, change nothing
    kUsageError,  // show the usage with problem, change nothing
};

// What a kRun request does to Steam's configuration.
enum class CommandLineAction {
    kPin,         // pin region
    kPinFastest,  // measure every region once and pin the one that answered first
    kUnpin,       // take the pin back
};

struct CommandLineRequest {
    CommandLineKind kind = CommandLineKind::kWindow;
    CommandLineAction action = CommandLineAction::kPin;  // kRun
    std::optional<std::size_t> region;  // kRun, kPin: the index of the catalogue region
    std::optional<GbkText> options;     // kRun: the --options value exactly as given (may
                                        // be empty); none: use the saved options
    GbkText problem;                    // kUsageError: one line saying what was wrong
};

// args: the arguments after the program's own name, already split (by the rules of
// CommandLineToArgvW) and converted to CP936, the program's text, so region names
// compare byte for byte with the catalogue names and the options go on as typed.
//
// Options are "--region" and "--options", ASCII letters in any case, each followed
// by its value as the next argument or joined with "=" ("--options=-udp"). The
// next argument is the value whatever it looks like, so "--options -udp" gives
// "-udp". A region is the name of a catalogue region, byte for byte, or
// its number in list order (decimal digits without a leading zero, 1 to the number
// of regions).
// "--region fastest" (ASCII letters in any case) or "--region 最快" asks for the
// fastest region (kPinFastest) instead of a name. "--unpin", in any case, takes no
// value and asks for kUnpin; it does not go with --region.
// Usage errors: an unknown argument, an unknown region, a missing value (the last
// argument, or "--region="), an option given twice, --unpin with --region, and
// neither --region nor --unpin. The problem names the argument or region as given,
// with each control character (bytes 0x00-0x1F and 0x7F, a line break say) written
// as \xNN in upper-case hex, so the problem stays one line of plain text.
CommandLineRequest ParseCommandLine(const std::vector<GbkText>& args,
                                    const RegionCatalogue& catalogue);

// The text of the usage box: problem (when not empty) and an empty line, the usage
// line with programName (the executable's file name), and the regions numbered in
// list order. Lines end with CR LF.
GbkText UsageText(const GbkText& problem, const RegionCatalogue& catalogue,
                  const GbkText& programName);

}  // namespace steam
