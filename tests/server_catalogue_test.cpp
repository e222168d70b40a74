// The built-in catalogue and host table: shape of the text, the endpoint rules, and
// agreement between the two tables and with the INI store that reads them.
#include "settings/server_catalogue.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "settings/ini_document.h"
#include "test_files.h"

namespace {

using testfiles::Gbk;

// The region list as the user sees it, top to bottom.
std::vector<GbkText> ExpectedRegions() {
    std::vector<GbkText> names;
    for (const char* utf8 : {"江苏无锡联通", "江苏无锡电信", "香港", "新加坡", "日本东京",
                             "美国洛杉矶", "美国西雅图", "美国达拉斯", "澳大利亚悉尼"}) {
        names.push_back(Gbk(utf8));
    }
    return names;
}

std::vector<std::string> Split(const std::string& text, const std::string& separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t cut; (cut = text.find(separator, start)) != std::string::npos;) {
        parts.push_back(text.substr(start, cut - start));
        start = cut + separator.size();
    }
    parts.push_back(text.substr(start));
    return parts;
}

bool IsDottedQuad(const std::string& address) {
    const std::vector<std::string> octets = Split(address, ".");
    if (octets.size() != 4) return false;
    for (const std::string& octet : octets) {
        if (octet.empty() || octet.size() > 3 || (octet.size() > 1 && octet[0] == '0'))
            return false;
        if (octet.find_first_not_of("0123456789") != std::string::npos) return false;
        if (std::stoi(octet) > 255) return false;
    }
    return true;
}

struct Region {
    GbkText name;
    std::string endpoints;
};

std::vector<Region> CatalogueRegions() {
    std::vector<Region> regions;
    const std::vector<std::string> lines = Split(std::string(ServerCatalogue()), "\r\n");
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::size_t equals = lines[i].find('=');
        if (equals == std::string::npos) {
            ADD_FAILURE() << "line without '=': " << lines[i];
            continue;
        }
        regions.push_back({lines[i].substr(0, equals), lines[i].substr(equals + 1)});
    }
    return regions;
}

TEST(ServerCatalogue, TenCrLfLinesWithTheServerHeader) {
    const std::string text(ServerCatalogue());
    const std::vector<std::string> lines = Split(text, "\r\n");
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines[0], std::string("[") + kCatalogueSection + "]");
    EXPECT_EQ(std::string(kCatalogueSection), "Server");
    for (const std::string& line : lines) {
        EXPECT_FALSE(line.empty());
        EXPECT_EQ(line.find_first_of("\r\n \t"), std::string::npos) << line;
    }
    std::vector<GbkText> names;
    for (const Region& region : CatalogueRegions()) names.push_back(region.name);
    EXPECT_EQ(names, ExpectedRegions());
}

TEST(ServerCatalogue, EndpointListsFollowThePortRules) {
    const std::map<GbkText, std::size_t> expectedCounts = {
        {Gbk("江苏无锡联通"), 9}, {Gbk("江苏无锡电信"), 9}, {Gbk("香港"), 6},
        {Gbk("新加坡"), 9},       {Gbk("日本东京"), 6},     {Gbk("美国洛杉矶"), 24},
        {Gbk("美国西雅图"), 6},   {Gbk("美国达拉斯"), 6},   {Gbk("澳大利亚悉尼"), 5}};
    const std::vector<std::string> allPorts = {"27017", "27018", "27019"};
    const std::vector<std::string> sydneyShortPorts = {"27017", "27019"};

    std::map<std::string, GbkText> regionOfAddress;
    std::size_t endpointTotal = 0;
    for (const Region& region : CatalogueRegions()) {
        SCOPED_TRACE(region.endpoints);
        ASSERT_FALSE(region.endpoints.empty());
        EXPECT_NE(region.endpoints.back(), ';');
        const std::vector<std::string> endpoints = Split(region.endpoints, ";");
        EXPECT_EQ(endpoints.size(), expectedCounts.at(region.name));
        endpointTotal += endpoints.size();

        // Group the ports by address, checking that an address's ports are adjacent.
        std::vector<std::pair<std::string, std::vector<std::string>>> groups;
        for (const std::string& endpoint : endpoints) {
            const std::size_t colon = endpoint.find(':');
            ASSERT_NE(colon, std::string::npos) << endpoint;
            const std::string address = endpoint.substr(0, colon);
            EXPECT_TRUE(IsDottedQuad(address)) << endpoint;
            if (groups.empty() || groups.back().first != address) {
                for (const auto& group : groups) EXPECT_NE(group.first, address) << "split ports";
                groups.push_back({address, {}});
            }
            groups.back().second.push_back(endpoint.substr(colon + 1));
        }

        std::size_t shortGroups = 0;
        for (const auto& [address, ports] : groups) {
            const auto [it, fresh] = regionOfAddress.emplace(address, region.name);
            EXPECT_TRUE(fresh) << address << " is listed under two regions";
            if (ports == sydneyShortPorts) {
                ++shortGroups;
            } else {
                EXPECT_EQ(ports, allPorts) << address;
            }
        }
        // Only Sydney has an address without 27018, and exactly one.
        EXPECT_EQ(shortGroups, region.name == Gbk("澳大利亚悉尼") ? 1u : 0u);
    }
    EXPECT_EQ(endpointTotal, 80u);
    EXPECT_EQ(regionOfAddress.size(), 27u);
}

TEST(CmHostTable, SameRegionsInTheSameOrderWithDistinctHosts) {
    const std::vector<CmHostRow>& table = CmHostTable();
    std::vector<GbkText> names;
    std::set<std::string> hosts;
    for (const CmHostRow& row : table) {
        names.push_back(row.region);
        hosts.insert(row.host);
    }
    EXPECT_EQ(names, ExpectedRegions());
    EXPECT_EQ(hosts.size(), table.size());
}

TEST(CmHostTable, EveryHostIsOneLabelThePatternAndPort27017) {
    const GbkText& pattern = CmHostPattern();
    EXPECT_EQ(pattern, ".cm.steampowered.com:");
    for (const CmHostRow& row : CmHostTable()) {
        const std::string host = row.host;
        SCOPED_TRACE(host);
        const std::size_t at = host.find(pattern);
        ASSERT_NE(at, std::string::npos);
        const std::string label = host.substr(0, at);
        EXPECT_FALSE(label.empty());
        EXPECT_EQ(label.find_first_of(".:\" "), std::string::npos);
        EXPECT_EQ(host.substr(at + pattern.size()), "27017");
        EXPECT_EQ(host, gbk::AsciiLower(host));
    }
}

TEST(CmHostTable, LookupMatchesRegionNamesByteForByte) {
    for (const CmHostRow& row : CmHostTable()) {
        EXPECT_STREQ(FindCmHost(row.region), row.host);
    }
    EXPECT_STREQ(FindCmHost(Gbk("美国达拉斯")), "cm01-ord.cm.steampowered.com:27017");
    const GbkText hongKong = Gbk("香港");
    for (const std::string& other :
         {std::string(), std::string("Hong Kong"),
          std::string("\xE9\xA6\x99\xE6\xB8\xAF"),  // UTF-8
          hongKong + " ", " " + hongKong, hongKong.substr(0, 2), Gbk("江苏无锡")}) {
        EXPECT_EQ(FindCmHost(other), nullptr) << other;
    }
}

TEST(ServerCatalogue, LoadsIntoTheIniStoreUnchanged) {
    IniDocument catalogue;
    ASSERT_TRUE(catalogue.LoadText(GbkText(ServerCatalogue())));
    std::vector<GbkText> keys;
    EXPECT_EQ(catalogue.ListKeys(kCatalogueSection, &keys), 9);
    EXPECT_EQ(keys, ExpectedRegions());
    for (const Region& region : CatalogueRegions()) {
        EXPECT_EQ(catalogue.GetValue(kCatalogueSection, region.name), region.endpoints);
    }
    // Nothing is lost or reordered: the canonical form is the text plus its closing line ends.
    EXPECT_EQ(catalogue.ToText(), GbkText(ServerCatalogue()) + "\r\n\r\n");
}

}  // namespace
