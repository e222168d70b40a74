// Finding the region Steam's config.vdf is pinned to.
#include "steam/current_pin.h"

#include <algorithm>
#include <vector>

#include "platform/file_store.h"
#include "settings/gbk_text.h"
#include "settings/server_catalogue.h"
#include "steam/cm_endpoints.h"

namespace steam {
namespace {

// The value of line when its key is "CM". LF, CR and the quote are ASCII bytes that
// are never the trail byte of a CP936 character or part of a UTF-8 sequence, so
// plain byte searches find them in either encoding.
std::optional<std::string_view> CmValueOfLine(std::string_view line) {
    std::size_t p = 0;
    while (p < line.size() && gbk::IsSpaceOrTab(line[p])) ++p;
    if (line.compare(p, kCmKeyMarker.size(), kCmKeyMarker) != 0) return std::nullopt;
    p += kCmKeyMarker.size();
    while (p < line.size() && gbk::IsSpaceOrTab(line[p])) ++p;
    if (p >= line.size() || line[p] != '"') return std::nullopt;
    const std::size_t close = line.find('"', p + 1);
    if (close == std::string_view::npos) return std::nullopt;
    return line.substr(p + 1, close - p - 1);
}

std::vector<std::string_view> SortedSet(std::string_view list) {
    std::vector<std::string_view> items = SplitEndpointList(list);
    std::sort(items.begin(), items.end());
    items.erase(std::unique(items.begin(), items.end()), items.end());
    return items;
}

}  // namespace

std::optional<std::string_view> FindCmValue(std::string_view configBytes) {
    std::size_t start = 0;
    while (start < configBytes.size()) {
        const std::size_t lf = configBytes.find('\n', start);
        const std::size_t end = lf == std::string_view::npos ? configBytes.size() : lf;
        if (const auto value = CmValueOfLine(configBytes.substr(start, end - start))) {
            return value;
        }
        start = end + 1;
    }
    return std::nullopt;
}

std::optional<GbkText> FindPinnedRegion(std::string_view configBytes,
                                        const RegionCatalogue& catalogue) {
    const std::optional<std::string_view> value = FindCmValue(configBytes);
    if (!value) return std::nullopt;
    const std::vector<std::string_view> pinned = SortedSet(*value);
    if (pinned.empty()) return std::nullopt;
    for (const Region& region : catalogue.Regions()) {
        if (SortedSet(region.endpoints) == pinned) return region.name;
    }
    return std::nullopt;
}

std::optional<GbkText> ReadPinnedRegion(const platform::Path& configPath,
                                        const RegionCatalogue& catalogue) {
    std::string bytes;
    if (filestore::ReadWholeFile(configPath, &bytes).status != filestore::ReadStatus::kOk) {
        return std::nullopt;
    }
    return FindPinnedRegion(bytes, catalogue);
}

}  // namespace steam
