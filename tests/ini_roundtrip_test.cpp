// What the INI store writes, it reads back as the same document: a save followed
// by the next start's load must not move, merge or lose pairs.
#include <gtest/gtest.h>

#include <string>

#include "settings/ini_document.h"
#include "test_files.h"

namespace {

using testfiles::ReadBytes;
using testfiles::TempFolder;
using testfiles::WriteBytes;

struct RoundTripCase {
    const char* name;
    std::string input;
    std::string canonical;
};

void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.name; }

class IniRoundTrip : public testing::TestWithParam<RoundTripCase> {};

TEST_P(IniRoundTrip, CanonicalTextLoadsBackUnchanged) {
    IniDocument doc;
    doc.LoadText(GetParam().input);
    const std::string text = doc.ToText();
    EXPECT_EQ(text, GetParam().canonical);
    IniDocument reread;
    reread.LoadText(text);
    EXPECT_EQ(reread.ToText(), text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IniRoundTrip,
    testing::Values(
        // A text cut off inside a two-byte character: the lone lead byte would take
        // the written line break as its trail byte.
        RoundTripCase{"LoneLeadByteEndsTheText", "[A]\r\nk=ab\x81", "[A]\r\nk=ab\r\n\r\n"},
        // Spaces before the lone byte would be trimmed at the next load.
        RoundTripCase{"SpacesBeforeTheLoneLeadByte", "[A]\r\nk=ab \xA1\xA1 \x81",
                      "[A]\r\nk=ab\r\n\r\n"},
        // Found by the fuzzer.
        RoundTripCase{"FuzzerFind", "[Steam]\r\np\xD8\xDF\xDF\xDF\xDFr=-udpiends\xF5ir\x82",
                      "[Steam]\r\np\xD8\xDF\xDF\xDF\xDFr=-udpiends\xF5ir\r\n\r\n"},
        // A whole character at the end stays, and so does a lead byte that has a CR
        // or LF as its trail byte.
        RoundTripCase{"WholeCharacterAtTheEnd", "[A]\r\nk=\xCF\xE3", "[A]\r\nk=\xCF\xE3\r\n\r\n"},
        RoundTripCase{"LeadByteBeforeCrLf", "[A]\r\nk=\x81\r\nj=2", "[A]\r\nk=\x81\r\nj=2\r\n\r\n"},
        RoundTripCase{"OnlyTheLeadByte", "[A]\r\nk=\x81", "[A]\r\nk=\r\n\r\n"},
        // The header rule drops the last byte whatever it is.
        RoundTripCase{"HeaderEndingInALeadByte", "k=0\r\n[Steam\x81", ""}),
    [](const testing::TestParamInfo<RoundTripCase>& info) { return std::string(info.param.name); });

// The way it hurts: a settings file whose last line was cut inside a character
// gets the launch options appended after that line when saved, and the next
// start would read them as part of the cut value and fall back to the default.
TEST(IniRoundTripFile, PairAfterACutOffValueSurvivesSaveAndLoad) {
    TempFolder folder;
    const platform::Path path = folder.File("Steam_parameter.ini");
    WriteBytes(path, "[Steam]\r\nnote=\xC4\xE3\xBA");
    {
        IniDocument doc;
        ASSERT_TRUE(doc.LoadFile(path));
        doc.SetValue("Steam", "parameter", "-tcp");
        ASSERT_TRUE(doc.SaveFile(path));
    }
    EXPECT_EQ(ReadBytes(path), "[Steam]\r\nnote=\xC4\xE3\r\nparameter=-tcp\r\n\r\n");
    IniDocument next;
    ASSERT_TRUE(next.LoadFile(path));
    EXPECT_EQ(next.GetValue("Steam", "parameter"), "-tcp");
    EXPECT_EQ(next.GetValue("Steam", "note"), "\xC4\xE3");
}

}  // namespace
