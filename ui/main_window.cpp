// Builds the main window from the program's objects; runs once at start-up.
#include "ui/main_window.h"

#include "platform/win_text.h"
#include "settings/launch_settings.h"
#include "ui/system_dlls.h"

namespace ui {
namespace {

// "地区" (region), "延迟" (latency), "启动Steam" (start Steam), "重新测速" (measure
// again), "关于" (about)
constexpr char kRegionColumn[] = "\xB5\xD8\xC7\xF8";
constexpr char kLatencyColumn[] = "\xD1\xD3\xB3\xD9";
constexpr char kStartCaption[] = "\xC6\xF4\xB6\xAFSteam";
constexpr char kMeasureAgainItem[] = "\xD6\xD8\xD0\xC2\xB2\xE2\xCB\xD9";
constexpr char kUnpinItem[] = "\xC8\xA1\xCF\xFB\xB9\xCC\xB6\xA8";  // "取消固定" (take the pin back)
constexpr char kAboutItem[] = "\xB9\xD8\xD3\xDA";

// Posted to the host window by the set-up; handled once the message loop runs.
constexpr UINT kWindowUpMessage = WM_APP + 2;

}  // namespace

const char kMainWindowTitle[] = "Varnock";

bool MainWindow::Create(MainWindowHooks hooks) {
    if (!window_.Create(kMainWindowTitle, kMainWidth96, kMainHeight96)) return false;
    window_.Bind(MakeArgb(236, 236, 236, 255), kCaptionIcon | kCaptionTitle | kCaptionClose, 255);

    backdrop_.Create(window_, 0, 31, 252, 188);
    backdrop_.SetColors(MakeArgb(255, 255, 255, 180), MakeArgb(255, 255, 255, 80), 1);
    backdrop_.SetFocusable(false);

    regionList_.Create(window_, 8, 36, 216, 209, MakeArgb(0, 0, 0, 255),
                       MakeArgb(255, 255, 255, 255));
    regionList_.AddColumn(kRegionColumn, 104);
    regionList_.AddColumn(kLatencyColumn, 96);
    regionList_.Refresh();

    startButton_.Create(window_, 8, 253, 72, 24, kStartCaption);
    startButton_.OnClick(std::move(hooks.onStart));

    launchOptionsBox_.Create(window_, 88, 253, 136, 24, kDefaultLaunchOptions);

    // Empty until a run starts; the band under the button is free for it.
    statusLine_.Create(window_, 8, 282, 216, 20);

    regionList_.OnRightButtonUp([this](const EventArgs&) { menu_.PopupAtCursor(window_); });

    // The settings file first: it may mend or extend the region list.
    launchOptionsBox_.SetText(LoadLaunchOptions(settings_));
    catalogue_ = steam::MergeUserRegions(settings_);
    // The rows go in with redrawing off: the list then lays out its scroll bars
    // and header once, not after every row (each a round of window messages).
    SendMessageW(regionList_.Handle(), WM_SETREDRAW, FALSE, 0);
    for (const steam::Region& region : catalogue_.Regions()) regionList_.AddRow(region.name);
    SendMessageW(regionList_.Handle(), WM_SETREDRAW, TRUE, 0);
    regionList_.Refresh();

    latency_.Bind(window_, regionList_,
                  hooks.probePlan ? std::move(*hooks.probePlan) : steam::BuildProbePlan(catalogue_),
                  hooks.probeTimeoutMs);
    menu_.AddItem(kMeasureAgainItem, [this] { latency_.Measure(); });
    menu_.AddItem(kUnpinItem, [onUnpin = std::move(hooks.onUnpin)] {
        if (onUnpin) onUnpin();
    });
    menu_.AddItem(kAboutItem, [] { OpenHomePage(); });

    window_.OnAppMessage(kWindowUpMessage,
                         [this, readPin = std::move(hooks.readPinnedRegion)](WPARAM, LPARAM) {
                             latency_.Measure();
                             if (readPin) latency_.SetPinnedRegion(readPin());
                         });
    PostMessageW(window_.Handle(), kWindowUpMessage, 0, 0);
    return true;
}

void MainWindow::Show() {
    window_.SetEscapeCloses(1);
    window_.Show(1);
}

std::optional<steam::Region> MainWindow::SelectedRegion() const {
    const int row = regionList_.SelectedRow();
    if (row == 0) return std::nullopt;
    const steam::Region* region = catalogue_.Find(regionList_.CellText(row, 1));
    return region ? std::optional<steam::Region>(*region) : std::nullopt;
}

void OpenHomePage() {
    const std::wstring address = wintext::Widen(kHomePageAddress);
    sysdll::ShellExecuteW(nullptr, L"open", L"explorer.exe", address.c_str(), L"", SW_SHOWNORMAL);
}

}  // namespace ui
