// libFuzzer target for the current-pin reader over any config.vdf bytes:
//   - the CM value it finds is the one a slow second reading of the grammar gives
//     (slow_config.h: the Steam block's first CM child as Windows reads it, when a
//     pair), and lies inside the bytes;
//   - the region it names is the first of the catalogue whose endpoint set (items
//     split at ";", trimmed of spaces and TABs, empty ones dropped) equals the
//     value's, and none when no set does;
//   - the CM pair of any region, put first in a Steam block in front of those bytes
//     with its items turned around, padded with blanks or repeated, pins that
//     region; with the items of one endpoint left out it pins no region.
//
// Input: one control byte (the region and the changes made to its list), then the
// config bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "slow_config.h"
#include "steam/current_pin.h"
#include "steam/region_catalogue.h"

namespace {

void Fail(const char* what) {
    std::fprintf(stderr, "current_pin_fuzz: %s\n", what);
    std::abort();
}

const steam::RegionCatalogue& Catalogue() { return steam::BuiltInRegions(); }

bool Blank(char c) { return c == ' ' || c == '\t'; }

// The CM value Steam reads, found by the slow second reading of the grammar.
std::optional<std::string> SlowCmValue(std::string_view bytes) {
    return slowconfig::SteamCmValue(slowconfig::Read(bytes));
}

std::vector<std::string> SlowItems(std::string_view list) {
    std::vector<std::string> items(1);
    for (const char c : list) {
        if (c == ';') {
            items.emplace_back();
        } else {
            items.back() += c;
        }
    }
    std::vector<std::string> kept;
    for (std::string& item : items) {
        while (!item.empty() && Blank(item.back())) item.pop_back();
        std::size_t lead = 0;
        while (lead < item.size() && Blank(item[lead])) ++lead;
        if (lead < item.size()) kept.push_back(item.substr(lead));
    }
    return kept;
}

std::set<std::string> SlowSet(std::string_view list) {
    const std::vector<std::string> items = SlowItems(list);
    return std::set<std::string>(items.begin(), items.end());
}

std::optional<GbkText> SlowPinnedRegion(const std::optional<std::string>& value) {
    if (!value) return std::nullopt;
    const std::set<std::string> pinned = SlowSet(*value);
    if (pinned.empty()) return std::nullopt;
    for (const steam::Region& region : Catalogue().Regions()) {
        if (SlowSet(region.endpoints) == pinned) return region.name;
    }
    return std::nullopt;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const unsigned control = data[0];
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    const steam::RegionCatalogue& catalogue = Catalogue();

    const std::optional<std::string_view> value = steam::FindCmValue(bytes);
    const std::optional<std::string> expected = SlowCmValue(bytes);
    if (value.has_value() != expected.has_value() || (value && *value != *expected)) {
        Fail("CM value differs from the slow reading's");
    }
    if (value && (value->data() < bytes.data() ||
                  value->data() + value->size() > bytes.data() + bytes.size())) {
        Fail("CM value outside the bytes");
    }
    const std::optional<std::size_t> found = steam::FindPinnedRegion(bytes, catalogue);
    if ((found ? std::optional<GbkText>(catalogue.Regions()[*found].name) : std::nullopt) !=
        SlowPinnedRegion(expected)) {
        Fail("pinned region differs from the set rule");
    }

    // A region's own CM pair, first in a Steam block; a pair after it takes any
    // condition the bytes may start with.
    const steam::Region& chosen = catalogue.Regions()[(control & 15) % catalogue.Size()];
    const GbkText& region = chosen.name;
    std::vector<std::string> items = SlowItems(chosen.endpoints);
    if (control & 16) std::reverse(items.begin(), items.end());
    if (control & 32) items.push_back(items[items.size() / 2]);
    const bool leaveOneOut = (control & 128) != 0;
    if (leaveOneOut) {
        const std::string gone = items.front();
        items.erase(std::remove(items.begin(), items.end(), gone), items.end());
    }
    std::string list;
    for (const std::string& item : items) {
        list += (control & 64) ? " \t" + item + " ;" : item + ";";
    }
    const std::string config =
        "\"InstallConfigStore\"\n{\n\t\"Software\"\n\t{\n\t\t\"Valve\"\n\t\t{\n\t\t\t\"Steam\"\n"
        "\t\t\t{\n\t\t\t\t\"CM\"\t\t\"" +
        list + "\"\n\t\t\t\t\"x\"\t\"y\"\n" + std::string(bytes);
    const std::optional<std::size_t> pinnedIndex = steam::FindPinnedRegion(config, catalogue);
    const std::optional<GbkText> pinned =
        pinnedIndex ? std::optional<GbkText>(catalogue.Regions()[*pinnedIndex].name) : std::nullopt;
    if (leaveOneOut ? pinned == region : pinned != region) {
        Fail("a region's own CM pair first does not pin it, or a part of it does");
    }
    return 0;
}
