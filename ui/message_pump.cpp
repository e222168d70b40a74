// The message loop and the wait that keeps the window alive during the start run.
#include <windows.h>

#include "ui/kit.h"

namespace ui {
namespace {

// Dispatches every pending message of the thread; false once a quit message is
// next (it is left in the queue for the message loop).
bool DispatchPending() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
        if (msg.message == WM_QUIT) return false;
        if (GetMessageW(&msg, nullptr, 0, 0) <= 0) return false;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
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
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

}  // namespace ui
