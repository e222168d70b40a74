// ConfigRewriter on real files in a temporary folder: the rewrite with the built-in
// catalogue, read-only and missing files, and failures that must leave the file
// as it was and show the write-failure message.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "recording_notifier.h"
#include "settings/ini_document.h"
#include "settings/server_catalogue.h"
#include "steam/config_rewriter.h"
#include "test_files.h"

#ifdef _WIN32
#include <windows.h>

#include "platform/win_handle.h"
#include "platform/win_text.h"
#else
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;

using testfiles::FromFsPath;
using testfiles::Gbk;
using testfiles::IsReadOnly;
using testfiles::ReadBytes;
using testfiles::ReadFixture;
using testfiles::RecordingNotifier;
using testfiles::SetReadOnly;
using testfiles::TempFolder;
using testfiles::ToFsPath;
using testfiles::WriteBytes;

class ConfigRewriterFile : public testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(catalogue_.LoadText(GbkText(ServerCatalogue()))); }

    bool Rewrite(const platform::Path& path, const GbkText& region) {
        return ConfigRewriter(catalogue_, notifier_, [this](unsigned ms) { waits_.push_back(ms); })
            .Rewrite(path, region);
    }

    // Exactly one write-failure message, with its exact texts and style.
    void ExpectWriteFailedShownOnce() {
        ASSERT_EQ(notifier_.shown.size(), 1u);
        EXPECT_EQ(notifier_.shown[0].text, Gbk("写出配置文件失败,请重试."));
        EXPECT_EQ(notifier_.shown[0].title, Gbk("写出失败"));
        EXPECT_EQ(notifier_.shown[0].style, 64u);
    }

    const GbkText kHongKong = Gbk("香港");
    std::vector<unsigned> waits_;  // the waits asked for, in order
    IniDocument catalogue_;
    RecordingNotifier notifier_;
    TempFolder folder_;
};

TEST_F(ConfigRewriterFile, RewritesWithTheBuiltInCatalogue) {
    const platform::Path path = folder_.File("config.vdf");
    WriteBytes(path, ReadFixture("steam", "config.vdf"));
    Rewrite(path, kHongKong);
    EXPECT_EQ(ReadBytes(path), ReadFixture("steam", "config.hongkong.vdf"));
    EXPECT_TRUE(notifier_.shown.empty());
    EXPECT_EQ(folder_.Names(), std::vector<platform::Path>{platform::AsciiPath("config.vdf")})
        << "temporary file left behind";
}

TEST_F(ConfigRewriterFile, ReadOnlyFileIsRewrittenAndLeftWritable) {
    const platform::Path path = folder_.File("config.vdf");
    WriteBytes(path, ReadFixture("steam", "config.vdf"));
    SetReadOnly(path);
    Rewrite(path, kHongKong);
    EXPECT_EQ(ReadBytes(path), ReadFixture("steam", "config.hongkong.vdf"));
    EXPECT_FALSE(IsReadOnly(path));
    EXPECT_TRUE(notifier_.shown.empty());
}

TEST_F(ConfigRewriterFile, RegionOutsideBothTablesEmptiesTheListAndDropsHostLines) {
    const platform::Path path = folder_.File("config.vdf");
    WriteBytes(path,
               "{\n\t\"CM\"\t\t\"1.1.1.1:27017\"\n\t\"cm4-sgp1.cm.steampowered.com:27022\"\n}\n");
    Rewrite(path, Gbk("火星"));
    EXPECT_EQ(ReadBytes(path), "{\n\t\t\t\t\"CM\"\t\t\"\"\n}\n");
    EXPECT_TRUE(notifier_.shown.empty());
}

TEST_F(ConfigRewriterFile, MissingFileInAnExistingFolderBecomesEmpty) {
    const platform::Path path = folder_.File("config.vdf.async_17");
    Rewrite(path, kHongKong);
    ASSERT_TRUE(fs::is_regular_file(ToFsPath(path)));
    EXPECT_EQ(fs::file_size(ToFsPath(path)), 0u);
    EXPECT_TRUE(notifier_.shown.empty());
}

TEST_F(ConfigRewriterFile, MissingFolderShowsTheMessageAndCreatesNothing) {
    const platform::Path missing = folder_.File("nofolder");
    Rewrite(FromFsPath(ToFsPath(missing) / "config.vdf"), kHongKong);
    ExpectWriteFailedShownOnce();
    EXPECT_FALSE(fs::exists(ToFsPath(missing)));
    EXPECT_TRUE(folder_.Names().empty());
}

TEST_F(ConfigRewriterFile, FolderPathThatIsAFileShowsTheMessage) {
    const platform::Path notAFolder = folder_.File("steam");
    WriteBytes(notAFolder, "plain file\n");
    Rewrite(FromFsPath(ToFsPath(notAFolder) / "config.vdf"), kHongKong);
    ExpectWriteFailedShownOnce();
    EXPECT_EQ(ReadBytes(notAFolder), "plain file\n");
    EXPECT_EQ(folder_.Names(), std::vector<platform::Path>{platform::AsciiPath("steam")});
}

#ifndef _WIN32
// A link that points at itself exists but cannot be opened; the replace alone would
// succeed here, so only the rewriter's own check keeps it from being overwritten.
TEST_F(ConfigRewriterFile, PathThatCannotBeOpenedIsNotReplaced) {
    const platform::Path path = folder_.File("config.vdf");
    ASSERT_EQ(symlink("config.vdf", path.c_str()), 0);
    Rewrite(path, kHongKong);
    ExpectWriteFailedShownOnce();
    EXPECT_TRUE(fs::is_symlink(ToFsPath(path)));
    EXPECT_EQ(fs::read_symlink(ToFsPath(path)), fs::path("config.vdf"));
}
#endif

#ifdef _WIN32
// The file layer refuses to take in a file of more than 2 GB; such a file must
// not be replaced by the empty reading of it (the replace alone would succeed).
TEST_F(ConfigRewriterFile, FileTooLargeToReadIsNotReplaced) {
    const platform::Path path = folder_.File("config.vdf");
    const long long kSize = 3ll << 30;  // sparse: no disk space is used
    {
        winhandle::FileHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                               FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(file);
        LARGE_INTEGER end{};
        end.QuadPart = kSize;
        ASSERT_TRUE(SetFilePointerEx(file.Get(), end, nullptr, FILE_BEGIN));
        ASSERT_TRUE(SetEndOfFile(file.Get()));
    }
    Rewrite(path, kHongKong);
    ExpectWriteFailedShownOnce();
    EXPECT_EQ(fs::file_size(ToFsPath(path)), static_cast<std::uintmax_t>(kSize));
    EXPECT_EQ(folder_.Names(), std::vector<platform::Path>{platform::AsciiPath("config.vdf")});
}

// Another program holds the file open. With no sharing at all even the read fails;
// sharing reading only lets the read through but not the replace. Either way the
// file keeps its bytes and the user is told.
TEST_F(ConfigRewriterFile, FileHeldOpenByAnotherHandleKeepsItsBytes) {
    const struct {
        const char* name;
        DWORD share;
    } holders[] = {{"no sharing", 0}, {"read sharing", FILE_SHARE_READ}};
    for (const auto& holder : holders) {
        SCOPED_TRACE(holder.name);
        notifier_.shown.clear();
        const platform::Path path = folder_.File("config.vdf");
        const std::string original = ReadFixture("steam", "config.vdf");
        WriteBytes(path, original);
        {
            winhandle::FileHandle held(CreateFileW(path.c_str(), GENERIC_READ, holder.share,
                                                   nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                                   nullptr));
            ASSERT_TRUE(held);
            Rewrite(path, kHongKong);
        }
        ExpectWriteFailedShownOnce();
        EXPECT_EQ(ReadBytes(path), original);
        EXPECT_EQ(folder_.Names(), std::vector<platform::Path>{platform::AsciiPath("config.vdf")});
    }
}
#endif

}  // namespace
