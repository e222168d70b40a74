// The CM line transform of Steam's config files: line splitting with two-byte
// characters, the rewrite rules, and a real-looking config.vdf.
#include "steam/config_rewriter.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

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
        {"host lines removed without host text",
         "{\n\t\"cm4-sgp1.cm.steampowered.com:27022\"\n\t\"CM\"\t\"x\"\n}\n",
         "{\n" + kCmLine + "}\n", false},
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
        {"joined line with a host, no host text", "\xC4\n\"a.cm.steampowered.com:1\"\nz\n", "z\n",
         false},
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

// The transform skips the character stepping on all-ASCII lines and copies runs of
// unchanged lines in one piece. Check it against the plain line-by-line reading of
// the rules on random texts made of the bytes that matter.
std::string ReferenceRewrite(std::string_view text, bool withHost) {
    std::vector<std::string_view> lines;
    std::size_t start = 0, i = 0;
    while (i < text.size()) {
        if (text[i] == '\n') {
            lines.push_back(text.substr(start, i - start));
            start = ++i;
        } else {
            i += gbk::CharLength(text, i);
        }
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    std::string out;
    for (std::string_view line : lines) {
        if (gbk::Contains(line, "\"CM\"")) {
            out += kCmLine;
        } else if (gbk::Contains(line, kPattern)) {
            if (withHost) out += kHostLine;
        } else {
            out.append(line).push_back('\n');
        }
    }
    return out;
}

TEST(RewriteConfigText, MatchesLineByLineReadingOnRandomTexts) {
    const std::string pieces[] = {"\n",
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
                                  "\xB0\n"};
    std::mt19937 random(20240607);
    std::uniform_int_distribution<std::size_t> pick(0, std::size(pieces) - 1);
    std::uniform_int_distribution<int> length(0, 40);
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        for (int n = length(random); n > 0; --n) text += pieces[pick(random)];
        const bool withHost = round % 3 != 0;
        ASSERT_EQ(Rewrite(text, withHost), ReferenceRewrite(text, withHost))
            << testing::PrintToString(text);
    }
}

}  // namespace
