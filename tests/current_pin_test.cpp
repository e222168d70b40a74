// The current pin: the region whose endpoint list is the CM pair Steam reads from
// config.vdf, compared as sets, and the file read around it.
#include "steam/current_pin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "builtin_catalogue.h"
#include "platform/file_store.h"
#include "platform/path.h"
#include "settings/ini_document.h"
#include "test_files.h"

namespace {

// The pinned region's name (from its index), for cases that name the region.
std::optional<GbkText> NameAt(std::optional<std::size_t> index,
                              const steam::RegionCatalogue& catalogue) {
    if (!index) return std::nullopt;
    return catalogue.Regions().at(*index).name;
}
std::optional<GbkText> FindPinnedName(std::string_view bytes,
                                      const steam::RegionCatalogue& catalogue) {
    return NameAt(steam::FindPinnedRegion(bytes, catalogue), catalogue);
}
std::optional<GbkText> ReadPinnedName(const platform::Path& path,
                                      const steam::RegionCatalogue& catalogue) {
    return NameAt(steam::ReadPinnedRegion(path, catalogue), catalogue);
}

using testfiles::Gbk;

std::vector<std::string> Items(const std::string& list) {
    std::vector<std::string> items;
    std::size_t start = 0;
    for (std::size_t cut; (cut = list.find(';', start)) != std::string::npos; start = cut + 1) {
        items.push_back(list.substr(start, cut - start));
    }
    items.push_back(list.substr(start));
    return items;
}

std::string Join(const std::vector<std::string>& items, const std::string& separator = ";") {
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) out += (i ? separator : "") + items[i];
    return out;
}

// A config.vdf around one CM line, in Steam's layout.
std::string Config(const std::string& cmLine, const std::string& newline = "\n") {
    const std::vector<std::string> lines = {"\"InstallConfigStore\"",
                                            "{",
                                            "\t\"Software\"",
                                            "\t{",
                                            "\t\t\"Valve\"",
                                            "\t\t{",
                                            "\t\t\t\"Steam\"",
                                            "\t\t\t{",
                                            "\t\t\t\t\"SurveyDate\"\t\t\"2021-03-21\"",
                                            cmLine,
                                            "\t\t\t\t\"CMWebSocket\"",
                                            "\t\t\t\t{",
                                            "\t\t\t\t}",
                                            "\t\t\t}",
                                            "\t\t}",
                                            "\t}",
                                            "}"};
    return Join(lines, newline) + newline;
}

std::string CmLine(const std::string& value) { return "\t\t\t\t\"CM\"\t\t\"" + value + "\""; }

// Each region's list in another order (reversed, then turned by one) matches that
// region and only it, by its index in the catalogue.
TEST(CurrentPin, EveryRegionInAnotherOrder) {
    ASSERT_EQ(steam::BuiltInRegions().Size(), 9u);
    for (std::size_t i = 0; i < steam::BuiltInRegions().Size(); ++i) {
        const steam::Region& r = steam::BuiltInRegions().Regions()[i];
        const GbkText& region = r.name;
        std::vector<std::string> items = Items(r.endpoints);
        std::reverse(items.begin(), items.end());
        std::rotate(items.begin(), items.begin() + 1, items.end());
        EXPECT_EQ(FindPinnedName(Config(CmLine(Join(items))), steam::BuiltInRegions()), region);
        EXPECT_EQ(steam::FindPinnedRegion(Config(CmLine(Join(items))), steam::BuiltInRegions()), i);
    }
}

TEST(CurrentPin, ListVariants) {
    const GbkText hongKong = Gbk("香港");
    const std::vector<std::string> hk = Items(steam::BuiltInRegions().Find(hongKong)->endpoints);
    ASSERT_EQ(hk.size(), 6u);
    const std::string tokyoFirst = "45.121.186.10:27017";

    struct Case {
        const char* name;
        std::string config;
        bool matches;
    };
    const Case cases[] = {
        {"as written", Config(CmLine(Join(hk))), true},
        {"spaces and TABs around items",
         Config(CmLine(" " + hk[0] + " ;\t" + hk[1] + "\t; " + Join({hk[2], hk[3], hk[4], hk[5]}))),
         true},
        {"a ';' at the end", Config(CmLine(Join(hk) + ";")), true},
        {"one repeated", Config(CmLine(Join(hk) + ";" + hk[2])), true},
        {"a subset", Config(CmLine(Join({hk[0], hk[1], hk[2], hk[3], hk[4]}))), false},
        // As many items as the region has, but one of them twice and one missing.
        {"a repeat in place of one",
         Config(CmLine(Join({hk[0], hk[1], hk[2], hk[3], hk[4], hk[0]}))), false},
        {"a superset", Config(CmLine(Join(hk) + ";" + tokyoFirst)), false},
        {"a foreign endpoint", Config(CmLine(Join(hk) + ";1.2.3.4:27017")), false},
        {"another port",
         Config(CmLine(Join({hk[0], hk[1], hk[2], hk[3], hk[4]}) + ";153.254.86.179:27020")),
         false},
        {"CR LF line ends", Config(CmLine(Join(hk)), "\r\n"), true},
        {"at the text's end, without its braces",
         Config(CmLine(Join(hk))).substr(0, Config(CmLine(Join(hk))).find("\n\t\t\t\t\"CMW")),
         true},
        {"after the tree, where Steam does not read", Config("") + CmLine(Join(hk)), false},
        {"commented out", Config("\t\t\t\t// \"CM\"\t\t\"" + Join(hk) + "\""), false},
        {"under a condition false on Windows, before the one Steam reads",
         Config(CmLine(tokyoFirst) + " [$OSX]\n" + CmLine(Join(hk))), true},
        {"spaces around the key", Config("  \"CM\" \"" + Join(hk) + "\"  // comment"), true},
        {"no CM line", Config(""), false},
        {"empty value", Config(CmLine("")), false},
        {"value without its closing quote", Config("\t\t\t\t\"CM\"\t\t\"" + Join(hk)), false},
        {"lower-case key, as Steam finds it", Config("\t\t\t\t\"cm\"\t\t\"" + Join(hk) + "\""),
         true},
        {"a longer key", Config("\t\t\t\t\"CMs\"\t\t\"" + Join(hk) + "\""), false},
        {"key not first on its line", Config("\t\t\t\t\"X\" \"CM\"\t\t\"" + Join(hk) + "\""),
         false},
        {"the first CM line decides", Config(CmLine(Join(hk)) + "\n" + CmLine(tokyoFirst)), true},
        {"the first CM line decides, no match",
         Config(CmLine(tokyoFirst) + "\n" + CmLine(Join(hk))), false},
    };
    for (const Case& c : cases) {
        const std::optional<GbkText> pinned = FindPinnedName(c.config, steam::BuiltInRegions());
        EXPECT_EQ(pinned, c.matches ? std::optional<GbkText>(hongKong) : std::nullopt) << c.name;
    }
}

TEST(CurrentPin, AnEmptyListMatchesNothing) {
    const steam::RegionCatalogue catalogue =
        testfiles::RegionsFromIni("[Server]\r\nEmpty=\r\nBlank= ; \r\nOne=1.2.3.4:1");
    EXPECT_EQ(FindPinnedName(Config(CmLine("")), catalogue), std::nullopt);
    EXPECT_EQ(FindPinnedName(Config(CmLine(";")), catalogue), std::nullopt);
    EXPECT_EQ(FindPinnedName(Config(CmLine("1.2.3.4:1")), catalogue), "One");
}

TEST(CurrentPin, Fixtures) {
    EXPECT_EQ(FindPinnedName(testfiles::ReadFixture("steam", "config.hongkong.vdf"),
                             steam::BuiltInRegions()),
              Gbk("香港"));
    // Steam's own mix of servers from several sites is no region of ours.
    EXPECT_EQ(
        FindPinnedName(testfiles::ReadFixture("steam", "config.vdf"), steam::BuiltInRegions()),
        std::nullopt);
}

TEST(CurrentPin, ReadsTheFileAndLeavesItAsItWas) {
    testfiles::TempFolder folder(Gbk("蒸汽"));
    const platform::Path path = folder.File("config.vdf");
    const std::string bytes = testfiles::ReadFixture("steam", "config.hongkong.vdf");
    testfiles::WriteBytes(path, bytes);
    testfiles::SetReadOnly(path);
    EXPECT_EQ(ReadPinnedName(path, steam::BuiltInRegions()), Gbk("香港"));
    EXPECT_EQ(testfiles::ReadBytes(path), bytes);
    EXPECT_TRUE(testfiles::IsReadOnly(path));

    EXPECT_EQ(ReadPinnedName(folder.File("missing.vdf"), steam::BuiltInRegions()), std::nullopt);
    EXPECT_EQ(ReadPinnedName(folder.File("none") + filestore::PathSeparator() +
                                 platform::AsciiPath("config.vdf"),
                             steam::BuiltInRegions()),
              std::nullopt);
    EXPECT_EQ(ReadPinnedName(platform::Path(), steam::BuiltInRegions()), std::nullopt);
}

}  // namespace
