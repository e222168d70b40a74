// Launch options through Steam_parameter.ini: what the next run shows after a save,
// the default, and a file that cannot be written.
#include "settings/launch_settings.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/file_store.h"
#include "test_files.h"

namespace {

using testfiles::Gbk;
using testfiles::ReadBytes;
using testfiles::TempFolder;
using testfiles::WriteBytes;

TEST(LaunchSettingsPath, ProgramFolderThenTheFileName) {
    const platform::Path path = LaunchSettingsPath();
    EXPECT_EQ(path, filestore::ProgramFolder() + filestore::PathSeparator() +
                        platform::AsciiPath("Steam_parameter.ini"));
#ifdef _WIN32
    const std::wstring suffix = L"\\Steam_parameter.ini";
    ASSERT_GT(path.size(), suffix.size());
    EXPECT_EQ(path.substr(path.size() - suffix.size()), suffix);
#endif
    EXPECT_EQ(std::string(kDefaultLaunchOptions), "-udp -nofriendsui");
}

// One folder per test; a Chinese folder name is the common case for our users.
class LaunchSettings : public testing::TestWithParam<bool> {
  protected:
    TempFolder folder_{GetParam() ? Gbk("启动器 设置") : GbkText()};
    platform::Path path_ = folder_.File("Steam_parameter.ini");

    // Start in one run, window set-up in the next: fresh documents each time.
    GbkText SaveThenNextRunShows(const GbkText& boxText) {
        IniDocument thisRun;
        LoadLaunchOptions(thisRun, path_);
        SaveLaunchOptions(thisRun, boxText, path_);
        IniDocument nextRun;
        return LoadLaunchOptions(nextRun, path_);
    }
};

// Window set-up only reads: neither the load nor the document's end writes the file.
TEST_P(LaunchSettings, LoadingWritesNothing) {
    {
        IniDocument settings;
        EXPECT_EQ(LoadLaunchOptions(settings, path_), "-udp -nofriendsui");
        EXPECT_EQ(settings.SectionCount(), 0);
    }
    EXPECT_FALSE(testfiles::Exists(path_));

    const std::string handWritten = "; notes\n[Steam]\nparameter=-mine \n";
    WriteBytes(path_, handWritten);
    {
        IniDocument settings;
        EXPECT_EQ(LoadLaunchOptions(settings, path_), "-mine");
    }
    EXPECT_EQ(ReadBytes(path_), handWritten);
}

TEST_P(LaunchSettings, FirstStartCreatesTheCanonicalFile) {
    IniDocument settings;
    SaveLaunchOptions(settings, "-udp -nofriendsui", path_);
    EXPECT_EQ(ReadBytes(path_), "[Steam]\r\nparameter=-udp -nofriendsui\r\n\r\n");
}

TEST_P(LaunchSettings, RoundTrips) {
    struct {
        std::string typed, file, nextRun;
    } cases[] = {
        // Trailing spaces are saved but the next load trims the line; leading ones stay.
        {"-console  ", "parameter=-console  \r\n", "-console"},
        {"  -novid", "parameter=  -novid\r\n", "  -novid"},
        {"-novid\xA1\xA1", "parameter=-novid\xA1\xA1\r\n", "-novid"},
        {"-novid\t", "parameter=-novid\t\r\n", "-novid\t"},
        {"-language=schinese -x=1", "parameter=-language=schinese -x=1\r\n",
         "-language=schinese -x=1"},
        // An empty box stores the key with nothing after "="; the next run shows the default.
        {"", "parameter=\r\n", "-udp -nofriendsui"},
        {"   ", "parameter=   \r\n", "-udp -nofriendsui"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(SaveThenNextRunShows(c.typed), c.nextRun);
        EXPECT_EQ(ReadBytes(path_), "[Steam]\r\n" + c.file + "\r\n");
    }
}

TEST_P(LaunchSettings, HandWrittenSectionsSurviveInCanonicalForm) {
    WriteBytes(path_,
               "; my notes\n[Other]\nkeep = me\n[Steam]\nparameter = -old\nparameter=-mine\n");
    IniDocument settings;
    EXPECT_EQ(LoadLaunchOptions(settings, path_), "-mine");
    SaveLaunchOptions(settings, "-new", path_);
    EXPECT_EQ(ReadBytes(path_),
              "[Other]\r\nkeep = me\r\n\r\n[Steam]\r\nparameter = -old\r\nparameter=-new\r\n\r\n");
}

TEST_P(LaunchSettings, EmptyStoredValueShowsTheDefault) {
    WriteBytes(path_, "[Steam]\r\nparameter=  \r\n");
    IniDocument settings;
    EXPECT_EQ(LoadLaunchOptions(settings, path_), "-udp -nofriendsui");
}

TEST_P(LaunchSettings, ReadOnlyFileIsLeftAloneSilently) {
    const std::string old = "[Steam]\r\nparameter=-old\r\n\r\n";
    WriteBytes(path_, old);
    testfiles::SetReadOnly(path_, true);
    IniDocument settings;
    EXPECT_EQ(LoadLaunchOptions(settings, path_), "-old");
    SaveLaunchOptions(settings, "-new", path_);
    EXPECT_EQ(ReadBytes(path_), old);
    // The document still holds what was typed for this run.
    EXPECT_EQ(settings.GetValue(kLaunchSection, kLaunchKey), "-new");
}

INSTANTIATE_TEST_SUITE_P(Folders, LaunchSettings, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "ChineseFolder" : "AsciiFolder";
                         });

}  // namespace
