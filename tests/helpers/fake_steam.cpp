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
// with exit code 0 right after recording; otherwise it waits to be terminated,
// but ends by itself after kLifetimeMs so a failed test cannot leave it behind.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

constexpr DWORD kLifetimeMs = 120 * 1000;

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

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    const wchar_t* commandLine = GetCommandLineW();
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    GetStartupInfoW(&startup);

    std::string record = Utf8(commandLine) + "\n" + Utf8(CurrentDirectory()) + "\n";
    FILETIME created{}, exited{}, kernel{}, user{};
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    const unsigned long long createdTicks =
        (static_cast<unsigned long long>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
    char facts[160];
    std::snprintf(
        facts, sizeof(facts), "startup-flags=%lu show-window=%u\nprocess-id=%lu\ncreated=%llu\n",
        static_cast<unsigned long>(startup.dwFlags), static_cast<unsigned>(startup.wShowWindow),
        static_cast<unsigned long>(GetCurrentProcessId()), createdTicks);
    record += facts;

    if (!WriteRecord(OwnPath() + L".record.txt", record)) return 1;
    if (std::wcsstr(commandLine, L"--exit-now") != nullptr) return 0;
    Sleep(kLifetimeMs);
    return 0;
}
