// Region catalogues for tests: the built-in data as a document, loaded once for a
// test binary, and a catalogue made from INI text as it stands (no checks), for
// lists the merged catalogue would refuse.
#pragma once

#include <string>
#include <vector>

#include "settings/ini_document.h"
#include "settings/server_catalogue.h"
#include "steam/region_catalogue.h"

namespace testfiles {

inline const IniDocument& BuiltInCatalogue() {
    static const IniDocument doc = [] {
        IniDocument d;
        d.LoadText(GbkText(ServerCatalogue()));
        return d;
    }();
    return doc;
}

// One region per key of the [Server] section of text, with its value as the list
// and no host.
inline steam::RegionCatalogue RegionsFromIni(const std::string& text) {
    IniDocument doc;
    doc.LoadText(text);
    std::vector<GbkText> names;
    doc.ListKeys(kCatalogueSection, &names);
    std::vector<steam::Region> regions;
    for (const GbkText& name : names) {
        regions.push_back(steam::Region{name, doc.GetValue(kCatalogueSection, name), std::nullopt});
    }
    return steam::RegionCatalogue(std::move(regions));
}

}  // namespace testfiles
