// The Win32 services around Steam against the real registry, processes and
// folders of the build's Wine prefix. fake_steam.exe plays the Steam process.
#include "steam/win/steam_services.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/file_store.h"
#include "platform/win_handle.h"
#include "platform/win_text.h"

namespace {

using winhandle::KernelHandle;
using winhandle::RegKey;

const wchar_t kSteamKey[] = L"Software\\Valve\\Steam";
const wchar_t kValveKey[] = L"Software\\Valve";

// U+4E57 is 81 5C in CP936: its trail byte is a backslash.
const wchar_t kBackslashTrailName[] = L"\u4E57";
const char kBackslashTrailGbk[] = "\x81\x5C";

// "蒸汽" (steam) and "游戏" (games) in CP936.
const char kZhengqi[] = "\xD5\xF4\xC6\xFB";
const char kYouxi[] = "\xD3\xCE\xCF\xB7";

std::string Utf8(const std::wstring& wide) {
    if (wide.empty()) return std::string();
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                      nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n,
                        nullptr, nullptr);
    return out;
}

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1) {
        lines.push_back(text.substr(start, nl - start));
    }
    return lines;
}

// ---------------------------------------------------------------------------
// Registry: the test owns HKCU\Software\Valve\Steam while it runs and puts back
// whatever it found there (values, and whether the keys existed at all).

struct SavedValue {
    std::wstring name;
    bool present = false;
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
};

bool KeyExists(const wchar_t* path) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

class SteamRegistry : public ::testing::Test {
  protected:
    void SetUp() override {
        hadValveKey_ = KeyExists(kValveKey);
        hadSteamKey_ = KeyExists(kSteamKey);
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kSteamKey, 0, nullptr, 0, KEY_ALL_ACCESS,
                                  nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        key_.Reset(key);
        for (const wchar_t* name : {L"SteamPath", L"SteamExe", kBackslashTrailName}) {
            SavedValue saved;
            saved.name = name;
            DWORD size = 0;
            if (RegQueryValueExW(key_.Get(), name, nullptr, &saved.type, nullptr, &size) ==
                ERROR_SUCCESS) {
                saved.data.resize(size);
                saved.present = RegQueryValueExW(key_.Get(), name, nullptr, &saved.type,
                                                 saved.data.data(), &size) == ERROR_SUCCESS;
                saved.data.resize(size);
            }
            saved_.push_back(saved);
            RegDeleteValueW(key_.Get(), name);
        }
    }

    void TearDown() override {
        if (!key_) return;
        for (const SavedValue& saved : saved_) {
            if (saved.present) {
                RegSetValueExW(key_.Get(), saved.name.c_str(), 0, saved.type, saved.data.data(),
                               static_cast<DWORD>(saved.data.size()));
            } else {
                RegDeleteValueW(key_.Get(), saved.name.c_str());
            }
        }
        key_.Reset();
        if (!hadSteamKey_) RegDeleteKeyW(HKEY_CURRENT_USER, kSteamKey);
        if (!hadValveKey_) RegDeleteKeyW(HKEY_CURRENT_USER, kValveKey);
    }

    void SetRaw(const wchar_t* name, DWORD type, const void* data, std::size_t bytes) {
        ASSERT_EQ(RegSetValueExW(key_.Get(), name, 0, type, static_cast<const BYTE*>(data),
                                 static_cast<DWORD>(bytes)),
                  ERROR_SUCCESS);
    }
    // A REG_SZ value with its terminating NUL, as Steam writes it.
    void SetText(const wchar_t* name, const std::wstring& text) {
        SetRaw(name, REG_SZ, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
    }

    RegKey key_;

  private:
    bool hadValveKey_ = false;
    bool hadSteamKey_ = false;
    std::vector<SavedValue> saved_;
};

TEST_F(SteamRegistry, ReadsTextValuesAsStoredAndNothingElse) {
    struct Case {
        const char* what;
        DWORD type;
        std::vector<BYTE> data;
        std::wstring expected;
    };
    auto bytesOf = [](const std::wstring& text, std::size_t extraBytes) {
        std::vector<BYTE> bytes(text.size() * sizeof(wchar_t) + extraBytes, 0);
        std::memcpy(bytes.data(), text.data(), text.size() * sizeof(wchar_t));
        return bytes;
    };
    const std::wstring longText = L"D:\\" + std::wstring(3000, L'x');
    const std::wstring exactly512(512, L'y');          // 1024 bytes without a NUL
    const std::vector<BYTE> dwordC = {0x43, 0, 0, 0};  // reads as L"C" if taken for text
    const std::vector<Case> cases = {
        {"forward slashes", REG_SZ, bytesOf(L"C:/Program Files (x86)/Steam", 2),
         L"C:/Program Files (x86)/Steam"},
        {"expand string, not expanded", REG_EXPAND_SZ, bytesOf(L"%SystemRoot%\\x", 2),
         L"%SystemRoot%\\x"},
        {"dword", REG_DWORD, dwordC, L""},
        {"binary", REG_BINARY, bytesOf(L"abc", 2), L""},
        {"multi string", REG_MULTI_SZ, bytesOf(std::wstring(L"a\0b\0", 4), 2), L""},
        {"no terminating NUL", REG_SZ, bytesOf(L"abc", 0), L"abc"},
        {"odd byte count", REG_SZ, bytesOf(L"abc", 1), L"abc"},
        {"embedded NUL", REG_SZ, bytesOf(std::wstring(L"abc\0def", 7), 2), L"abc"},
        {"empty", REG_SZ, bytesOf(L"", 2), L""},
        {"1024 bytes, no NUL", REG_SZ, bytesOf(exactly512, 0), exactly512},
        {"1024 bytes and a NUL", REG_SZ, bytesOf(exactly512, 2), exactly512},
        {"over 1024 bytes", REG_SZ, bytesOf(longText, 2), longText},
        {"chinese", REG_SZ, bytesOf(L"D:\\\u6E38\u620F\\Steam", 2), L"D:\\\u6E38\u620F\\Steam"},
        // Outside code page 936: it must come back exactly, not as "?".
        {"beyond CP936", REG_SZ, bytesOf(L"C:\\Spiele\u00EB \u0151 \U0001F3AE\\Steam", 2),
         L"C:\\Spiele\u00EB \u0151 \U0001F3AE\\Steam"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetRaw(L"SteamPath", c.type, c.data.data(), c.data.size());
        SetRaw(L"SteamExe", c.type, c.data.data(), c.data.size());
        EXPECT_EQ(steam::ReadSteamPath(), c.expected);
        EXPECT_EQ(steam::ReadSteamExe(), c.expected);
        EXPECT_EQ(steam::ReadRegistryString("Software\\Valve\\Steam", "SteamPath"), c.expected);
    }
}

TEST_F(SteamRegistry, EachValueIsReadFromItsOwnName) {
    SetText(L"SteamPath", L"c:/program files (x86)/steam");
    SetText(L"SteamExe", L"c:/program files (x86)/steam/steam.exe");
    EXPECT_EQ(steam::ReadSteamPath(), L"c:/program files (x86)/steam");
    EXPECT_EQ(steam::ReadSteamExe(), L"c:/program files (x86)/steam/steam.exe");
}

TEST_F(SteamRegistry, MissingKeyOrValueReadsEmpty) {
    EXPECT_EQ(steam::ReadSteamPath(), L"");  // SetUp removed both values
    EXPECT_EQ(steam::ReadSteamExe(), L"");
    EXPECT_EQ(steam::ReadRegistryString("Software\\Valve\\VarnockNoSuchKey", "SteamPath"), L"");
    EXPECT_EQ(steam::ReadRegistryString("Software\\Valve\\Steam", "VarnockNoSuchValue"), L"");
}

TEST_F(SteamRegistry, AValueNameWithABackslashTrailByteIsReadWhole) {
    SetText(kBackslashTrailName, L"found");
    EXPECT_EQ(steam::ReadRegistryString("Software\\Valve\\Steam", kBackslashTrailGbk), L"found");
}

TEST_F(SteamRegistry, PathsFollowTheRegistryAtEveryCall) {
    SetText(L"SteamPath", L"C:\\One");
    EXPECT_EQ(steam::ReadSteamPath(), L"C:\\One");
    SetText(L"SteamPath", L"D:\\Two");
    EXPECT_EQ(steam::ReadSteamPath(), L"D:\\Two");
    RegDeleteValueW(key_.Get(), L"SteamPath");
    EXPECT_EQ(steam::ReadSteamPath(), L"");
}

// ---------------------------------------------------------------------------
// Files, folders and processes.

std::wstring TempRoot() {
    wchar_t buffer[MAX_PATH + 1] = {};
    const DWORD n = GetTempPathW(MAX_PATH + 1, buffer);
    return std::wstring(buffer, n);  // ends with "\"
}

void RemoveTree(const std::wstring& path) {
    WIN32_FIND_DATAW found{};
    winhandle::FindHandle search(FindFirstFileW((path + L"\\*").c_str(), &found));
    if (search) {
        do {
            const std::wstring name = found.cFileName;
            if (name == L"." || name == L"..") continue;
            const std::wstring child = path + L"\\" + name;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveTree(child);
            } else {
                SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileW(child.c_str());
            }
        } while (FindNextFileW(search.Get(), &found));
    }
    search.Reset();
    RemoveDirectoryW(path.c_str());
}

// A fresh folder under the prefix's temp folder, removed with all it holds.
class TempFolder {
  public:
    TempFolder() {
        static int counter = 0;
        path_ = TempRoot() + L"varnock-steam-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                std::to_wstring(++counter);
        RemoveTree(path_);
        CreateDirectoryW(path_.c_str(), nullptr);
    }
    ~TempFolder() { RemoveTree(path_); }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::wstring& Path() const { return path_; }  // no trailing "\"

  private:
    std::wstring path_;
};

// fake_steam.exe copied to folder\name (the folder is created if needed).
std::wstring PlaceFakeSteam(const std::wstring& folder, const std::wstring& name) {
    CreateDirectoryW(folder.c_str(), nullptr);
    const std::wstring target = folder + L"\\" + name;
    EXPECT_TRUE(CopyFileW(wintext::Widen(VARNOCK_FAKE_STEAM).c_str(), target.c_str(), FALSE))
        << "cannot copy " << VARNOCK_FAKE_STEAM;
    return target;
}

// Waits for fake_steam's record next to exePath and gives its lines.
std::vector<std::string> WaitForRecord(const std::wstring& exePath) {
    const std::wstring recordPath = exePath + L".record.txt";
    std::string bytes;
    for (int i = 0; i < 200; ++i) {
        if (filestore::ReadWholeFile(recordPath, &bytes).status == filestore::ReadStatus::kOk) {
            return SplitLines(bytes);
        }
        Sleep(50);
    }
    ADD_FAILURE() << "no record from " << Utf8(exePath);
    return {};
}

// Processes a test starts or is given; whatever still runs is terminated at the end.
class ProcessTest : public ::testing::Test {
  protected:
    void TearDown() override {
        for (KernelHandle& process : processes_) {
            if (WaitForSingleObject(process.Get(), 0) == WAIT_TIMEOUT) {
                TerminateProcess(process.Get(), 1);
                WaitForSingleObject(process.Get(), 5000);
            }
        }
        processes_.clear();
    }

    // Starts exePath itself (not through the code under test); gives its handle.
    HANDLE Start(const std::wstring& exePath, DWORD* pid) {
        std::wstring line = L"\"" + exePath + L"\"";
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION created{};
        if (!CreateProcessW(exePath.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                            nullptr, &startup, &created)) {
            ADD_FAILURE() << "cannot start " << Utf8(exePath);
            return nullptr;
        }
        CloseHandle(created.hThread);
        *pid = created.dwProcessId;
        return Keep(created.hProcess);
    }

    // Takes a process the code under test started, by its id.
    HANDLE Adopt(DWORD pid) {
        return Keep(OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION,
                                FALSE, pid));
    }

    static bool Runs(HANDLE process) { return WaitForSingleObject(process, 300) == WAIT_TIMEOUT; }

    static DWORD ExitCodeAfterEnd(HANDLE process) {
        EXPECT_EQ(WaitForSingleObject(process, 10000), WAIT_OBJECT_0);
        DWORD code = STILL_ACTIVE;
        GetExitCodeProcess(process, &code);
        return code;
    }

    TempFolder temp_;

  private:
    HANDLE Keep(HANDLE process) {
        processes_.emplace_back(process);
        return process;
    }
    std::vector<KernelHandle> processes_;
};

using ProcessControl = ProcessTest;

TEST_F(ProcessControl, FindsEveryOneInEitherCaseAndTerminatesThemAll) {
    ASSERT_EQ(steam::FindProcessIds("steam.exe"), std::vector<std::uint32_t>())
        << "another steam.exe runs in this prefix";

    const std::wstring lower = PlaceFakeSteam(temp_.Path() + L"\\a", L"steam.exe");
    const std::wstring upper = PlaceFakeSteam(temp_.Path() + L"\\b", L"STEAM.EXE");
    const std::wstring other = PlaceFakeSteam(temp_.Path() + L"\\c", L"steamy.exe");
    DWORD lowerPid = 0, upperPid = 0, otherPid = 0;
    HANDLE lowerProcess = Start(lower, &lowerPid);
    HANDLE upperProcess = Start(upper, &upperPid);
    HANDLE otherProcess = Start(other, &otherPid);
    ASSERT_TRUE(lowerProcess && upperProcess && otherProcess);
    WaitForRecord(lower);
    WaitForRecord(upper);
    WaitForRecord(other);

    std::vector<std::uint32_t> found = steam::FindProcessIds("Steam.EXE");
    std::sort(found.begin(), found.end());
    std::vector<std::uint32_t> expected = {lowerPid, upperPid};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected);
    for (const char* almost : {"steam", "team.exe", "steam.exe ", "steam.ex", ""}) {
        EXPECT_TRUE(steam::FindProcessIds(almost).empty()) << "\"" << almost << '"';
    }

    steam::TerminateAll("steam.exe");
    EXPECT_EQ(ExitCodeAfterEnd(lowerProcess), 0u);
    EXPECT_EQ(ExitCodeAfterEnd(upperProcess), 0u);
    EXPECT_TRUE(Runs(otherProcess)) << "a process of another name stays";
    EXPECT_TRUE(steam::FindProcessIds("steam.exe").empty());
    steam::TerminateAll("steam.exe");  // nothing left to stop: no effect, no failure
}

TEST_F(ProcessControl, MatchesChineseNamesWithoutLetterCase) {
    // "蒸汽Steam.exe", looked for as "蒸汽steam.EXE".
    const std::wstring exe = PlaceFakeSteam(temp_.Path(), L"\u84B8\u6C7DSteam.exe");
    DWORD pid = 0;
    HANDLE process = Start(exe, &pid);
    ASSERT_TRUE(process);
    WaitForRecord(exe);
    EXPECT_EQ(steam::FindProcessIds(GbkText(kZhengqi) + "steam.EXE"),
              std::vector<std::uint32_t>{pid});
    EXPECT_TRUE(steam::FindProcessIds(GbkText(kYouxi) + "steam.exe").empty());
    steam::TerminateAll(GbkText(kZhengqi) + "STEAM.exe");
    EXPECT_EQ(ExitCodeAfterEnd(process), 0u);
}

class ConfigFolderScan : public ::testing::Test {
  protected:
    void Put(const std::wstring& name, DWORD attributes = FILE_ATTRIBUTE_NORMAL) {
        const std::wstring path = temp_.Path() + L"\\" + name;
        winhandle::FileHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr,
                                               CREATE_ALWAYS, attributes, nullptr));
        ASSERT_TRUE(file) << Utf8(path);
    }
    std::wstring Folder() const { return temp_.Path() + L"\\"; }

    static std::vector<std::wstring> Sorted(std::vector<std::wstring> names) {
        std::sort(names.begin(), names.end());
        return names;
    }

    TempFolder temp_;
};

TEST_F(ConfigFolderScan, ListsEveryFileAndNoFolder) {
    Put(L"config.vdf");
    Put(L"hidden.vdf", FILE_ATTRIBUTE_HIDDEN);
    Put(L"config.vdf.async1", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_SYSTEM);
    Put(L"noext");
    Put(L"\u84B8\u6C7D.txt");                    // "蒸汽.txt"
    Put(L"Spiele\u00EB \u0151 \U0001F3AE.vdf");  // outside code page 936
    ASSERT_TRUE(CreateDirectoryW((temp_.Path() + L"\\sub").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW((temp_.Path() + L"\\folder.vdf").c_str(), nullptr));
    Put(L"sub\\inner.vdf");

    const std::vector<std::wstring> first = steam::ListFiles(Folder());
    const std::vector<std::wstring> expected = {
        L"config.vdf", L"config.vdf.async1", L"hidden.vdf",
        L"noext",      L"\u84B8\u6C7D.txt",  L"Spiele\u00EB \u0151 \U0001F3AE.vdf"};
    EXPECT_EQ(Sorted(first), Sorted(expected));
    EXPECT_EQ(steam::ListFiles(Folder()), first);

    // A name gone from the folder is gone from the next list.
    ASSERT_TRUE(DeleteFileW((temp_.Path() + L"\\noext").c_str()));
    const std::vector<std::wstring> after = steam::ListFiles(Folder());
    EXPECT_EQ(after.size(), first.size() - 1);
    EXPECT_EQ(std::count(after.begin(), after.end(), L"noext"), 0);
}

TEST_F(ConfigFolderScan, EmptyOrMissingFolderGivesNoNames) {
    EXPECT_TRUE(steam::ListFiles(Folder()).empty());
    ASSERT_TRUE(CreateDirectoryW((temp_.Path() + L"\\only-a-folder").c_str(), nullptr));
    EXPECT_TRUE(steam::ListFiles(Folder()).empty());
    EXPECT_TRUE(steam::ListFiles(Folder() + L"missing\\").empty());
}

using SteamLauncher = ProcessTest;

TEST_F(SteamLauncher, MissingProgramGivesZero) {
    const std::wstring folder = temp_.Path();
    const std::wstring present = PlaceFakeSteam(temp_.Path(), L"present.exe");
    // The program is the application path alone, never a program named on the command line.
    EXPECT_EQ(steam::Launch(folder + L"\\steam.exe", folder, L"\"" + present + L"\" --exit-now"),
              0u);
    EXPECT_EQ(steam::Launch(L"", folder, L"\"" + present + L"\" --exit-now"), 0u);
}

TEST_F(SteamLauncher, StartsWithExactlyTheCommandLineAndFolderGiven) {
    // A folder named outside code page 936, with spaces, for the program; a Chinese
    // one to work in.
    const std::wstring exe =
        PlaceFakeSteam(temp_.Path() + L"\\Spiele\u00EB \u0151 \U0001F3AE", L"steam.exe");
    const std::wstring work = temp_.Path() + L"\\\u6E38\u620F";
    ASSERT_TRUE(CreateDirectoryW(work.c_str(), nullptr));

    // The new process gets no show-window request of ours: it starts as it would
    // from Explorer.
    struct Case {
        const char* options;
        std::string startupLine;
    } cases[] = {
        {"-udp -nofriendsui", "startup-flags=0 show-window=0"},
        {"", "startup-flags=0 show-window=0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        DeleteFileW((exe + L".record.txt").c_str());
        const std::wstring commandLine = L"\"" + exe + L"\" " + wintext::Widen(c.options);

        const std::uint32_t pid = steam::Launch(exe, work, commandLine);
        ASSERT_NE(pid, 0u);
        HANDLE process = Adopt(pid);
        const std::vector<std::string> record = WaitForRecord(exe);
        ASSERT_EQ(record.size(), 5u);
        EXPECT_EQ(record[0], Utf8(commandLine));
        EXPECT_EQ(record[1], Utf8(work));
        EXPECT_EQ(record[2], c.startupLine);
        EXPECT_EQ(record[3], "process-id=" + std::to_string(pid));
        EXPECT_EQ(record[4].rfind("created=", 0), 0u) << record[4];
        // Like Steam, it keeps running: Launch did not wait for it.
        EXPECT_TRUE(Runs(process));
    }
}

// Open handles of this process, found by asking about every handle value in use
// (Wine's GetProcessHandleCount answers 0). Kernel handles are multiples of 4.
int CountOpenHandles() {
    int count = 0;
    for (std::uintptr_t value = 4; value < 0x10000; value += 4) {
        DWORD flags = 0;
        if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) ++count;
    }
    return count;
}

TEST_F(SteamLauncher, ServicesKeepNoHandles) {
    const std::wstring exe = PlaceFakeSteam(temp_.Path(), L"steam.exe");
    const std::wstring folder = temp_.Path();
    const std::wstring line = L"\"" + exe + L"\" --exit-now";
    auto useAll = [&] {
        steam::FindProcessIds("steam.exe");
        steam::TerminateAll("varnock-no-such-process.exe");
        steam::ReadSteamPath();
        steam::ReadRegistryString("Software\\Valve\\VarnockNoSuchKey", "SteamPath");
        steam::ListFiles(folder + L"\\");
        EXPECT_NE(steam::Launch(exe, folder, line), 0u);
        steam::Launch(folder + L"\\missing.exe", folder, line);
    };
    useAll();  // the first use may load libraries that keep handles by design
    const int before = CountOpenHandles();
    ASSERT_GT(before, 0);
    for (int i = 0; i < 5; ++i) useAll();
    EXPECT_EQ(CountOpenHandles(), before);
}

}  // namespace
