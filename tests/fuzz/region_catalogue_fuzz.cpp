// libFuzzer target for the merged region catalogue: any Steam_parameter.ini bytes,
// loaded as the program loads them, merge into a catalogue where
//   - the nine built-in regions come first, in their order, and added ones follow;
//   - every name is non-empty, without blanks around it, and appears once;
//   - every list is one or more IPv4 endpoints joined by ";" and nothing else, so no
//     quote, brace or line break can reach config.vdf's "CM" value;
//   - every host is a name of Steam's CM domain and a port, so the host lines stay
//     within reach of the next rewrite;
//   - a built-in region keeps its list or its host unless the file gave one;
//   - the same bytes merge to the same catalogue (nothing depends on state).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "settings/ini_document.h"
#include "steam/cm_endpoints.h"
#include "steam/region_catalogue.h"

namespace {

void Fail(const char* what) {
    std::fprintf(stderr, "region_catalogue_fuzz: %s\n", what);
    std::abort();
}

bool OnlyEndpoints(std::string_view list) {
    if (list.empty()) return false;
    std::size_t start = 0;
    for (;;) {
        const std::size_t cut = list.find(';', start);
        const std::string_view item = list.substr(start, cut - start);
        steam::CmEndpoint endpoint;
        if (!steam::ParseEndpoint(item, &endpoint)) return false;
        if (cut == std::string_view::npos) return true;
        start = cut + 1;
    }
}

bool IsCmHost(std::string_view host) {
    const std::string_view pattern = steam::CmHostPattern();
    const std::size_t at = host.find(pattern);
    if (at == std::string_view::npos || at == 0) return false;
    for (std::size_t i = 0; i < at; ++i) {
        const char c = host[i];
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '-' || c == '.';
        if (!ok) return false;
    }
    const std::string_view port = host.substr(at + pattern.size());
    if (port.empty() || port.size() > 5 || port[0] == '0') return false;
    unsigned value = 0;
    for (const char c : port) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    return value <= 65535;
}

bool HasKeys(const IniDocument& settings, const char* section) {
    std::vector<GbkText> keys;
    settings.ListKeys(section, &keys);
    return !keys.empty();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    IniDocument settings;
    settings.LoadText(GbkText(bytes));
    const steam::RegionCatalogue merged = steam::MergeUserRegions(settings);
    const steam::RegionCatalogue& builtIn = steam::BuiltInRegions();

    if (merged.Size() < builtIn.Size()) Fail("a built-in region went missing");
    std::set<GbkText> names;
    for (std::size_t i = 0; i < merged.Size(); ++i) {
        const steam::Region& region = merged.Regions()[i];
        if (i < builtIn.Size() && region.name != builtIn.Regions()[i].name) {
            Fail("the built-in regions are not first, in order");
        }
        if (region.name.empty() || region.name.front() == ' ' || region.name.front() == '\t' ||
            region.name.back() == ' ' || region.name.back() == '\t') {
            Fail("an empty name, or one with blanks around it");
        }
        if (!names.insert(region.name).second) Fail("a name twice");
        if (!OnlyEndpoints(region.endpoints)) Fail("a list that is not only endpoints");
        if (region.host && !IsCmHost(*region.host)) Fail("a host outside the CM domain");
        if (i >= builtIn.Size()) continue;
        const steam::Region& original = builtIn.Regions()[i];
        if (region.endpoints != original.endpoints &&
            !HasKeys(settings, steam::kUserServerSection)) {
            Fail("a built-in list changed without a [Server] section");
        }
        if (region.host != original.host && !HasKeys(settings, steam::kUserHostSection)) {
            Fail("a built-in host changed without a [Host] section");
        }
    }

    const steam::RegionCatalogue again = steam::MergeUserRegions(settings);
    if (again.Size() != merged.Size()) Fail("a second merge differs");
    for (std::size_t i = 0; i < merged.Size(); ++i) {
        const steam::Region& a = merged.Regions()[i];
        const steam::Region& b = again.Regions()[i];
        if (a.name != b.name || a.endpoints != b.endpoints || a.host != b.host) {
            Fail("a second merge differs");
        }
    }
    return 0;
}
