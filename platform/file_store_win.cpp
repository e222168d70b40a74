// Win32 file layer: W functions with CP936 paths converted explicitly.
#include <windows.h>

#include <algorithm>
#include <vector>

#include "platform/file_store.h"
#include "platform/win_handle.h"
#include "platform/win_text.h"

namespace filestore {
namespace {

using winhandle::FileHandle;

bool IsMissingError(DWORD error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
           error == ERROR_INVALID_NAME || error == ERROR_BAD_NETPATH;
}

std::wstring FolderOf(const std::wstring& path) {
    const auto cut = path.find_last_of(L"\\/");
    if (cut == std::wstring::npos) return L".";
    if (cut == 0) return path.substr(0, 1);
    return path.substr(0, cut);
}

bool WriteAll(HANDLE file, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 20));
        DWORD written = 0;
        if (!WriteFile(file, bytes.data() + done, chunk, &written, nullptr) || written == 0) {
            return false;
        }
        done += written;
    }
    return true;
}

}  // namespace

ReadStatus ReadWholeFile(const std::string& path, std::string* bytes) {
    bytes->clear();
    if (path.empty()) return ReadStatus::kMissing;
    FileHandle file(CreateFileW(wintext::Widen(path).c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return IsMissingError(GetLastError()) ? ReadStatus::kMissing : ReadStatus::kFailed;
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.Get(), &size) || size.QuadPart < 0 ||
        static_cast<unsigned long long>(size.QuadPart) > 0x7FFFFFFFull) {
        return ReadStatus::kFailed;
    }
    bytes->resize(static_cast<std::size_t>(size.QuadPart));
    std::size_t done = 0;
    while (done < bytes->size()) {
        DWORD got = 0;
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes->size() - done, 1u << 20));
        if (!ReadFile(file.Get(), bytes->data() + done, want, &got, nullptr)) {
            bytes->clear();
            return ReadStatus::kFailed;
        }
        if (got == 0) break;  // the file shrank meanwhile
        done += got;
    }
    bytes->resize(done);
    return ReadStatus::kOk;
}

bool ReplaceWholeFile(const std::string& path, const std::string& bytes) {
    if (path.empty()) return false;
    const std::wstring target = wintext::Widen(path);

    const DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) return false;
        // Refuse a target that someone holds open: this exclusive open fails with a
        // sharing violation then, and the replace below would not be atomic for them.
        FileHandle probe(CreateFileW(target.c_str(), GENERIC_WRITE | DELETE, 0, nullptr,
                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!probe) return false;
    }

    wchar_t temp[MAX_PATH + 16] = {};
    if (!GetTempFileNameW(FolderOf(target).c_str(), L"vn", 0, temp)) return false;
    bool ok = false;
    {
        FileHandle file(CreateFileW(temp, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_ARCHIVE, nullptr));
        ok = file && WriteAll(file.Get(), bytes) && FlushFileBuffers(file.Get());
    }
    ok = ok && MoveFileExW(temp, target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!ok) DeleteFileW(temp);
    return ok;
}

bool SetArchiveOnly(const std::string& path) {
    return SetFileAttributesW(wintext::Widen(path).c_str(), FILE_ATTRIBUTE_ARCHIVE) != 0;
}

std::string ProgramFolder() {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) return std::string();
        if (n < buffer.size()) {
            std::wstring full(buffer.data(), n);
            const auto cut = full.find_last_of(L'\\');
            return wintext::Narrow(cut == std::wstring::npos ? std::wstring() : full.substr(0, cut));
        }
        buffer.resize(buffer.size() * 2);
    }
}

const char* PathSeparator() { return "\\"; }

}  // namespace filestore
