// ConfigRewriter on real files in a temporary folder: pins from the built-in
// catalogue and unpins, read-only and missing files, files it must not change (no
// place for the CM line, a shape it does not rewrite) and failures that must leave
// the file as it was and show the write-failure message.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "builtin_catalogue.h"
#include "recording_notifier.h"
#include "steam/config_rewriter.h"
#include "steam/start_workflow.h"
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
    // The change a pin to region asks for, as the start run builds it.
    ConfigChange PinTo(const GbkText& region) const { return testfiles::PinToBuiltIn(region); }

    RewriteResult Rewrite(const platform::Path& path, const ConfigChange& change,
                          ConfigFileRole role = ConfigFileRole::kMain) {
        // As the start run does: the outcome, then the message it calls for.
        const RewriteOutcome outcome = ConfigRewriter([this](unsigned ms) {
                                           waits_.push_back(ms);
                                       }).Rewrite(path, change, role);
        steam::ShowRewriteMessage(notifier_, outcome, role);
        return outcome.result;
    }
    RewriteResult Rewrite(const platform::Path& path, const GbkText& region) {
        return Rewrite(path, PinTo(region));
    }

    // Exactly one write-failure message, with its exact texts and style.
    void ExpectWriteFailedShownOnce() {
        ASSERT_EQ(notifier_.shown.size(), 1u);
        EXPECT_EQ(notifier_.shown[0].text, Gbk("写出配置文件失败,请重试."));
        EXPECT_EQ(notifier_.shown[0].title, Gbk("写出失败"));
        EXPECT_EQ(notifier_.shown[0].style, 64u);
    }

    // Exactly one pin-failure message with this text.
    void ExpectPinFailedShownOnce(const char* utf8Text) {
        ASSERT_EQ(notifier_.shown.size(), 1u);
        EXPECT_EQ(notifier_.shown[0].text, Gbk(utf8Text));
        EXPECT_EQ(notifier_.shown[0].title, Gbk("固定失败"));
        EXPECT_EQ(notifier_.shown[0].style, 48u);  // the warning icon
    }

    const GbkText kHongKong = Gbk("香港");
    const ConfigChange kUnpin = [] {
        ConfigChange change;
        change.kind = ConfigChange::Kind::kUnpin;
        return change;
    }();
    std::vector<unsigned> waits_;  // the waits asked for, in order
    RecordingNotifier notifier_;
    TempFolder folder_;
};

TEST_F(ConfigRewriterFile, RewritesWithTheBuiltInCatalogue) {
    const platform::Path path = folder_.File("config.vdf");
    WriteBytes(path, ReadFixture("steam", "config.vdf"));
    EXPECT_EQ(Rewrite(path, kHongKong), RewriteResult::kRewritten);
    EXPECT_EQ(ReadBytes(path), ReadFixture("steam", "config.hongkong.vdf"));
    EXPECT_TRUE(notifier_.shown.empty());
    EXPECT_EQ(folder_.Names(), std::vector<platform::Path>{platform::AsciiPath("config.vdf")})
        << "temporary file left behind";
}

TEST_F(ConfigRewriterFile, ReadOnlyFileIsRewrittenAndLeftWritable) {
    const platform::Path path = folder_.File("config.vdf");
    WriteBytes(path, ReadFixture("steam", "config.vdf"));
    SetReadOnly(path);
    EXPECT_EQ(Rewrite(path, kHongKong), RewriteResult::kRewritten);
    EXPECT_EQ(ReadBytes(path), ReadFixture("steam", "config.hongkong.vdf"));
    EXPECT_FALSE(IsReadOnly(path));
    EXPECT_TRUE(notifier_.shown.empty());
}

TEST_F(ConfigRewriterFile, UnpinTakesTheCmSettingsOut) {
    const platform::Path main = folder_.File("config.vdf");
    const platform::Path pending = folder_.File("config.vdf.async_3");
    WriteBytes(main, ReadFixture("steam", "config.hongkong.vdf"));
    WriteBytes(pending, ReadFixture("steam", "config.vdf"));
    EXPECT_EQ(Rewrite(main, kUnpin), RewriteResult::kRewritten);
    EXPECT_EQ(Rewrite(pending, kUnpin, ConfigFileRole::kPendingCopy), RewriteResult::kRewritten);
    EXPECT_EQ(ReadBytes(main), ReadFixture("steam", "config.unpinned.vdf"));
    EXPECT_EQ(ReadBytes(pending), ReadFixture("steam", "config.unpinned.vdf"));
    EXPECT_TRUE(notifier_.shown.empty());
}

TEST_F(ConfigRewriterFile, RegionOutsideBothTablesEmptiesTheListAndKeepsHostLines) {
    const platform::Path path = folder_.File("config.vdf");
    const std::string original = ReadFixture("steam", "config.vdf");
    WriteBytes(path, original);
    EXPECT_EQ(Rewrite(path, Gbk("火星")), RewriteResult::kRewritten);
    const std::string oldCm = "\"155.133.248.34:27017;162.254.196.67:27018;162.254.196.68:27019\"";
    std::string expected = original;
    expected.replace(expected.find(oldCm), oldCm.size(), "\"\"");
    EXPECT_EQ(ReadBytes(path), expected);
    EXPECT_TRUE(notifier_.shown.empty());
}

// config.vdf missing from its folder, or empty, gets the fresh tree for a pin; a
// pending copy that vanished since the folder was listed is not made, and an unpin
// makes nothing.
TEST_F(ConfigRewriterFile, MissingOrEmptyFiles) {
    const GbkText endpoints = PinTo(kHongKong).endpoints;
    const std::string fresh =
        "\"InstallConfigStore\"\n{\n\t\"Software\"\n\t{\n\t\t\"Valve\"\n\t\t{\n\t\t\t\"Steam\"\n"
        "\t\t\t{\n\t\t\t\t\"CM\"\t\t\"" +
        endpoints + "\"\n\t\t\t}\n\t\t}\n\t}\n}\n";
    const platform::Path main = folder_.File("config.vdf");
    EXPECT_EQ(Rewrite(main, kUnpin), RewriteResult::kLeftAlone);
    EXPECT_FALSE(testfiles::Exists(main));
    EXPECT_EQ(Rewrite(main, kHongKong), RewriteResult::kRewritten);
    EXPECT_EQ(ReadBytes(main), fresh);
    WriteBytes(main, "\r\n \t\n");
    EXPECT_EQ(Rewrite(main, kHongKong), RewriteResult::kRewritten);
    EXPECT_EQ(ReadBytes(main), fresh);

    const platform::Path pending = folder_.File("config.vdf.async_17");
    EXPECT_EQ(Rewrite(pending, PinTo(kHongKong), ConfigFileRole::kPendingCopy),
              RewriteResult::kLeftAlone);
    EXPECT_FALSE(testfiles::Exists(pending));
    EXPECT_TRUE(notifier_.shown.empty());
}

// Neither a CM line nor the Steam block: config.vdf is left as it was, with the
// pin-failure message; a pending copy is left as it was without one.
TEST_F(ConfigRewriterFile, NoPlaceForTheCmLine) {
    const std::string noBlock = "\"InstallConfigStore\"\n{\n\t\"Music\"\n\t{\n\t}\n}\n";
    const platform::Path main = folder_.File("config.vdf");
    const platform::Path pending = folder_.File("config.vdf.async");
    WriteBytes(main, noBlock);
    WriteBytes(pending, "");
    SetReadOnly(pending);
    EXPECT_EQ(Rewrite(pending, PinTo(kHongKong), ConfigFileRole::kPendingCopy),
              RewriteResult::kNoPlaceForPin);
    EXPECT_TRUE(notifier_.shown.empty());
    EXPECT_EQ(ReadBytes(pending), "");
    EXPECT_TRUE(IsReadOnly(pending)) << "a file left as it was keeps its attributes";
    EXPECT_EQ(Rewrite(main, kHongKong), RewriteResult::kNoPlaceForPin);
    ExpectPinFailedShownOnce("未能固定地区:config.vdf里找不到写入CM服务器的位置,文件未改动.");
    EXPECT_EQ(ReadBytes(main), noBlock);
}

// A rewrite the check refuses keeps the file's bytes and its read-only attribute,
// and the user is told: an unpin that would take the root key away, and a pin whose
// endpoints would not read back as one value.
TEST_F(ConfigRewriterFile, ShapeItDoesNotRewriteIsLeftAsItWas) {
    const std::string hostRoot = "\"cm1-sgp1.cm.steampowered.com:443\"\n{\n\t\"a\"\t\"1\"\n}\n";
    const std::string config =
        "\"InstallConfigStore\" { \"Software\" { \"Valve\" { \"Steam\" { \"CM\" \"1.1.1.1:27017\" "
        "\"a\" \"1\" } } } }\n";
    ConfigChange quote = PinTo(kHongKong);
    quote.endpoints += "\"";
    const platform::Path path = folder_.File("config.vdf");
    const struct {
        std::string bytes;
        ConfigChange change;
    } cases[] = {{hostRoot, kUnpin}, {config, quote}};
    for (const auto& c : cases) {
        notifier_.shown.clear();
        WriteBytes(path, c.bytes);
        SetReadOnly(path);
        EXPECT_EQ(Rewrite(path, c.change), RewriteResult::kUnsafeShape);
        ExpectPinFailedShownOnce("配置文件的格式本程序不能安全改写,文件未改动.");
        EXPECT_EQ(ReadBytes(path), c.bytes);
        EXPECT_TRUE(IsReadOnly(path));
        SetReadOnly(path, false);
    }
    EXPECT_EQ(folder_.Names(), std::vector<platform::Path>{platform::AsciiPath("config.vdf")});
}

TEST_F(ConfigRewriterFile, MissingFolderShowsTheMessageAndCreatesNothing) {
    const platform::Path missing = folder_.File("nofolder");
    EXPECT_EQ(Rewrite(FromFsPath(ToFsPath(missing) / "config.vdf"), kHongKong),
              RewriteResult::kWriteFailed);
    ExpectWriteFailedShownOnce();
    EXPECT_FALSE(fs::exists(ToFsPath(missing)));
    EXPECT_TRUE(folder_.Names().empty());
}

TEST_F(ConfigRewriterFile, FolderPathThatIsAFileShowsTheMessage) {
    const platform::Path notAFolder = folder_.File("steam");
    WriteBytes(notAFolder, "plain file\n");
    EXPECT_EQ(Rewrite(FromFsPath(ToFsPath(notAFolder) / "config.vdf"), kHongKong),
              RewriteResult::kWriteFailed);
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
    EXPECT_EQ(Rewrite(path, kHongKong), RewriteResult::kWriteFailed);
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
    EXPECT_EQ(Rewrite(path, kHongKong), RewriteResult::kWriteFailed);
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
