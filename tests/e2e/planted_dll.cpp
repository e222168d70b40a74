// Test helper for the end-to-end tests: a DLL that stands in for one planted
// beside the program under a system DLL's name (comctl32.dll, uxtheme.dll, ...).
// Whenever a process loads it, it leaves "<its own path>.loaded" beside itself,
// naming the process, and it exports nothing, so a program that took it for the
// real DLL also misses the functions it wanted.
#include <windows.h>

namespace {

void LeaveMarker(HINSTANCE self) {
    wchar_t path[MAX_PATH + 8] = {};
    const DWORD n = GetModuleFileNameW(self, path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return;
    lstrcatW(path, L".loaded");
    HANDLE file = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    wchar_t process[MAX_PATH + 2] = {};
    const DWORD m = GetModuleFileNameW(nullptr, process, MAX_PATH);
    process[m] = L'\n';
    DWORD written = 0;
    WriteFile(file, process, (m + 1) * sizeof(wchar_t), &written, nullptr);
    CloseHandle(file);
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) LeaveMarker(self);
    return TRUE;
}
