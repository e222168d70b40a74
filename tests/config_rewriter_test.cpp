// The CM line transforms of Steam's config files, pin and unpin: line splitting with
// two-byte characters, the rules per line, and a real-looking config.vdf.
#include "steam/config_rewriter.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "fuzz/line_rules.h"
#include "test_files.h"

namespace {

using namespace std::string_literals;

const std::string kEndpoints = "1.2.3.4:27017;1.2.3.4:27018;5.6.7.8:27019";
const GbkText kHost = "cm2-hkg1.cm.steampowered.com:27017";
constexpr std::string_view kPattern = ".cm.steampowered.com:";

const std::string kCmLine = "\t\t\t\t\"CM\"\t\t\"" + kEndpoints + "\"\n";
const std::string kHostLine = "\t\t\t\t\t" + kHost + "\n";

std::string Rewrite(const std::string& text, bool withHost = true) {
    return RewriteConfigText(text, kEndpoints, withHost ? &kHost : nullptr, kPattern);
}

struct Case {
    const char* name;
    std::string in;
    std::string out;
    bool withHost = true;
};

TEST(RewriteConfigText, RulesPerLine) {
    const Case cases[] = {
        {"empty text", "", ""},
        {"one empty line", "\n", "\n"},
        {"empty lines inside stay", "a\n\n\nb\n", "a\n\n\nb\n"},
        {"last line gets its LF", "a\nb", "a\nb\n"},
        {"lone CR is no separator", "a\rb\n", "a\rb\n"},
        {"CR LF copied", "\t\"cip\"\t\t\"x\"\r\n", "\t\"cip\"\t\t\"x\"\r\n"},
        {"CM line", "\t\t\t\t\"CM\"\t\t\"9.9.9.9:27017\"\n", kCmLine},
        {"CM line loses indent, tail and CR", "  \"CM\" \"old\" // x\r\n", kCmLine},
        {"CM marker anywhere in the line", "x\"CM\"", kCmLine},
        {"CM as last line without LF", "a\n\t\"CM\"\t\"v\"", "a\n" + kCmLine},
        {"two CM lines", "\"CM\"\t\"a\"\nz\n\"CM\"\t\"b\"\n", kCmLine + "z\n" + kCmLine},
        {"CMx is not CM", "\t\"CMWebSocket\"\n\t\"CMx\"\t\"1\"\n",
         "\t\"CMWebSocket\"\n\t\"CMx\"\t\"1\"\n"},
        {"lower-case cm is not CM", "\t\"cm\"\t\t\"1\"\n", "\t\"cm\"\t\t\"1\"\n"},
        {"host line", "\t\"cm4-sgp1.cm.steampowered.com:27022\"\r\n", kHostLine},
        {"every host line", "a.cm.steampowered.com:1\nb.cm.steampowered.com:2\n",
         kHostLine + kHostLine},
        {"host lines kept without host text",
         "{\n\t\"cm4-sgp1.cm.steampowered.com:27022\"\n\t\"CM\"\t\"x\"\n}\n",
         "{\n\t\"cm4-sgp1.cm.steampowered.com:27022\"\n" + kCmLine + "}\n", false},
        {"host line without LF gets one, without host text", "a.cm.steampowered.com:1",
         "a.cm.steampowered.com:1\n", false},
        {"host pattern needs its colon", "\"cm.steampowered.com\"\nx.cm.steampowered.com\n",
         "\"cm.steampowered.com\"\nx.cm.steampowered.com\n"},
        {"host pattern is case-sensitive", "a.CM.steampowered.com:1\n",
         "a.CM.steampowered.com:1\n"},
        {"both patterns: the CM rule wins", "\"CM\"\t\"a.cm.steampowered.com:1\"\n", kCmLine},
        {"both patterns, no host text", "\"CM\"\t\"a.cm.steampowered.com:1\"\n", kCmLine, false},
        {"CR LF file", "x\r\n\t\"CM\"\t\"y\"\r\n\t\"h.cm.steampowered.com:1\"\r\nz\r\n",
         "x\r\n" + kCmLine + kHostLine + "z\r\n"},
        {"NUL bytes are kept", "a\0b\n\"CM\"\0x\nc\0"s, "a\0b\n"s + kCmLine + "c\0\n"s},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Rewrite(c.in, c.withHost), c.out) << c.name;
    }
}

TEST(RewriteConfigText, StepsOverTwoByteCharacters) {
    const Case cases[] = {
        // B0 0A is one character: its LF does not end the line.
        {"joined line without a pattern is unchanged", "\xB0\nabc\nrest\n", "\xB0\nabc\nrest\n"},
        {"joined line with CM becomes one CM line", "x\n\t\xB0\n\t\"CM\"\t\"v\"\nz\n",
         "x\n" + kCmLine + "z\n"},
        {"joined line with a host", "\xC4\n\t\"a.cm.steampowered.com:1\"\n", kHostLine},
        {"joined line with a host, no host text", "\xC4\n\"a.cm.steampowered.com:1\"\nz\n",
         "\xC4\n\"a.cm.steampowered.com:1\"\nz\n", false},
        // B0 B1 is a character, B2 0A the next: the LF joins.
        {"odd run of high bytes joins", "\xB0\xB1\xB2\n\"CM\"\n", kCmLine},
        // B0 A1 is a character; the LF after it ends the line.
        {"LF after a whole character ends the line", "\xB0\xA1\n\"CM\"\n", "\xB0\xA1\n" + kCmLine},
        // B0 22 is a character, so the marker would start at a trail byte.
        {"no match at a trail byte", "\xB0\"CM\"\n", "\xB0\"CM\"\n"},
        {"no host match at a trail byte", "\xB0.cm.steampowered.com:1\n",
         "\xB0.cm.steampowered.com:1\n"},
        {"match after a character", "\xB0\xA1\"CM\"\n", kCmLine},
        {"lead byte at the very end", "abc\xB0", "abc\xB0\n"},
        // The final LF is a trail byte, so the last line is unterminated.
        {"text ending in a joined LF", "x\n\xB0\n", "x\n\xB0\n\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Rewrite(c.in, c.withHost), c.out) << c.name;
    }
}

TEST(RewriteConfigText, EmptyEndpointListAndEmptyPattern) {
    EXPECT_EQ(RewriteConfigText("\"CM\"\t\"x\"\n", "", &kHost, kPattern),
              "\t\t\t\t\"CM\"\t\t\"\"\n");
    // An empty pattern matches nothing: host-like lines are copied.
    EXPECT_EQ(RewriteConfigText("a.cm.steampowered.com:1\n", kEndpoints, nullptr, ""),
              "a.cm.steampowered.com:1\n");
}

// A config.vdf as Steam writes it (TAB-indented KeyValues, UTF-8 values) and the
// same file rewritten for Hong Kong.
TEST(RewriteConfigText, RealisticConfigVdf) {
    const std::string input = testfiles::ReadFixture("steam", "config.vdf");
    const std::string expected = testfiles::ReadFixture("steam", "config.hongkong.vdf");
    ASSERT_FALSE(input.empty());
    ASSERT_FALSE(expected.empty());
    const GbkText host = "cm2-hkg1.cm.steampowered.com:27017";
    const std::string endpoints =
        "153.254.86.142:27017;153.254.86.142:27018;153.254.86.142:27019;"
        "153.254.86.179:27017;153.254.86.179:27018;153.254.86.179:27019";
    const std::string once = RewriteConfigText(input, endpoints, &host, kPattern);
    EXPECT_EQ(once, expected);
    EXPECT_EQ(RewriteConfigText(once, endpoints, &host, kPattern), once) << "not idempotent";
}

TEST(RewriteConfigText, Idempotent) {
    const std::string text =
        "a\r\n\t\"CM\"\t\"x\"\r\n\xB0\n\"h.cm.steampowered.com:2\"\n\xB0\xA1\"CM\"\nlast";
    const std::string once = Rewrite(text);
    EXPECT_EQ(Rewrite(once), once);
    const std::string noHost = Rewrite(text, false);
    EXPECT_EQ(Rewrite(noHost, false), noHost);
}

// The transforms skip the character stepping on all-ASCII lines and copy runs of
// unchanged lines in one piece. Check them against the plain line-by-line reading
// of the rules on random texts made of the bytes that matter.
std::string ReferenceRewrite(std::string_view text, bool withHost) {
    return linerules::Pin(text, kEndpoints, withHost ? &kHost : nullptr, kPattern);
}

std::string ReferenceUnpin(std::string_view text) { return linerules::Unpin(text, kPattern); }

const std::string kRandomPieces[] = {"\n",
                                     "\r\n",
                                     "\"",
                                     "CM",
                                     "\"CM\"",
                                     "\t",
                                     "abc",
                                     "\xB0",
                                     "\xB0\xA1",
                                     "\xC4",
                                     "\0"s,
                                     "x"s,
                                     ".cm.steampowered.com:",
                                     "\"CMx\"",
                                     "\"C",
                                     "M\"",
                                     ":",
                                     ".cm.steampowered.com",
                                     "\xB0\n",
                                     "{",
                                     "}",
                                     "\n{\n",
                                     "\n}\n",
                                     " \t",
                                     "\r"};

std::string RandomText(std::mt19937& random) {
    std::uniform_int_distribution<std::size_t> pick(0, std::size(kRandomPieces) - 1);
    std::uniform_int_distribution<int> length(0, 40);
    std::string text;
    for (int n = length(random); n > 0; --n) text += kRandomPieces[pick(random)];
    return text;
}

TEST(RewriteConfigText, MatchesLineByLineReadingOnRandomTexts) {
    std::mt19937 random(20240607);
    for (int round = 0; round < 3000; ++round) {
        const std::string text = RandomText(random);
        const bool withHost = round % 3 != 0;
        ASSERT_EQ(Rewrite(text, withHost), ReferenceRewrite(text, withHost))
            << testing::PrintToString(text);
    }
}

std::string Unpin(const std::string& text) { return UnpinConfigText(text, kPattern); }

TEST(UnpinConfigText, RulesPerLine) {
    const Case cases[] = {
        {"empty text", "", ""},
        {"lines without a pattern are copied", "a\r\n\n\t\"b\"\t\"c\"\n",
         "a\r\n\n\t\"b\"\t\"c\"\n"},
        {"last line gets its LF", "a\nb", "a\nb\n"},
        {"CM line goes", "a\n\t\t\t\t\"CM\"\t\t\"1.2.3.4:27017\"\r\nb\n", "a\nb\n"},
        {"every CM line, the marker anywhere", "x\"CM\"\nb\n\"CM\"", "b\n"},
        {"a CM line takes no block along", "\"CM\"\n{\n\"a\"\t\"b\"\n}\n", "{\n\"a\"\t\"b\"\n}\n"},
        {"CMx and cm are other keys", "\"CMx\"\t\"1\"\n\"cm\"\t\"2\"\n",
         "\"CMx\"\t\"1\"\n\"cm\"\t\"2\"\n"},
        {"host line without a block", "a\n\"h.cm.steampowered.com:1\"\t\"v\"\nb\n", "a\nb\n"},
        {"host block up to its closing line",
         "a\n\t\"h.cm.steampowered.com:1\"\n\t{\n\t\t\"x\"\t\"1\"\n\t}\nb\n", "a\nb\n"},
        {"nested brace lines are counted",
         "\"h.cm.steampowered.com:1\"\n{\n\"s\"\n{\n}\n\"t\"\n{\n{\n}\n}\n}\nz\n", "z\n"},
        {"brace lines without blanks and one CR",
         "\"h.cm.steampowered.com:1\"\r\n \t{ \r\n\"x\"\t\"1\"\r\n\t} \t\r\nz\r\n", "z\r\n"},
        {"two CRs make no brace line", "\"h.cm.steampowered.com:1\"\n{\r\r\n}\nz\n",
         "{\r\r\n}\nz\n"},
        {"a brace with more on its line is no brace line",
         "\"h.cm.steampowered.com:1\"\n{ \"x\" \"1\" }\nz\n", "{ \"x\" \"1\" }\nz\n"},
        {"braces inside lines are not counted",
         "\"h.cm.steampowered.com:1\"\n{\n\"a\" { \"b\" \"c\" }\n}\nz\n", "z\n"},
        {"a block that never closes goes to the end", "a\n\"h.cm.steampowered.com:1\"\n{\n\"x\"\n",
         "a\n"},
        {"lines in the block go whatever they hold",
         "\"h.cm.steampowered.com:1\"\n{\n\"CM\"\t\"x\"\n\"k\"\t\"a.cm.steampowered.com:2\"\n}"
         "\nz\n",
         "z\n"},
        {"host line after host line",
         "\"a.cm.steampowered.com:1\"\n\"b.cm.steampowered.com:2\"\n{\n}\nz\n", "z\n"},
        {"a host line holding CM takes its block too",
         "\"CM\"\t\"h.cm.steampowered.com:1\"\n{\n}\nz\n", "z\n"},
        {"host line at the end", "a\n\"h.cm.steampowered.com:1\"", "a\n"},
        {"opening brace as the last line", "\"h.cm.steampowered.com:1\"\n{", ""},
        {"NUL bytes are kept", "a\0\n\"CM\"\nb\0"s, "a\0\nb\0\n"s},
        // B0 0A is one character: its LF does not end the line.
        {"joined line with a host goes whole", "\xC4\n\"a.cm.steampowered.com:1\"\nz\n", "z\n"},
        {"no match at a trail byte", "\xB0\"CM\"\n", "\xB0\"CM\"\n"},
        {"a joined LF hides the brace line", "\"a.cm.steampowered.com:1\"\xB0\n{\n}\nz\n",
         "}\nz\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Unpin(c.in), c.out) << c.name;
    }
}

// The fixture without its CM line and its two host blocks; pinning first changes
// nothing in the result.
TEST(UnpinConfigText, RealisticConfigVdf) {
    const std::string input = testfiles::ReadFixture("steam", "config.vdf");
    const std::string expected = testfiles::ReadFixture("steam", "config.unpinned.vdf");
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(Unpin(input), expected);
    EXPECT_EQ(Unpin(Rewrite(input)), expected);
    EXPECT_EQ(Unpin(expected), expected);
}

TEST(UnpinConfigText, MatchesLineByLineReadingOnRandomTexts) {
    std::mt19937 random(20240611);
    for (int round = 0; round < 3000; ++round) {
        const std::string text = RandomText(random);
        ASSERT_EQ(Unpin(text), ReferenceUnpin(text)) << testing::PrintToString(text);
        EXPECT_FALSE(HasCmLine(Unpin(Rewrite(text)))) << testing::PrintToString(text);
    }
}

}  // namespace
