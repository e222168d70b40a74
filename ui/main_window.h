// The program's only window: the region list, the start button, the launch-options
// box, the status line and the About menu, laid out in 96-DPI units.
#pragma once

#include <functional>
#include <optional>

#include "settings/ini_document.h"
#include "steam/cm_probe.h"
#include "steam/region_catalogue.h"
#include "ui/kit.h"
#include "ui/latency_column.h"

namespace ui {

// The maker's home page, opened by the About item.
constexpr char kHomePageAddress[] = "https://github.com/varnock/varnock";

// The objects the window is built from; they belong to the program and outlive it.
struct MainWindowParts {
    Window& mainWindow;
    Label& backdropLabel;
    ListView& regionList;
    Button& startButton;
    EditBox& launchOptionsBox;
    StatusText& statusLine;             // what a start run is doing, under the button
    steam::RegionCatalogue& catalogue;  // the regions, built in and the user's
    IniDocument& settings;
    Menu& aboutMenu;
    LatencyColumn& latency;
};

// What the window needs from the program around it.
struct MainWindowHooks {
    // The start button's click (with the event values unchanged).
    EventHandler onStart;
    // The menu's 取消固定 (take the pin back) item.
    std::function<void()> onUnpin;
    // The region Steam is pinned to now; read once the window is up. Unset: none.
    std::function<std::optional<GbkText>()> readPinnedRegion;
    // What the latency column measures; unset: every region's CMs from the
    // catalogue. Its regions must be the catalogue's, in order.
    std::optional<steam::ProbePlan> probePlan;
    unsigned probeTimeoutMs = steam::kProbeTimeoutMs;
};

// Title, size and look of the host window.
extern const char kMainWindowTitle[];
constexpr int kMainWidth96 = 266;
constexpr int kMainHeight96 = 318;
void ApplyMainWindowSettings(Window& window);

// Creates and fills the controls and connects the handlers: loads
// Steam_parameter.ini into the settings document, and the catalogue from the
// built-in regions and the user's sections of that file. Once the window is up
// (the message loop runs), the latency probes start and the current pin is read,
// so neither delays the window.
void SetUpMainWindow(MainWindowParts& parts, MainWindowHooks hooks);

// Opens the home page in the user's browser, through Explorer.
void OpenHomePage();

}  // namespace ui
