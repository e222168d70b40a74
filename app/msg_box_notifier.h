// The program's logic tells the user things through steam::Notifier; in the
// program that is the UI layer's own message box.
#pragma once

#include <windows.h>

#include <functional>
#include <utility>

#include "steam/notifier.h"
#include "ui/kit.h"

namespace app {

// Shows each message in ui::MsgBox, owned by the window that owner gives at the
// time (none: no owner).
class MsgBoxNotifier : public steam::Notifier {
  public:
    explicit MsgBoxNotifier(std::function<HWND()> owner) : owner_(std::move(owner)) {}
    int Show(const GbkText& text, const GbkText& title, unsigned style) override {
        return ui::MsgBox(owner_ ? owner_() : nullptr, text, title, style);
    }

  private:
    std::function<HWND()> owner_;
};

}  // namespace app
