// Win32 file layer: W functions on UTF-16 paths. Every OS call goes through the
// table of file_syscalls.h so that a test can make any one of them fail.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/file_store.h"
#include "platform/file_syscalls.h"
#include "platform/win_handle.h"

namespace filestore {
namespace {

using winhandle::FileHandle;

constexpr FileSyscalls kSystemCalls = {
    ::CreateFileW, ::ReadFile,         ::WriteFile,          ::FlushFileBuffers,   ::MoveFileExW,
    ::DeleteFileW, ::GetTempFileNameW, ::GetFileAttributesW, ::SetFileAttributesW, ::GetFileSizeEx,
};
FileSyscalls calls = kSystemCalls;

// The table's entries by name, for SetSyscall.
struct Entry {
    const char* name;
    void** slot;
    void* original;
};
Entry* FindEntry(const char* name) {
#define VARNOCK_SYSCALL(fn) \
    { #fn, reinterpret_cast < void**>(&calls.fn), reinterpret_cast < void*>(kSystemCalls.fn) }
    static Entry entries[] = {
        VARNOCK_SYSCALL(CreateFileW),        VARNOCK_SYSCALL(ReadFile),
        VARNOCK_SYSCALL(WriteFile),          VARNOCK_SYSCALL(FlushFileBuffers),
        VARNOCK_SYSCALL(MoveFileExW),        VARNOCK_SYSCALL(DeleteFileW),
        VARNOCK_SYSCALL(GetTempFileNameW),   VARNOCK_SYSCALL(GetFileAttributesW),
        VARNOCK_SYSCALL(SetFileAttributesW), VARNOCK_SYSCALL(GetFileSizeEx),
    };
#undef VARNOCK_SYSCALL
    for (Entry& entry : entries) {
        if (std::strcmp(entry.name, name) == 0) return &entry;
    }
    return nullptr;
}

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

WriteResult Failed(WriteStep step, DWORD error) { return WriteResult{step, error}; }

// Writes every byte. A write that reports fewer bytes goes on from there; one that
// reports none at all is a failure (with no error code of its own: ERROR_WRITE_FAULT).
WriteResult WriteAll(HANDLE file, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const DWORD chunk =
            static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 20));
        DWORD written = 0;
        if (!calls.WriteFile(file, bytes.data() + done, chunk, &written, nullptr)) {
            return Failed(WriteStep::kWrite, GetLastError());
        }
        if (written == 0 || written > chunk) return Failed(WriteStep::kWrite, ERROR_WRITE_FAULT);
        done += written;
    }
    return WriteResult{};
}

// Removes our temporary file. Should the delete by name fail, the file is opened
// for deletion on close instead, a second way that does not depend on the first.
void RemoveTemp(const wchar_t* temp) {
    if (calls.DeleteFileW(temp)) return;
    calls.SetFileAttributesW(temp, FILE_ATTRIBUTE_NORMAL);
    FileHandle doomed(
        calls.CreateFileW(temp, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                          nullptr, OPEN_EXISTING, FILE_FLAG_DELETE_ON_CLOSE, nullptr));
}

}  // namespace

bool SetSyscall(const char* name, void* fn) {
    Entry* entry = FindEntry(name);
    if (!entry) return false;
    *entry->slot = fn ? fn : entry->original;
    return true;
}

void ResetSyscalls() { calls = kSystemCalls; }

ReadResult ReadWholeFile(const Path& path, std::string* bytes) {
    bytes->clear();
    if (path.empty()) return ReadResult{ReadStatus::kMissing, ERROR_INVALID_NAME};
    FileHandle file(calls.CreateFileW(path.c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        const DWORD error = GetLastError();
        return ReadResult{IsMissingError(error) ? ReadStatus::kMissing : ReadStatus::kFailed,
                          error};
    }
    LARGE_INTEGER size{};
    if (!calls.GetFileSizeEx(file.Get(), &size))
        return ReadResult{ReadStatus::kFailed, GetLastError()};
    if (size.QuadPart < 0 || static_cast<unsigned long long>(size.QuadPart) > 0x7FFFFFFFull) {
        return ReadResult{ReadStatus::kFailed, ERROR_FILE_TOO_LARGE};
    }
    bytes->resize(static_cast<std::size_t>(size.QuadPart));
    std::size_t done = 0;
    while (done < bytes->size()) {
        DWORD got = 0;
        const DWORD want =
            static_cast<DWORD>(std::min<std::size_t>(bytes->size() - done, 1u << 20));
        if (!calls.ReadFile(file.Get(), bytes->data() + done, want, &got, nullptr)) {
            const DWORD error = GetLastError();
            bytes->clear();
            return ReadResult{ReadStatus::kFailed, error};
        }
        if (got == 0) break;  // the file shrank meanwhile
        done += got;
    }
    bytes->resize(done);
    return ReadResult{ReadStatus::kOk, 0};
}

WriteResult ReplaceWholeFile(const Path& path, std::string_view bytes) {
    return ReplaceWholeFile(path, std::vector<std::string_view>{bytes});
}

WriteResult ReplaceWholeFile(const Path& path, const std::vector<std::string_view>& pieces) {
    if (path.empty()) return Failed(WriteStep::kCheck, ERROR_INVALID_NAME);

    const DWORD attributes = calls.GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if (attributes & FILE_ATTRIBUTE_DIRECTORY)
            return Failed(WriteStep::kCheck, ERROR_DIRECTORY);
        if (attributes & FILE_ATTRIBUTE_READONLY)
            return Failed(WriteStep::kCheck, ERROR_ACCESS_DENIED);
        // Refuse a target that someone holds open: this exclusive open fails with a
        // sharing violation then, and the replace below would not be atomic for them.
        FileHandle probe(calls.CreateFileW(path.c_str(), GENERIC_WRITE | DELETE, 0, nullptr,
                                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!probe) return Failed(WriteStep::kCheck, GetLastError());
    }

    wchar_t temp[MAX_PATH + 16] = {};
    if (!calls.GetTempFileNameW(FolderOf(path).c_str(), L"vn", 0, temp)) {
        return Failed(WriteStep::kCreateTemp, GetLastError());
    }
    // GetTempFileNameW has made the file; from here on every failure removes it.
    WriteResult result;
    {
        FileHandle file(calls.CreateFileW(temp, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                          FILE_ATTRIBUTE_ARCHIVE, nullptr));
        if (!file) {
            result = Failed(WriteStep::kCreateTemp, GetLastError());
        } else {
            for (std::size_t i = 0; result && i < pieces.size(); ++i) {
                result = WriteAll(file.Get(), pieces[i]);
            }
            if (result && !calls.FlushFileBuffers(file.Get())) {
                result = Failed(WriteStep::kFlush, GetLastError());
            }
        }
    }
    if (result && !calls.MoveFileExW(temp, path.c_str(),
                                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        result = Failed(WriteStep::kReplace, GetLastError());
    }
    if (!result) RemoveTemp(temp);
    return result;
}

bool SetArchiveOnly(const Path& path) {
    // A file that has the archive attribute alone is not touched.
    if (calls.GetFileAttributesW(path.c_str()) == FILE_ATTRIBUTE_ARCHIVE) return true;
    return calls.SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_ARCHIVE) != 0;
}

bool IsBriefLock(std::uint32_t error) {
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

Path ProgramFile() {
    // A path may be longer than MAX_PATH: the buffer grows until the name fits.
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD n =
            GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) return Path();
        if (n < buffer.size()) return Path(buffer.data(), n);
        buffer.resize(buffer.size() * 2);
    }
}

Path ProgramFolder() {
    const Path full = ProgramFile();
    const auto cut = full.find_last_of(L'\\');
    return cut == Path::npos ? Path() : full.substr(0, cut);
}

platform::PathChar PathSeparator() { return L'\\'; }

}  // namespace filestore
