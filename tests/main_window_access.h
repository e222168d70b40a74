// The main window's controls, for the tests that press, type and read them as a
// user would; the program itself reaches the window only through its intents.
#pragma once

#include "ui/kit.h"
#include "ui/latency_column.h"
#include "ui/main_window.h"

namespace ui {

struct MainWindowTestAccess {
    static Label& Backdrop(MainWindow& main) { return main.backdrop_; }
    static ListView& RegionList(MainWindow& main) { return main.regionList_; }
    static Button& StartButton(MainWindow& main) { return main.startButton_; }
    static EditBox& LaunchOptionsBox(MainWindow& main) { return main.launchOptionsBox_; }
    static StatusText& StatusLine(MainWindow& main) { return main.statusLine_; }
    static LatencyColumn& Latency(MainWindow& main) { return main.latency_; }
};

}  // namespace ui
