// A notifier that records what the user would be shown instead of opening a box.
#pragma once

#include <vector>

#include "steam/notifier.h"

namespace testfiles {

class RecordingNotifier : public steam::Notifier {
  public:
    struct Notice {
        GbkText text, title;
        unsigned style;
    };
    int Show(const GbkText& text, const GbkText& title, unsigned style) override {
        shown.push_back({text, title, style});
        return 0;
    }
    std::vector<Notice> shown;
};

}  // namespace testfiles
