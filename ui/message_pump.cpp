// The message loop and the wait that keeps the window alive during the start run;
// both give the host windows the dialog keys of Windows.
#include <windows.h>

#include "ui/kit.h"

namespace ui {
namespace {

// A key for a control of a host window (a control parent) goes through the
// dialog keys: Tab, Shift+Tab, Enter and Escape (see kit.h). True when they took it.
bool TakenByDialogKeys(MSG* msg) {
    if (msg->message < WM_KEYFIRST || msg->message > WM_KEYLAST || !msg->hwnd) return false;
    HWND root = GetAncestor(msg->hwnd, GA_ROOT);
    return root && (GetWindowLongW(root, GWL_EXSTYLE) & WS_EX_CONTROLPARENT) &&
           IsDialogMessageW(root, msg);
}

// One message taken from the queue, to its window.
void Dispatch(MSG* msg) {
    if (TakenByDialogKeys(msg)) return;
    TranslateMessage(msg);
    DispatchMessageW(msg);
}

// Dispatches every pending message of the thread; false once a quit message is
// next (it is left in the queue for the message loop).
bool DispatchPending() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
        if (msg.message == WM_QUIT) return false;
        if (GetMessageW(&msg, nullptr, 0, 0) <= 0) return false;
        Dispatch(&msg);
    }
    return true;
}

}  // namespace

void DispatchPendingMessages() { DispatchPending(); }

void WaitDispatching(unsigned ms) {
    const DWORD start = GetTickCount();
    for (;;) {
        const DWORD elapsed = GetTickCount() - start;
        if (elapsed > ms) return;
        if (!DispatchPending()) {
            // A quit message is waiting; let the time run out without spinning on it.
            Sleep(1);
            continue;
        }
        // Wake at once for input or painting, otherwise when the time is up.
        MsgWaitForMultipleObjectsEx(0, nullptr, ms - elapsed + 1, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
}

void RunMessageLoop(const Window& window) {
    MSG msg;
    while (IsWindow(window.Handle())) {
        if (GetMessageW(&msg, nullptr, 0, 0) <= 0) break;
        Dispatch(&msg);
    }
}

}  // namespace ui
