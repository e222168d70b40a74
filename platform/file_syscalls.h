// The table of OS calls the Win32 file layer makes, by name. A test swaps one entry
// to make exactly that call fail (a short write, a failed flush or replace) and
// restores it afterwards; the program itself never changes the table.
#pragma once

#include <windows.h>

namespace filestore {

struct FileSyscalls {
    decltype(&::CreateFileW) CreateFileW;
    decltype(&::ReadFile) ReadFile;
    decltype(&::WriteFile) WriteFile;
    decltype(&::FlushFileBuffers) FlushFileBuffers;
    decltype(&::MoveFileExW) MoveFileExW;
    decltype(&::DeleteFileW) DeleteFileW;
    decltype(&::GetTempFileNameW) GetTempFileNameW;
    decltype(&::GetFileAttributesW) GetFileAttributesW;
    decltype(&::SetFileAttributesW) SetFileAttributesW;
    decltype(&::GetFileSizeEx) GetFileSizeEx;
};

// Replaces the entry called name ("WriteFile", ...) with fn; nullptr restores the
// system's own. False for an unknown name.
bool SetSyscall(const char* name, void* fn);

// Restores every entry.
void ResetSyscalls();

}  // namespace filestore
