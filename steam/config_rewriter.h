// Points the CM settings of Steam's config.vdf (and of its pending config.vdf.async
// copies) at one region, or takes them out: the "CM" pairs and the CM host blocks,
// found by their role in the file as Steam reads it, and checked token by token
// before the result replaces the file.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_store.h"
#include "platform/path.h"
#include "settings/gbk_text.h"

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

// How one file's rewrite ended.
enum class RewriteResult {
    kRewritten,      // the file holds the new bytes
    kWriteFailed,    // it could not be read or replaced; it is as it was
    kNoPlaceForPin,  // not pinned: no CM line and no Steam block
    kUnsafeShape,    // not changed: the rewrite would have damaged its tree
    kLeftAlone,      // nothing to do (a missing pending copy, an unpin of a missing file)
};

// A change of a text: the bytes [begin, end) of the old text give way to text.
struct Splice {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::string text;
};

// What the file step is to do with one file, decided from its bytes alone: the
// result its rewrite is to have (never kWriteFailed, which only the file step
// meets) and, for kRewritten, the new content as splices of the old bytes, in order
// and none overlapping; none when the file stays as it is.
struct ConfigPlan {
    RewriteResult outcome = RewriteResult::kLeftAlone;
    std::vector<Splice> splices;

    // The new content: old with the splices made.
    std::string NewBytes(std::string_view old) const;
    // The same as pieces in order, each either a stretch of old or a splice's text,
    // borrowed from old and from the plan.
    std::vector<std::string_view> NewPieces(std::string_view old) const;
};

// The decision for one file. bytes is its content, or none when it does not exist.
// The file is read as Steam reads it (steam::KvReader), and the change is made to
// tokens by their role in the tree, never to text that only looks like a key:
//
// Pin: every key equal to "CM" in any letter case whose value is a string gets the
// value endpoints (quoted); with hostText, every key holding the CM host pattern
// whose value is a block becomes hostText (unquoted). A line that holds only such a
// CM pair is written anew as TAB*4 <key> TAB*2 "<endpoints>" LF, a line that holds
// only such a host key as TAB*5 <hostText> LF; elsewhere only the token changes.
// Where the block InstallConfigStore > Software > Valve > Steam that Windows reads
// (keys as Steam finds them: the first match at each level, ASCII case folded,
// blocks under a condition false on Windows passed over) has no CM pair as its
// first CM child, the line TAB*4 "CM" TAB*2 "<endpoints>" LF goes in as its first
// child, on the line after its "{" (after a comment there); where more follows the
// "{" on its line, the pair goes in right after it: { "CM" "<endpoints>" ... With no such block and
// no CM pair anywhere: kNoPlaceForPin. A missing config.vdf, or one whose text is
// empty or blank, becomes the fresh tree
//   "InstallConfigStore" { "Software" { "Valve" { "Steam" { "CM" "<endpoints>" } } } }
// one item a line, indented with TABs, LF ends. A missing pending copy (gone since
// the folder was listed) is not created.
// Unpin: every such CM pair and host block goes, with its conditions: whole lines
// where they hold nothing else, else just its tokens. A missing file stays missing.
//
// Comments, values and block keys that only look like CM or a host, conditions,
// #include lines, the trailing bytes after where the tree ends and the tail after a
// NUL are kept byte for byte. A text that does not end in LF gets one (unless
// trailing bytes end it). A file that the change leaves as it was still gets
// kRewritten with no splices: the file step writes it as before.
//
// The check: the new bytes are read again and compared with the old token by token,
// in one pass: they must be the same tokens with the same roles but for the CM
// values, the host keys, and the pairs inserted or removed. Else, and for a change
// that would remove the root key or leave a non-empty text blank: kUnsafeShape.
// Where the text is read again, only the stretches around the edits are built.
ConfigPlan PlanConfigRewrite(std::optional<std::string_view> bytes, const ConfigChange& change,
                             ConfigFileRole role);

// The CM value Steam reads from a config.vdf's bytes: the value (without quotes,
// escapes as written) of the first CM child of the Steam block Windows reads, found
// as PlanConfigRewrite finds it, when that child is a pair; else none.
std::optional<std::string_view> SteamCmValue(std::string_view bytes);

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

    // Reads the file, decides with PlanConfigRewrite and, for kRewritten, clears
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
