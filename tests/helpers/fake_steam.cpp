// Stands in for the Steam client in tests: records how it was started in
// "<its own exe path>.record.txt", then keeps running until it is terminated.
//
// The record is UTF-8 without BOM, each line ending with "\n":
//   1. its whole command line (GetCommandLineW)
//   2. its current directory (GetCurrentDirectoryW)
//   3. "startup-flags=<STARTUPINFO dwFlags> show-window=<wShowWindow>", both decimal
//   4. "process-id=<its process id>", decimal
//   5. "created=<its process creation time>": a FILETIME (100 ns units since
//      1601-01-01 UTC) in decimal, from GetProcessTimes; the moment its launcher's
//      CreateProcess made the process, before any of this program's own start-up
// It appears in one step (written to a temporary file, then renamed), so a reader
// never sees half of it. With "--exit-now" anywhere on its command line it ends
// with exit code 0 right after recording.
//
// Otherwise it behaves as the Steam client does towards a program that stops it:
// - It reads "config\config.vdf" beside itself at start and, when asked to exit,
//   writes those bytes back before it ends, as Steam writes its own config.vdf
//   on exit: a rewrite made before it is gone is lost.
// - Started with "-shutdown" while another process of its name runs, it asks
//   every such process to exit, records itself in "<exe path>.shutdown.txt"
//   instead of the record above, and ends. With none running it starts as a
//   client, as Steam does.
// - A client asked to exit waits --exit-delay-ms=N (default 300) first, then
//   writes the config back and "exited=<FILETIME>" to "<exe path>.exited.txt".
//   With "--ignore-shutdown" it never hears the request and waits to be
//   terminated.
// - "--watch=<exe path>" makes it a watchdog instead: it starts that program
//   with "-running" (and --ignore-shutdown when it has it) and starts it again
//   at once whenever it ends.
// Every process ends by itself after kLifetimeMs, so a failed test cannot leave
// it behind.
#include <windows.h>
// tlhelp32.h needs windows.h first.
#include <tlhelp32.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

constexpr DWORD kLifetimeMs = 120 * 1000;
constexpr DWORD kDefaultExitDelayMs = 300;

// The event a running client waits on for the request to exit.
std::wstring ShutdownEventName(DWORD pid) {
    return L"Local\\VarnockFakeSteamShutdown-" + std::to_wstring(pid);
}

std::wstring OwnPath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) return std::wstring();
        if (n < path.size()) {
            path.resize(n);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

std::wstring CurrentDirectory() {
    const DWORD n = GetCurrentDirectoryW(0, nullptr);
    if (n == 0) return std::wstring();
    std::wstring dir(n, L'\0');
    dir.resize(GetCurrentDirectoryW(n, dir.data()));
    return dir;
}

std::string Utf8(const std::wstring& wide) {
    if (wide.empty()) return std::string();
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                      nullptr, 0, nullptr, nullptr);
    std::string out(n > 0 ? static_cast<std::size_t>(n) : 0, '\0');
    if (n > 0) {
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n,
                            nullptr, nullptr);
    }
    return out;
}

bool WriteRecord(const std::wstring& recordPath, const std::string& bytes) {
    const std::wstring temp = recordPath + L"." + std::to_wstring(GetCurrentProcessId()) + L".tmp";
    HANDLE file = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const bool ok =
        WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
        written == bytes.size() && FlushFileBuffers(file);
    CloseHandle(file);
    if (ok && MoveFileExW(temp.c_str(), recordPath.c_str(),
                          MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return true;
    }
    DeleteFileW(temp.c_str());
    return false;
}

unsigned long long Ticks(const FILETIME& time) {
    return (static_cast<unsigned long long>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// The text after "name" on the command line, up to the next space (or the end).
std::wstring ArgumentValue(const wchar_t* commandLine, const wchar_t* name) {
    const wchar_t* at = std::wcsstr(commandLine, name);
    if (!at) return std::wstring();
    at += std::wcslen(name);
    const wchar_t* end = at;
    while (*end && *end != L' ') ++end;
    return std::wstring(at, end);
}

std::wstring FolderOf(const std::wstring& path) {
    const std::size_t cut = path.find_last_of(L'\\');
    return cut == std::wstring::npos ? std::wstring() : path.substr(0, cut);
}

std::wstring NameOf(const std::wstring& path) {
    const std::size_t cut = path.find_last_of(L'\\');
    return cut == std::wstring::npos ? path : path.substr(cut + 1);
}

// Ids of the other processes whose name is this program's, letter case aside.
std::vector<DWORD> OtherInstances(const std::wstring& name) {
    std::vector<DWORD> ids;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return ids;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot, &entry); more;
         more = Process32NextW(snapshot, &entry)) {
        if (entry.th32ProcessID != GetCurrentProcessId() &&
            CompareStringOrdinal(entry.szExeFile, -1, name.c_str(), -1, TRUE) == CSTR_EQUAL) {
            ids.push_back(entry.th32ProcessID);
        }
    }
    CloseHandle(snapshot);
    return ids;
}

bool ReadFileBytes(const std::wstring& path, std::string* bytes) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    char buffer[65536];
    DWORD got = 0;
    bool ok = true;
    while ((ok = ReadFile(file, buffer, sizeof(buffer), &got, nullptr) != 0) && got > 0) {
        bytes->append(buffer, got);
    }
    CloseHandle(file);
    return ok;
}

void WriteFileBytes(const std::wstring& path, const std::string& bytes) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
}

unsigned long long Now() {
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    return Ticks(now);
}

// Starts the watched program again whenever it ends, passing --ignore-shutdown on.
int Watch(const std::wstring& exe, bool ignoreShutdown) {
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < kLifetimeMs) {
        std::wstring line = L"\"" + exe + L"\" -running";
        if (ignoreShutdown) line += L" --ignore-shutdown";
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION created{};
        if (!CreateProcessW(exe.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                            FolderOf(exe).c_str(), &startup, &created)) {
            return 1;
        }
        CloseHandle(created.hThread);
        WaitForSingleObject(created.hProcess, kLifetimeMs);
        CloseHandle(created.hProcess);
    }
    return 0;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    const wchar_t* commandLine = GetCommandLineW();
    const std::wstring watched = ArgumentValue(commandLine, L"--watch=");
    if (!watched.empty()) {
        return Watch(watched, std::wcsstr(commandLine, L"--ignore-shutdown") != nullptr);
    }

    const std::wstring own = OwnPath();
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    GetStartupInfoW(&startup);

    std::string record = Utf8(commandLine) + "\n" + Utf8(CurrentDirectory()) + "\n";
    FILETIME created{}, exited{}, kernel{}, user{};
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    char facts[160];
    std::snprintf(
        facts, sizeof(facts), "startup-flags=%lu show-window=%u\nprocess-id=%lu\ncreated=%llu\n",
        static_cast<unsigned long>(startup.dwFlags), static_cast<unsigned>(startup.wShowWindow),
        static_cast<unsigned long>(GetCurrentProcessId()), Ticks(created));
    record += facts;

    // The request to exit goes to every running client; this process then ends.
    if (std::wcsstr(commandLine, L" -shutdown") != nullptr) {
        const std::vector<DWORD> running = OtherInstances(NameOf(own));
        if (!running.empty()) {
            for (const DWORD pid : running) {
                HANDLE event =
                    OpenEventW(EVENT_MODIFY_STATE, FALSE, ShutdownEventName(pid).c_str());
                if (event) {
                    SetEvent(event);
                    CloseHandle(event);
                }
            }
            return WriteRecord(own + L".shutdown.txt", record) ? 0 : 1;
        }
    }

    const std::wstring configPath = FolderOf(own) + L"\\config\\config.vdf";
    std::string config;
    const bool haveConfig = ReadFileBytes(configPath, &config);
    HANDLE shutdown = nullptr;
    if (std::wcsstr(commandLine, L"--ignore-shutdown") == nullptr) {
        shutdown =
            CreateEventW(nullptr, TRUE, FALSE, ShutdownEventName(GetCurrentProcessId()).c_str());
    }

    if (!WriteRecord(own + L".record.txt", record)) return 1;
    if (std::wcsstr(commandLine, L"--exit-now") != nullptr) return 0;
    if (!shutdown) {
        Sleep(kLifetimeMs);
        return 0;
    }
    if (WaitForSingleObject(shutdown, kLifetimeMs) == WAIT_OBJECT_0) {
        const std::wstring delay = ArgumentValue(commandLine, L"--exit-delay-ms=");
        Sleep(delay.empty() ? kDefaultExitDelayMs
                            : static_cast<DWORD>(std::wcstoul(delay.c_str(), nullptr, 10)));
        if (haveConfig) WriteFileBytes(configPath, config);
        char exitedLine[64];
        std::snprintf(exitedLine, sizeof(exitedLine), "exited=%llu\n", Now());
        WriteRecord(own + L".exited.txt", exitedLine);
    }
    return 0;
}
