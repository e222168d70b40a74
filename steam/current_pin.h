// Which region Steam is pinned to right now: the region whose catalogue endpoint
// list is the endpoint list of the "CM" pair that Steam reads from its config.vdf.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "platform/path.h"
#include "settings/gbk_text.h"
#include "steam/region_catalogue.h"

namespace steam {

// The CM value Steam reads: SteamCmValue, the value of the first CM pair (key in
// any letter case) of the Steam block, read as the rewrite reads the file. None
// when the block has none; a "CM" in a comment, in a value or outside the block,
// and keys such as "CMWebSocket", do not count.
std::optional<std::string_view> FindCmValue(std::string_view configBytes);

// The index in catalogue of the region whose endpoint list equals
// the config's CM value compared as sets: order, repeats, blanks around the items
// and empty items do not matter, every other byte does. None when the file has no CM
// line or no region matches (a subset or a superset of a list is no match). An empty
// list matches nothing.
std::optional<std::size_t> FindPinnedRegion(std::string_view configBytes,
                                            const RegionCatalogue& catalogue);

// Reads config.vdf at configPath (ConfigFileOf the SteamPath value; the file is
// opened for reading only, sharing reading, writing and deleting, and left as it
// is) and gives FindPinnedRegion of its bytes. An empty path, a missing or an
// unreadable file gives none.
std::optional<std::size_t> ReadPinnedRegion(const platform::Path& configPath,
                                            const RegionCatalogue& catalogue);

}  // namespace steam
