// Two-byte stepping and trimming of GBK text.
#include "settings/gbk_text.h"

#include <gtest/gtest.h>

namespace {

TEST(GbkFind, NeverMatchesAtATrailByte) {
    // B0 41 is one character whose trail byte is 'A'; the 'A' after it is a real one.
    const std::string text =
        "\xB0"
        "A"
        "A";
    EXPECT_EQ(gbk::Find(text, "A"), 2u);
    EXPECT_EQ(gbk::Find("\xB0"
                        "A",
                        "A"),
              gbk::npos);
    EXPECT_EQ(gbk::Find("xx\"CM\"", "\"CM\""), 2u);
    EXPECT_EQ(gbk::Find("", "a"), gbk::npos);
    EXPECT_EQ(gbk::Find("abc", ""), gbk::npos);
}

TEST(GbkTrim, SpacesAndFullWidthSpacesOnly) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"  a b  ", "a b"},
        {"\xA1\xA1 a \xA1\xA1", "a"},
        {"\ta\t", "\ta\t"},
        {"   ", ""},
        // B0 A1 is a character ending in A1; the lone A1 after it is not a full-width space.
        {"\xB0\xA1\xA1", "\xB0\xA1\xA1"},
        {"\xB0\xA1\xA1\xA1", "\xB0\xA1"},
    };
    for (const auto& c : cases) EXPECT_EQ(std::string(gbk::Trim(c.in)), c.out) << c.in;
}

TEST(GbkLower, AsciiOnlyAndStepsOverTwoByteCharacters) {
    // C1 41 is one character: its trail byte 'A' must not be lower-cased.
    EXPECT_EQ(gbk::AsciiLower("STEAM.EXE\xC1"
                              "A"
                              "Z"),
              "steam.exe\xC1"
              "Az");
}

}  // namespace
