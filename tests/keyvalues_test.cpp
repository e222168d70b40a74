// The KeyValues reader: Valve's token rules, the grammar Steam reads (conditions,
// what does not read, the depth bound), and the tree with the offsets the
// insertion of the CM line works from.
#include "steam/keyvalues.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_files.h"

namespace {

using namespace std::string_literals;
using steam::KvEventKind;
using steam::KvTokenKind;

// The tokens of a text, one word each: Q:text (quoted), U:text, C:text (an
// unquoted condition), { } END BAD.
std::string Tokens(const std::string& text) {
    steam::KvTokenizer tokenizer(text);
    std::string out;
    for (;;) {
        const steam::KvToken t = tokenizer.Next();
        if (!out.empty()) out += ' ';
        switch (t.kind) {
            case KvTokenKind::kString:
                out += (t.quoted ? "Q:" : t.condition ? "C:" : "U:") + std::string(t.text);
                break;
            case KvTokenKind::kOpen:
                out += '{';
                break;
            case KvTokenKind::kClose:
                out += '}';
                break;
            case KvTokenKind::kEnd:
                return out + "END";
            case KvTokenKind::kBad:
                return out + "BAD";
        }
    }
}

TEST(KvTokenizer, ValveTokenRules) {
    const struct {
        const char* name;
        std::string text;
        std::string tokens;
    } cases[] = {
        {"nothing", "", "END"},
        {"blanks only, VT and FF included", " \t\r\n\v\f", "END"},
        {"quoted strings", "\"a b\"\t\"\"", "Q:a b Q: END"},
        {"escapes are kept as written", R"("a\"b" "c\\" "\n")", R"(Q:a\"b Q:c\\ Q:\n END)"},
        {"an escaped line end", "\"a\\\nb\"", "Q:a\\\nb END"},
        {"a string may span lines", "\"a\nb\"", "Q:a\nb END"},
        {"unclosed string", "\"a\" \"bc", "Q:a BAD"},
        {"the closing quote escaped", "\"bc\\\"", "BAD"},
        {"a backslash at the very end", "\"bc\\", "BAD"},
        {"unquoted tokens end at blanks, quotes and braces", "ab\"cd\"e{f}g\vh",
         "U:ab Q:cd U:e { U:f } U:g U:h END"},
        {"braces in quotes are text", "\"{\" \"}\"", "Q:{ Q:} END"},
        {"comments to the line end", "// x \"a\"\n\"b\" // \"c\"\r\n\"d\"//", "Q:b Q:d END"},
        {"a comment only where a token starts", "a//b / c", "U:a//b U:/ U:c END"},
        {"conditions", "[$WIN32] [!$OSX&&$X] x[1]y ]x[ [x",
         "C:[$WIN32] C:[!$OSX&&$X] C:x[1]y U:]x[ U:[x END"},
        {"NUL and high bytes are text", "a\0b \xB0\"c\""s, "U:a\0b U:\xB0 Q:c END"s},
        {"end and bad repeat", "", "END"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Tokens(c.text), c.tokens) << c.name;
    }
    steam::KvTokenizer bad("\"x");
    EXPECT_EQ(bad.Next().kind, KvTokenKind::kBad);
    EXPECT_EQ(bad.Next().kind, KvTokenKind::kBad);
}

TEST(KvTokenizer, OffsetsSpanTheWrittenToken) {
    const std::string text = " \"ab\"\tcd {";
    steam::KvTokenizer tokenizer(text);
    const steam::KvToken quoted = tokenizer.Next();
    EXPECT_EQ(text.substr(quoted.offset, quoted.end - quoted.offset), "\"ab\"");
    const steam::KvToken bare = tokenizer.Next();
    EXPECT_EQ(text.substr(bare.offset, bare.end - bare.offset), "cd");
    const steam::KvToken open = tokenizer.Next();
    EXPECT_EQ(open.offset, text.size() - 1);
    EXPECT_EQ(open.end, text.size());
}

// The events of a text, one word each: K:key, V:value (with (before) and
// [after] conditions), O (with a (condition)), C, END, BAD.
std::string Events(const std::string& text) {
    steam::KvReader reader(text);
    std::string out;
    for (;;) {
        const steam::KvEvent e = reader.Next();
        if (!out.empty()) out += ' ';
        switch (e.kind) {
            case KvEventKind::kKey:
                out += "K:" + std::string(e.token.text);
                break;
            case KvEventKind::kValue:
                out += "V:" + std::string(e.token.text);
                if (!e.condition.empty()) out += "(" + std::string(e.condition) + ")";
                if (!e.trailingCondition.empty())
                    out += "[" + std::string(e.trailingCondition) + "]";
                break;
            case KvEventKind::kOpen:
                out += "O";
                if (!e.condition.empty()) out += "(" + std::string(e.condition) + ")";
                break;
            case KvEventKind::kClose:
                out += "C";
                break;
            case KvEventKind::kEnd:
                return out + "END";
            case KvEventKind::kBad:
                return out + "BAD";
        }
    }
}

TEST(KvReader, GrammarSteamReads) {
    const struct {
        const char* name;
        std::string text;
        std::string events;
    } cases[] = {
        {"empty", "", "END"},
        {"a block with a pair", "\"a\"\n{\n\t\"b\"\t\t\"c\"\n}\n", "K:a O K:b V:c C END"},
        {"nested and empty blocks", "a{b{}c d}", "K:a O K:b O C K:c V:d C END"},
        {"pairs at the top level read too", "a b c d", "K:a V:b K:c V:d END"},
        {"a condition before the value", "a [$X] b", "K:a V:b([$X]) END"},
        {"a condition after the value", "a b [$X] c d", "K:a V:b[[$X]] K:c V:d END"},
        {"conditions on both sides", "a [$X] b [$Y]", "K:a V:b([$X])[[$Y]] END"},
        {"a condition before a block", "a [$X] { }", "K:a O([$X]) C END"},
        {"a condition-like key is a key", "a { [$X] v }", "K:a O K:[$X] V:v C END"},
        {"no look-ahead condition after a block", "a { } [$X] v", "K:a O C K:[$X] V:v END"},
        {"a quoted condition is a value", "a \"[$X]\" \"[$Y]\" v", "K:a V:[$X] K:[$Y] V:v END"},
        {"two conditions in a row", "a [$X] [$Y] b", "K:a BAD"},
        {"a brace where a key belongs", "{ a b }", "BAD"},
        {"a close without a block", "a b }", "K:a V:b BAD"},
        {"a close where the value belongs", "a { b }", "K:a O K:b BAD"},
        {"a block left open", "a { b c", "K:a O K:b V:c BAD"},
        {"a key without a value", "a { b c d }", "K:a O K:b V:c K:d BAD"},
        {"a key at the end", "a", "K:a BAD"},
        {"an unclosed string", "a \"b", "K:a BAD"},
        {"an unclosed string after a value", "a b \"c", "K:a V:b BAD"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Events(c.text), c.events) << c.name;
    }
}

std::string Nested(int depth) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += "\"k\"{";
    return text + std::string(static_cast<std::size_t>(depth), '}');
}

TEST(KvReader, DepthIsBounded) {
    EXPECT_TRUE(steam::ReadKeyValues(Nested(steam::kKvMaxDepth)));
    EXPECT_FALSE(steam::ReadKeyValues(Nested(steam::kKvMaxDepth + 1)));
    const std::string three = Nested(3);
    steam::KvReader reader(three);
    reader.Next();
    reader.Next();
    EXPECT_EQ(reader.Depth(), 1);

    // Hostile files of 10 MiB: refused without running the stack out.
    const std::size_t kSize = 10u << 20;
    EXPECT_FALSE(steam::ReadKeyValues(std::string(kSize, '{')));
    std::string opens;
    while (opens.size() < kSize) opens += "\"k\"{";
    EXPECT_FALSE(steam::ReadKeyValues(opens));
    EXPECT_FALSE(steam::ReadKeyValues(opens + std::string(opens.size() / 4, '}')));
}

TEST(ReadKeyValues, TreeOfSteamsConfig) {
    const std::string text = testfiles::ReadFixture("steam", "config.vdf");
    const std::optional<steam::KvTree> tree = steam::ReadKeyValues(text);
    ASSERT_TRUE(tree);
    const std::optional<std::size_t> found =
        steam::FindBlock(*tree, {"InstallConfigStore", "Software", "Valve", "Steam"});
    ASSERT_TRUE(found);
    const steam::KvNode& steamBlock = tree->nodes[*found];
    EXPECT_TRUE(steamBlock.block);
    EXPECT_EQ(text.substr(steamBlock.key.offset, steamBlock.key.end - steamBlock.key.offset),
              "\"Steam\"");
    EXPECT_EQ(text[steamBlock.value.offset], '{');
    EXPECT_EQ(text.substr(steamBlock.value.offset - 4, 4), "\n\t\t\t");

    // Its children, in order, with the subtrees stepped over.
    std::vector<std::string> keys;
    for (std::size_t i = *found + 1; i < steamBlock.end; i = tree->After(i)) {
        keys.emplace_back(tree->nodes[i].key.text);
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"AutoUpdateWindowEnabled", "cip", "SurveyDate", "CM",
                                              "CMWebSocket", "BaseInstallFolder_1", "Accounts",
                                              "RecentWebSocket443Failures", "ShaderCacheManager"}));
    const steam::KvNode& cm = tree->nodes[*found + 4];
    EXPECT_FALSE(cm.block);
    EXPECT_EQ(cm.value.text, "155.133.248.34:27017;162.254.196.67:27018;162.254.196.68:27019");
    EXPECT_EQ(tree->nodes[tree->nodes.size() - 1].value.text, "1");  // Music's last pair
}

TEST(FindBlock, FirstMatchAtEachLevelAsSteamFindsIt) {
    const auto find = [](const std::string& text, std::initializer_list<std::string_view> keys) {
        const std::optional<steam::KvTree> tree = steam::ReadKeyValues(text);
        EXPECT_TRUE(tree) << text;
        const std::optional<std::size_t> found =
            tree ? steam::FindBlock(*tree, keys) : std::nullopt;
        return found ? std::string(tree->nodes[*found].value.text) + "@" +
                           std::to_string(tree->nodes[*found].value.offset)
                     : "none";
    };
    EXPECT_EQ(find("a { b { } }", {"A", "B"}), "@6");
    EXPECT_EQ(find("a { b { } b { } }", {"a", "b"}), "@6");
    EXPECT_EQ(find("a { x { b { } } b { } }", {"a", "b"}), "@18");
    EXPECT_EQ(find("a { b 1 b { } }", {"a", "b"}), "none");  // the first b is a pair
    EXPECT_EQ(find("a { } a { b { } }", {"a", "b"}), "none");
    EXPECT_EQ(find("a { b { } }", {"a", "b", "c"}), "none");
    EXPECT_EQ(find("a { b { } }", {"a"}), "@2");
}

TEST(SameKey, AsciiLettersFoldedOnly) {
    EXPECT_TRUE(steam::SameKey("Steam", "sTEAM"));
    EXPECT_TRUE(steam::SameKey("", ""));
    EXPECT_FALSE(steam::SameKey("Steam", "Steam "));
    EXPECT_FALSE(steam::SameKey("[", "{"));  // 0x5B and 0x7B differ by the case bit only
    EXPECT_FALSE(steam::SameKey("\xC1", "\xE1"));
}

}  // namespace
