// Region catalogues for tests: the change a pin to a built-in region asks for, and
// a catalogue made from INI text as it stands (no checks), for lists the merged
// catalogue would refuse.
#pragma once

#include <string>
#include <vector>

#include "settings/ini_document.h"
#include "steam/config_rewriter.h"
#include "steam/region_catalogue.h"

namespace testfiles {

// The change a pin to the built-in region of that name asks for, as the start run
// builds it: its endpoints and its host. No endpoints for a name not built in.
inline ConfigChange PinToBuiltIn(const GbkText& name) {
    ConfigChange change;
    if (const steam::Region* region = steam::BuiltInRegions().Find(name)) {
        change.endpoints = region->endpoints;
        change.hostText = region->host;
    }
    return change;
}

// One region per key of the [Server] section of text, with its value as the list
// and no host.
inline steam::RegionCatalogue RegionsFromIni(const std::string& text) {
    IniDocument doc;
    doc.LoadText(text);
    std::vector<GbkText> names;
    doc.ListKeys(steam::kUserServerSection, &names);
    std::vector<steam::Region> regions;
    for (const GbkText& name : names) {
        regions.push_back(
            steam::Region{name, doc.GetValue(steam::kUserServerSection, name), std::nullopt});
    }
    return steam::RegionCatalogue(std::move(regions));
}

}  // namespace testfiles
