// The INI store: the line rule, canonical output, the bookkeeping operations, and
// loading and saving real files (natively and under Wine).
#include "settings/ini_document.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "test_files.h"

#ifdef _WIN32
#include "platform/win_handle.h"
#endif

namespace {

using testfiles::Gbk;
using testfiles::ReadBytes;
using testfiles::TempFolder;
using testfiles::WriteBytes;

TEST(IniText, SteamHeaderAndPairGiveTheFortyByteCanonicalForm) {
    IniDocument doc;
    ASSERT_TRUE(doc.LoadText("  [Steam]  \r\nparameter=-udp -nofriendsui"));
    const std::string expected = "[Steam]\r\nparameter=-udp -nofriendsui\r\n\r\n";
    EXPECT_EQ(expected.size(), 40u);
    EXPECT_EQ(doc.ToText(), expected);
}

struct LineCase {
    const char* name;
    std::string input;
    std::string canonical;  // ToText after LoadText(input) into an empty document
};

// Test listings show the case's name rather than its raw bytes.
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class IniLineRule : public testing::TestWithParam<LineCase> {};

TEST_P(IniLineRule, LoadTextGivesCanonicalText) {
    IniDocument doc;
    EXPECT_TRUE(doc.LoadText(GetParam().input));
    EXPECT_EQ(doc.ToText(), GetParam().canonical);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IniLineRule,
    testing::Values(
        // The mark is part of the first line, so that line is no header and the pair
        // under it has no section.
        LineCase{"Utf8MarkBeforeHeader", "\xEF\xBB\xBF[Steam]\r\nparameter=x\r\n[B]\r\nk=v",
                 "[B]\r\nk=v\r\n\r\n"},
        // A tab is not trimmed: "\t[B]" has no "=" and is ignored, so m=2 stays in A.
        LineCase{"SpacesTrimmedTabsNot", "  [A]  \r\nk=1\r\n\t[B]\r\nm=2\r\n",
                 "[A]\r\nk=1\r\nm=2\r\n\r\n"},
        LineCase{"TabsStayInPairs", "[A]\r\n\tk=1\t", "[A]\r\n\tk=1\t\r\n\r\n"},
        LineCase{"FullWidthSpacesTrimmed", "\xA1\xA1[A]\xA1\xA1\r\n\xA1\xA1k=1\xA1\xA1",
                 "[A]\r\nk=1\r\n\r\n"},
        LineCase{"DuplicateHeadersMergeLastValueFirstPlace",
                 "[A]\r\nk=1\r\n[B]\r\nx=0\r\n[A]\r\nj=2\r\nk=3",
                 "[A]\r\nk=3\r\nj=2\r\n\r\n[B]\r\nx=0\r\n\r\n"},
        LineCase{"HeaderLosesItsLastByteWhateverItIs", "[Steam\r\nk=1", "[Stea]\r\nk=1\r\n\r\n"},
        LineCase{"SpacesInsideBracketsKept", "[ A ]\r\nk=1", "[ A ]\r\nk=1\r\n\r\n"},
        LineCase{"EmptyOrBlankSectionDropsPairs", "[]\r\nk=1\r\n[\r\nj=2\r\n[ ]\r\nm=3", ""},
        LineCase{"PairBeforeFirstHeaderDropped", "k=1\r\n[A]\r\nj=2", "[A]\r\nj=2\r\n\r\n"},
        LineCase{"BlankKeyDropped", "[A]\r\n=1\r\n  =2\r\nk=3", "[A]\r\nk=3\r\n\r\n"},
        LineCase{"NoCommentSyntax", "[A]\r\n;c=1\r\n#d=2\r\njust words\r\n",
                 "[A]\r\n;c=1\r\n#d=2\r\n\r\n"},
        LineCase{"OnlyALineBreak", "\r\n", ""},
        LineCase{"TwoByteKeysAndSections", Gbk("[服务器]\r\n香港=1.2.3.4:27017"),
                 Gbk("[服务器]\r\n香港=1.2.3.4:27017\r\n\r\n")}),
    [](const testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

TEST(IniText, OnlyTheFirstEqualsSplitsAndSpacesAroundItStay) {
    IniDocument doc;
    doc.LoadText("[A]\r\n k = v \r\nopts=-a=1 -b=2");
    EXPECT_EQ(doc.GetValue("A", "k "), " v");
    EXPECT_EQ(doc.GetValue("A", "k"), "");
    EXPECT_EQ(doc.GetValue("A", "opts"), "-a=1 -b=2");
}

TEST(IniText, LoneCrOrLfStaysInsideItsLine) {
    IniDocument doc;
    doc.LoadText("[S]\r\na=1\nb=2\r\nc=3\rd=4");
    EXPECT_EQ(doc.KeyCount("S", true), 2);
    EXPECT_EQ(doc.GetValue("S", "a"), "1\nb=2");
    EXPECT_EQ(doc.GetValue("S", "c"), "3\rd=4");
}

TEST(IniText, EmptyTextIsRefusedAndChangesNothing) {
    IniDocument doc;
    doc.SetValue("A", "k", "1");
    EXPECT_FALSE(doc.LoadText(""));
    EXPECT_EQ(doc.ToText(), "[A]\r\nk=1\r\n\r\n");
}

TEST(IniText, LoadsMergeButEachStartsWithoutASection) {
    IniDocument doc;
    doc.LoadText("[A]\r\nk=1\r\nj=2");
    doc.LoadText("orphan=3\r\n[A]\r\nk=9\r\n[B]\r\nm=4");
    EXPECT_EQ(doc.ToText(), "[A]\r\nk=9\r\nj=2\r\n\r\n[B]\r\nm=4\r\n\r\n");
}

TEST(IniValues, SectionsAndKeysAreCaseSensitive) {
    IniDocument doc;
    doc.SetValue("Steam", "parameter", "-x");
    EXPECT_EQ(doc.GetValue("Steam", "Parameter"), "");
    EXPECT_EQ(doc.GetValue("steam", "parameter"), "");
    EXPECT_EQ(doc.GetValue("Steam", "parameter"), "-x");
    doc.SetValue("steam", "parameter", "-y");
    EXPECT_EQ(doc.SectionCount(), 2);
}

TEST(IniValues, EmptyValueIsStoredAndWrittenAsKeyAndEquals) {
    IniDocument doc;
    EXPECT_TRUE(doc.SetValue("Steam", "parameter", ""));
    EXPECT_EQ(doc.KeyCount("Steam", true), 1);
    EXPECT_EQ(doc.GetValue("Steam", "parameter"), "");
    EXPECT_EQ(doc.ToText(), "[Steam]\r\nparameter=\r\n\r\n");
}

TEST(IniValues, BlankSectionOrKeyIsRefused) {
    IniDocument doc;
    doc.SetValue("A", "k", "1");
    for (const std::string blank : {"", " ", "\xA1\xA1", "  \xA1\xA1 "}) {
        EXPECT_FALSE(doc.SetValue(blank, "k", "v")) << blank;
        EXPECT_FALSE(doc.SetValue("A", blank, "v")) << blank;
        EXPECT_EQ(doc.GetValue("A", blank), "") << blank;
    }
    EXPECT_EQ(doc.ToText(), "[A]\r\nk=1\r\n\r\n");
    // A tab is not blank: it names a section of its own.
    EXPECT_TRUE(doc.SetValue("\t", "k", "2"));
    EXPECT_EQ(doc.GetValue("\t", "k"), "2");
}

TEST(IniValues, StoredTextsAreNotTrimmed) {
    IniDocument doc;
    doc.SetValue(" A ", " k ", " v ");
    EXPECT_EQ(doc.GetValue(" A ", " k "), " v ");
    EXPECT_EQ(doc.GetValue("A", "k"), "");
}

TEST(IniCounts, CountsAndListsFollowEntryOrder) {
    IniDocument doc;
    doc.SetValue("B", "x", "1");
    doc.SetValue("A", "y", "2");
    doc.SetValue("B", "z", "3");
    EXPECT_EQ(doc.SectionCount(), 2);
    EXPECT_EQ(doc.KeyCount("B", true), 2);
    EXPECT_EQ(doc.KeyCount("B", false), 3);
    EXPECT_EQ(doc.KeyCount("Missing", true), 0);

    std::vector<GbkText> list = {"stale"};
    EXPECT_EQ(doc.ListSections(&list), 2);
    EXPECT_EQ(list, (std::vector<GbkText>{"B", "A"}));
    EXPECT_EQ(doc.ListKeys("B", &list), 2);
    EXPECT_EQ(list, (std::vector<GbkText>{"x", "z"}));
    EXPECT_EQ(doc.ListKeys("Missing", &list), 0);
    EXPECT_TRUE(list.empty());
}

TEST(IniCopy, CopiesAreDeepBothWays) {
    IniDocument original;
    original.LoadText("[A]\r\nk=1");
    IniDocument copy(original);

    copy.SetValue("A", "k", "2");
    copy.SetValue("B", "m", "3");
    original.SetValue("A", "j", "4");
    EXPECT_EQ(original.ToText(), "[A]\r\nk=1\r\nj=4\r\n\r\n");
    EXPECT_EQ(copy.ToText(), "[A]\r\nk=2\r\n\r\n[B]\r\nm=3\r\n\r\n");
    EXPECT_EQ(copy.GetValue("A", "j"), "");
}

class IniFile : public testing::Test {
  protected:
    TempFolder folder_;
    platform::Path path_ = folder_.File("doc.ini");
};

TEST_F(IniFile, LineEndsAtCrLfOrCrLf) {
    struct {
        std::string bytes, canonical;
    } cases[] = {
        {"[A]\r\na=1\nb=2\rc=3\r\n\r\nd=4", "[A]\r\na=1\r\nb=2\r\nc=3\r\nd=4\r\n\r\n"},
        // LF then CR is two line ends, CR CR too.
        {"[A]\n\rk=1\r\r[B]\n\nm=2\n", "[A]\r\nk=1\r\n\r\n[B]\r\nm=2\r\n\r\n"},
        {"  [A]  \ntab=\t1\t \n", "[A]\r\ntab=\t1\t\r\n\r\n"},
        {"", ""},
    };
    for (const auto& c : cases) {
        WriteBytes(path_, c.bytes);
        IniDocument doc;
        EXPECT_TRUE(doc.LoadFile(path_)) << c.bytes;
        EXPECT_EQ(doc.ToText(), c.canonical) << c.bytes;
    }
}

TEST_F(IniFile, LoneLfSplitsAFileButNotAText) {
    const std::string bytes = "[S]\r\na=1\nb=2";
    IniDocument fromText;
    fromText.LoadText(bytes);
    EXPECT_EQ(fromText.ToText(), "[S]\r\na=1\nb=2\r\n\r\n");

    WriteBytes(path_, bytes);
    IniDocument fromFile;
    ASSERT_TRUE(fromFile.LoadFile(path_));
    EXPECT_EQ(fromFile.GetValue("S", "a"), "1");
    EXPECT_EQ(fromFile.GetValue("S", "b"), "2");
}

TEST_F(IniFile, UnreadableOrMissingFileLeavesTheDocumentAlone) {
    IniDocument doc;
    doc.SetValue("A", "k", "1");
    EXPECT_FALSE(doc.LoadFile(folder_.File("missing.ini")));
    EXPECT_FALSE(doc.LoadFile(folder_.File("no-folder/x.ini")));
    EXPECT_FALSE(doc.LoadFile(folder_.Path()));  // a folder is not a file
    EXPECT_FALSE(doc.LoadFile(platform::Path()));
    EXPECT_EQ(doc.ToText(), "[A]\r\nk=1\r\n\r\n");
    EXPECT_EQ(doc.GetValue("Steam", "parameter"), "");
}

TEST_F(IniFile, SaveWritesExactlyTheCanonicalBytes) {
    WriteBytes(path_, std::string(500, 'x'));  // a longer old file must leave no tail
    IniDocument doc;
    doc.LoadText(Gbk("[Steam]\r\nparameter=-udp -nofriendsui\r\n[服务器]\r\n香港=a;b"));
    ASSERT_TRUE(doc.SaveFile(path_));
    EXPECT_EQ(ReadBytes(path_), doc.ToText());

    IniDocument reread;
    ASSERT_TRUE(reread.LoadFile(path_));
    EXPECT_EQ(reread.ToText(), doc.ToText());
}

TEST_F(IniFile, EmptyDocumentSavesZeroBytes) {
    WriteBytes(path_, "old");
    IniDocument doc;
    EXPECT_TRUE(doc.SaveFile(path_));
    EXPECT_EQ(ReadBytes(path_), "");
}

TEST_F(IniFile, SaveFailsForBlankNameOrMissingFolder) {
    IniDocument doc;
    doc.SetValue("A", "k", "1");
    EXPECT_FALSE(doc.SaveFile(platform::Path()));
    EXPECT_FALSE(doc.SaveFile(platform::AsciiPath("  ")));
    const platform::Path inMissingFolder = folder_.File("no-folder/doc.ini");
    EXPECT_FALSE(doc.SaveFile(inMissingFolder));
    EXPECT_FALSE(testfiles::Exists(inMissingFolder));
}

TEST_F(IniFile, ReadOnlyTargetStaysByteIdentical) {
    const std::string old = "[Steam]\r\nparameter=old\r\n\r\n";
    WriteBytes(path_, old);
    testfiles::SetReadOnly(path_, true);
    IniDocument doc;
    doc.SetValue("Steam", "parameter", "new");
    EXPECT_FALSE(doc.SaveFile(path_));
    EXPECT_EQ(ReadBytes(path_), old);

    testfiles::SetReadOnly(path_, false);
    EXPECT_TRUE(doc.SaveFile(path_));
    EXPECT_EQ(ReadBytes(path_), "[Steam]\r\nparameter=new\r\n\r\n");
}

#ifdef _WIN32
// Another process holding the file open without sharing: the save must not
// truncate or half-write it, and a load sees an unreadable file.
TEST_F(IniFile, TargetHeldOpenByAnotherHandle) {
    const std::string old = "[Steam]\r\nparameter=old\r\n\r\n";
    WriteBytes(path_, old);
    IniDocument doc;
    doc.SetValue("Steam", "parameter", "new");
    {
        winhandle::FileHandle holder(CreateFileW(path_.c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                                 nullptr));
        ASSERT_TRUE(holder);
        EXPECT_FALSE(doc.SaveFile(path_));
        IniDocument loader;
        loader.SetValue("A", "k", "1");
        EXPECT_FALSE(loader.LoadFile(path_));
        EXPECT_EQ(loader.ToText(), "[A]\r\nk=1\r\n\r\n");
    }
    EXPECT_EQ(ReadBytes(path_), old);
    EXPECT_TRUE(doc.SaveFile(path_));
    EXPECT_EQ(ReadBytes(path_), "[Steam]\r\nparameter=new\r\n\r\n");
}
#endif

TEST_F(IniFile, ALoadedDocumentWritesNothingUnlessSaved) {
    const std::string old = "[A]\r\nk=1\r\n";
    WriteBytes(path_, old);
    {
        IniDocument doc;
        doc.LoadFile(path_);
        doc.SetValue("A", "k", "2");
    }
    EXPECT_EQ(ReadBytes(path_), old);
}

}  // namespace
