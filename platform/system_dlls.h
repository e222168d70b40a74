// The system functions the program takes from DLLs that are not KnownDLLs:
// Common Controls, UxTheme, SHCore and OleAcc (and Shell32 and Ole32, see below), and the rule that
// every DLL loaded by name comes from System32. The program does not import them,
// since the loader would look for an imported DLL beside the program first, where
// anyone who can write to that folder could plant one; they are loaded here from
// System32 at first use and their functions looked up by name. Common Controls
// still come in version 6: the manifest's activation context redirects the name
// before any folder is searched. Also here: user32 functions that older Windows
// versions lack. Each wrapper answers as the function does when it fails if the
// DLL or the function is missing.
#pragma once

#include <windows.h>
// The headers below need windows.h first.
#include <commctrl.h>
#include <ole2.h>

namespace sysdll {

// Makes System32 the only folder this process loads DLLs from by name (not the
// program's folder, the current one or PATH), so that no DLL planted beside the
// program is ever loaded. The program calls it first thing, before any other
// DLL is loaded. On Windows 7 without the update that brought
// SetDefaultDllDirectories it can only take the current folder out of the search.
void RestrictDllSearchToSystem32();

// Loads a DLL by name from System32 only (after the activation context's
// redirection); nullptr when it is not there. The wrappers below load each DLL
// once and keep it for the process.
HMODULE LoadFromSystem32(const wchar_t* name);

// ---- comctl32.dll ----------------------------------------------------------

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* icc);
BOOL SetWindowSubclass(HWND hwnd, SUBCLASSPROC proc, UINT_PTR id, DWORD_PTR ref);
BOOL GetWindowSubclass(HWND hwnd, SUBCLASSPROC proc, UINT_PTR id, DWORD_PTR* ref);
BOOL RemoveWindowSubclass(HWND hwnd, SUBCLASSPROC proc, UINT_PTR id);
LRESULT DefSubclassProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int initial, int grow);
BOOL ImageList_Destroy(HIMAGELIST list);
// Version 6 only.
HRESULT LoadIconWithScaleDown(HINSTANCE instance, PCWSTR name, int cx, int cy, HICON* icon);

// ---- uxtheme.dll -----------------------------------------------------------

HRESULT SetWindowTheme(HWND hwnd, PCWSTR subAppName, PCWSTR subIdList);

// ---- shcore.dll (Windows 8.1 and later) ------------------------------------

HRESULT GetDpiForMonitor(HMONITOR monitor, int dpiType, UINT* dpiX, UINT* dpiY);
HRESULT SetProcessDpiAwareness(int value);

// ---- shell32.dll ------------------------------------------------------------
// A KnownDLL, but not imported all the same: it is needed only for the About
// item, and loading it drags in shlwapi, shcore, ole32 and more, which would
// otherwise all be resolved at start-up, before RestrictDllSearchToSystem32 runs.

HINSTANCE ShellExecuteW(HWND hwnd, PCWSTR verb, PCWSTR file, PCWSTR parameters, PCWSTR directory,
                        int show);
// The program's start-up splits its own command line with this (nullptr when
// shell32 is missing); free the result with LocalFree.
LPWSTR* CommandLineToArgvW(LPCWSTR commandLine, int* count);

// ---- oleacc.dll, ole32.dll and oleaut32.dll ------------------------------------------------
// Only when a screen reader asks for a control's accessible object (WM_GETOBJECT):
// the system's object for the control, handed over through COM. ole32 is a
// KnownDLL, but not imported either: most runs never need it.

HRESULT CreateStdAccessibleObject(HWND hwnd, LONG objectId, REFIID riid, void** object);
LRESULT LresultFromObject(REFIID riid, WPARAM wp, LPUNKNOWN object);  // 0 when missing
HRESULT CoInitializeEx(void* reserved, DWORD concurrency);
BSTR SysAllocStringLen(const OLECHAR* text, UINT length);  // oleaut32; nullptr when missing

// ---- user32.dll, newer than Windows 7 ---------------------------------------

UINT GetDpiForWindow(HWND hwnd);                     // Windows 10 1607; 0 when missing
BOOL SetProcessDpiAwarenessContext(HANDLE context);  // Windows 10 1703

}  // namespace sysdll
