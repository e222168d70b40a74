// Built-in server data: the region catalogue (INI text, one endpoint list per region)
// and the region-to-CM-host table. Both are fixed for the life of the program.
#pragma once

#include <string_view>
#include <vector>

#include "settings/gbk_text.h"

// The catalogue's only section; its keys are the region names (CP936) in list order.
constexpr const char* kCatalogueSection = "Server";

// Ten lines joined by CR LF, none after the last: "[Server]", then one
// "region=endpoint;endpoint;..." line per region. Each list is copied unchanged
// into Steam's config.vdf, so its order is the order Steam receives.
std::string_view ServerCatalogue();

// One CM host per region, same regions in the same order as the catalogue.
struct CmHostRow {
    const char* region;  // CP936 region name, as in the catalogue
    const char* host;    // host name + ":27017", no quotes
};

const std::vector<CmHostRow>& CmHostTable();

// Host text of the first row whose region equals region byte for byte, in table
// order; nullptr when none does.
const char* FindCmHost(std::string_view region);

// "." + the CM domain all hosts share + ":" (".cm.steampowered.com:"): how the
// config rewriter recognises a host-name line. Derived from the host table.
const GbkText& CmHostPattern();
