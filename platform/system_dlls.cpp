// Run-time loading of the system DLLs the program does not import.
#include "platform/system_dlls.h"

#include <string>

namespace sysdll {
namespace {

template <typename Fn>
Fn Lookup(HMODULE module, const char* name) {
    return module ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)))
                  : nullptr;
}

// Each DLL is loaded at its first use and kept for the process.
template <const wchar_t* kName>
HMODULE System32Module() {
    static const HMODULE module = LoadFromSystem32(kName);
    return module;
}
constexpr wchar_t kComctl32[] = L"comctl32.dll";
constexpr wchar_t kUxTheme[] = L"uxtheme.dll";
constexpr wchar_t kShcore[] = L"shcore.dll";
constexpr wchar_t kShell32[] = L"shell32.dll";
constexpr wchar_t kOleAcc[] = L"oleacc.dll";
constexpr wchar_t kOle32[] = L"ole32.dll";
constexpr wchar_t kOleAut32[] = L"oleaut32.dll";

// user32 is a KnownDLL and always loaded; only some of its functions may be missing.
HMODULE User32() {
    static const HMODULE module = GetModuleHandleW(L"user32.dll");
    return module;
}

// The function's result when its DLL or the function itself is missing.
template <typename Fn, typename R, typename... Args>
R CallOr(Fn fn, R missing, Args... args) {
    return fn ? fn(args...) : missing;
}

}  // namespace

void RestrictDllSearchToSystem32() {
    // Looked up rather than imported: Windows 7 has it only with KB2533623, and
    // without it the program must still start.
    using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);
    const auto setDefault = Lookup<SetDefaultDllDirectoriesFn>(GetModuleHandleW(L"kernel32.dll"),
                                                               "SetDefaultDllDirectories");
    if (setDefault && setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32)) return;
    SetDllDirectoryW(L"");
}

HMODULE LoadFromSystem32(const wchar_t* name) {
    HMODULE module = LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (module || GetLastError() != ERROR_INVALID_PARAMETER) return module;
    // A system without the LOAD_LIBRARY_SEARCH_* flags (Windows 7 without
    // KB2533623): the full path in System32; its own imports are searched from
    // there first.
    wchar_t folder[MAX_PATH];
    const UINT n = GetSystemDirectoryW(folder, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return nullptr;
    const std::wstring path = std::wstring(folder, n) + L"\\" + name;
    return LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* icc) {
    using Fn = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
    static const auto fn = Lookup<Fn>(System32Module<kComctl32>(), "InitCommonControlsEx");
    return CallOr(fn, FALSE, icc);
}

BOOL SetWindowSubclass(HWND hwnd, SUBCLASSPROC proc, UINT_PTR id, DWORD_PTR ref) {
    using Fn = BOOL(WINAPI*)(HWND, SUBCLASSPROC, UINT_PTR, DWORD_PTR);
    static const auto fn = Lookup<Fn>(System32Module<kComctl32>(), "SetWindowSubclass");
    return CallOr(fn, FALSE, hwnd, proc, id, ref);
}

BOOL GetWindowSubclass(HWND hwnd, SUBCLASSPROC proc, UINT_PTR id, DWORD_PTR* ref) {
    using Fn = BOOL(WINAPI*)(HWND, SUBCLASSPROC, UINT_PTR, DWORD_PTR*);
    static const auto fn = Lookup<Fn>(System32Module<kComctl32>(), "GetWindowSubclass");
    return CallOr(fn, FALSE, hwnd, proc, id, ref);
}

BOOL RemoveWindowSubclass(HWND hwnd, SUBCLASSPROC proc, UINT_PTR id) {
    using Fn = BOOL(WINAPI*)(HWND, SUBCLASSPROC, UINT_PTR);
    static const auto fn = Lookup<Fn>(System32Module<kComctl32>(), "RemoveWindowSubclass");
    return CallOr(fn, FALSE, hwnd, proc, id);
}

LRESULT DefSubclassProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    using Fn = LRESULT(WINAPI*)(HWND, UINT, WPARAM, LPARAM);
    static const auto fn = Lookup<Fn>(System32Module<kComctl32>(), "DefSubclassProc");
    // Only a subclassed window gets here, so comctl32 is there; were it not, the
    // default handling is the next best thing.
    return fn ? fn(hwnd, msg, wp, lp) : DefWindowProcW(hwnd, msg, wp, lp);
}

HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int initial, int grow) {
    using Fn = HIMAGELIST(WINAPI*)(int, int, UINT, int, int);
    static const auto fn = Lookup<Fn>(System32Module<kComctl32>(), "ImageList_Create");
    return CallOr(fn, static_cast<HIMAGELIST>(nullptr), cx, cy, flags, initial, grow);
}

BOOL ImageList_Destroy(HIMAGELIST list) {
    using Fn = BOOL(WINAPI*)(HIMAGELIST);
    static const auto fn = Lookup<Fn>(System32Module<kComctl32>(), "ImageList_Destroy");
    return CallOr(fn, FALSE, list);
}

HRESULT LoadIconWithScaleDown(HINSTANCE instance, PCWSTR name, int cx, int cy, HICON* icon) {
    using Fn = HRESULT(WINAPI*)(HINSTANCE, PCWSTR, int, int, HICON*);
    static const auto fn = Lookup<Fn>(System32Module<kComctl32>(), "LoadIconWithScaleDown");
    return CallOr(fn, E_NOTIMPL, instance, name, cx, cy, icon);
}

HRESULT SetWindowTheme(HWND hwnd, PCWSTR subAppName, PCWSTR subIdList) {
    using Fn = HRESULT(WINAPI*)(HWND, PCWSTR, PCWSTR);
    static const auto fn = Lookup<Fn>(System32Module<kUxTheme>(), "SetWindowTheme");
    return CallOr(fn, E_NOTIMPL, hwnd, subAppName, subIdList);
}

HRESULT GetDpiForMonitor(HMONITOR monitor, int dpiType, UINT* dpiX, UINT* dpiY) {
    using Fn = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
    static const auto fn = Lookup<Fn>(System32Module<kShcore>(), "GetDpiForMonitor");
    return CallOr(fn, E_NOTIMPL, monitor, dpiType, dpiX, dpiY);
}

HRESULT SetProcessDpiAwareness(int value) {
    using Fn = HRESULT(WINAPI*)(int);
    static const auto fn = Lookup<Fn>(System32Module<kShcore>(), "SetProcessDpiAwareness");
    return CallOr(fn, E_NOTIMPL, value);
}

HINSTANCE ShellExecuteW(HWND hwnd, PCWSTR verb, PCWSTR file, PCWSTR parameters, PCWSTR directory,
                        int show) {
    using Fn = HINSTANCE(WINAPI*)(HWND, PCWSTR, PCWSTR, PCWSTR, PCWSTR, int);
    static const auto fn = Lookup<Fn>(System32Module<kShell32>(), "ShellExecuteW");
    // ShellExecuteW's own code for "out of memory or resources".
    return CallOr(fn, static_cast<HINSTANCE>(nullptr), hwnd, verb, file, parameters, directory,
                  show);
}

LPWSTR* CommandLineToArgvW(LPCWSTR commandLine, int* count) {
    using Fn = LPWSTR*(WINAPI*)(LPCWSTR, int*);
    static const auto fn = Lookup<Fn>(System32Module<kShell32>(), "CommandLineToArgvW");
    return CallOr(fn, static_cast<LPWSTR*>(nullptr), commandLine, count);
}

HRESULT CreateStdAccessibleObject(HWND hwnd, LONG objectId, REFIID riid, void** object) {
    using Fn = HRESULT(WINAPI*)(HWND, LONG, REFIID, void**);
    static const auto fn = Lookup<Fn>(System32Module<kOleAcc>(), "CreateStdAccessibleObject");
    return CallOr(fn, E_NOTIMPL, hwnd, objectId, riid, object);
}

LRESULT LresultFromObject(REFIID riid, WPARAM wp, LPUNKNOWN object) {
    using Fn = LRESULT(WINAPI*)(REFIID, WPARAM, LPUNKNOWN);
    static const auto fn = Lookup<Fn>(System32Module<kOleAcc>(), "LresultFromObject");
    return CallOr(fn, static_cast<LRESULT>(0), riid, wp, object);
}

HRESULT CoInitializeEx(void* reserved, DWORD concurrency) {
    using Fn = HRESULT(WINAPI*)(void*, DWORD);
    static const auto fn = Lookup<Fn>(System32Module<kOle32>(), "CoInitializeEx");
    return CallOr(fn, E_NOTIMPL, reserved, concurrency);
}

BSTR SysAllocStringLen(const OLECHAR* text, UINT length) {
    using Fn = BSTR(WINAPI*)(const OLECHAR*, UINT);
    static const auto fn = Lookup<Fn>(System32Module<kOleAut32>(), "SysAllocStringLen");
    return CallOr(fn, static_cast<BSTR>(nullptr), text, length);
}

UINT GetDpiForWindow(HWND hwnd) {
    using Fn = UINT(WINAPI*)(HWND);
    static const auto fn = Lookup<Fn>(User32(), "GetDpiForWindow");
    return CallOr(fn, 0u, hwnd);
}

BOOL SetProcessDpiAwarenessContext(HANDLE context) {
    using Fn = BOOL(WINAPI*)(HANDLE);
    static const auto fn = Lookup<Fn>(User32(), "SetProcessDpiAwarenessContext");
    if (!fn) {
        SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
        return FALSE;
    }
    return fn(context);
}

}  // namespace sysdll
