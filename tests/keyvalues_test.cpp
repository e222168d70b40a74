// The KeyValues reader: the tokens Steam reads with their roles and byte ranges,
// what ends the reading early, the rebuild of a text from its tokens, the reading
// taken up again from a saved state, and the conditions' verdict on Windows.
#include "steam/keyvalues.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "fuzz/slow_reading.h"
#include "steam/keyvalues_plain.h"
#include "test_files.h"

namespace {

using namespace std::string_literals;
using steam::KvCondition;
using steam::KvReader;
using steam::KvRole;
using steam::KvToken;
using steam::KvTokenKind;

std::vector<KvToken> ReadAll(KvReader& reader) {
    std::vector<KvToken> tokens;
    for (;;) {
        tokens.push_back(reader.Next());
        if (tokens.back().kind == KvTokenKind::kEnd) return tokens;
        if (tokens.size() > 10'000'000) {
            ADD_FAILURE() << "the reading does not end";
            return tokens;
        }
    }
}

std::vector<KvToken> ReadAll(std::string_view text) {
    KvReader reader(text);
    return ReadAll(reader);
}

// One word a token: its role, for keys and values the kind (q quoted, u unquoted,
// c condition), and its bytes as written: Kq:"a" Vu:b KC:[$X] VC:[$Y] O:{ C:}
// C+ (a close the reader adds) R:// comment D:#base line T:trailing bytes END.
// A kind that does not go with the role shows as "?".
std::string Words(std::string_view text) {
    std::string out;
    for (const KvToken& t : ReadAll(text)) {
        if (!out.empty()) out += ' ';
        const std::string bytes(text.substr(t.begin, t.end - t.begin));
        auto fixed = [&](const char* name, KvTokenKind kind) {
            out += name;
            if (t.kind != kind) out += '?';
            out += ':' + bytes;
        };
        switch (t.role) {
            case KvRole::kKey:
            case KvRole::kValue:
                out += t.role == KvRole::kKey ? 'K' : 'V';
                out += t.kind == KvTokenKind::kQuoted      ? 'q'
                       : t.kind == KvTokenKind::kUnquoted  ? 'u'
                       : t.kind == KvTokenKind::kCondition ? 'c'
                                                           : '?';
                out += ':' + bytes;
                break;
            case KvRole::kKeyCondition:
                fixed("KC", KvTokenKind::kCondition);
                break;
            case KvRole::kValueCondition:
                fixed("VC", KvTokenKind::kCondition);
                break;
            case KvRole::kOpen:
                fixed("O", KvTokenKind::kOpen);
                break;
            case KvRole::kClose:
                if (t.Added()) {
                    out += t.kind == KvTokenKind::kClose ? "C+" : "C+?";
                } else {
                    fixed("C", KvTokenKind::kClose);
                }
                break;
            case KvRole::kComment:
                fixed("R", KvTokenKind::kComment);
                break;
            case KvRole::kDirective:
                fixed("D", KvTokenKind::kDirective);
                break;
            case KvRole::kTrailing:
                fixed("T", KvTokenKind::kTrailing);
                break;
            case KvRole::kEnd:
                out += t.kind == KvTokenKind::kEnd ? "END" : "END?";
                break;
        }
    }
    return out;
}

struct Case {
    const char* name;
    std::string text;
    std::string words;
};

template <std::size_t N>
void ExpectWords(const Case (&cases)[N]) {
    for (const Case& c : cases) EXPECT_EQ(Words(c.text), c.words) << c.name;
}

TEST(KvReader, TokensAndRoles) {
    const Case cases[] = {
        {"nothing", "", "END"},
        {"blanks only, VT and FF included", " \t\r\n\v\f", "END"},
        {"a block with a pair", "\"a\"\n{\n\t\"b\"\t\t\"c\"\n}\n",
         "Kq:\"a\" O:{ Kq:\"b\" Vq:\"c\" C:} END"},
        {"nested and empty blocks", "a{b{}c d}", "Ku:a O:{ Ku:b O:{ C:} Ku:c Vu:d C:} END"},
        {"escaped quotes and backslash runs", R"(k { "a\"b" "c\\" "d\\\"e" "f\\\\" "\"" "" })",
         R"(Ku:k O:{ Kq:"a\"b" Vq:"c\\" Kq:"d\\\"e" Vq:"f\\\\" Kq:"\"" Vq:"" C:} END)"},
        {"a string spanning lines, with an escaped line end", "k { \"a\nb\" \"c\\\nd\" }",
         "Ku:k O:{ Kq:\"a\nb\" Vq:\"c\\\nd\" C:} END"},
        {"braces and comment marks in quotes are text", "k { \"{\" \"}//\" }",
         "Ku:k O:{ Kq:\"{\" Vq:\"}//\" C:} END"},
        {"unquoted tokens end at blanks, quotes and braces", "a{b\"c\"d\ve\f}",
         "Ku:a O:{ Ku:b Vq:\"c\" Ku:d Vu:e C:} END"},
        {"comments to the line end, a CR included",
         "// x \"a\"\n\"b\" // \"c\"\r\n{ \"d\"//e\n\"f\" }//",
         "R:// x \"a\" Kq:\"b\" R:// \"c\"\r O:{ Kq:\"d\" R://e Vq:\"f\" C:} T:// END"},
        {"a comment only where a token starts", "a { b//c /d }", "Ku:a O:{ Ku:b//c Vu:/d C:} END"},
        {"a comment between key, condition and value", "a { b // 1\n [$X] // 2\n c }",
         "Ku:a O:{ Ku:b R:// 1 KC:[$X] R:// 2 Vu:c C:} END"},
        {"conditions before and after a value", "a { b [$X] c [$Y] d e [!$Z] }",
         "Ku:a O:{ Ku:b KC:[$X] Vu:c VC:[$Y] Ku:d Vu:e VC:[!$Z] C:} END"},
        {"a condition before a block", "a [$X] { }", "Ku:a KC:[$X] O:{ C:} END"},
        {"what makes a condition", "a { x[1]y v ]w[ [v }",
         "Ku:a O:{ Kc:x[1]y Vu:v Ku:]w[ Vu:[v C:} END"},
        {"a condition-like key is a key", "a { [$X] v }", "Ku:a O:{ Kc:[$X] Vu:v C:} END"},
        {"a condition after a block is the next key", "a { b { } [$X] v }",
         "Ku:a O:{ Ku:b O:{ C:} Kc:[$X] Vu:v C:} END"},
        {"a quoted condition is a value", "a { b \"[$X]\" }", "Ku:a O:{ Ku:b Vq:\"[$X]\" C:} END"},
        {"#include and #base lines in front of the root",
         "#include \"a.vdf\"\n// c\n#BASE b c\r\n\"r\" { }",
         "D:#include \"a.vdf\" R:// c D:#BASE b c\r Kq:\"r\" O:{ C:} END"},
        {"a #include line that ends the text", "#base x", "D:#base x END"},
        {"#include in quotes, inside a block, or with more letters is a key",
         "\"#include\" { #base x #includes y }",
         "Kq:\"#include\" O:{ Ku:#base Vu:x Ku:#includes Vu:y C:} END"},
        {"a root pair", "a b", "Ku:a Vu:b END"},
        {"a root pair with a condition", "a b [$X]", "Ku:a Vu:b VC:[$X] END"},
        {"high bytes are text", "\xB0\xA1 { \"\xCF\xE3\" \xB0\"c\" d }",
         "Ku:\xB0\xA1 O:{ Kq:\"\xCF\xE3\" Vu:\xB0 Kq:\"c\" Vu:d C:} END"},
    };
    ExpectWords(cases);
}

TEST(KvReader, WhatEndsTheReadingEarly) {
    const Case cases[] = {
        // The text ends with blocks open: they are closed at its end.
        {"the last brace missing", "\"a\" { \"b\" { \"c\" \"d\"",
         "Kq:\"a\" O:{ Kq:\"b\" O:{ Kq:\"c\" Vq:\"d\" C+ C+ END"},
        {"a key without a value at the end", "a { b", "Ku:a O:{ Ku:b C+ END"},
        {"a key and its condition at the end", "a { b [$X]\n", "Ku:a O:{ Ku:b KC:[$X] C+ END"},
        {"a root key alone", "a", "Ku:a END"},
        {"a comment before the end", "a { b c // x", "Ku:a O:{ Ku:b Vu:c R:// x C+ END"},
        {"an open brace last", "a {", "Ku:a O:{ C+ END"},
        // Text that does not fit: closes added there, then the rest as it is.
        {"a stray close", "a { b c } }\n", "Ku:a O:{ Ku:b Vu:c C:} T:}\n END"},
        {"a stray close first", "} a { }", "T:} a { } END"},
        {"text after the root block", "a { } b { c d }", "Ku:a O:{ C:} T:b { c d } END"},
        {"a comment after the root block", "a { }\n// x\n", "Ku:a O:{ C:} T:// x\n END"},
        {"text after a root pair", "a b // x\nc d", "Ku:a Vu:b R:// x T:c d END"},
        {"text after a root pair's condition", "a b [$X] c", "Ku:a Vu:b VC:[$X] T:c END"},
        {"a brace where a key belongs", "a { { b c } }", "Ku:a O:{ C+ T:{ b c } } END"},
        {"a brace first", "{ a b }", "T:{ a b } END"},
        {"a brace after a value", "a { b c { } }", "Ku:a O:{ Ku:b Vu:c C+ T:{ } } END"},
        {"a close where the value belongs", "a { b }", "Ku:a O:{ Ku:b C+ T:} END"},
        {"two conditions in a row", "a { b [$X] [$Y] c }",
         "Ku:a O:{ Ku:b KC:[$X] C+ T:[$Y] c } END"},
        {"an unclosed quote", "a { b \"c\n}\n", "Ku:a O:{ Ku:b C+ T:\"c\n}\n END"},
        {"an unclosed quote where a key belongs", "a { b c \"d", "Ku:a O:{ Ku:b Vu:c C+ T:\"d END"},
        {"the closing quote escaped", "a { b \"c\\\"", "Ku:a O:{ Ku:b C+ T:\"c\\\" END"},
        {"a backslash last", "a \"c\\", "Ku:a T:\"c\\ END"},
        {"a directive after the root", "a { } #base x", "Ku:a O:{ C:} T:#base x END"},
    };
    ExpectWords(cases);
}

TEST(KvReader, ByteOrderMarkAndNul) {
    const std::string bom = "\xEF\xBB\xBF";
    const Case cases[] = {
        {"a byte-order mark is skipped", bom + "a { b c }", "Ku:a O:{ Ku:b Vu:c C:} END"},
        {"only at the start", "a " + bom, "Ku:a Vu:" + bom + " END"},
        {"a mark alone", bom, "END"},
        {"two bytes of one are text", "\xEF\xBB a", "Ku:\xEF\xBB Vu:a END"},
        {"the reading stops at the first NUL", "a { b c }\0} \"x\" {"s,
         "Ku:a O:{ Ku:b Vu:c C:} END"},
        {"a NUL in the middle closes what is open", "a { b c\0 }\0"s, "Ku:a O:{ Ku:b Vu:c C+ END"},
        {"a NUL inside a quoted string", "a { b \"c\0\" }"s, "Ku:a O:{ Ku:b C+ T:\"c END"},
        {"a NUL ends a comment", "a { b c //x\0y\n}"s, "Ku:a O:{ Ku:b Vu:c R://x C+ END"},
        {"a NUL first", "\0a { }"s, "END"},
        {"a mark cut by a NUL is text", "\xEF\xBB\0\xBF"s, "Ku:\xEF\xBB END"},
    };
    ExpectWords(cases);

    const std::string text = bom + "a { b c\0x }"s;
    KvReader reader(text);
    EXPECT_EQ(reader.ContentBegin(), 3u);
    EXPECT_EQ(reader.ContentEnd(), text.find('\0'));
    const std::vector<KvToken> tokens = ReadAll(reader);
    ASSERT_GE(tokens.size(), 2u);
    EXPECT_EQ(tokens[0].begin, 3u);
    // The added close and the end stand where the reading stopped.
    EXPECT_EQ(tokens[tokens.size() - 2].begin, text.find('\0'));
    EXPECT_EQ(tokens.back().begin, text.find('\0'));
    EXPECT_EQ(tokens.back().end, text.find('\0'));
}

TEST(KvReader, ByteRangesAndDepths) {
    const std::string text = " \"a\\\"b\"\t{ c [$X] { } // n\n} x";
    const std::vector<KvToken> tokens = ReadAll(text);
    struct Want {
        std::size_t begin, end;
        int depth;
        std::string text;
    };
    const Want want[] = {
        {1, 7, 0, "a\\\"b"},  // the text between the quotes, escapes as written
        {8, 9, 0, "{"},      {10, 11, 1, "c"}, {12, 16, 1, "[$X]"},
        {17, 18, 1, "{"},    {19, 20, 1, "}"}, {21, 25, 1, "// n"},
        {26, 27, 0, "}"},    {28, 29, 0, "x"}, {29, 29, 0, ""},
    };
    ASSERT_EQ(tokens.size(), std::size(want)) << Words(text);
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(tokens[i].begin, want[i].begin);
        EXPECT_EQ(tokens[i].end, want[i].end);
        EXPECT_EQ(tokens[i].depth, want[i].depth);
        EXPECT_EQ(tokens[i].Text(text), want[i].text);
    }
    EXPECT_EQ(tokens[8].role, KvRole::kTrailing);

    // Added closes stand where the text stopped fitting, innermost first.
    const std::string broken = "a { b { c d [$X] [$Y] }";
    const std::vector<KvToken> more = ReadAll(broken);
    ASSERT_EQ(Words(broken), "Ku:a O:{ Ku:b O:{ Ku:c Vu:d VC:[$X] Kc:[$Y] C+ C+ T:} END");
    EXPECT_EQ(more[8].depth, 1);
    EXPECT_EQ(more[9].depth, 0);
    EXPECT_EQ(more[8].begin, broken.size() - 1);
    EXPECT_EQ(more[9].begin, broken.size() - 1);
    const std::string open = "a { b { c d  \n";
    const std::vector<KvToken> cut = ReadAll(open);
    ASSERT_EQ(cut.size(), 9u) << Words(open);
    EXPECT_EQ(cut[6].depth, 1);
    EXPECT_EQ(cut[7].depth, 0);
    EXPECT_EQ(cut[6].begin, open.size());
    EXPECT_EQ(cut[7].begin, open.size());
}

std::string Nested(int depth) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += "\"k\"{";
    return text + std::string(static_cast<std::size_t>(depth), '}');
}

int Count(const std::vector<KvToken>& tokens, KvRole role, bool added = false) {
    int n = 0;
    for (const KvToken& t : tokens) n += t.role == role && t.Added() == added;
    return n;
}

TEST(KvReader, DepthIsBounded) {
    const std::vector<KvToken> deepest = ReadAll(Nested(steam::kKvMaxDepth));
    EXPECT_EQ(Count(deepest, KvRole::kOpen), steam::kKvMaxDepth);
    EXPECT_EQ(Count(deepest, KvRole::kClose), steam::kKvMaxDepth);
    EXPECT_EQ(Count(deepest, KvRole::kTrailing), 0);

    const std::string deeper = Nested(steam::kKvMaxDepth + 1);
    const std::vector<KvToken> tokens = ReadAll(deeper);
    EXPECT_EQ(Count(tokens, KvRole::kOpen), steam::kKvMaxDepth);
    EXPECT_EQ(Count(tokens, KvRole::kClose, true), steam::kKvMaxDepth);
    ASSERT_GE(tokens.size(), 2u);
    const KvToken& trailing = tokens[tokens.size() - 2];
    EXPECT_EQ(trailing.role, KvRole::kTrailing);
    EXPECT_EQ(trailing.begin, 4u * steam::kKvMaxDepth + 3);  // the innermost "{"

    // Hostile files of 10 MiB read to their end without running the stack out.
    const std::size_t kSize = 10u << 20;
    EXPECT_EQ(ReadAll(std::string(kSize, '{')).size(), 2u);  // trailing, end
    std::string opens;
    while (opens.size() < kSize) opens += "\"k\"{";
    const std::vector<KvToken> open = ReadAll(opens);
    EXPECT_EQ(Count(open, KvRole::kClose, true), steam::kKvMaxDepth);
    EXPECT_EQ(Count(open, KvRole::kTrailing), 1);
    const std::vector<KvToken> quotes = ReadAll(std::string(kSize + 1, '"'));
    EXPECT_EQ(Words("\"\"\"\"\""), "Kq:\"\" Vq:\"\" T:\" END");
    EXPECT_EQ(quotes.size(), 4u);
    std::string slashes;
    while (slashes.size() < kSize) slashes += "//";
    EXPECT_EQ(ReadAll(slashes).size(), 2u);  // one comment, end
}

// Texts made of pieces that the reader tells apart, and of pieces that break it.
std::string RandomText(std::mt19937& random) {
    static const std::string kPieces[] = {"\"a\"",
                                          "\"CM\"",
                                          "b",
                                          "cm",
                                          "{",
                                          "}",
                                          "{",
                                          "}",
                                          "// c",
                                          "//",
                                          "/",
                                          "[$WIN32]",
                                          "[$OSX]",
                                          "x[1]y",
                                          "\"x\\\"y\"",
                                          "\"\\\\\"",
                                          "\"",
                                          "\\",
                                          " ",
                                          " ",
                                          "\n",
                                          "\n",
                                          "\t",
                                          "\r\n",
                                          "\v\f",
                                          "#include \"f\"",
                                          "#base",
                                          "\0"s,
                                          "\xEF\xBB\xBF",
                                          "\xB0",
                                          "\"\n\"",
                                          "\"{\"",
                                          "k"};
    auto pick = [&](std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
    };
    std::string text = pick(4) == 0 ? "\xEF\xBB\xBF" : "";
    for (std::size_t n = pick(40); n > 0; --n) text += kPieces[pick(std::size(kPieces))];
    return text;
}

// Every byte of a text is a token's, a blank between two, the mark in front, or the
// tail from the first NUL; tokens come in order and added closes take no bytes.
void ExpectRebuilt(const std::string& text) {
    KvReader reader(text);
    const std::vector<KvToken> tokens = ReadAll(reader);
    const std::size_t nul = text.find('\0');
    const std::size_t contentEnd = nul == std::string::npos ? text.size() : nul;
    ASSERT_EQ(reader.ContentEnd(), contentEnd);
    const bool bom = text.compare(0, 3, "\xEF\xBB\xBF") == 0 && contentEnd >= 3;
    ASSERT_EQ(reader.ContentBegin(), bom ? 3u : 0u);
    std::string rebuilt(text.substr(0, reader.ContentBegin()));
    std::size_t at = reader.ContentBegin();
    for (const KvToken& t : tokens) {
        ASSERT_LE(at, t.begin);
        ASSERT_LE(t.begin, t.end);
        ASSERT_LE(t.end, contentEnd);
        for (std::size_t i = at; i < t.begin; ++i) {
            ASSERT_TRUE(slowkv::IsBlank(text[i])) << "byte " << i << " belongs to no token";
        }
        if (t.begin == t.end) {
            ASSERT_TRUE(t.kind == KvTokenKind::kEnd || t.Added());
        }
        rebuilt.append(text, at, t.end - at);
        at = t.end;
    }
    EXPECT_EQ(tokens.back().end, contentEnd);
    rebuilt.append(text, contentEnd, std::string::npos);
    EXPECT_EQ(rebuilt, text);
}

// The slow reading's tokens as Words gives the reader's.
std::string SlowWords(std::string_view text) {
    std::string out;
    const slowkv::Reading slow(text);
    for (const slowkv::Token& t : slow.Tokens()) {
        out += std::to_string(static_cast<int>(t.role)) + "/" +
               std::to_string(static_cast<int>(t.kind)) + "@" + std::to_string(t.begin) + "-" +
               std::to_string(t.end) + "d" + std::to_string(t.depth) + (t.added ? "+ " : " ");
    }
    return out;
}

std::string FastWords(std::string_view text) {
    std::string out;
    for (const KvToken& t : ReadAll(text)) {
        out += std::to_string(static_cast<int>(t.role)) + "/" +
               std::to_string(static_cast<int>(t.kind)) + "@" + std::to_string(t.begin) + "-" +
               std::to_string(t.end) + "d" + std::to_string(t.depth) +
               (t.role == KvRole::kClose && t.Added() ? "+ " : " ");
    }
    return out;
}

void ExpectAsTheSlowReading(const std::string& text) {
    EXPECT_EQ(FastWords(text), SlowWords(text)) << Words(text);
}

TEST(KvReader, EveryByteAccountedForInRandomTexts) {
    std::mt19937 random(19);
    for (int n = 0; n < 3000; ++n) {
        const std::string text = RandomText(random);
        SCOPED_TRACE(testing::PrintToString(text));
        ExpectRebuilt(text);
        ExpectAsTheSlowReading(text);
    }
    for (const char* fixture : {"config.vdf", "config.hongkong.vdf", "config.unpinned.vdf"}) {
        const std::string text = testfiles::ReadFixture("steam", fixture);
        ASSERT_FALSE(text.empty()) << fixture;
        ExpectRebuilt(text);
        ExpectAsTheSlowReading(text);
        EXPECT_EQ(Count(ReadAll(text), KvRole::kTrailing), 0) << fixture;
        EXPECT_EQ(Count(ReadAll(text), KvRole::kClose, true), 0) << fixture;
    }
}

// A reader made from a state another stood in reads on as that one did; in a text
// whose bytes from there on are the same at other offsets, it reads the same tokens
// moved by the difference.
TEST(KvReader, ReadsOnFromASavedState) {
    std::mt19937 random(7);
    for (int n = 0; n < 600; ++n) {
        const std::string text = RandomText(random) + (n % 2 ? "a { b { c d" : "");
        SCOPED_TRACE(testing::PrintToString(text));
        const std::vector<KvToken> all = ReadAll(text);
        KvReader reader(text);
        for (std::size_t k = 0; k < all.size(); ++k) {
            const steam::KvReaderState state = reader.State();
            KvReader again(text, state, reader.ContentEnd(), reader.ContentBegin());
            const std::vector<KvToken> rest = ReadAll(again);
            ASSERT_EQ(rest.size(), all.size() - k) << "from token " << k;
            for (std::size_t i = 0; i < rest.size(); ++i) {
                ASSERT_EQ(rest[i].begin, all[k + i].begin);
                ASSERT_EQ(rest[i].end, all[k + i].end);
                ASSERT_EQ(rest[i].role, all[k + i].role);
                ASSERT_EQ(rest[i].kind, all[k + i].kind);
                ASSERT_EQ(rest[i].depth, all[k + i].depth);
            }

            // The same bytes from the state on, behind another prefix.
            const std::size_t cut = state.pos;
            const std::string moved = "\"p\" { " + text.substr(cut);
            const std::ptrdiff_t delta = 6 - static_cast<std::ptrdiff_t>(cut);
            steam::KvReaderState shifted = state;
            shifted.pos = 6;
            shifted.trailing =
                static_cast<std::size_t>(static_cast<std::ptrdiff_t>(state.trailing) + delta);
            KvReader elsewhere(moved, shifted, reader.ContentEnd() + delta, reader.ContentBegin());
            const std::vector<KvToken> same = ReadAll(elsewhere);
            ASSERT_EQ(same.size(), rest.size()) << "moved, from token " << k;
            for (std::size_t i = 0; i < same.size(); ++i) {
                ASSERT_EQ(same[i].begin, rest[i].begin + delta);
                ASSERT_EQ(same[i].role, rest[i].role);
                ASSERT_EQ(same[i].depth, rest[i].depth);
            }
            reader.Next();
        }
    }
}

// Texts that are mostly plain (quoted keys and values, braces, blanks), long enough
// for many 64-byte blocks, with strings across the blocks' edges, keys as long as
// "CM" and as a host key, nesting to the reader's bound, and now and then something
// that ends a plain stretch.
std::string PlainText(std::mt19937& random) {
    auto pick = [&](std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
    };
    static const char* const kBlanks[] = {"\t\t", " ", "\n", "\r\n", "\n\t\t\t", "", "\v", "\f"};
    static const std::size_t kLengths[] = {0,  1,  2,  2,  3,  5,  8,  12, 20,
                                           21, 22, 30, 62, 63, 64, 65, 100};
    static const std::string kOthers[] = {"// note\n", "unquoted ", "[$WIN32] ", "\"a\\\"b\" ",
                                          "\\",        "}",         "{",         "\0"s,
                                          "\"open",    "#base x\n", "/",         "\"x\\\\\" "};
    auto blank = [&] { return std::string(kBlanks[pick(std::size(kBlanks) - 2)]); };
    auto quoted = [&] {
        static const char kBytes[] = "abcxyzCM019 .:-/{}[]\t\xB0\xA1";
        std::string q = "\"";
        for (std::size_t n = kLengths[pick(std::size(kLengths))]; n > 0; --n) {
            q += kBytes[pick(sizeof kBytes - 1)];
        }
        return q + "\"";
    };
    std::string text = "\"root\"\n{\n";
    int depth = 1;
    for (std::size_t n = pick(300); n > 0; --n) {
        const std::size_t what = pick(40);
        if (what < 3 && depth < steam::kKvMaxDepth + 2) {
            // Now and then a run of blocks down to the bound and past it.
            for (std::size_t k = what == 0 && pick(8) == 0 ? 101 : 1; k > 0; --k) {
                text += quoted() + blank() + "{" + blank();
                ++depth;
            }
        } else if (what < 6 && depth > 1) {
            text += "}" + blank();
            --depth;
        } else if (what == 6) {
            text += kOthers[pick(std::size(kOthers))];
        } else if (what == 7) {
            text += kBlanks[6 + pick(2)];  // blanks a plain stretch leaves to Read
        } else {
            text += quoted() + blank() + quoted() + blank();
        }
    }
    for (; depth > 0; --depth) text += pick(10) == 0 ? "" : "}\n";
    return text;
}

steam::KvReader::Wanted RandomWanted(std::mt19937& random) {
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    steam::KvReader::Wanted wanted;
    wanted.maxKeyDepth = pick(6) - 1;
    wanted.keyLength = pick(4) == 0 ? KvReader::kNoLength : pick(3) == 0 ? 0 : 2;
    wanted.minKeyLength = pick(3) == 0 ? KvReader::kNoLength : pick(2) ? 21 : 5;
    wanted.longKeyHolds = pick(3) == 0 ? 0 : pick(2) ? ':' : 'x';
    wanted.maxCloseDepth = pick(6) - 1;
    return wanted;
}

bool Wants(std::string_view bytes, const steam::KvReader::Wanted& w, const KvToken& t) {
    switch (t.role) {
        case KvRole::kKey: {
            const std::size_t length = t.end - t.begin - (t.kind == KvTokenKind::kQuoted ? 2 : 0);
            const std::string_view text(t.Text(bytes));
            return t.depth <= w.maxKeyDepth || length == w.keyLength ||
                   (length >= w.minKeyLength &&
                    (w.longKeyHolds == 0 || text.find(w.longKeyHolds) != std::string_view::npos));
        }
        case KvRole::kClose:
            return t.depth <= w.maxCloseDepth;
        case KvRole::kTrailing:
        case KvRole::kEnd:
            return true;
        default:
            return false;
    }
}

std::string Show(const steam::KvReaderState& s) {
    return "pos " + std::to_string(s.pos) + " trailing " + std::to_string(s.trailing) + " depth " +
           std::to_string(s.depth) + " expect " + std::to_string(static_cast<int>(s.expect)) +
           (s.rootRead ? " root read" : "");
}

bool operator==(const steam::KvReaderState& a, const steam::KvReaderState& b) {
    return Show(a) == Show(b);
}

// NextWanted gives the tokens that Next gives and the caller wants, each with the
// state the reading was in before it, whichever way it stepped over the rest.
TEST(KvReader, NextWantedGivesWhatNextGives) {
    std::mt19937 random(23);
    for (int n = 0; n < 1500; ++n) {
        const std::string text = n % 3 ? PlainText(random) : RandomText(random);
        const steam::KvReader::Wanted wanted = RandomWanted(random);
        SCOPED_TRACE(testing::PrintToString(text));
        KvReader one(text);
        KvReader all(text);
        for (;;) {
            KvToken expected = all.Next();
            while (!Wants(text, wanted, expected)) expected = all.Next();
            const KvToken got = one.NextWanted(wanted);
            ASSERT_EQ(got.begin, expected.begin);
            ASSERT_EQ(got.end, expected.end);
            ASSERT_EQ(got.role, expected.role);
            ASSERT_EQ(got.kind, expected.kind);
            ASSERT_EQ(got.depth, expected.depth);
            ASSERT_EQ(Show(one.Before()), Show(all.Before())) << "before " << got.begin;
            ASSERT_EQ(Show(one.State()), Show(all.State())) << "after " << got.begin;
            if (got.kind == KvTokenKind::kEnd) break;
        }
    }
}

// The plain stepper built for SSE2 and the one built for AVX2 stop in the same
// state, one the token-by-token reading passes through, with no wanted token
// stepped over; the SSE2 one runs everywhere, so it is checked here even where the
// reader picks the other.
TEST(KvReader, BothPlainSteppersStopWhereTheReadingStands) {
    const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
                      __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("popcnt");
    if (!avx2) std::printf("this processor runs the SSE2 stepper only\n");
    std::mt19937 random(29);
    int stepped = 0;  // starts from which a stepper went on past at least one token
    for (int n = 0; n < 400; ++n) {
        const std::string text = PlainText(random);
        SCOPED_TRACE(testing::PrintToString(text));
        // Every state the token-by-token reading stands in, and the token after it.
        std::vector<steam::KvReaderState> states;
        std::vector<KvToken> tokens;
        KvReader reader(text);
        for (;;) {
            states.push_back(reader.State());
            tokens.push_back(reader.Next());
            if (tokens.back().kind == KvTokenKind::kEnd) break;
        }
        for (std::size_t k = 0; k < states.size(); k += 1 + n % 3) {
            const steam::KvReader::Wanted wanted = RandomWanted(random);
            steam::KvReaderState sse2 = states[k];
            steam::plain::StepSse2(text.data(), reader.ContentEnd(), wanted, &sse2);
            if (avx2) {
                steam::KvReaderState avx = states[k];
                steam::plain::StepAvx2(text.data(), reader.ContentEnd(), wanted, &avx);
                ASSERT_EQ(Show(avx), Show(sse2)) << "from " << Show(states[k]);
            }
            std::size_t j = k;
            while (j < states.size() && !(states[j] == sse2)) {
                ASSERT_FALSE(Wants(text, wanted, tokens[j]))
                    << "stepped over the wanted token at " << tokens[j].begin << " from "
                    << Show(states[k]);
                ++j;
            }
            ASSERT_LT(j, states.size()) << "stopped where the reading never stands: " << Show(sse2)
                                        << " from " << Show(states[k]);
            if (j > k) ++stepped;
        }
    }
    EXPECT_GT(stepped, 10000) << "the texts hardly ever let a stepper go on";
}

TEST(OnWindows, TruthTable) {
    const struct {
        const char* condition;
        KvCondition verdict;
    } cases[] = {
        {"[$WIN32]", KvCondition::kTrue},
        {"[$WINDOWS]", KvCondition::kTrue},
        {"[$OSX]", KvCondition::kFalse},
        {"[$LINUX]", KvCondition::kFalse},
        {"[$POSIX]", KvCondition::kFalse},
        {"[!$WIN32]", KvCondition::kFalse},
        {"[!$OSX]", KvCondition::kTrue},
        {"[$WIN32&&$OSX]", KvCondition::kFalse},
        {"[$WIN32&&!$OSX]", KvCondition::kTrue},
        {"[$OSX||$WINDOWS]", KvCondition::kTrue},
        {"[$OSX||$LINUX]", KvCondition::kFalse},
        // From the left, not && before ||.
        {"[$WIN32||$WIN32&&$OSX]", KvCondition::kFalse},
        {"[$WIN32||$OSX&&$OSX]", KvCondition::kFalse},
        {"[$OSX||$WIN32&&$WIN32]", KvCondition::kTrue},
        // Names not known here: unknown, unless the rest decides.
        {"[$X360]", KvCondition::kUnknown},
        {"[!$X360]", KvCondition::kUnknown},
        {"[$X360||$WIN32]", KvCondition::kTrue},
        {"[$X360&&$OSX]", KvCondition::kFalse},
        {"[$X360&&$WIN32]", KvCondition::kUnknown},
        {"[$WIN32||$X360]", KvCondition::kTrue},
        // What does not parse.
        {"[]", KvCondition::kUnknown},
        {"[WIN32]", KvCondition::kUnknown},
        {"$WIN32", KvCondition::kUnknown},
        {"[$WIN32", KvCondition::kUnknown},
        {"x[$WIN32]", KvCondition::kUnknown},
        {"[$WIN32&$OSX]", KvCondition::kUnknown},
        {"[$WIN32|$WIN32]", KvCondition::kUnknown},
        {"[!!$WIN32]", KvCondition::kUnknown},
        {"[$WIN32 ]", KvCondition::kUnknown},
        {"[$WIN32||]", KvCondition::kUnknown},
        {"[$OSX&&]", KvCondition::kUnknown},
        {"[$WIN32||!]", KvCondition::kUnknown},
        {"[$WIN32||$]", KvCondition::kUnknown},
        {"[&&$WIN32]", KvCondition::kUnknown},
    };
    // 0 true, 1 false, 2 unknown
    for (const auto& c : cases) {
        EXPECT_EQ(static_cast<int>(steam::OnWindows(c.condition)), static_cast<int>(c.verdict))
            << c.condition;
        EXPECT_EQ(static_cast<int>(slowkv::OnWindows(c.condition)), static_cast<int>(c.verdict))
            << "slow reading: " << c.condition;
    }
}

TEST(SameKey, AsciiLettersFoldedOnly) {
    EXPECT_TRUE(steam::SameKey("Steam", "sTEAM"));
    EXPECT_TRUE(steam::SameKey("", ""));
    EXPECT_FALSE(steam::SameKey("Steam", "Steam "));
    EXPECT_FALSE(steam::SameKey("[", "{"));  // 0x5B and 0x7B differ by the case bit only
    EXPECT_FALSE(steam::SameKey("\xC1", "\xE1"));
}

}  // namespace
