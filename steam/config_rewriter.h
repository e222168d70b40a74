// Points the CM settings of Steam's config.vdf (and of its pending config.vdf.async
// copies) at one region: the "CM" endpoint line and the CM host-name lines.
#pragma once

#include <string>
#include <string_view>

#include "settings/gbk_text.h"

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
