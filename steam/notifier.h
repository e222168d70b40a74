// How the program's logic shows a message to the user: a modal box owned by the
// main window. The logic owns this interface; ui/ implements it with the
// program's own message box, and tests record what would be shown.
#pragma once

#include "settings/gbk_text.h"

namespace steam {

// Message box styles (the Win32 values).
constexpr unsigned kStyleNone = 0;
constexpr unsigned kStyleInformation = 64;  // information icon and its sound

class Notifier {
  public:
    virtual ~Notifier() = default;
    // Shows text with title (empty: the default title) and style; returns once the
    // user has closed the box: 0 for its OK button, 1 when closed otherwise.
    virtual int Show(const GbkText& text, const GbkText& title, unsigned style) = 0;
};

}  // namespace steam
