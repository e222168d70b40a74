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

// The project's home page, opened by the About item: VARNOCK_HOME_PAGE of the
// build, empty while the project has no public address (the item then shows a
// box with the version instead).
extern const char kHomePageAddress[];

struct MainWindowTestAccess;

// What the window needs from the program around it.
struct MainWindowHooks {
    // The start button's own click (with the event values unchanged).
    EventHandler onStart;
    // The menu's 取消固定 (take the pin back) item.
    std::function<void()> onUnpin;
    // The index in the catalogue of the region Steam is pinned to now; read once
    // the window is up. Unset: none.
    std::function<std::optional<std::size_t>()> readPinnedRegion;
    // What the latency column measures; unset: every region's CMs from the
    // catalogue. Its regions must be the catalogue's, in order.
    std::optional<steam::ProbePlan> probePlan;
    unsigned probeTimeoutMs = steam::kProbeTimeoutMs;
};

// Title and size of the host window.
extern const char kMainWindowTitle[];
constexpr int kMainWidth96 = 266;
constexpr int kMainHeight96 = 318;

// The main window and everything it shows and reads: the host window, its
// controls, the settings document and the region catalogue it loads, the popup
// menu and the latency column. The members are created in their declared order
// and end in the reverse order, by their destructors: the latency column (and its
// probes) goes first, the host window last.
class MainWindow {
  public:
    // The host window is made with kit, which outlives the main window.
    explicit MainWindow(Kit& kit) : window_(kit) {}
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    // Creates the host window and its controls and connects the handlers: loads
    // Steam_parameter.ini into the settings document, and the catalogue from the
    // built-in regions and the user's sections of that file. Once the window is up
    // (the message loop runs), the latency probes start and the current pin is
    // read, so neither delays the window. False when the host window could not be
    // made.
    bool Create(MainWindowHooks hooks);
    // Shows the window with its short fade-in; Escape closes it from any control.
    void Show();

    // The region of the selected row; none when no row is selected.
    std::optional<steam::Region> SelectedRegion() const;
    // Whether the latency column's last completed round got no answer from any
    // address of region while another region answered.
    bool RegionWentUnanswered(const steam::Region& region) const;

    // What a start run asks of the window: busy (the start button disabled while
    // it runs), the status line's text, the launch-options box exactly as typed,
    // saving the options into Steam_parameter.ini, and the region (by its index in
    // the catalogue) that the latency column marks as the current pin.
    void SetBusy(bool busy);
    void ShowStatus(const GbkText& status);
    GbkText LaunchOptions() const;
    void SaveLaunchOptions(const GbkText& options);
    void ShowPinnedRegion(std::optional<std::size_t> region);

    Window& Host() { return window_; }
    const steam::RegionCatalogue& Catalogue() const { return catalogue_; }

  private:
    // The tests reach the controls through it (tests/main_window_access.h).
    friend struct MainWindowTestAccess;

    // The About item: the home page where the build names one, else a box with
    // the version.
    void ShowAbout();
    // Moves the list's focus to the pinned region's row, unless the user has
    // already moved in the list.
    void FocusPinnedRow(std::optional<std::size_t> pinned);

    Window window_;
    Label backdrop_;
    ListView regionList_;
    Button startButton_;
    EditBox launchOptionsBox_;
    StatusText statusLine_;             // what a start run is doing, under the button
    IniDocument settings_;              // Steam_parameter.ini
    steam::RegionCatalogue catalogue_;  // the regions, built in and the user's
    Menu menu_;                         // the list's popup menu
    LatencyColumn latency_;
};

// Opens the home page in the user's browser, through Explorer (Shell32 is loaded
// only then).
void OpenHomePage();

}  // namespace ui
