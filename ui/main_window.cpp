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

void ApplyMainWindowSettings(Window& window) {
    window.Bind(MakeArgb(236, 236, 236, 255), kCaptionIcon | kCaptionTitle | kCaptionClose, 255);
}

void SetUpMainWindow(MainWindowParts& parts, MainWindowHooks hooks) {
    Window& window = parts.mainWindow;

    parts.backdropLabel.Create(window, 0, 31, 252, 188);
    parts.backdropLabel.SetColors(MakeArgb(255, 255, 255, 180), MakeArgb(255, 255, 255, 80), 1);
    parts.backdropLabel.SetFocusable(false);

    parts.regionList.Create(window, 8, 36, 216, 209, MakeArgb(0, 0, 0, 255),
                            MakeArgb(255, 255, 255, 255));
    parts.regionList.AddColumn(kRegionColumn, 104);
    parts.regionList.AddColumn(kLatencyColumn, 96);
    parts.regionList.Refresh();

    parts.startButton.Create(window, 8, 253, 72, 24, kStartCaption);
    parts.startButton.OnClick(std::move(hooks.onStart));

    parts.launchOptionsBox.Create(window, 88, 253, 136, 24, kDefaultLaunchOptions);

    // Empty until a run starts; the band under the button is free for it.
    parts.statusLine.Create(window, 8, 282, 216, 20);

    Menu& menu = parts.aboutMenu;
    parts.regionList.OnRightButtonUp(
        [&menu, &window](const EventArgs&) { menu.PopupAtCursor(window); });

    // The settings file first: it may mend or extend the region list.
    parts.launchOptionsBox.SetText(LoadLaunchOptions(parts.settings));
    parts.catalogue = steam::MergeUserRegions(parts.settings);
    // The rows go in with redrawing off: the list then lays out its scroll bars
    // and header once, not after every row (each a round of window messages).
    SendMessageW(parts.regionList.Handle(), WM_SETREDRAW, FALSE, 0);
    for (const steam::Region& region : parts.catalogue.Regions()) {
        parts.regionList.AddRow(region.name);
    }
    SendMessageW(parts.regionList.Handle(), WM_SETREDRAW, TRUE, 0);
    parts.regionList.Refresh();

    LatencyColumn& latency = parts.latency;
    latency.Bind(
        window, parts.regionList,
        hooks.probePlan ? std::move(*hooks.probePlan) : steam::BuildProbePlan(parts.catalogue),
        hooks.probeTimeoutMs);
    parts.aboutMenu.AddItem(kMeasureAgainItem, [&latency] { latency.Measure(); });
    parts.aboutMenu.AddItem(kUnpinItem, [onUnpin = std::move(hooks.onUnpin)] {
        if (onUnpin) onUnpin();
    });
    parts.aboutMenu.AddItem(kAboutItem, [] { OpenHomePage(); });

    window.OnAppMessage(kWindowUpMessage,
                        [&latency, readPin = std::move(hooks.readPinnedRegion)](WPARAM, LPARAM) {
                            latency.Measure();
                            if (readPin) latency.SetPinnedRegion(readPin());
                        });
    PostMessageW(window.Handle(), kWindowUpMessage, 0, 0);
}

void OpenHomePage() {
    const std::wstring address = wintext::Widen(kHomePageAddress);
    sysdll::ShellExecuteW(nullptr, L"open", L"explorer.exe", address.c_str(), L"", SW_SHOWNORMAL);
}

}  // namespace ui
