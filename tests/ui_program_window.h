// The program's main window for the UI tests, made with the test's kit by the
// program's own set-up call. Its start handler calls onStart, when set; the parts
// are named as the tests use them.
#pragma once

#include <utility>

#include "main_window_access.h"
#include "ui/kit.h"
#include "ui/main_window.h"

namespace uitest {

struct ProgramWindow {
    explicit ProgramWindow(ui::Kit& kit) : main(kit) {}
    bool Build() {
        hooks.onStart = [this](const ui::EventArgs& e) {
            if (onStart) onStart(e);
        };
        return main.Create(std::move(hooks));
    }

    ui::MainWindow main;
    ui::Window& window = main.Host();
    ui::Label& backdrop = ui::MainWindowTestAccess::Backdrop(main);
    ui::ListView& list = ui::MainWindowTestAccess::RegionList(main);
    ui::Button& button = ui::MainWindowTestAccess::StartButton(main);
    ui::EditBox& edit = ui::MainWindowTestAccess::LaunchOptionsBox(main);
    ui::StatusText& status = ui::MainWindowTestAccess::StatusLine(main);
    ui::LatencyColumn& latency = ui::MainWindowTestAccess::Latency(main);
    ui::EventHandler onStart;
    // What the set-up gets besides onStart; by default nothing answers the probes
    // (the built-in addresses are unreachable here).
    ui::MainWindowHooks hooks;
};

}  // namespace uitest
