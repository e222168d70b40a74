// The regions the program offers: the nine built in, with what a user put in the
// [Server] and [Host] sections of Steam_parameter.ini merged in. One typed list
// that the region list, the latency column, the current pin, the command line and
// the config rewrite all read.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "settings/gbk_text.h"
#include "settings/ini_document.h"

namespace steam {

struct Region {
    GbkText name;       // CP936; the list row's text and the shortcut's region name
    GbkText endpoints;  // "a.b.c.d:port;..." as written into config.vdf's "CM" value
    // "host:port" written into the CM host lines; none leaves them as they are.
    std::optional<GbkText> host;
};

class RegionCatalogue {
  public:
    RegionCatalogue() = default;
    explicit RegionCatalogue(std::vector<Region> regions) : regions_(std::move(regions)) {}

    const std::vector<Region>& Regions() const { return regions_; }
    std::size_t Size() const { return regions_.size(); }
    // The region of that name, byte for byte; nullptr when there is none.
    const Region* Find(std::string_view name) const;

  private:
    std::vector<Region> regions_;
};

// The sections of Steam_parameter.ini a user may add to mend or extend the list.
constexpr char kUserServerSection[] = "Server";
constexpr char kUserHostSection[] = "Host";

// The built-in regions, in list order: the rows of steam/regions.txt, each with its
// host.
const RegionCatalogue& BuiltInRegions();

// "." + the CM domain every built-in host shares + ":" (".cm.steampowered.com:"):
// how the config rewriter recognises a host-name line. Taken from the first
// built-in region's host (make_regions.py holds every host to that domain).
const GbkText& CmHostPattern();

// The built-in regions with the user's sections of settings merged in:
// - [Server] name=endpoint list: a built-in name gets that list instead of its own;
//   any other name adds a region after the built-in ones, in file order. Only the
//   items that are IPv4 endpoints (ParseEndpoint) are kept, joined by ";"; an
//   entry with none is ignored.
// - [Host] name=host:port: the host of a region of the list, built in or added.
//   It must be a CM host of Steam's CM domain (letters, digits, "-" and "." with
//   CmHostPattern in it, then a port 1-65535); anything else is ignored. A region
//   added without a host leaves the host lines of config.vdf as they are.
// Names are taken without the spaces and TABs around them; a blank one is ignored.
RegionCatalogue MergeUserRegions(const IniDocument& settings);

}  // namespace steam
