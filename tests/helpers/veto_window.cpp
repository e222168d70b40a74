// Test helper for the end-to-end tests: makes the creation of Varnock's main
// window fail in every program of the session, as a global CBT hook can
// (security and automation tools hook window creation this way). Built twice: as
// veto_window_hook.dll (VETO_WINDOW_HOOK defined), which holds the hook, and as
// veto_window.exe, which installs it from that DLL beside itself. The hook
// refuses windows of class "VarnockHost" while veto_window.exe runs; the exe
// writes "<its own exe path>.ready" once the hook is in place, then runs until it
// is terminated (or for kLifetimeMs, so a failed test cannot leave it behind).
#include <windows.h>

#include <string>

#ifdef VETO_WINDOW_HOOK

// HCBT_CREATEWND: wParam is the window being created; a non-zero result makes
// CreateWindowEx fail.
extern "C" __declspec(dllexport) LRESULT CALLBACK VetoProc(int code, WPARAM wp, LPARAM lp) {
    if (code == HCBT_CREATEWND) {
        wchar_t name[64] = {};
        GetClassNameW(reinterpret_cast<HWND>(wp), name, 64);
        if (lstrcmpW(name, L"VarnockHost") == 0) return 1;
    }
    return CallNextHookEx(nullptr, code, wp, lp);
}

#else

namespace {

constexpr DWORD kLifetimeMs = 120 * 1000;

std::wstring OwnPath() {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return path;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    const std::wstring self = OwnPath();
    const std::wstring dll = self.substr(0, self.find_last_of(L'\\') + 1) + L"veto_window_hook.dll";
    HMODULE module = LoadLibraryW(dll.c_str());
    if (!module) return 3;
    auto proc =
        reinterpret_cast<HOOKPROC>(reinterpret_cast<void*>(GetProcAddress(module, "VetoProc")));
    if (!proc) return 4;
    HHOOK hook = SetWindowsHookExW(WH_CBT, proc, module, 0);
    if (!hook) return 5;
    HANDLE ready = CreateFileW((self + L".ready").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    if (ready == INVALID_HANDLE_VALUE) return 6;
    CloseHandle(ready);
    // Hooks of other processes are called through this thread's message queue in
    // some systems; keep it served.
    const DWORD end = GetTickCount() + kLifetimeMs;
    while (GetTickCount() < end) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    }
    UnhookWindowsHookEx(hook);
    return 0;
}

#endif
