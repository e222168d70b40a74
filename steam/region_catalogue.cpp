// The merged region catalogue: the built-in data, then the user's sections.
#include "steam/region_catalogue.h"

#include <algorithm>

#include "settings/gbk_text.h"
#include "steam/cm_endpoints.h"
#include "varnock_regions.h"

namespace steam {
namespace {

// The items of list that are IPv4 endpoints, joined by ";": only such text reaches
// the quoted "CM" value of config.vdf, so no quote or brace can.
GbkText ValidEndpoints(std::string_view list) {
    GbkText out;
    for (std::string_view item : SplitEndpointList(list)) {
        CmEndpoint endpoint;
        if (!ParseEndpoint(item, &endpoint)) continue;
        if (!out.empty()) out += ';';
        out += item;
    }
    return out;
}

bool IsHostNameByte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.';
}

// "name.<CM domain>:port": the host lines are found again by CmHostPattern, so a
// host outside the CM domain would leave them beyond the reach of the next run.
bool IsCmHost(std::string_view text) {
    const std::string_view pattern = CmHostPattern();  // ".<domain>:"
    const std::size_t at = text.find(pattern);
    if (at == std::string_view::npos || at == 0) return false;
    if (!std::all_of(text.begin(),
                     text.begin() + static_cast<std::ptrdiff_t>(at + pattern.size() - 1),
                     IsHostNameByte)) {
        return false;
    }
    const std::string_view port = text.substr(at + pattern.size());
    if (port.empty() || port.size() > 5 || port.front() == '0') return false;
    unsigned value = 0;
    for (const char c : port) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    return value >= 1 && value <= 65535;
}

Region* FindIn(std::vector<Region>& regions, std::string_view name) {
    for (Region& region : regions) {
        if (region.name == name) return &region;
    }
    return nullptr;
}

}  // namespace

const Region* RegionCatalogue::Find(std::string_view name) const {
    for (const Region& region : regions_) {
        if (region.name == name) return &region;
    }
    return nullptr;
}

const RegionCatalogue& BuiltInRegions() {
    static const RegionCatalogue catalogue = [] {
        std::vector<Region> regions;
        for (const BuiltInRegion& row : kBuiltInRegions) {
            regions.push_back(Region{GbkText(row.name), GbkText(row.endpoints), GbkText(row.host)});
        }
        return RegionCatalogue(std::move(regions));
    }();
    return catalogue;
}

const GbkText& CmHostPattern() {
    // The part of the first host after its first label, up to and including ":".
    static const GbkText pattern = [] {
        const std::string_view host = kBuiltInRegions[0].host;
        const std::size_t dot = host.find('.');
        const std::size_t colon = host.find(':', dot);
        return GbkText(host.substr(dot, colon + 1 - dot));
    }();
    return pattern;
}

RegionCatalogue MergeUserRegions(const IniDocument& settings) {
    std::vector<Region> regions = BuiltInRegions().Regions();

    std::vector<GbkText> keys;
    settings.ListKeys(kUserServerSection, &keys);
    for (const GbkText& key : keys) {
        const GbkText name(gbk::TrimSpacesAndTabs(key));
        const GbkText endpoints = ValidEndpoints(settings.GetValue(kUserServerSection, key));
        if (name.empty() || endpoints.empty()) continue;
        if (Region* known = FindIn(regions, name)) {
            known->endpoints = endpoints;
        } else {
            regions.push_back(Region{name, endpoints, std::nullopt});
        }
    }

    settings.ListKeys(kUserHostSection, &keys);
    for (const GbkText& key : keys) {
        const GbkText value(gbk::TrimSpacesAndTabs(settings.GetValue(kUserHostSection, key)));
        Region* region = FindIn(regions, gbk::TrimSpacesAndTabs(key));
        if (region && IsCmHost(value)) region->host = value;
    }
    return RegionCatalogue(std::move(regions));
}

}  // namespace steam
