// Points the CM settings of Steam's config.vdf (and of its pending config.vdf.async
// copies) at one region, or takes them out: the "CM" endpoint line and the CM
// host-name lines. The line transforms are fast and know nothing of the file's
// structure; before a result replaces a file that reads as a KeyValues tree, it
// must read as the same tree but for the change that was asked for.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_store.h"
#include "platform/path.h"
#include "settings/gbk_text.h"
#include "steam/cm_endpoints.h"

// The pin transform, free of any file or OS work. bytes is the whole file: it is
// split into lines at LF (stepping over two-byte characters, so an LF that is the
// trail byte of one does not end a line). A line holding kCmKeyMarker becomes
//   TAB*4 "CM" TAB*2 "<endpoints>" LF
// otherwise, when hostText is given, a line holding hostPattern becomes
// TAB*5 <*hostText> LF; every other line, host lines too when hostText is null, is
// kept with its CR and gets an LF. Searches are case-sensitive and never start at
// the trail byte of a character; an empty hostPattern matches nothing. NUL bytes
// are ordinary bytes.
std::string RewriteConfigText(std::string_view bytes, std::string_view endpoints,
                              const GbkText* hostText, std::string_view hostPattern);

// The unpin transform, over the same lines: a line holding kCmKeyMarker is dropped;
// a line holding hostPattern is dropped, and when the line after it, without one
// CR at its end and trimmed of spaces and TABs, is "{", that block goes too: the
// lines up to and including the "}" line that closes it, counting the lines that
// are "{" or "}" in the same way (to the end of the text when it never closes).
// Every other line is kept with its CR and gets an LF.
std::string UnpinConfigText(std::string_view bytes, std::string_view hostPattern);

// Whether some line holds kCmKeyMarker, found as the transforms find it.
bool HasCmLine(std::string_view bytes);

// What to do to a config file.
struct ConfigChange {
    enum class Kind { kPin, kUnpin };
    Kind kind = Kind::kPin;
    GbkText endpoints;                // kPin: the CM value, copied unchanged
    std::optional<GbkText> hostText;  // kPin: host name + ":port" for the host lines;
                                      // none: host lines are left as they are
};

enum class ConfigFileRole {
    kMain,         // config.vdf
    kPendingCopy,  // a config.vdf.async... copy beside it
};

// What the file step is to do with one file, decided from its bytes alone.
struct ConfigPlan {
    enum class Outcome {
        kRewrite,        // replace the file with bytes
        kLeaveAlone,     // nothing to do: the file is missing and stays so
        kNoPlaceForPin,  // a pin found neither a CM line nor the Steam block
        kUnsafeShape,    // the rewrite would change the tree beyond the change
    };
    Outcome outcome = Outcome::kLeaveAlone;
    std::string bytes;  // kRewrite: the new content
};

// The decision for one file. bytes is its content, or none when it does not exist.
//
// Unpin: UnpinConfigText; a missing file is left missing.
// Pin: a missing config.vdf, or one that is empty or holds only blanks (space,
// TAB, CR, LF), becomes the fresh tree
//   "InstallConfigStore" { "Software" { "Valve" { "Steam" { "CM" "<endpoints>" } } } }
// one item a line, indented with TABs, LF ends. A missing pending copy (gone since
// the folder was listed) is not created. A file with a CM line gets
// RewriteConfigText. A file without one gets the CM line inserted right after the
// "{" line of the block InstallConfigStore > Software > Valve > Steam (keys found as
// Steam finds them, without regard to ASCII case; the key alone on its line, quoted,
// and "{" alone on the next, each line without one final CR and trimmed of spaces
// and TABs), and then RewriteConfigText; when there is no such block (or the file
// does not read as a tree), kNoPlaceForPin. A file that the change leaves as it was
// still gets kRewrite with its own bytes: the file step writes it as before.
//
// The check: when the old bytes read as a KeyValues tree, the new ones must read as
// the tree the change asks for, else kUnsafeShape. For a pin that is the same tree
// where every pair keyed "CM" has the value endpoints (quoted) and, with hostText,
// every key holding hostPattern is hostText (unquoted), conditions kept; an
// insertion adds exactly one pair "CM" "<endpoints>" as the first child of the
// Steam block. For an unpin it is the same tree without every node whose key is
// "CM" or holds hostPattern. Keys and values compare byte for byte, quoting
// included. So a CM or host key that the line rule cannot see (one not quoted, or
// behind the lead byte of a two-byte character) is refused as well: the change
// would not be the one asked for. Old bytes that do not read as a tree are not checked: there is no
// structure to keep. The fresh tree is checked like an insertion into an empty
// Steam block, so endpoints that would not read back as one value are refused too.
// The input is read once for the check and the output once.
ConfigPlan PlanConfigRewrite(std::optional<std::string_view> bytes, const ConfigChange& change,
                             ConfigFileRole role);

// How long a config file held by another program (a virus scanner, a sync tool)
// is waited for before the write fails: the sum of the waits between attempts.
inline constexpr unsigned kBriefLockWindowMs = 2000;

// Runs attempt until it succeeds, fails for a reason other than a brief lock, or
// the waits between attempts add up to kBriefLockWindowMs. The waits start short
// and grow; each goes through wait, so the window stays responsive. Gives the
// last attempt's result.
template <typename Attempt, typename IsBriefLock>
auto RetryBriefLocks(Attempt attempt, IsBriefLock isBriefLock,
                     const std::function<void(unsigned)>& wait) {
    constexpr unsigned kFirstWaitMs = 50;
    constexpr unsigned kLongestWaitMs = 400;
    unsigned waited = 0;
    unsigned next = kFirstWaitMs;
    for (;;) {
        auto result = attempt();
        if (!isBriefLock(result) || waited >= kBriefLockWindowMs) return result;
        const unsigned step = std::min(next, kBriefLockWindowMs - waited);
        wait(step);
        waited += step;
        next = std::min(next * 2, kLongestWaitMs);
    }
}

// How one file's rewrite ended.
enum class RewriteResult {
    kRewritten,      // the file holds the new bytes
    kWriteFailed,    // it could not be read or replaced; it is as it was
    kNoPlaceForPin,  // not pinned: no CM line and no Steam block
    kUnsafeShape,    // not changed: the rewrite would have damaged its tree
    kLeftAlone,      // nothing to do (a missing pending copy, an unpin of a missing file)
};

// A rewrite's result with, for kWriteFailed, the step that failed (the read, or the
// replace's own step) and the system's error code.
struct RewriteOutcome {
    RewriteResult result = RewriteResult::kLeftAlone;
    bool readFailed = false;  // kWriteFailed at the read; otherwise failedStep says where
    filestore::WriteStep failedStep = filestore::WriteStep::kNone;
    std::uint32_t error = 0;
};

// Rewrites one of Steam's config files in place. Runs on the window thread; keeps no
// state between calls, and holds the whole file in memory from the read to the
// write. It shows nothing: the caller decides what the user is told.
class ConfigRewriter {
  public:
    // wait keeps the window responsive while a briefly locked file is waited for.
    explicit ConfigRewriter(std::function<void(unsigned ms)> wait);

    // Reads the file, decides with PlanConfigRewrite and, for kRewrite, clears
    // read-only (and hidden, system) and replaces the file in one step; a file that
    // is left as it was keeps its attributes too. A sharing or lock violation on the
    // read or the replace is retried for kBriefLockWindowMs. When the file exists but
    // cannot be read, or the replace fails (a missing folder included), the file is
    // left as it was: kWriteFailed.
    RewriteOutcome Rewrite(const platform::Path& path, const ConfigChange& change,
                           ConfigFileRole role) const;

  private:
    std::function<void(unsigned)> wait_;
};
