// Test helper for the end-to-end tests: prints every visible top-level window of
// the Wine session (and its child windows) as one JSON object per line, so the
// test can find the program's window, its controls and its message boxes and
// read their texts from the running program. List views also report their item
// count, selection and row geometry (messages without pointers, which work
// across processes), and the text of every cell, read through memory lent in the
// program's own process.
#include <windows.h>
// commctrl.h needs windows.h first.
#include <commctrl.h>

#include <cstdio>
#include <string>

#include "probe_text.h"

namespace {

using probe::Json;
using probe::Utf8;

std::string Cells(HWND list, int rows);

std::string Describe(HWND hwnd) {
    wchar_t cls[256] = {};
    GetClassNameW(hwnd, cls, 256);
    // WM_GETTEXT (unlike GetWindowText across processes) asks the control itself,
    // so an edit box answers with its current contents.
    std::wstring text(4096, L'\0');
    DWORD_PTR copied = 0;
    if (!SendMessageTimeoutW(hwnd, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                             SMTO_ABORTIFHUNG, 2000, &copied)) {
        copied = 0;
    }
    text.resize(static_cast<std::size_t>(copied));
    RECT r{};
    GetWindowRect(hwnd, &r);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    char head[512];
    std::snprintf(
        head, sizeof head,
        "{\"hwnd\":%lu,\"pid\":%lu,\"visible\":%s,\"enabled\":%s,\"rect\":[%ld,%ld,%ld,%ld]",
        static_cast<unsigned long>(reinterpret_cast<ULONG_PTR>(hwnd)),
        static_cast<unsigned long>(pid), IsWindowVisible(hwnd) ? "true" : "false",
        IsWindowEnabled(hwnd) ? "true" : "false", r.left, r.top, r.right, r.bottom);
    std::string out = head;
    out += ",\"class\":" + Json(Utf8(cls)) + ",\"text\":" + Json(Utf8(text));
    char state[128];
    std::snprintf(state, sizeof state, ",\"style\":%lu,\"exStyle\":%lu,\"iconic\":%s",
                  static_cast<unsigned long>(GetWindowLongW(hwnd, GWL_STYLE)),
                  static_cast<unsigned long>(GetWindowLongW(hwnd, GWL_EXSTYLE)),
                  IsIconic(hwnd) ? "true" : "false");
    out += state;
    if (lstrcmpiW(cls, WC_LISTVIEWW) == 0) {
        const LRESULT count = SendMessageW(hwnd, LVM_GETITEMCOUNT, 0, 0);
        const LRESULT selected =
            SendMessageW(hwnd, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED);
        const DWORD one =
            static_cast<DWORD>(SendMessageW(hwnd, LVM_APPROXIMATEVIEWRECT, 1, MAKELPARAM(-1, -1)));
        const DWORD two =
            static_cast<DWORD>(SendMessageW(hwnd, LVM_APPROXIMATEVIEWRECT, 2, MAKELPARAM(-1, -1)));
        RECT header{};
        HWND headerWnd = reinterpret_cast<HWND>(SendMessageW(hwnd, LVM_GETHEADER, 0, 0));
        if (headerWnd) GetWindowRect(headerWnd, &header);
        RECT client{};
        GetClientRect(hwnd, &client);
        POINT origin{0, 0};
        ClientToScreen(hwnd, &origin);
        char extra[256];
        std::snprintf(extra, sizeof extra,
                      ",\"count\":%ld,\"selected\":%ld,\"rowHeight\":%d,\"headerBottom\":%ld,"
                      "\"clientTop\":%ld",
                      static_cast<long>(count), static_cast<long>(selected),
                      static_cast<int>(HIWORD(two)) - static_cast<int>(HIWORD(one)),
                      headerWnd ? header.bottom : origin.y, origin.y);
        out += extra;
        out += ",\"cells\":" + Cells(hwnd, static_cast<int>(count));
    }
    return out;
}

// The cells of a list view, row by row, as a JSON array of arrays. The item and
// its text buffer live in the list's process, where the list writes them.
std::string Cells(HWND list, int rows) {
    HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
    const int columns = header ? static_cast<int>(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0)) : 1;
    DWORD pid = 0;
    GetWindowThreadProcessId(list, &pid);
    HANDLE process =
        OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
    if (!process) return "[]";
    constexpr int kChars = 256;
    const SIZE_T size = sizeof(LVITEMW) + kChars * sizeof(wchar_t);
    auto* remote = static_cast<char*>(
        VirtualAllocEx(process, nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    std::string out = "[";
    for (int row = 0; remote && row < rows; ++row) {
        out += row ? ",[" : "[";
        for (int column = 0; column < columns; ++column) {
            LVITEMW item{};
            item.iSubItem = column;
            item.cchTextMax = kChars;
            item.pszText = reinterpret_cast<wchar_t*>(remote + sizeof(LVITEMW));
            wchar_t text[kChars] = {};
            SIZE_T moved = 0;
            if (WriteProcessMemory(process, remote, &item, sizeof item, &moved)) {
                const LRESULT n =
                    SendMessageW(list, LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(remote));
                ReadProcessMemory(process, remote + sizeof(LVITEMW), text, sizeof text, &moved);
                text[n >= 0 && n < kChars ? n : kChars - 1] = L'\0';
            }
            out += (column ? "," : "") + Json(Utf8(text));
        }
        out += "]";
    }
    if (remote) VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    CloseHandle(process);
    return out + "]";
}

BOOL CALLBACK PrintChild(HWND hwnd, LPARAM) {
    std::printf("  %s}\n", Describe(hwnd).c_str());
    return TRUE;
}

BOOL CALLBACK PrintTop(HWND hwnd, LPARAM) {
    if (!IsWindowVisible(hwnd)) return TRUE;
    std::printf("%s}\n", Describe(hwnd).c_str());
    EnumChildWindows(hwnd, PrintChild, 0);
    return TRUE;
}

}  // namespace

int main() {
    EnumWindows(PrintTop, 0);
    std::fflush(stdout);
    return 0;
}
