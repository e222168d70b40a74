// Finding the region Steam's config.vdf is pinned to.
#include "steam/current_pin.h"

#include <algorithm>
#include <vector>

#include "platform/file_store.h"
#include "settings/gbk_text.h"
#include "steam/cm_endpoints.h"
#include "steam/config_rewriter.h"

namespace steam {
namespace {

// Sorting and then erasing adjacent repeats turns the split list into a set, so two lists holding
// the same items in another order or with repeats compare equal with ==.
std::vector<std::string_view> SortedSet(std::string_view list) {
    std::vector<std::string_view> items = SplitEndpointList(list);
    std::sort(items.begin(), items.end());
    items.erase(std::unique(items.begin(), items.end()), items.end());
    return items;
}

}  // namespace

std::optional<std::string_view> FindCmValue(std::string_view configBytes) {
    return SteamCmValue(configBytes);
}

std::optional<std::size_t> FindPinnedRegion(std::string_view configBytes,
                                            const RegionCatalogue& catalogue) {
    const std::optional<std::string_view> value = FindCmValue(configBytes);
    if (!value) return std::nullopt;
    const std::vector<std::string_view> pinned = SortedSet(*value);
    // Without this, an empty CM value would equal a region whose list is empty too; returning here
    // makes an empty list match nothing.
    if (pinned.empty()) return std::nullopt;
    const std::vector<Region>& regions = catalogue.Regions();
    // Regions are tried in catalogue order and the first equal set wins; each region's list is
    // split and sorted anew on every call.
    for (std::size_t i = 0; i < regions.size(); ++i) {
        if (SortedSet(regions[i].endpoints) == pinned) return i;
    }
    return std::nullopt;
}

std::optional<std::size_t> ReadPinnedRegion(const platform::Path& configPath,
                                            const RegionCatalogue& catalogue) {
    std::string bytes;
    // Any status other than kOk, a missing file among them, gives none.
    if (filestore::ReadWholeFile(configPath, &bytes).status != filestore::ReadStatus::kOk) {
        return std::nullopt;
    }
    return FindPinnedRegion(bytes, catalogue);
}

}  // namespace steam
