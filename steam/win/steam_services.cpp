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
using winhandle::RegKey;

constexpr char kSteamPathValue[] = "Software\\Valve\\Steam\\SteamPath";
constexpr char kSteamExeValue[] = "Software\\Valve\\Steam\\SteamExe";

// Most values fit at once; longer ones are read again at the size the registry asks for.
constexpr DWORD kFirstQueryBytes = 1024;

// Offset of the last "\" that is a character of its own (a "\" can be the trail
// byte of a two-byte character), or npos.
std::size_t LastBackslash(std::string_view text) {
    std::size_t last = gbk::npos;
    for (std::size_t i = 0; i < text.size(); i += gbk::CharLength(text, i)) {
        if (text[i] == '\\') last = i;
    }
    return last;
}

}  // namespace

std::wstring ReadRegistryString(const GbkText& valuePath) {
    const std::size_t cut = LastBackslash(valuePath);
    const GbkText keyPath = cut == gbk::npos ? GbkText() : valuePath.substr(0, cut);
    const GbkText valueName = cut == gbk::npos ? valuePath : valuePath.substr(cut + 1);

    HKEY opened = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, wintext::Widen(keyPath).c_str(), 0, KEY_QUERY_VALUE,
                      &opened) != ERROR_SUCCESS) {
        return std::wstring();
    }
    const RegKey key(opened);

    const std::wstring name = wintext::Widen(valueName);
    std::vector<BYTE> data(kFirstQueryBytes);
    DWORD type = REG_NONE;
    DWORD size = static_cast<DWORD>(data.size());
    LONG status;
    while ((status = RegQueryValueExW(key.Get(), name.c_str(), nullptr, &type, data.data(),
                                      &size)) == ERROR_MORE_DATA) {
        // The value may grow between two queries; always grow the buffer.
        data.resize(size > data.size() ? size : data.size() * 2);
        size = static_cast<DWORD>(data.size());
    }
    if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return std::wstring();

    // The stored data need not end with a NUL, nor hold a whole number of characters.
    std::wstring text(size / sizeof(wchar_t), L'\0');
    if (!text.empty()) std::memcpy(text.data(), data.data(), text.size() * sizeof(wchar_t));
    const std::size_t nul = text.find(L'\0');
    if (nul != std::wstring::npos) text.resize(nul);
    return text;
}

platform::Path ReadSteamPath() { return ReadRegistryString(kSteamPathValue); }

platform::Path ReadSteamExe() { return ReadRegistryString(kSteamExeValue); }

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
