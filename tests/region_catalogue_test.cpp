// The merged region catalogue: the built-in regions, mended or extended by the
// [Server] and [Host] sections of Steam_parameter.ini.
#include "steam/region_catalogue.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "settings/ini_document.h"
#include "test_files.h"

namespace {

using steam::Region;
using testfiles::Gbk;

steam::RegionCatalogue Merge(const std::string& utf8Ini) {
    IniDocument settings;
    settings.LoadText(Gbk(utf8Ini));
    return steam::MergeUserRegions(settings);
}

std::vector<GbkText> Names(const steam::RegionCatalogue& catalogue) {
    std::vector<GbkText> names;
    for (const Region& r : catalogue.Regions()) names.push_back(r.name);
    return names;
}

const GbkText kHongKongHost = "cm2-hkg1.cm.steampowered.com:27017";

TEST(RegionCatalogue, BuiltInRegionsHaveTheirListsAndHosts) {
    const steam::RegionCatalogue& builtIn = steam::BuiltInRegions();
    ASSERT_EQ(builtIn.Size(), 9u);
    for (const Region& r : builtIn.Regions()) {
        EXPECT_FALSE(r.endpoints.empty()) << r.name;
        EXPECT_TRUE(r.host.has_value()) << r.name;
    }
    const Region* hongKong = builtIn.Find(Gbk("香港"));
    ASSERT_NE(hongKong, nullptr);
    EXPECT_EQ(hongKong->host, kHongKongHost);
    EXPECT_EQ(builtIn.Find(Gbk("香港 ")), nullptr) << "names compare byte for byte";
    EXPECT_EQ(Names(Merge("[Steam]\r\nparameter=-udp\r\n")), Names(builtIn));
}

TEST(RegionCatalogue, UserSectionsMendAndExtendTheList) {
    struct Case {
        const char* name;
        std::string ini;                       // UTF-8, converted to the program's CP936
        std::vector<std::string> added;        // names after the nine, in order
        std::string region;                    // a region to look at
        std::optional<std::string> endpoints;  // its list; none: the built-in one
        std::optional<std::string> host;       // its host; "" for none
    };
    const Case cases[] = {
        {"a built-in list replaced; its host stays",
         "[Server]\r\n香港=10.0.0.1:27017;10.0.0.2:27018\r\n",
         {},
         "香港",
         "10.0.0.1:27017;10.0.0.2:27018",
         "cm2-hkg1.cm.steampowered.com:27017"},
        {"a new region after the nine, no host",
         "[Server]\r\n首尔=10.1.0.1:27017\r\n东京二=10.1.0.2:27017\r\n",
         {"首尔", "东京二"},
         "首尔",
         "10.1.0.1:27017",
         ""},
        {"a new region with its host",
         "[Server]\r\n首尔=10.1.0.1:27017\r\n[Host]\r\n首尔=cm1-icn1.cm.steampowered.com:27017\r\n",
         {"首尔"},
         "首尔",
         "10.1.0.1:27017",
         "cm1-icn1.cm.steampowered.com:27017"},
        {"a built-in host replaced",
         "[Host]\r\n香港=cm4-hkg1.cm.steampowered.com:27019\r\n",
         {},
         "香港",
         std::nullopt,
         "cm4-hkg1.cm.steampowered.com:27019"},
        {"only the endpoints of a list are kept: nothing that could leave the quotes",
         "[Server]\r\n香港= 10.0.0.1:27017 ;x\"}{;10.0.0.2:99999;;10.0.0.3:1\r\n",
         {},
         "香港",
         "10.0.0.1:27017;10.0.0.3:1",
         "cm2-hkg1.cm.steampowered.com:27017"},
        {"a list without one endpoint is ignored",
         "[Server]\r\n香港=cm2-hkg1.cm.steampowered.com:27017\r\n新区=\r\n坏区=1.2.3:4\r\n",
         {},
         "香港",
         std::nullopt,
         "cm2-hkg1.cm.steampowered.com:27017"},
        {"names lose the blanks around them; a blank name is ignored",
         "[Server]\r\n 香港\t=10.0.0.1:1\r\n =10.0.0.2:1\r\n",
         {},
         "香港",
         "10.0.0.1:1",
         "cm2-hkg1.cm.steampowered.com:27017"},
        {"a host outside the CM domain, or with a bad port, is ignored",
         "[Host]\r\n香港=evil.example.com:27017\r\n新加坡=cm1-sgp1.cm.steampowered.com:0\r\n"
         "日本东京=\"x\".cm.steampowered.com:1\r\n美国西雅图=.cm.steampowered.com:1\r\n",
         {},
         "香港",
         std::nullopt,
         "cm2-hkg1.cm.steampowered.com:27017"},
        {"a host for a region that is not in the list adds nothing",
         "[Host]\r\n首尔=cm1-icn1.cm.steampowered.com:27017\r\n",
         {},
         "香港",
         std::nullopt,
         "cm2-hkg1.cm.steampowered.com:27017"},
        {"other sections are not read",
         "[Steam]\r\n香港=10.0.0.1:1\r\n[server]\r\n首尔=10.1.0.1:1\r\n",
         {},
         "香港",
         std::nullopt,
         "cm2-hkg1.cm.steampowered.com:27017"},
    };
    for (const Case& c : cases) {
        const steam::RegionCatalogue merged = Merge(c.ini);
        std::vector<GbkText> expectedNames = Names(steam::BuiltInRegions());
        for (const std::string& added : c.added) expectedNames.push_back(Gbk(added));
        EXPECT_EQ(Names(merged), expectedNames) << c.name;
        const Region* region = merged.Find(Gbk(c.region));
        ASSERT_NE(region, nullptr) << c.name;
        EXPECT_EQ(region->endpoints, c.endpoints
                                         ? GbkText(*c.endpoints)
                                         : steam::BuiltInRegions().Find(Gbk(c.region))->endpoints)
            << c.name;
        EXPECT_EQ(region->host, c.host->empty() ? std::nullopt : std::optional<GbkText>(*c.host))
            << c.name;
    }
}

TEST(RegionCatalogue, HostsThatAreNotCmHostsAreIgnored) {
    const char* const bad[] = {
        "evil.example.com:27017",          // another domain
        "cm1.cm.steampowered.com:0",       // port 0
        "cm1.cm.steampowered.com:65536",   // port out of range
        "cm1.cm.steampowered.com:027017",  // a leading zero
        "cm1.cm.steampowered.com:",        // no port
        "\"x\".cm.steampowered.com:1",     // a quote in the name
        "a b.cm.steampowered.com:1",       // a space in the name
        ".cm.steampowered.com:1",          // no name before the domain
        "cm1.cm.steampowered.com:1 {",     // something after the port
    };
    for (const char* host : bad) {
        const steam::RegionCatalogue merged = Merge(std::string("[Host]\r\n香港=") + host + "\r\n");
        EXPECT_EQ(merged.Find(Gbk("香港"))->host, kHongKongHost) << host;
    }
    EXPECT_EQ(Merge("[Host]\r\n香港=cm1.cm.steampowered.com:65535\r\n").Find(Gbk("香港"))->host,
              GbkText("cm1.cm.steampowered.com:65535"));
}

}  // namespace
