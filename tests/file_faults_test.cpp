// Faults at each inner step of the safe file write, made with the file layer's
// table of OS calls, and brief locks held by another thread. After every failure
// the target keeps its bytes, no temporary file is left, the user gets the
// write-failure message, and the error code says what went wrong.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "builtin_catalogue.h"
#include "platform/file_store.h"
#include "platform/file_syscalls.h"
#include "platform/win_handle.h"
#include "recording_notifier.h"
#include "steam/config_rewriter.h"
#include "steam/start_workflow.h"
#include "test_files.h"

namespace {

using platform::Path;
using testfiles::Gbk;
using testfiles::ReadBytes;
using testfiles::ReadFixture;
using testfiles::RecordingNotifier;
using testfiles::TempFolder;
using testfiles::WriteBytes;

// One table entry swapped for the life of the object.
class Fault {
  public:
    template <typename Fn>
    Fault(const char* name, Fn* fn) {
        EXPECT_TRUE(filestore::SetSyscall(name, reinterpret_cast<void*>(fn))) << name;
    }
    ~Fault() { filestore::ResetSyscalls(); }
    Fault(const Fault&) = delete;
    Fault& operator=(const Fault&) = delete;
};

BOOL WINAPI NoTempName(LPCWSTR, LPCWSTR, UINT, LPWSTR) {
    SetLastError(ERROR_DISK_FULL);
    return 0;
}
// Fails the open of the new temporary file only (the one made with CREATE_ALWAYS).
HANDLE WINAPI NoTempOpen(LPCWSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES sa,
                         DWORD disposition, DWORD flags, HANDLE tmpl) {
    if (disposition == CREATE_ALWAYS) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    return ::CreateFileW(name, access, share, sa, disposition, flags, tmpl);
}
BOOL WINAPI WriteError(HANDLE, LPCVOID, DWORD, LPDWORD written, LPOVERLAPPED) {
    *written = 0;
    SetLastError(ERROR_DISK_FULL);
    return FALSE;
}
// Claims success and writes nothing: without a check this loops or loses the data.
BOOL WINAPI WriteNothing(HANDLE, LPCVOID, DWORD, LPDWORD written, LPOVERLAPPED) {
    *written = 0;
    return TRUE;
}
// Writes at most 7 bytes a call, as a short write does.
BOOL WINAPI WriteShort(HANDLE file, LPCVOID data, DWORD size, LPDWORD written, LPOVERLAPPED o) {
    return ::WriteFile(file, data, size < 7 ? size : 7, written, o);
}
// Writes what the first call asks for, then fails: the rewrite writes its new text
// as pieces of the old one and of the change, one call each at least.
int writesBeforeTheFault = 0;
BOOL WINAPI WriteOnceThenFail(HANDLE file, LPCVOID data, DWORD size, LPDWORD written,
                              LPOVERLAPPED o) {
    if (writesBeforeTheFault-- > 0) return ::WriteFile(file, data, size, written, o);
    *written = 0;
    SetLastError(ERROR_DISK_FULL);
    return FALSE;
}
BOOL WINAPI FlushError(HANDLE) {
    SetLastError(ERROR_IO_DEVICE);
    return FALSE;
}
BOOL WINAPI ReplaceError(LPCWSTR, LPCWSTR, DWORD) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
}
BOOL WINAPI DeleteError(LPCWSTR) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
}

class FileFaults : public testing::Test {
  protected:
    void SetUp() override {
        original_ = ReadFixture("steam", "config.vdf");
        WriteBytes(path_, original_);
    }
    void TearDown() override { filestore::ResetSyscalls(); }

    ConfigChange HongKong() const { return testfiles::PinToBuiltIn(Gbk("香港")); }
    // The rewrite as the start run makes it: its outcome kept, its message shown.
    bool Rewrite(const std::function<void(unsigned)>& wait) {
        last_ = ConfigRewriter(wait).Rewrite(path_, HongKong(), ConfigFileRole::kMain);
        steam::ShowRewriteMessage(notifier_, last_, ConfigFileRole::kMain);
        return last_.result == RewriteResult::kRewritten;
    }
    bool Rewrite() {
        return Rewrite([this](unsigned ms) { waits_.push_back(ms); });
    }
    void ExpectUntouchedAndTold() {
        EXPECT_EQ(ReadBytes(path_), original_);
        EXPECT_EQ(folder_.Names(), std::vector<Path>{L"config.vdf"}) << "temporary file left";
        ASSERT_EQ(notifier_.shown.size(), 1u);
        EXPECT_EQ(notifier_.shown[0].text, Gbk("写出配置文件失败,请重试."));
    }

    TempFolder folder_;
    Path path_ = folder_.File("config.vdf");
    std::string original_;
    RecordingNotifier notifier_;
    std::vector<unsigned> waits_;
    RewriteOutcome last_;
};

TEST_F(FileFaults, EachStepFailingLeavesTheTargetAndNoTemporaryFile) {
    struct Case {
        const char* what;
        const char* call;
        void* fn;
        filestore::WriteStep step;
        DWORD error;
    };
    const Case cases[] = {
        {"temp name", "GetTempFileNameW", reinterpret_cast<void*>(NoTempName),
         filestore::WriteStep::kCreateTemp, ERROR_DISK_FULL},
        {"temp open", "CreateFileW", reinterpret_cast<void*>(NoTempOpen),
         filestore::WriteStep::kCreateTemp, ERROR_ACCESS_DENIED},
        {"write error", "WriteFile", reinterpret_cast<void*>(WriteError),
         filestore::WriteStep::kWrite, ERROR_DISK_FULL},
        {"write of nothing", "WriteFile", reinterpret_cast<void*>(WriteNothing),
         filestore::WriteStep::kWrite, ERROR_WRITE_FAULT},
        {"flush", "FlushFileBuffers", reinterpret_cast<void*>(FlushError),
         filestore::WriteStep::kFlush, ERROR_IO_DEVICE},
        {"replace", "MoveFileExW", reinterpret_cast<void*>(ReplaceError),
         filestore::WriteStep::kReplace, ERROR_ACCESS_DENIED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        notifier_.shown.clear();
        {
            ASSERT_TRUE(filestore::SetSyscall(c.call, c.fn));
            const filestore::WriteResult direct = filestore::ReplaceWholeFile(path_, "new bytes");
            EXPECT_EQ(direct.failedStep, c.step);
            EXPECT_EQ(direct.error, c.error);
            EXPECT_FALSE(Rewrite());
            // The rewrite's outcome names the same step and code.
            EXPECT_FALSE(last_.readFailed);
            EXPECT_EQ(last_.failedStep, c.step);
            EXPECT_EQ(last_.error, c.error);
            filestore::ResetSyscalls();
        }
        ExpectUntouchedAndTold();
        EXPECT_TRUE(waits_.empty()) << "not a lock: nothing to wait for";
    }
}

TEST_F(FileFaults, AFailedDeleteOfTheTemporaryFileStillRemovesIt) {
    // The replace fails, then the delete by name fails too: the second way of
    // removing the temporary file must take over.
    filestore::SetSyscall("MoveFileExW", reinterpret_cast<void*>(ReplaceError));
    Fault deleteFails("DeleteFileW", DeleteError);
    EXPECT_FALSE(Rewrite());
    ExpectUntouchedAndTold();
}

TEST_F(FileFaults, ShortWritesGoOnUntilEveryByteIsWritten) {
    Fault shortWrites("WriteFile", WriteShort);
    EXPECT_TRUE(Rewrite());
    EXPECT_EQ(ReadBytes(path_), ReadFixture("steam", "config.hongkong.vdf"));
    EXPECT_TRUE(notifier_.shown.empty());
}

TEST_F(FileFaults, AWriteFailingAfterThePieceBeforeTheChangeLeavesTheTarget) {
    writesBeforeTheFault = 1;
    Fault failsLater("WriteFile", WriteOnceThenFail);
    EXPECT_FALSE(Rewrite());
    EXPECT_EQ(last_.failedStep, filestore::WriteStep::kWrite);
    EXPECT_EQ(last_.error, static_cast<std::uint32_t>(ERROR_DISK_FULL));
    ExpectUntouchedAndTold();
}

TEST_F(FileFaults, TableTakesKnownNamesOnlyAndRestores) {
    EXPECT_FALSE(filestore::SetSyscall("NoSuchCall", reinterpret_cast<void*>(DeleteError)));
    ASSERT_TRUE(filestore::SetSyscall("WriteFile", reinterpret_cast<void*>(WriteError)));
    EXPECT_FALSE(filestore::ReplaceWholeFile(path_, "x").ok());
    ASSERT_TRUE(filestore::SetSyscall("WriteFile", nullptr));  // back to the system's
    EXPECT_TRUE(filestore::ReplaceWholeFile(path_, "x").ok());
    EXPECT_EQ(ReadBytes(path_), "x");
}

// Another program (here a thread) holds the file without sharing for a while.
class Holder {
  public:
    Holder(const Path& path, std::chrono::milliseconds hold) {
        file_.Reset(CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
        EXPECT_TRUE(file_);
        thread_ = std::thread([this, hold] {
            std::this_thread::sleep_for(hold);
            file_.Reset();
        });
    }
    ~Holder() { thread_.join(); }

  private:
    winhandle::FileHandle file_;
    std::thread thread_;
};

// The waits really sleep here, as the program's waits do.
void Sleep(std::vector<unsigned>* waits, unsigned ms) {
    waits->push_back(ms);
    ::Sleep(ms);
}

TEST_F(FileFaults, AFileHeldForAMomentIsWaitedForAndRewrittenExactly) {
    {
        Holder holder(path_, std::chrono::milliseconds(1000));
        EXPECT_TRUE(Rewrite([this](unsigned ms) { Sleep(&waits_, ms); }));
    }
    EXPECT_EQ(ReadBytes(path_), ReadFixture("steam", "config.hongkong.vdf"));
    EXPECT_TRUE(notifier_.shown.empty());
    unsigned waited = 0;
    for (unsigned ms : waits_) waited += ms;
    EXPECT_GE(waited, 900u);
    EXPECT_LT(waited, kBriefLockWindowMs);
}

TEST_F(FileFaults, AFileHeldForGoodIsGivenUpAfterTheRetryWindow) {
    winhandle::FileHandle held(CreateFileW(path_.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                           FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(held);
    EXPECT_FALSE(Rewrite());
    held.Reset();
    ExpectUntouchedAndTold();
    unsigned waited = 0;
    for (unsigned ms : waits_) waited += ms;
    EXPECT_EQ(waited, kBriefLockWindowMs);
    ASSERT_GE(waits_.size(), 3u);
    EXPECT_LT(waits_[0], waits_[1]) << "the waits start short and grow";
    EXPECT_LT(waits_[1], waits_[2]);
}

TEST_F(FileFaults, AReplaceBlockedForAMomentIsRetriedToo) {
    // Reading shares, so the read goes through and the replace meets the lock.
    winhandle::FileHandle held(CreateFileW(path_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(held);
    std::atomic<bool> released{false};
    const bool ok = Rewrite([&](unsigned ms) {
        waits_.push_back(ms);
        if (waits_.size() == 3) {
            held.Reset();
            released = true;
        }
    });
    EXPECT_TRUE(ok);
    EXPECT_TRUE(released);
    EXPECT_EQ(waits_.size(), 3u);
    EXPECT_EQ(ReadBytes(path_), ReadFixture("steam", "config.hongkong.vdf"));
    EXPECT_TRUE(notifier_.shown.empty());
}

}  // namespace
