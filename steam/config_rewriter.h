// Points the CM settings of Steam's config.vdf (and of its pending config.vdf.async
// copies) at one region: the "CM" endpoint line and the CM host-name lines.
#pragma once

#include <string>
#include <string_view>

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

// Rewrites one of Steam's config files in place for a region. Runs on the window
// thread; keeps no state between calls, and holds the whole file in memory from
// the read to the write. Failures are shown through the notifier, not returned.
class ConfigRewriter {
  public:
    // catalogue: the document holding the built-in region catalogue. Both are
    // borrowed and must outlive the rewriter.
    ConfigRewriter(const IniDocument& catalogue, steam::Notifier& notifier);

    // Clears read-only (and hidden, system), reads the file, rewrites its CM lines
    // with the region's endpoint list and CM host, and replaces the file in one step.
    // A missing file in an existing folder is written as an empty file. When the
    // file exists but cannot be read, or the replace fails, the file is left as it
    // was and the write-failure message is shown.
    void Rewrite(const GbkText& path, const GbkText& region) const;

  private:
    const IniDocument& catalogue_;
    steam::Notifier& notifier_;
};
