// Which region Steam is pinned to right now: the region whose catalogue endpoint
// list is the endpoint list of the "CM" line in Steam's config.vdf.
#pragma once

#include <optional>
#include <string_view>

#include "platform/path.h"
#include "settings/gbk_text.h"
#include "steam/region_catalogue.h"

namespace steam {

// The value of the first line of configBytes whose key is "CM": optional spaces and
// TABs, the four bytes "CM" with its quotes, optional spaces or TABs, then a quoted value
// (returned without its quotes; the rest of the line, a CR included, does not
// matter). Lines end at LF. None when no line has that shape; keys such as
// "CMWebSocket" or "cm" are other keys. Steam writes the key once, in its Steam block.
std::optional<std::string_view> FindCmValue(std::string_view configBytes);

// The name of the catalogue region whose endpoint list equals
// the config's CM value compared as sets: order, repeats, blanks around the items
// and empty items do not matter, every other byte does. None when the file has no CM
// line or no region matches (a subset or a superset of a list is no match). An empty
// list matches nothing.
std::optional<GbkText> FindPinnedRegion(std::string_view configBytes,
                                        const RegionCatalogue& catalogue);

// Reads config.vdf at configPath (ConfigFileOf the SteamPath value; the file is
// opened for reading only, sharing reading, writing and deleting, and left as it
// is) and gives FindPinnedRegion of its bytes. An empty path, a missing or an
// unreadable file gives none.
std::optional<GbkText> ReadPinnedRegion(const platform::Path& configPath,
                                        const RegionCatalogue& catalogue);

}  // namespace steam
