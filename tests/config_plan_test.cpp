// What the rewriter decides to do with one file's bytes: the pin's insertion where no
// CM pair exists, the fresh tree, every shape of file as Steam reads it, and the bytes
// of the files that were rewritten before the rewrite read tokens.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "fuzz/line_rules.h"
#include "steam/config_rewriter.h"
#include "test_files.h"

namespace {

using namespace std::string_literals;
using Outcome = RewriteResult;

// The value a pin writes: two endpoints joined by ';', kept as one quoted value.
const GbkText kEndpoints = "1.2.3.4:27017;5.6.7.8:27018";
// Host text that replaces a host key when the change carries it. In the expected outputs it takes
// the place of the whole quoted key token.
const GbkText kHost = "cm2-hkg1.cm.steampowered.com:27017";
// The text the line-rule reference uses to spot host keys. It is passed to linerules so that
// implementation can serve as the oracle in the tests below.
constexpr std::string_view kPattern = ".cm.steampowered.com:";
// The line a pin inserts: four tabs for the depth of the Steam block's contents, the key, two tabs
// and the quoted value. It always ends in LF, even in CR LF files.
const std::string kCmLine = "\t\t\t\t\"CM\"\t\t\"" + kEndpoints + "\"\n";

// A change starts out as a pin, so only Unpin sets the kind. Without host text, host keys are left
// as they are, as the no-host cases below expect.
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

// A plan with its new content made: bytes stays empty unless the file is rewritten.
struct Planned {
    Outcome outcome;
    std::string bytes;
};

// NewBytes builds the new content from the old bytes, so the same bytes the plan was made from
// must be passed in. Any outcome other than kRewritten leaves bytes empty, and the tables compare
// against "" for those.
Planned Made(const ConfigPlan& plan, std::string_view old) {
    return {plan.outcome, plan.outcome == Outcome::kRewritten ? plan.NewBytes(old) : ""};
}

// The role defaults to the main config.vdf. Callers pass kPendingCopy to check the copy's rules.
Planned Plan(const std::string& bytes, const ConfigChange& change,
             ConfigFileRole role = ConfigFileRole::kMain) {
    return Made(PlanConfigRewrite(std::string_view(bytes), change, role), bytes);
}

// Lines joined, each ended by newline.
std::string Join(const std::vector<std::string>& lines, const std::string& newline = "\n") {
    // Every line gets a newline, the last one included, so built files end in a newline unless a
    // test removes it.
    std::string text;
    for (const std::string& line : lines) text += line + newline;
    return text;
}

// A config.vdf in Steam's layout with these lines in its Steam block.
std::string Config(const std::vector<std::string>& steamLines, const std::string& newline = "\n") {
    // The Steam block sits at depth 3, so the lines passed in must carry their own four tabs to
    // sit inside it.
    std::vector<std::string> lines = {
        "\"InstallConfigStore\"", "{",     "\t\"Software\"",  "\t{",
        "\t\t\"Valve\"",          "\t\t{", "\t\t\t\"Steam\"", "\t\t\t{"};
    lines.insert(lines.end(), steamLines.begin(), steamLines.end());
    // The closing braces are added innermost first, matching the four opening braces above.
    for (const char* close : {"\t\t\t}", "\t\t}", "\t}", "}"}) lines.push_back(close);
    return Join(lines, newline);
}

// text with insert placed after the first occurrence of anchor.
std::string InsertAfter(std::string text, const std::string& anchor, const std::string& insert) {
    // Only the first occurrence counts. That matters for files with several Steam blocks, where
    // the first one is the expected target.
    const std::size_t at = text.find(anchor);
    EXPECT_NE(at, std::string::npos) << anchor;
    return text.insert(at + anchor.size(), insert);
}

struct Case {
    const char* name;
    std::string in;
    Outcome outcome;
    std::string out;  // the new bytes for kRewritten
};

// Also checks that any outcome other than kRewritten produces no bytes.
template <std::size_t N>
void ExpectPlans(const Case (&cases)[N], const ConfigChange& change,
                 ConfigFileRole role = ConfigFileRole::kMain) {
    for (const Case& c : cases) {
        const Planned plan = Plan(c.in, change, role);
        EXPECT_EQ(plan.outcome, c.outcome) << c.name;
        EXPECT_EQ(plan.bytes, c.outcome == Outcome::kRewritten ? c.out : "") << c.name;
    }
}

// Ordinary pairs with no CM text, so every pin of this block must insert a new pair.
const std::vector<std::string> kSteamLines = {"\t\t\t\t\"SurveyDate\"\t\t\"2021-03-21\"",
                                              "\t\t\t\t\"cip\"\t\t\"02000000\""};
// The Steam key line and its brace line. A new CM line goes straight after these 15 bytes.
const std::string kBrace = "\t\t\t\"Steam\"\n\t\t\t{\n";

TEST(PlanConfigRewrite, InsertsTheCmLineIntoTheSteamBlock) {
    const std::string plain = Config(kSteamLines);
    const std::string crlf = Config(kSteamLines, "\r\n");
    // Steam blocks under Music, and directly under Software, are not on the Software/Valve/Steam
    // path and are skipped. Of the two Steam blocks under Valve, only the first gets the pin.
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
    // Keys are matched in any letter case, and the inserted line still spells "CM" as kCmLine
    // does.
    const std::string lowerCase =
        Join({"\"installconfigstore\"", "{", "\t\"SOFTWARE\"", "\t{", "\t\t\"vALVE\"", "\t\t{",
              "\t\t\t\"steam\"", "\t\t\t{", "\t\t\t}", "\t\t}", "\t}", "}"});
    // Without its final LF, the expected result is the same as for plain, so the rewrite also adds
    // the missing LF.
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
    // The host key becomes the host text, and the CM line goes in as the first line of the block,
    // ahead of CMWebSocket.
    hostLines[2] = "\t\t\t\t\t" + kHost;
    hostLines.insert(hostLines.begin(), kCmLine.substr(0, kCmLine.size() - 1));
    const std::string withHostsPinned = Config(hostLines);
    // Trailing blanks and a CR follow both the key and the brace. The new line goes after the
    // brace line's own "\t \r\n" end.
    const std::string blanksAround =
        InsertAfter(InsertAfter(plain, "\t\t\t\"Steam\"", " \t\r"), "\t\t\t{", "\t \r");
    const Case cases[] = {
        {"right after the brace line", plain, Outcome::kRewritten,
         InsertAfter(plain, kBrace, kCmLine)},
        {"CR LF file: the new line ends in LF", crlf, Outcome::kRewritten,
         InsertAfter(crlf, "\t\t\t\"Steam\"\r\n\t\t\t{\r\n", kCmLine)},
        {"look-alike Steam blocks elsewhere, and the first Steam block wins", lookAlike,
         Outcome::kRewritten, InsertAfter(lookAlike, "\t\t\t\"Steam\"\n\t\t\t{\n", kCmLine)},
        {"keys in any letter case", lowerCase, Outcome::kRewritten,
         InsertAfter(lowerCase, "\t\t\t\"steam\"\n\t\t\t{\n", kCmLine)},
        {"no final LF: the last line gets one", noFinalLf, Outcome::kRewritten,
         InsertAfter(plain, kBrace, kCmLine)},
        {"host lines are pinned as usual", withHosts, Outcome::kRewritten, withHostsPinned},
        {"blanks and CRs around the key and the brace", blanksAround, Outcome::kRewritten,
         InsertAfter(blanksAround, "\t\t\t{\t \r\n", kCmLine)},
        {"an empty Steam block", Config({}), Outcome::kRewritten,
         Config({kCmLine.substr(0, kCmLine.size() - 1)})},
    };
    ExpectPlans(cases, Pin());
    // A pending copy gets the same.
    EXPECT_EQ(Plan(plain, Pin(), ConfigFileRole::kPendingCopy).bytes,
              InsertAfter(plain, kBrace, kCmLine));
}

// The whole file written when there is none: the nested path down to Steam with only the CM pair
// inside, each level one tab deeper, LF ends.
const std::string kFreshTree =
    "\"InstallConfigStore\"\n{\n\t\"Software\"\n\t{\n\t\t\"Valve\"\n\t\t{\n\t\t\t\"Steam\"\n"
    "\t\t\t{\n\t\t\t\t\"CM\"\t\t\"1.2.3.4:27017;5.6.7.8:27018\"\n\t\t\t}\n\t\t}\n\t}\n}\n";

TEST(PlanConfigRewrite, FreshTreeForAMissingOrBlankConfigVdf) {
    // nullopt stands for a file that does not exist, so there are no old bytes to pass to
    // NewBytes.
    const Planned missing = Made(PlanConfigRewrite(std::nullopt, Pin(), ConfigFileRole::kMain), "");
    EXPECT_EQ(missing.outcome, Outcome::kRewritten);
    EXPECT_EQ(missing.bytes, kFreshTree);
    // A file that holds only blanks and line ends counts as blank and is replaced by the fresh
    // tree.
    for (const std::string blank : {"", " \t\r\n\r\n"}) {
        EXPECT_EQ(Plan(blank, Pin()).bytes, kFreshTree) << testing::PrintToString(blank);
    }
    // A pending copy that vanished is not made; an unpin makes nothing either.
    EXPECT_EQ(PlanConfigRewrite(std::nullopt, Pin(), ConfigFileRole::kPendingCopy).outcome,
              Outcome::kLeftAlone);
    EXPECT_EQ(PlanConfigRewrite(std::nullopt, Unpin(), ConfigFileRole::kMain).outcome,
              Outcome::kLeftAlone);
    // Endpoints that would not read back as the one value are not written.
    ConfigChange quote = Pin();
    // A quote inside the endpoints would end the value early and leave stray tokens, so the plan
    // refuses with kUnsafeShape.
    quote.endpoints = "1.2.3.4:27017\"";
    EXPECT_EQ(PlanConfigRewrite(std::nullopt, quote, ConfigFileRole::kMain).outcome,
              Outcome::kUnsafeShape);
}

// Replaces the first occurrence only. If the text is missing, the failure is reported and the text
// comes back unchanged.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// The lines of the Steam block up to (not including) its closing brace, and the
// closes after it, for files cut short.
std::string Cut(const std::string& config) { return config.substr(0, config.find("\t\t\t}\n")); }

// A CM pair already present, which a pin overwrites in place rather than inserting a second one.
const std::string kOldCm = "\t\t\t\t\"CM\"\t\t\"9.9.9.9:27017\"";
// kCmLine without its LF, for use as a line passed to Config, which adds the newline itself.
const std::string kNewCm = kCmLine.substr(0, kCmLine.size() - 1);
// A quoted host key in the form Steam writes under CMWebSocket.
const std::string kHostKey = "\"cm4-sgp1.cm.steampowered.com:27022\"";

enum class Change { kPin, kPinWithoutHost, kUnpin };

struct Shape {
    const char* name;
    std::string in;
    Change change;
    Outcome outcome;
    std::string out;  // kRewritten: the new bytes
};

// Only kPin carries host text. kPinWithoutHost is a pin with none.
ConfigChange ChangeFor(Change c) { return c == Change::kUnpin ? Unpin() : Pin(c == Change::kPin); }

// Every shape as Steam reads it: files it reads in part (a NUL, a cut, a stray
// brace, text after the tree), and tokens that only look like what a pin changes.
TEST(PlanConfigRewrite, ChangesWhatSteamReadsAndNothingElse) {
    const std::string steam = Config(kSteamLines);
    const std::string withCm = Config({kOldCm, "\t\t\t\t\"a\"\t\t\"1\""});
    const std::string withCmPinned = Config({kNewCm, "\t\t\t\t\"a\"\t\t\"1\""});
    // The [$OSX] block does not hold on Windows, so the pin goes into the second, unconditioned
    // Steam block.
    const std::string osxFirst = Join(
        {"\"InstallConfigStore\"", "{", "\t\"Software\"", "\t{", "\t\t\"Valve\"", "\t\t{",
         "\t\t\t\"Steam\" [$OSX]", "\t\t\t{", "\t\t\t\t\"a\"\t\"1\"", "\t\t\t}", "\t\t\t\"Steam\"",
         "\t\t\t{", "\t\t\t\t\"b\"\t\"2\"", "\t\t\t}", "\t\t}", "\t}", "}"});
    // The whole tree on one line, with blanks as the only separators between tokens.
    const std::string oneLine =
        "\"InstallConfigStore\" { \"Software\" { \"Valve\" { \"Steam\" { \"CM\" \"9.9.9.9:27017\" "
        "\"a\" \"1\" } } } }\n";
    const std::string bom = "\xEF\xBB\xBF";
    // In the case where the text ends at the Steam block's brace, steam.find(kBrace) + 15 stops
    // right after the "{" and before its LF. The expected output therefore adds that LF and then
    // kCmLine. After a lead byte such as \xB0, the following quote is still read as a quote, so
    // "CM" is a key and its value "v" is rewritten. Removing a pair leaves one blank, so "a b" and
    // "c d" do not run together. A block keyed CM is not a pair: a pin adds a pair before it, and
    // an unpin leaves the bytes as they were.
    const Shape shapes[] = {
        // Files Steam reads only in part.
        {"a NUL after the last brace", "\"a\"\n{\n\t\"CM\"\t\t\"x\"\n\t\"Name\"\t\t\"CM\"\n}\n\0"s,
         Change::kPin, Outcome::kRewritten,
         "\"a\"\n{\n" + kCmLine + "\t\"Name\"\t\t\"CM\"\n}\n\0"s},
        {"what follows a NUL is kept and never read", withCm + "\0\"CM\" \"x\"\n\"Name\""s,
         Change::kPin, Outcome::kRewritten, withCmPinned + "\0\"CM\" \"x\"\n\"Name\""s},
        {"the last braces missing", Cut(withCm), Change::kPin, Outcome::kRewritten,
         Cut(withCmPinned)},
        {"cut inside a string", Cut(withCm).substr(0, Cut(withCm).size() - 3), Change::kPin,
         Outcome::kRewritten, Cut(withCmPinned).substr(0, Cut(withCmPinned).size() - 3)},
        {"a key without a value at the end", Cut(withCm) + "\t\t\t\t\"k\"", Change::kPin,
         Outcome::kRewritten, Cut(withCmPinned) + "\t\t\t\t\"k\"\n"},
        {"a UTF-8 byte-order mark", bom + steam, Change::kPin, Outcome::kRewritten,
         bom + InsertAfter(steam, kBrace, kCmLine)},
        {"a close too many", withCm + "}\n", Change::kPin, Outcome::kRewritten,
         withCmPinned + "}\n"},
        {"text after the tree", withCm + "\"x\"\n{\n\t\"CM\"\t\"y\"\n}\n", Change::kPin,
         Outcome::kRewritten, withCmPinned + "\"x\"\n{\n\t\"CM\"\t\"y\"\n}\n"},
        {"the Steam block cut short", Cut(steam), Change::kPin, Outcome::kRewritten,
         InsertAfter(Cut(steam), kBrace, kCmLine)},
        {"the text ends at the Steam block's brace", steam.substr(0, steam.find(kBrace) + 15),
         Change::kPin, Outcome::kRewritten,
         steam.substr(0, steam.find(kBrace) + 15) + "\n" + kCmLine},
        {"a #base line in front", "#base \"other.vdf\"\n" + withCm, Change::kPin,
         Outcome::kRewritten, "#base \"other.vdf\"\n" + withCmPinned},

        // Text that only looks like a CM pair or a host key.
        {"a commented-out CM line, the only CM text",
         Config({"\t\t\t\t// \"CM\"\t\t\"1.1.1.1:1\"", kSteamLines[0]}), Change::kPin,
         Outcome::kRewritten,
         InsertAfter(Config({"\t\t\t\t// \"CM\"\t\t\"1.1.1.1:1\"", kSteamLines[0]}), kBrace,
                     kCmLine)},
        {"a commented-out CM line beside the pair",
         Config({"\t\t\t\t// \"CM\"\t\t\"1.1.1.1:1\"", kOldCm}), Change::kPin, Outcome::kRewritten,
         Config({"\t\t\t\t// \"CM\"\t\t\"1.1.1.1:1\"", kNewCm})},
        {"a value CM", Config({kOldCm, "\t\t\t\t\"Mode\"\t\t\"CM\""}), Change::kPin,
         Outcome::kRewritten, Config({kNewCm, "\t\t\t\t\"Mode\"\t\t\"CM\""})},
        {"a value CM, unpin", Config({"\t\t\t\t\"Mode\"\t\t\"CM\"", kOldCm}), Change::kUnpin,
         Outcome::kRewritten, Config({"\t\t\t\t\"Mode\"\t\t\"CM\""})},
        {"a host name in a value",
         Config({kOldCm, "\t\t\t\t\"History\"\t\t\"cm1-hkg1.cm.steampowered.com:27017\""}),
         Change::kPin, Outcome::kRewritten,
         Config({kNewCm, "\t\t\t\t\"History\"\t\t\"cm1-hkg1.cm.steampowered.com:27017\""})},
        {"a host name in a value, unpin",
         Config({kOldCm, "\t\t\t\t\"History\"\t\t\"cm1-hkg1.cm.steampowered.com:27017\""}),
         Change::kUnpin, Outcome::kRewritten,
         Config({"\t\t\t\t\"History\"\t\t\"cm1-hkg1.cm.steampowered.com:27017\""})},
        {"a host name keying a pair", Config({kOldCm, "\t\t\t\t" + kHostKey + "\t\"v\""}),
         Change::kPin, Outcome::kRewritten, Config({kNewCm, "\t\t\t\t" + kHostKey + "\t\"v\""})},
        {"a block keyed CM: a pair goes in before it",
         Config({"\t\t\t\t\"CM\"", "\t\t\t\t{", "\t\t\t\t\t\"a\"\t\t\"1\"", "\t\t\t\t}"}),
         Change::kPin, Outcome::kRewritten,
         InsertAfter(
             Config({"\t\t\t\t\"CM\"", "\t\t\t\t{", "\t\t\t\t\t\"a\"\t\t\"1\"", "\t\t\t\t}"}),
             kBrace, kCmLine)},
        {"a block keyed CM, unpin",
         Config({"\t\t\t\t\"CM\"", "\t\t\t\t{", "\t\t\t\t\t\"a\"\t\t\"1\"", "\t\t\t\t}"}),
         Change::kUnpin, Outcome::kRewritten,
         Config({"\t\t\t\t\"CM\"", "\t\t\t\t{", "\t\t\t\t\t\"a\"\t\t\"1\"", "\t\t\t\t}"})},

        // The Steam block in every layout.
        {"a comment after Steam", Replaced(steam, "\"Steam\"", "\"Steam\" // the client"),
         Change::kPin, Outcome::kRewritten,
         InsertAfter(Replaced(steam, "\"Steam\"", "\"Steam\" // the client"), "\t\t\t{\n",
                     kCmLine)},
        {"a comment after its brace", Replaced(steam, "\t\t\t{\n", "\t\t\t{ // here\n"),
         Change::kPin, Outcome::kRewritten,
         Replaced(steam, "\t\t\t{\n", "\t\t\t{ // here\n" + kCmLine)},
        {"a comment between the two", Replaced(steam, "\"Steam\"\n", "\"Steam\"\n// its block\n"),
         Change::kPin, Outcome::kRewritten,
         InsertAfter(Replaced(steam, "\"Steam\"\n", "\"Steam\"\n// its block\n"), "\t\t\t{\n",
                     kCmLine)},
        {"key and brace on one line", Replaced(steam, "\"Steam\"\n\t\t\t{", "\"Steam\" {"),
         Change::kPin, Outcome::kRewritten,
         InsertAfter(Replaced(steam, "\"Steam\"\n\t\t\t{", "\"Steam\" {"), "\"Steam\" {\n",
                     kCmLine)},
        {"more on the brace line", Replaced(steam, "\t\t\t{\n", "\t\t\t{ \"k\" \"1\"\n"),
         Change::kPin, Outcome::kRewritten,
         Replaced(steam, "\t\t\t{\n", "\t\t\t{ \"CM\" \"" + kEndpoints + "\" \"k\" \"1\"\n")},
        {"a condition that holds on Windows", Replaced(steam, "\"Steam\"", "\"Steam\" [$WIN32]"),
         Change::kPin, Outcome::kRewritten,
         InsertAfter(Replaced(steam, "\"Steam\"", "\"Steam\" [$WIN32]"), "\t\t\t{\n", kCmLine)},
        {"an [$OSX] Steam block before the real one", osxFirst, Change::kPin, Outcome::kRewritten,
         InsertAfter(osxFirst, "\t\t\t\"Steam\"\n\t\t\t{\n", kCmLine)},
        {"a Steam block under a condition not known here",
         Replaced(steam, "\"Steam\"", "\"Steam\" [$X360]"), Change::kPin, Outcome::kNoPlaceForPin,
         ""},
        {"a whole tree on one line", oneLine, Change::kPin, Outcome::kRewritten,
         Replaced(oneLine, "9.9.9.9:27017", kEndpoints)},
        {"a whole tree on one line, unpin", oneLine, Change::kUnpin, Outcome::kRewritten,
         Replaced(oneLine, "\"CM\" \"9.9.9.9:27017\"", "")},

        // CM pairs and host keys in every layout.
        {"[$WIN32] after the CM value", Config({kOldCm + "\t[$WIN32]"}), Change::kPin,
         Outcome::kRewritten, Config({kNewCm + "\t[$WIN32]"})},
        {"a CM pair under a condition, unpin",
         Config({kOldCm + "\t[$OSX]", "\t\t\t\t\"a\"\t\"1\""}), Change::kUnpin, Outcome::kRewritten,
         Config({"\t\t\t\t\"a\"\t\"1\""})},
        {"a lower-case cm before CM", Config({"\t\t\t\t\"cm\"\t\t\"8.8.8.8:1\"", kOldCm}),
         Change::kPin, Outcome::kRewritten,
         Config({"\t\t\t\t\"cm\"\t\t\"" + kEndpoints + "\"", kNewCm})},
        {"an unquoted CM key", Config({"\t\t\t\tCM\t\t\"9.9.9.9:27017\""}), Change::kPin,
         Outcome::kRewritten, Config({"\t\t\t\tCM\t\t\"" + kEndpoints + "\""})},
        {"a CM key behind a byte that leads a two-byte character",
         Config({kOldCm, "\t\t\t\t\"k\"\t\xB0\"CM\"\t\"v\""}), Change::kPin, Outcome::kRewritten,
         Config({kNewCm, "\t\t\t\t\"k\"\t\xB0\"CM\"\t\"" + kEndpoints + "\""})},
        {"a CM pair among others on its line, unpin",
         Config({"\t\t\t\t\"a\"\t\"1\"\t\"CM\"\t\"9\"\t\"b\"\t\"2\""}), Change::kUnpin,
         Outcome::kRewritten, Config({"\t\t\t\t\"a\"\t\"1\"\t\t\"b\"\t\"2\""})},
        {"tokens that would run together, unpin", Config({"\t\t\t\ta b\"CM\" \"9\"c d"}),
         Change::kUnpin, Outcome::kRewritten, Config({"\t\t\t\ta b c d"})},
        {"a comment after a host key's brace",
         Config({kOldCm, "\t\t\t\t" + kHostKey, "\t\t\t\t{ // pinged", "\t\t\t\t}"}), Change::kPin,
         Outcome::kRewritten,
         Config({kNewCm, "\t\t\t\t\t" + kHost, "\t\t\t\t{ // pinged", "\t\t\t\t}"})},
        {"a host key with its braces on its line",
         Config({kOldCm, "\t\t\t\t" + kHostKey + " { \"LastPingTimestamp\" \"0\" }"}), Change::kPin,
         Outcome::kRewritten,
         Config({kNewCm, "\t\t\t\t" + kHost + " { \"LastPingTimestamp\" \"0\" }"})},
        {"a host key with its braces on its line, no host text",
         Config({kOldCm, "\t\t\t\t" + kHostKey + " { \"LastPingTimestamp\" \"0\" }"}),
         Change::kPinWithoutHost, Outcome::kRewritten,
         Config({kNewCm, "\t\t\t\t" + kHostKey + " { \"LastPingTimestamp\" \"0\" }"})},
        {"a host key right before its condition",
         Config({kOldCm, "\t\t\t\t" + kHostKey + "[$WIN32]", "\t\t\t\t{", "\t\t\t\t}"}),
         Change::kPin, Outcome::kRewritten,
         Config({kNewCm, "\t\t\t\t" + kHost + " [$WIN32]", "\t\t\t\t{", "\t\t\t\t}"})},
        {"a host block with its brace on its line, unpin",
         Config({"\t\t\t\t\"a\"\t\"1\"", "\t\t\t\t" + kHostKey + " {",
                 "\t\t\t\t\t\"LastPingTimestamp\"\t\t\"0\"", "\t\t\t\t}", "\t\t\t\t\"b\"\t\"2\""}),
         Change::kUnpin, Outcome::kRewritten,
         Config({"\t\t\t\t\"a\"\t\"1\"", "\t\t\t\t\"b\"\t\"2\""})},
        {"a host block cut short, unpin",
         Cut(Config({"\t\t\t\t\"a\"\t\"1\"", "\t\t\t\t" + kHostKey, "\t\t\t\t{",
                     "\t\t\t\t\t\"x\"\t\"1\""})),
         Change::kUnpin, Outcome::kRewritten, Cut(Config({"\t\t\t\t\"a\"\t\"1\""}))},

        // What is never written.
        {"the root key a host name, unpin",
         "\"cm1-sgp1.cm.steampowered.com:443\"\n{\n\t\"a\"\t\"1\"\n}\n", Change::kUnpin,
         Outcome::kUnsafeShape, ""},
        {"the root key a host name, unpin, behind a NUL",
         "\"cm1-sgp1.cm.steampowered.com:443\"\n{\n\t\"a\"\t\"1\"\n}\n\0"s, Change::kUnpin,
         Outcome::kUnsafeShape, ""},
        {"a root pair CM, unpin", "\"CM\"\t\"x\"\n", Change::kUnpin, Outcome::kUnsafeShape, ""},
        {"a host block broken off by text that does not read, unpin",
         Config({"\t\t\t\t" + kHostKey, "\t\t\t\t{", "\t\t\t\t\t{"}), Change::kUnpin,
         Outcome::kUnsafeShape, ""},
    };
    // Each shape is planned with its own change, and the bytes are compared only when a rewrite is
    // expected.
    for (const Shape& s : shapes) {
        SCOPED_TRACE(s.name);
        const Planned plan = Plan(s.in, ChangeFor(s.change));
        EXPECT_EQ(plan.outcome, s.outcome);
        EXPECT_EQ(plan.bytes, s.outcome == Outcome::kRewritten ? s.out : "");
        if (plan.outcome == Outcome::kRewritten) {
            // Planning the same change on the rewritten bytes must give those bytes back, so a
            // second run changes nothing more.
            EXPECT_EQ(Plan(plan.bytes, ChangeFor(s.change)).bytes, plan.bytes) << "not idempotent";
        }
    }
}

// Steam's own file, pinned and unpinned: the bytes are the ones written before the
// rewrite read tokens, down to the last byte.
TEST(PlanConfigRewrite, KeepsTheBytesOfSteamsOwnFile) {
    // Steam's own file, and the expected result of unpinning it, read from the fixtures. A missing
    // fixture would be empty, which the assertion catches.
    const std::string config = testfiles::ReadFixture("steam", "config.vdf");
    const std::string unpinned = testfiles::ReadFixture("steam", "config.unpinned.vdf");
    ASSERT_FALSE(config.empty());
    // Six endpoints, three ports on each of two addresses, with a host text. The expected bytes
    // are a stored fixture rather than the line-rule output.
    ConfigChange hongKong;
    hongKong.endpoints =
        "153.254.86.142:27017;153.254.86.142:27018;153.254.86.142:27019;"
        "153.254.86.179:27017;153.254.86.179:27018;153.254.86.179:27019";
    hongKong.hostText = GbkText("cm2-hkg1.cm.steampowered.com:27017");
    const Planned pin = Plan(config, hongKong);
    ASSERT_EQ(pin.outcome, Outcome::kRewritten);
    EXPECT_EQ(pin.bytes, testfiles::ReadFixture("steam", "config.hongkong.vdf"));

    // Without host text, the result must match the line rule with a null host, and the host key
    // must still be in the file.
    const Planned noHost = Plan(config, Pin(false));
    EXPECT_EQ(noHost.bytes, linerules::Pin(config, kEndpoints, nullptr, kPattern));
    EXPECT_NE(noHost.bytes.find(kHostKey), std::string::npos);

    EXPECT_EQ(Plan(config, Unpin(), ConfigFileRole::kPendingCopy).bytes, unpinned);
    // Unpinning a pinned file gives back exactly the unpinned fixture. Unpinning that again leaves
    // the bytes as they are.
    EXPECT_EQ(Plan(pin.bytes, Unpin()).bytes, unpinned);
    EXPECT_EQ(Plan(unpinned, Unpin()).bytes, unpinned);

    // The same with CR LF line ends: the changed lines end in LF alone.
    std::string crlf;
    // Every LF becomes CR LF. The line rule is the oracle for how changed lines end in such a
    // file.
    for (const char c : config) crlf += c == '\n' ? "\r\n" : std::string(1, c);
    EXPECT_EQ(Plan(crlf, Pin()).bytes, linerules::Pin(crlf, kEndpoints, &kHost, kPattern));
    EXPECT_EQ(Plan(crlf, Unpin()).bytes, linerules::Unpin(crlf, kPattern));
}

// A config.vdf in Steam's layout with random contents where the line rule was
// right: CM pairs and host keys alone on their lines, one CM pair first in the
// Steam block, other pairs, blocks and comments around them, LF or CR LF.
class LayoutConfig {
  public:
    // A fixed seed makes each generated file the same on every run, so a failing seed can be
    // rerun.
    explicit LayoutConfig(unsigned seed) : random_(seed) {}

    // Each file picks LF or CR LF once. A few random nodes go before and after the CM pair at
    // Steam depth, and after the Software block.
    std::string Make() {
        newline_ = Pick(2) ? "\n" : "\r\n";
        text_.clear();
        Line(0, "\"InstallConfigStore\"");
        Line(0, "{");
        Nodes(1, 1);
        Line(1, "\"Software\"");
        Line(1, "{");
        Line(2, "\"Valve\"");
        Line(2, "{");
        Line(3, "\"Steam\"");
        Line(3, "{");
        Nodes(4, 1);
        Line(4, "\"CM\"\t\t\"9.9.9.9:27017\"");
        Nodes(4, 3);
        Line(3, "}");
        Line(2, "}");
        Line(1, "}");
        Nodes(1, 2);
        Line(0, "}");
        return text_;
    }

  private:
    // A uniform pick from 0 to n - 1. Pick(2) is a coin toss.
    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }

    void Line(int depth, const std::string& line) {
        text_ += std::string(depth, '\t') + line + newline_;
    }

    // Adds between zero and most nodes. From depth 7 on, only the four single-line kinds are
    // drawn, which stops the nesting. Below that, two of the six draws open a block, half of them
    // keyed by a host name on ports 27017 to 27021.
    void Nodes(int depth, int most) {
        for (int n = Pick(most + 1); n > 0; --n) {
            switch (Pick(depth > 6 ? 4 : 6)) {
                case 0:
                    Line(depth, "\"LastPlayed\"\t\t\"1616331884\"");
                    break;
                case 1:
                    Line(depth, "\"CM\"\t\t\"8.8.8.8:1\"");
                    break;
                case 2:
                    Line(depth, "// a comment");
                    break;
                case 3:
                    // A pair whose value holds non-ASCII bytes, so the rewriter must pass them
                    // through untouched.
                    Line(depth, "\"name\"\t\t\"\xE6\xB8\xB8\xE6\x88\x8F\"");
                    break;
                default: {
                    const bool host = Pick(2);
                    Line(depth, host ? "\"cm" + std::to_string(Pick(9)) +
                                           "-sgp1.cm.steampowered.com:" +
                                           std::to_string(27017 + Pick(5)) + "\""
                                     : "\"apps\"");
                    Line(depth, "{");
                    Nodes(depth + 1, 3);
                    Line(depth, "}");
                }
            }
        }
    }

    std::mt19937 random_;
    std::string newline_;
    std::string text_;
};

TEST(PlanConfigRewrite, KeepsTheLineRulesBytesWhereItWasRight) {
    // Three hundred fixed seeds. The trace prints the whole generated file when one of them
    // differs from the line rule.
    for (unsigned seed = 1; seed <= 300; ++seed) {
        const std::string config = LayoutConfig(seed).Make();
        SCOPED_TRACE(config);
        EXPECT_EQ(Plan(config, Pin()).bytes, linerules::Pin(config, kEndpoints, &kHost, kPattern));
        EXPECT_EQ(Plan(config, Pin(false)).bytes,
                  linerules::Pin(config, kEndpoints, nullptr, kPattern));
        EXPECT_EQ(Plan(config, Unpin()).bytes, linerules::Unpin(config, kPattern));
    }
}

}  // namespace

// The CM pair that goes in before more text on the Steam block's "{" line goes on
// that line; a second pin must find the file as the first left it.
TEST(PlanConfigRewrite, PinningTwiceWritesWhatPinningOnceWrote) {
    // A host key begins on the Steam block's brace line, so the new pair has to share that line
    // with it.
    const std::string hostOnBraceLine =
        Replaced(Config({"\t\t\t\t\"a\"\t\"1\""}), "\t\t\t{\n",
                 "\t\t\t{ " + kHostKey + "\n\t\t\t\t{\n\t\t\t\t}\n");
    // An ordinary pair begins on the brace line, as in the "more on the brace line" shape.
    const std::string pairOnBraceLine =
        Replaced(Config({"\t\t\t\t\"a\"\t\"1\""}), "\t\t\t{\n", "\t\t\t{ \"k\" \"1\"\n");
    for (const std::string& config : {hostOnBraceLine, pairOnBraceLine}) {
        SCOPED_TRACE(config);
        for (const bool withHost : {true, false}) {
            const Planned once = Plan(config, Pin(withHost));
            ASSERT_EQ(once.outcome, Outcome::kRewritten);
            // The pair goes onto the brace line itself, right after "{ ", rather than onto a line
            // of its own.
            EXPECT_NE(once.bytes.find("{ \"CM\" \"" + kEndpoints + "\""), std::string::npos);
            const Planned twice = Plan(once.bytes, Pin(withHost));
            EXPECT_EQ(twice.outcome, Outcome::kRewritten);
            // The second pin finds its own pair where the first put it and overwrites it in place,
            // so the bytes do not change.
            EXPECT_EQ(twice.bytes, once.bytes) << "with host text: " << withHost;
        }
    }
}

// CM pairs written side by side with no blank between them or around them: each
// removal alone keeps its neighbours apart, and so must the two together.
TEST(PlanConfigRewrite, UnpinKeepsTokensApartAcrossPairsSideBySide) {
    // Two CM pairs are packed between c and d with no blanks at all. Removing both must still
    // leave a single blank between c and d.
    const Planned plan = Plan("a\n{\n\tb\tc\"CM\"\"x\"\"CM\"\"y\"d\n\t\"e\"\t\"1\"\n}\n", Unpin());
    EXPECT_EQ(plan.outcome, Outcome::kRewritten);
    EXPECT_EQ(plan.bytes, "a\n{\n\tb\tc d\n\t\"e\"\t\"1\"\n}\n");
}
