// The program's logic tells the user things through steam::Notifier; in the
// program that is the UI layer's own message box.
#pragma once

#include "steam/notifier.h"
#include "ui/kit.h"

namespace app {

// Shows each message in ui::MsgBox: owned by the window (without an owner while
// the window has no system window), or, made with a kit alone, without one. The
// window or the kit outlives the notifier.
class MsgBoxNotifier : public steam::Notifier {
  public:
    explicit MsgBoxNotifier(ui::Window& owner) : owner_(&owner) {}
    explicit MsgBoxNotifier(ui::Kit& kit) : kit_(&kit) {}
    int Show(const GbkText& text, const GbkText& title, unsigned style) override {
        return owner_ ? ui::MsgBox(*owner_, text, title, style)
                      : ui::MsgBox(*kit_, text, title, style);
    }

  private:
    ui::Window* owner_ = nullptr;
    ui::Kit* kit_ = nullptr;
};

}  // namespace app
