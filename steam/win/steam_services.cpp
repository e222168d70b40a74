// SteamInstall, ProcessControl, ConfigFolderScan and SteamLauncher over the W
// functions; texts cross into UTF-16 through wintext, so the system's ANSI code
// page never matters. Called on the UI thread by the start workflow.
#include "steam/win/steam_services.h"

#include <windows.h>
// tlhelp32.h needs windows.h first.
#include <tlhelp32.h>

#include <cstring>
#include <cwchar>
#include <utility>

#include "platform/win_handle.h"
#include "platform/win_text.h"

namespace steam {
namespace {

using winhandle::FileHandle;
using winhandle::FindHandle;
using winhandle::KernelHandle;

constexpr char kSteamKey[] = "Software\\Valve\\Steam";

// Most values fit at once; longer ones are read again at the size the registry asks for.
constexpr DWORD kFirstQueryBytes = 1024;

}  // namespace

std::wstring ReadRegistryString(const GbkText& keyPath, const GbkText& valueName) {
    const std::wstring key = wintext::Widen(keyPath);
    const std::wstring name = wintext::Widen(valueName);
    // Text types only, as stored: an expandable string is not expanded.
    constexpr DWORD kFlags = RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND;
    std::vector<BYTE> data(kFirstQueryBytes);
    DWORD size = static_cast<DWORD>(data.size());
    LONG status;
    while ((status = RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name.c_str(), kFlags, nullptr,
                                  data.data(), &size)) == ERROR_MORE_DATA) {
        // The value may grow between two queries; always grow the buffer.
        data.resize(size > data.size() ? size : data.size() * 2);
        size = static_cast<DWORD>(data.size());
    }
    if (status != ERROR_SUCCESS) return std::wstring();

    // The stored data need not end with a NUL, nor hold a whole number of characters.
    std::wstring text(size / sizeof(wchar_t), L'\0');
    if (!text.empty()) std::memcpy(text.data(), data.data(), text.size() * sizeof(wchar_t));
    const std::size_t nul = text.find(L'\0');
    if (nul != std::wstring::npos) text.resize(nul);
    return text;
}

platform::Path ReadSteamPath() { return ReadRegistryString(kSteamKey, "SteamPath"); }

platform::Path ReadSteamExe() { return ReadRegistryString(kSteamKey, "SteamExe"); }

std::vector<std::uint32_t> FindProcessIds(const GbkText& exeName) {
    std::vector<std::uint32_t> ids;
    // Processes only: a snapshot that also walks heaps and modules costs far more
    // and tells nothing about names.
    const FileHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot || snapshot.Get() == nullptr) return ids;

    const std::wstring wanted = wintext::Widen(exeName);
    if (wanted.empty()) return ids;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot.Get(), &entry); more;
         more = Process32NextW(snapshot.Get(), &entry)) {
        const int length = static_cast<int>(wcsnlen(entry.szExeFile, MAX_PATH));
        if (CompareStringOrdinal(entry.szExeFile, length, wanted.c_str(),
                                 static_cast<int>(wanted.size()), TRUE) == CSTR_EQUAL) {
            ids.push_back(entry.th32ProcessID);
        }
    }
    return ids;
}

void TerminateAll(const GbkText& exeName) {
    for (const std::uint32_t pid : FindProcessIds(exeName)) {
        // Terminating is all we do with it, so that is all we ask for.
        const KernelHandle process(OpenProcess(PROCESS_TERMINATE, FALSE, pid));
        if (process) TerminateProcess(process.Get(), 0);
    }
}

std::vector<platform::Path> ListFiles(const platform::Path& folderWithBackslash) {
    std::vector<platform::Path> names;
    WIN32_FIND_DATAW found{};
    const FindHandle search(FindFirstFileW((folderWithBackslash + L"*.*").c_str(), &found));
    if (!search) return names;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
            names.emplace_back(found.cFileName);
        }
    } while (FindNextFileW(search.Get(), &found));
    return names;
}

std::uint32_t Launch(const platform::Path& applicationPath, const platform::Path& workingFolder,
                     const platform::Path& commandLine, KernelHandle* process) {
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION created{};

    // CreateProcessW may write into the command line, so it gets a copy of its own.
    std::wstring line = commandLine;
    if (!CreateProcessW(applicationPath.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        workingFolder.empty() ? nullptr : workingFolder.c_str(), &startup,
                        &created)) {
        return 0;
    }
    // The new process runs on its own; its handles are kept only when asked for.
    KernelHandle processHandle(created.hProcess);
    const KernelHandle thread(created.hThread);
    if (process) *process = std::move(processHandle);
    return created.dwProcessId;
}

}  // namespace steam
