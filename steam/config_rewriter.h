// Points the CM settings of Steam's config.vdf (and of its pending config.vdf.async
// copies) at one region: the "CM" endpoint line and the CM host-name lines.
#pragma once

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>

#include "platform/path.h"
#include "settings/gbk_text.h"
#include "settings/ini_document.h"
#include "steam/notifier.h"

// The key of Steam's CM endpoint line: quote, C, M, quote.
inline constexpr std::string_view kCmKeyMarker = "\"CM\"";

// The line transform, free of any file or OS work. bytes is the whole file: it is
// split into lines at LF (stepping over two-byte characters, so an LF that is the
// trail byte of one does not end a line). A line holding kCmKeyMarker becomes
//   TAB*4 "CM" TAB*2 "<endpoints>" LF
// otherwise a line holding hostPattern becomes TAB*5 <*hostText> LF, or is dropped
// when hostText is null; every other line is kept with its CR and gets an LF.
// Searches are case-sensitive and never start at the trail byte of a character;
// an empty hostPattern matches nothing. NUL bytes are ordinary bytes.
std::string RewriteConfigText(std::string_view bytes, std::string_view endpoints,
                              const GbkText* hostText, std::string_view hostPattern);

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

// Rewrites one of Steam's config files in place for a region. Runs on the window
// thread; keeps no state between calls, and holds the whole file in memory from
// the read to the write. Failures are shown through the notifier.
class ConfigRewriter {
  public:
    // catalogue: the document holding the built-in region catalogue. Both are
    // borrowed and must outlive the rewriter. wait keeps the window responsive
    // while a briefly locked file is waited for.
    ConfigRewriter(const IniDocument& catalogue, steam::Notifier& notifier,
                   std::function<void(unsigned ms)> wait);

    // Clears read-only (and hidden, system), reads the file, rewrites its CM lines
    // with the region's endpoint list and CM host, and replaces the file in one step.
    // A missing file in an existing folder is written as an empty file. A sharing or
    // lock violation on the read or the replace is retried for kBriefLockWindowMs.
    // When the file exists but cannot be read, or the replace fails, the file is
    // left as it was, the write-failure message is shown and the result is false.
    bool Rewrite(const platform::Path& path, const GbkText& region) const;

  private:
    const IniDocument& catalogue_;
    steam::Notifier& notifier_;
    std::function<void(unsigned)> wait_;
};
