// What the rewriter decides to do with one file's bytes: the pin's insertion where no
// CM line exists, the fresh tree, and the check that refuses a rewrite which would
// change a readable tree beyond the change asked for.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "steam/config_rewriter.h"
#include "steam/keyvalues.h"
#include "test_files.h"

namespace {

using Outcome = ConfigPlan::Outcome;

const GbkText kEndpoints = "1.2.3.4:27017;5.6.7.8:27018";
const GbkText kHost = "cm2-hkg1.cm.steampowered.com:27017";
constexpr std::string_view kPattern = ".cm.steampowered.com:";
const std::string kCmLine = "\t\t\t\t\"CM\"\t\t\"" + kEndpoints + "\"\n";

ConfigChange Pin(bool withHost = true) {
    ConfigChange change;
    change.endpoints = kEndpoints;
    if (withHost) change.hostText = kHost;
    return change;
}

ConfigChange Unpin() {
    ConfigChange change;
    change.kind = ConfigChange::Kind::kUnpin;
    return change;
}

ConfigPlan Plan(const std::string& bytes, const ConfigChange& change,
                ConfigFileRole role = ConfigFileRole::kMain) {
    return PlanConfigRewrite(std::string_view(bytes), change, role);
}

// Lines joined, each ended by newline.
std::string Join(const std::vector<std::string>& lines, const std::string& newline = "\n") {
    std::string text;
    for (const std::string& line : lines) text += line + newline;
    return text;
}

// A config.vdf in Steam's layout with these lines in its Steam block.
std::string Config(const std::vector<std::string>& steamLines, const std::string& newline = "\n") {
    std::vector<std::string> lines = {
        "\"InstallConfigStore\"", "{",     "\t\"Software\"",  "\t{",
        "\t\t\"Valve\"",          "\t\t{", "\t\t\t\"Steam\"", "\t\t\t{"};
    lines.insert(lines.end(), steamLines.begin(), steamLines.end());
    for (const char* close : {"\t\t\t}", "\t\t}", "\t}", "}"}) lines.push_back(close);
    return Join(lines, newline);
}

// text with insert placed after the first occurrence of anchor.
std::string InsertAfter(std::string text, const std::string& anchor, const std::string& insert) {
    const std::size_t at = text.find(anchor);
    EXPECT_NE(at, std::string::npos) << anchor;
    return text.insert(at + anchor.size(), insert);
}

struct Case {
    const char* name;
    std::string in;
    Outcome outcome;
    std::string out;  // the new bytes for kRewrite
};

template <std::size_t N>
void ExpectPlans(const Case (&cases)[N], const ConfigChange& change,
                 ConfigFileRole role = ConfigFileRole::kMain) {
    for (const Case& c : cases) {
        const ConfigPlan plan = Plan(c.in, change, role);
        EXPECT_EQ(plan.outcome, c.outcome) << c.name;
        EXPECT_EQ(plan.bytes, c.outcome == Outcome::kRewrite ? c.out : "") << c.name;
    }
}

const std::vector<std::string> kSteamLines = {"\t\t\t\t\"SurveyDate\"\t\t\"2021-03-21\"",
                                              "\t\t\t\t\"cip\"\t\t\"02000000\""};
const std::string kBrace = "\t\t\t\"Steam\"\n\t\t\t{\n";

TEST(PlanConfigRewrite, InsertsTheCmLineIntoTheSteamBlock) {
    const std::string plain = Config(kSteamLines);
    const std::string crlf = Config(kSteamLines, "\r\n");
    const std::string lookAlike = Join({"\"InstallConfigStore\"",
                                        "{",
                                        "\t\"Music\"",
                                        "\t{",
                                        "\t\t\"Steam\"",
                                        "\t\t{",
                                        "\t\t}",
                                        "\t}",
                                        "\t\"Software\"",
                                        "\t{",
                                        "\t\t\"Steam\"",
                                        "\t\t{",
                                        "\t\t}",
                                        "\t\t\"Valve\"",
                                        "\t\t{",
                                        "\t\t\t\"Steam\"",
                                        "\t\t\t{",
                                        "\t\t\t\t\"a\"\t\"1\"",
                                        "\t\t\t}",
                                        "\t\t\t\"Steam\"",
                                        "\t\t\t{",
                                        "\t\t\t}",
                                        "\t\t}",
                                        "\t}",
                                        "}"});
    const std::string lowerCase =
        Join({"\"installconfigstore\"", "{", "\t\"SOFTWARE\"", "\t{", "\t\t\"vALVE\"", "\t\t{",
              "\t\t\t\"steam\"", "\t\t\t{", "\t\t\t}", "\t\t}", "\t}", "}"});
    std::string noFinalLf = plain;
    noFinalLf.pop_back();
    const std::string hostKey = "\t\t\t\t\t\"cm4-sgp1.cm.steampowered.com:27022\"";
    std::vector<std::string> hostLines = {"\t\t\t\t\"CMWebSocket\"",
                                          "\t\t\t\t{",
                                          hostKey,
                                          "\t\t\t\t\t{",
                                          "\t\t\t\t\t\t\"LastPingTimestamp\"\t\t\"0\"",
                                          "\t\t\t\t\t}",
                                          "\t\t\t\t}"};
    const std::string withHosts = Config(hostLines);
    hostLines[2] = "\t\t\t\t\t" + kHost;
    hostLines.insert(hostLines.begin(), kCmLine.substr(0, kCmLine.size() - 1));
    const std::string withHostsPinned = Config(hostLines);
    const std::string blanksAround =
        InsertAfter(InsertAfter(plain, "\t\t\t\"Steam\"", " \t\r"), "\t\t\t{", "\t \r");
    const Case cases[] = {
        {"right after the brace line", plain, Outcome::kRewrite,
         InsertAfter(plain, kBrace, kCmLine)},
        {"CR LF file: the new line ends in LF", crlf, Outcome::kRewrite,
         InsertAfter(crlf, "\t\t\t\"Steam\"\r\n\t\t\t{\r\n", kCmLine)},
        {"look-alike Steam blocks elsewhere, and the first Steam block wins", lookAlike,
         Outcome::kRewrite, InsertAfter(lookAlike, "\t\t\t\"Steam\"\n\t\t\t{\n", kCmLine)},
        {"keys in any letter case", lowerCase, Outcome::kRewrite,
         InsertAfter(lowerCase, "\t\t\t\"steam\"\n\t\t\t{\n", kCmLine)},
        {"no final LF: the last line gets one", noFinalLf, Outcome::kRewrite,
         InsertAfter(plain, kBrace, kCmLine)},
        {"host lines are pinned as usual", withHosts, Outcome::kRewrite, withHostsPinned},
        {"blanks and CRs around the key and the brace", blanksAround, Outcome::kRewrite,
         InsertAfter(blanksAround, "\t\t\t{\t \r\n", kCmLine)},
        {"an empty Steam block", Config({}), Outcome::kRewrite,
         Config({kCmLine.substr(0, kCmLine.size() - 1)})},
    };
    ExpectPlans(cases, Pin());
    // A pending copy gets the same.
    EXPECT_EQ(Plan(plain, Pin(), ConfigFileRole::kPendingCopy).bytes,
              InsertAfter(plain, kBrace, kCmLine));
}

TEST(PlanConfigRewrite, NoPlaceForTheCmLine) {
    const std::string plain = Config(kSteamLines);
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = plain;
        return text.replace(text.find(from), from.size(), to);
    };
    const Case cases[] = {
        {"a file without the block",
         Join({"\"InstallConfigStore\"", "{", "\t\"Software\"", "\t{", "\t\t\"Valve\"", "\t\t{",
               "\t\t\t\"Other\"", "\t\t\t{", "\t\t\t}", "\t\t}", "\t}", "}"}),
         Outcome::kNoPlaceForPin, ""},
        {"a Steam block at another depth only",
         Join({"\"InstallConfigStore\"", "{", "\t\"Software\"", "\t{", "\t\t\"Steam\"", "\t\t{",
               "\t\t}", "\t}", "}"}),
         Outcome::kNoPlaceForPin, ""},
        {"another top-level key", replaced("\"InstallConfigStore\"", "\"Config\""),
         Outcome::kNoPlaceForPin, ""},
        {"the first Valve key is a pair, as Steam finds it",
         replaced("\t\t\"Valve\"\n", "\t\t\"valve\"\t\"x\"\n\t\t\"Valve\"\n"),
         Outcome::kNoPlaceForPin, ""},
        {"key and brace on one line", replaced("\"Steam\"\n\t\t\t{", "\"Steam\" {"),
         Outcome::kNoPlaceForPin, ""},
        {"more on the brace line", replaced("\t\t\t{\n", "\t\t\t{ \"a\" \"1\"\n"),
         Outcome::kNoPlaceForPin, ""},
        {"a blank line between key and brace", replaced("\"Steam\"\n", "\"Steam\"\n\n"),
         Outcome::kNoPlaceForPin, ""},
        {"two CRs after the key", replaced("\"Steam\"\n", "\"Steam\"\r\r\n"),
         Outcome::kNoPlaceForPin, ""},
        {"an unquoted key", replaced("\"Steam\"", "Steam"), Outcome::kNoPlaceForPin, ""},
        {"a condition on the key", replaced("\"Steam\"", "\"Steam\" [$WIN32]"),
         Outcome::kNoPlaceForPin, ""},
        {"a comment after the key", replaced("\"Steam\"", "\"Steam\" // here"),
         Outcome::kNoPlaceForPin, ""},
        {"a text that does not read", plain.substr(0, plain.size() - 2), Outcome::kNoPlaceForPin,
         ""},
        {"an empty pending copy", "", Outcome::kNoPlaceForPin, ""},
    };
    for (ConfigFileRole role : {ConfigFileRole::kMain, ConfigFileRole::kPendingCopy}) {
        for (const Case& c : cases) {
            if (c.in.empty() && role == ConfigFileRole::kMain) continue;
            const ConfigPlan plan = Plan(c.in, Pin(), role);
            EXPECT_EQ(plan.outcome, c.outcome) << c.name;
            EXPECT_EQ(plan.bytes, "") << c.name;
        }
    }
}

const std::string kFreshTree =
    "\"InstallConfigStore\"\n{\n\t\"Software\"\n\t{\n\t\t\"Valve\"\n\t\t{\n\t\t\t\"Steam\"\n"
    "\t\t\t{\n\t\t\t\t\"CM\"\t\t\"1.2.3.4:27017;5.6.7.8:27018\"\n\t\t\t}\n\t\t}\n\t}\n}\n";

TEST(PlanConfigRewrite, FreshTreeForAMissingOrBlankConfigVdf) {
    const ConfigPlan missing = PlanConfigRewrite(std::nullopt, Pin(), ConfigFileRole::kMain);
    EXPECT_EQ(missing.outcome, Outcome::kRewrite);
    EXPECT_EQ(missing.bytes, kFreshTree);
    for (const std::string blank : {"", " \t\r\n\r\n"}) {
        EXPECT_EQ(Plan(blank, Pin()).bytes, kFreshTree) << testing::PrintToString(blank);
    }
    // A pending copy that vanished is not made; an unpin makes nothing either.
    EXPECT_EQ(PlanConfigRewrite(std::nullopt, Pin(), ConfigFileRole::kPendingCopy).outcome,
              Outcome::kLeaveAlone);
    EXPECT_EQ(PlanConfigRewrite(std::nullopt, Unpin(), ConfigFileRole::kMain).outcome,
              Outcome::kLeaveAlone);
    // Endpoints that would not read back as the one value are not written.
    ConfigChange quote = Pin();
    quote.endpoints = "1.2.3.4:27017\"";
    EXPECT_EQ(PlanConfigRewrite(std::nullopt, quote, ConfigFileRole::kMain).outcome,
              Outcome::kUnsafeShape);
}

// Shapes where the line rule damages a file that reads as a tree. Each is refused;
// the same change of a file that does not read (cut short) is the line rule's.
TEST(PlanConfigRewrite, RefusesEveryShapeTheLineRuleDamages) {
    const struct {
        const char* name;
        std::string in;
        bool pin;
    } cases[] = {
        {"host name in a value",
         Config({"\t\t\t\t\"CM\"\t\t\"9.9.9.9:27017\"",
                 "\t\t\t\t\"ServerBrowserHistory\"\t\t\"cm1-hkg1.cm.steampowered.com:27017\"",
                 "\t\t\t\t\"SurveyDate\"\t\t\"2021-03-21\""}),
         true},
        {"host name in a value, unpin",
         Config({"\t\t\t\t\"ServerBrowserHistory\"\t\t\"cm1-hkg1.cm.steampowered.com:27017\"",
                 "\t\t\t\t\"SurveyDate\"\t\t\"2021-03-21\""}),
         false},
        {"a block keyed CM",
         Config({"\t\t\t\t\"CM\"", "\t\t\t\t{", "\t\t\t\t\t\"a\"\t\t\"1\"", "\t\t\t\t}"}), true},
        {"a block keyed CM, unpin",
         Config({"\t\t\t\t\"CM\"", "\t\t\t\t{", "\t\t\t\t\t\"a\"\t\t\"1\"", "\t\t\t\t}"}), false},
        {"a value that is CM",
         Config({"\t\t\t\t\"CM\"\t\t\"9.9.9.9:27017\"", "\t\t\t\t\"Mode\"\t\t\"CM\""}), true},
        {"a value that is CM, unpin",
         Config({"\t\t\t\t\"Mode\"\t\t\"CM\"", "\t\t\t\t\"a\"\t\t\"1\""}), false},
        {"host key with its braces on its line",
         Config({"\t\t\t\t\"CM\"\t\t\"9.9.9.9:27017\"",
                 "\t\t\t\t\"cm4-sgp1.cm.steampowered.com:27022\" { \"LastPingTimestamp\" \"0\" }",
                 "\t\t\t\t\"a\"\t\t\"1\""}),
         true},
        {"host key with its opening brace on its line, unpin",
         Config({"\t\t\t\t\"cm4-sgp1.cm.steampowered.com:27022\" {",
                 "\t\t\t\t\t\"LastPingTimestamp\"\t\t\"0\"", "\t\t\t\t}"}),
         false},
        {"a whole tree on one line",
         "\"InstallConfigStore\" { \"Software\" { \"Valve\" { \"Steam\" { \"CM\" \"9.9.9.9:27017\" "
         "\"a\" \"1\" } } } }\n",
         true},
        {"a whole tree on one line, unpin",
         "\"InstallConfigStore\" { \"Software\" { \"Valve\" { \"Steam\" { \"CM\" \"9.9.9.9:27017\" "
         "} } } }\n",
         false},
        {"a condition on the CM pair", Config({"\t\t\t\t\"CM\"\t\t\"9.9.9.9:27017\"\t[$OSX]"}),
         true},
        {"a condition on a host key",
         Config({"\t\t\t\t\"CM\"\t\t\"9.9.9.9:27017\"", "\t\t\t\t\"CMWebSocket\"", "\t\t\t\t{",
                 "\t\t\t\t\t\"cm4-sgp1.cm.steampowered.com:27022\" [$WIN32]", "\t\t\t\t\t{",
                 "\t\t\t\t\t}", "\t\t\t\t}"}),
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ConfigChange change = c.pin ? Pin() : Unpin();
        const std::string lineRule = c.pin ? RewriteConfigText(c.in, kEndpoints, &kHost, kPattern)
                                           : UnpinConfigText(c.in, kPattern);
        ASSERT_NE(lineRule, c.in) << "the line rule changes nothing here";
        const ConfigPlan plan = Plan(c.in, change);
        EXPECT_EQ(plan.outcome, Outcome::kUnsafeShape);
        EXPECT_EQ(plan.bytes, "");
        // With the final closing line gone nothing reads, so the line rule applies.
        std::string cut = c.in.substr(0, c.in.rfind('}'));
        const ConfigPlan unread = Plan(cut, change);
        EXPECT_EQ(unread.outcome, Outcome::kRewrite);
        EXPECT_EQ(unread.bytes, c.pin ? RewriteConfigText(cut, kEndpoints, &kHost, kPattern)
                                      : UnpinConfigText(cut, kPattern));
    }
}

// Text that does not read as a tree has no structure to keep: the line rule as it
// stands, for a pin and an unpin, wherever the reading stops.
TEST(PlanConfigRewrite, TextThatDoesNotReadGetsTheLineRule) {
    const std::string config = testfiles::ReadFixture("steam", "config.vdf");
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"cut inside a host block", config.substr(0, config.find("\"LastPingValue\""))},
        {"a close too many", config + "}\n"},
        {"an unclosed string", config.substr(0, config.find("121\"") + 3)},
        {"a brace where a key belongs",
         "{\n\t\"CM\"\t\"1\"\n\t\"h.cm.steampowered.com:1\"\n\t{\n\t}\n}\n"},
        {"two conditions in a row", config + "\"a\" [$X] [$Y] \"b\"\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(steam::ReadKeyValues(c.text));
        const ConfigPlan pin = Plan(c.text, Pin());
        EXPECT_EQ(pin.outcome, Outcome::kRewrite);
        EXPECT_EQ(pin.bytes, RewriteConfigText(c.text, kEndpoints, &kHost, kPattern));
        const ConfigPlan unpin = Plan(c.text, Unpin());
        EXPECT_EQ(unpin.outcome, Outcome::kRewrite);
        EXPECT_EQ(unpin.bytes, UnpinConfigText(c.text, kPattern));
    }
}

TEST(PlanConfigRewrite, RefusesAPinThatMissesACmKeyOrAHostKey) {
    const Case cases[] = {
        // The line rule looks for "CM" with its quotes.
        {"an unquoted CM key", Config({"\t\t\t\tCM\t\t\"9.9.9.9:27017\""}), Outcome::kUnsafeShape,
         ""},
        // B0 22 is a character to the line rule: no "CM" starts there.
        {"a CM key behind a lead byte",
         Config({"\t\t\t\t\"CM\"\t\t\"9.9.9.9:27017\"", "\t\t\t\t\"k\"\t\xB0\"CM\"\t\"v\""}),
         Outcome::kUnsafeShape, ""},
        {"a host key behind a lead byte",
         Config({"\t\t\t\t\"CM\"\t\t\"9.9.9.9:27017\"",
                 "\t\t\t\t\"k\"\t\"v\"\t\"x\xB0.cm.steampowered.com:1\"", "\t\t\t\t{",
                 "\t\t\t\t}"}),
         Outcome::kUnsafeShape, ""},
    };
    ExpectPlans(cases, Pin());
}

TEST(PlanConfigRewrite, AcceptsWhatSteamWrites) {
    const std::string config = testfiles::ReadFixture("steam", "config.vdf");
    const ConfigPlan pin = Plan(config, Pin());
    EXPECT_EQ(pin.outcome, Outcome::kRewrite);
    EXPECT_EQ(pin.bytes, RewriteConfigText(config, kEndpoints, &kHost, kPattern));
    // Without host text the host keys stay as they are.
    const ConfigPlan noHost = Plan(config, Pin(false));
    EXPECT_EQ(noHost.outcome, Outcome::kRewrite);
    EXPECT_EQ(noHost.bytes, RewriteConfigText(config, kEndpoints, nullptr, kPattern));
    EXPECT_NE(noHost.bytes.find("\"cm4-sgp1.cm.steampowered.com:27022\""), std::string::npos);

    const ConfigPlan unpin = Plan(config, Unpin(), ConfigFileRole::kPendingCopy);
    EXPECT_EQ(unpin.outcome, Outcome::kRewrite);
    EXPECT_EQ(unpin.bytes, testfiles::ReadFixture("steam", "config.unpinned.vdf"));

    // Comments, conditions away from the changed lines, escapes and unquoted tokens
    // are kept; a CR LF file too.
    const std::string odd =
        Config({"\t\t\t\t// Steam's own comment", "\t\t\t\t\"CM\"\t\t\"9.9.9.9:27017\"",
                "\t\t\t\t\"Path\"\t\t\"D:\\\\Games\\\\\\\"x\\\"\"", "\t\t\t\tbare\t\tvalue",
                "\t\t\t\t\"Mac\"\t\t\"1\"\t[$OSX]", "\t\t\t\t\"cm1-a.cm.steampowered.com:1\"",
                "\t\t\t\t{", "\t\t\t\t}"},
               "\r\n");
    EXPECT_EQ(Plan(odd, Pin()).outcome, Outcome::kRewrite);
    EXPECT_EQ(Plan(odd, Unpin()).outcome, Outcome::kRewrite);
}

}  // namespace
