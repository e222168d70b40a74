// How the program's logic shows a message to the user: a modal box owned by the
// main window. The logic owns this interface; app/ implements it
// (MsgBoxNotifier) with the UI layer's own message box, and tests record what
// would be shown.
#pragma once

#include "settings/gbk_text.h"

namespace steam {

// Message box styles (the Win32 values): at most one icon, with its system sound,
// and the buttons.
constexpr unsigned kStyleNone = 0;
constexpr unsigned kStyleError = 16;        // error icon
constexpr unsigned kStyleQuestion = 32;     // question icon
constexpr unsigned kStyleWarning = 48;      // warning icon
constexpr unsigned kStyleInformation = 64;  // information icon
// Two buttons, "是" (yes) and "否" (no), instead of "确认"; with kStyleSecondDefault
// the second one is the default.
constexpr unsigned kStyleYesNo = 4;
constexpr unsigned kStyleSecondDefault = 0x100;

// What Show gives: the box's first button ("确认", or "是") was chosen.
constexpr int kFirstButton = 0;

class Notifier {
  public:
    virtual ~Notifier() = default;
    // Shows text with title (empty: the default title) and style; returns once the
    // user has closed the box: kFirstButton for "确认" or "是", 1 when closed otherwise
    // ("否", Escape, the close button).
    virtual int Show(const GbkText& text, const GbkText& title, unsigned style) = 0;
};

}  // namespace steam
