// The program's main window for the UI tests, made by the program's own set-up
// calls from objects of the test's. Its start handler calls onStart, when set.
#pragma once

#include <utility>

#include "settings/ini_document.h"
#include "ui/kit.h"
#include "ui/latency_column.h"
#include "ui/main_window.h"

namespace uitest {

struct ProgramWindow {
    bool Build() {
        if (!window.Create(ui::kMainWindowTitle, ui::kMainWidth96, ui::kMainHeight96)) return false;
        ui::ApplyMainWindowSettings(window);
        ui::MainWindowParts parts{window, backdrop,  list,     button, edit,
                                  status, catalogue, settings, about,  latency};
        hooks.onStart = [this](const ui::EventArgs& e) {
            if (onStart) onStart(e);
        };
        ui::SetUpMainWindow(parts, std::move(hooks));
        return true;
    }

    ui::Window window;
    ui::Label backdrop;
    ui::ListView list;
    ui::Button button;
    ui::EditBox edit;
    ui::StatusText status;
    steam::RegionCatalogue catalogue;
    IniDocument settings;
    ui::Menu about;
    ui::LatencyColumn latency;
    ui::EventHandler onStart;
    // What the set-up gets besides onStart; by default nothing answers the probes
    // (the built-in addresses are unreachable here).
    ui::MainWindowHooks hooks;
};

}  // namespace uitest
