// The built-in regions (steam/regions.txt, as the build turns it into the typed
// table): their order and shape, the endpoint rules, the hosts, the lookup by
// name, and agreement with the INI store a user's sections go through.
#include "steam/region_catalogue.h"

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

using Region = steam::Region;

const std::vector<Region>& Regions() { return steam::BuiltInRegions().Regions(); }

TEST(BuiltInRegions, NineRegionsInListOrderWithoutBlanks) {
    std::vector<GbkText> names;
    for (const Region& region : Regions()) {
        names.push_back(region.name);
        for (const std::string& field : {region.name, region.endpoints, region.host.value_or("")}) {
            EXPECT_FALSE(field.empty());
            EXPECT_EQ(field.find_first_of("\r\n \t=[]\""), std::string::npos) << field;
        }
    }
    EXPECT_EQ(names, ExpectedRegions());
}

TEST(BuiltInRegions, EndpointListsFollowThePortRules) {
    const std::map<GbkText, std::size_t> expectedCounts = {
        {Gbk("江苏无锡联通"), 9}, {Gbk("江苏无锡电信"), 9}, {Gbk("香港"), 6},
        {Gbk("新加坡"), 9},       {Gbk("日本东京"), 6},     {Gbk("美国洛杉矶"), 24},
        {Gbk("美国西雅图"), 6},   {Gbk("美国达拉斯"), 6},   {Gbk("澳大利亚悉尼"), 5}};
    const std::vector<std::string> allPorts = {"27017", "27018", "27019"};
    const std::vector<std::string> sydneyShortPorts = {"27017", "27019"};

    std::map<std::string, GbkText> regionOfAddress;
    std::size_t endpointTotal = 0;
    for (const Region& region : Regions()) {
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

TEST(BuiltInRegions, EveryRegionHasItsOwnHost) {
    std::set<std::string> hosts;
    for (const Region& region : Regions()) {
        ASSERT_TRUE(region.host) << region.name;
        hosts.insert(*region.host);
    }
    EXPECT_EQ(hosts.size(), Regions().size());
}

TEST(BuiltInRegions, EveryHostIsOneLabelThePatternAndPort27017) {
    const GbkText& pattern = steam::CmHostPattern();
    EXPECT_EQ(pattern, ".cm.steampowered.com:");
    for (const Region& region : Regions()) {
        const std::string host = region.host.value_or("");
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

TEST(BuiltInRegions, LookupMatchesRegionNamesByteForByte) {
    const steam::RegionCatalogue& catalogue = steam::BuiltInRegions();
    for (const Region& region : Regions()) {
        EXPECT_EQ(catalogue.Find(region.name), &region);
    }
    ASSERT_NE(catalogue.Find(Gbk("美国达拉斯")), nullptr);
    EXPECT_EQ(catalogue.Find(Gbk("美国达拉斯"))->host, "cm01-ord.cm.steampowered.com:27017");
    const GbkText hongKong = Gbk("香港");
    for (const std::string& other :
         {std::string(), std::string("Hong Kong"),
          std::string("\xE9\xA6\x99\xE6\xB8\xAF"),  // UTF-8
          hongKong + " ", " " + hongKong, hongKong.substr(0, 2), Gbk("江苏无锡")}) {
        EXPECT_EQ(catalogue.Find(other), nullptr) << other;
    }
}

// A user's [Server] section that repeats every built-in row, as the INI store
// writes and reads it, changes nothing: the names and lists go through the store
// unchanged.
TEST(BuiltInRegions, GoThroughTheIniStoreUnchanged) {
    IniDocument written;
    for (const Region& region : Regions()) {
        written.SetValue(steam::kUserServerSection, region.name, region.endpoints);
    }
    IniDocument settings;
    ASSERT_TRUE(settings.LoadText(written.ToText()));
    std::vector<GbkText> keys;
    EXPECT_EQ(settings.ListKeys(steam::kUserServerSection, &keys), 9);
    EXPECT_EQ(keys, ExpectedRegions());
    const steam::RegionCatalogue merged = steam::MergeUserRegions(settings);
    ASSERT_EQ(merged.Size(), Regions().size());
    for (std::size_t i = 0; i < merged.Size(); ++i) {
        EXPECT_EQ(merged.Regions()[i].name, Regions()[i].name);
        EXPECT_EQ(merged.Regions()[i].endpoints, Regions()[i].endpoints);
        EXPECT_EQ(merged.Regions()[i].host, Regions()[i].host);
    }
}

}  // namespace
