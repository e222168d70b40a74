// The main window: its controls, the settings document and the region catalogue
// they show, the popup menu and the latency column, built once at start-up.
#include "ui/main_window.h"

#include "platform/system_dlls.h"
#include "platform/win_text.h"
#include "settings/launch_settings.h"
#include "ui/kit_internal.h"
#include "varnock_texts.h"
#include "varnock_version.h"

namespace ui {
namespace {

// Posted to the host window by the set-up; handled once the message loop runs.
constexpr UINT kWindowUpMessage = WM_APP + 2;

// The layout, in 96-DPI units (the kit scales them to the window's DPI): the list
// under the caption strip, the start button and the launch-options box side by
// side under the list, and the status line under them.
constexpr int kMargin96 = 8;  // left of everything, and between the button and the box
constexpr int kListTop96 = detail::kCaptionHeight96 + 6;
constexpr int kListWidth96 = 216;
constexpr int kListHeight96 = 209;
constexpr int kRegionColumnWidth96 = 104;
constexpr int kLatencyColumnWidth96 = 96;
constexpr int kRowTop96 = kListTop96 + kListHeight96 + kMargin96;  // the button and the box
constexpr int kRowHeight96 = 24;
constexpr int kButtonWidth96 = 72;
constexpr int kOptionsLeft96 = kMargin96 + kButtonWidth96 + kMargin96;
constexpr int kOptionsWidth96 = kListWidth96 - kButtonWidth96 - kMargin96;
constexpr int kStatusTop96 = kRowTop96 + kRowHeight96 + 5;
constexpr int kStatusHeight96 = 20;

}  // namespace

const char kMainWindowTitle[] = "Varnock";
const char kHomePageAddress[] = VARNOCK_HOME_PAGE;

bool MainWindow::Create(MainWindowHooks hooks) {
    if (!window_.Create(kMainWindowTitle, kMainWidth96, kMainHeight96)) return false;
    window_.Bind(Rgba{236, 236, 236, 255}, CaptionParts{}, 255);

    // The whole client area under the caption strip, so the fade is even across it.
    ControlSetup backdrop;
    backdrop.y96 = detail::kCaptionHeight96;
    backdrop.width96 = kMainWidth96;
    backdrop.height96 = kMainHeight96 - detail::kCaptionHeight96;
    backdrop_.Create(window_, backdrop);
    backdrop_.SetColors(Rgba{255, 255, 255, 180}, Rgba{255, 255, 255, 80},
                        Label::Fill::kVerticalGradient);
    backdrop_.SetFocusable(false);

    ControlSetup list;
    list.x96 = kMargin96;
    list.y96 = kListTop96;
    list.width96 = kListWidth96;
    list.height96 = kListHeight96;
    list.textColor = Rgba{0, 0, 0, 255};
    list.backColor = Rgba{255, 255, 255, 255};
    regionList_.Create(window_, list);
    regionList_.AddColumn(texts::kRegionColumn, kRegionColumnWidth96);
    regionList_.AddColumn(texts::kLatencyColumn, kLatencyColumnWidth96);
    regionList_.SetLastColumnFills(true);
    regionList_.Refresh();
    SetAccessibleName(regionList_.Handle(), texts::kRegionListName);

    ControlSetup button;
    button.x96 = kMargin96;
    button.y96 = kRowTop96;
    button.width96 = kButtonWidth96;
    button.height96 = kRowHeight96;
    button.text = texts::kStartCaption;
    startButton_.Create(window_, button);
    // Only the button's own click starts a run.
    startButton_.OnClick([this, onStart = std::move(hooks.onStart)](const EventArgs& event) {
        if (onStart && event.handle == startButton_.Handle()) onStart(event);
    });

    ControlSetup options;
    options.x96 = kOptionsLeft96;
    options.y96 = kRowTop96;
    options.width96 = kOptionsWidth96;
    options.height96 = kRowHeight96;
    options.text = kDefaultLaunchOptions;
    launchOptionsBox_.Create(window_, options);
    SetAccessibleName(launchOptionsBox_.Handle(), texts::kLaunchOptionsName);
    // Enter on the list does what the button does.
    regionList_.SetEnterButton(startButton_);

    // Empty until a run starts; the band under the button is free for it.
    ControlSetup status;
    status.x96 = kMargin96;
    status.y96 = kStatusTop96;
    status.width96 = kListWidth96;
    status.height96 = kStatusHeight96;
    statusLine_.Create(window_, status);

    regionList_.OnRightButtonUp([this](const EventArgs&) { menu_.PopupAtCursor(window_); });
    regionList_.OnMenuKey([this](const EventArgs& at) { menu_.PopupAt(window_, at); });

    // The settings file first: it may mend or extend the region list.
    launchOptionsBox_.SetText(LoadLaunchOptions(settings_));
    catalogue_ = steam::MergeUserRegions(settings_);
    // The rows go in with redrawing off: the list then lays out its scroll bars
    // and header once, not after every row (each a round of window messages).
    SendMessageW(regionList_.Handle(), WM_SETREDRAW, FALSE, 0);
    // Each row carries its region's index in the catalogue: the selection is found
    // by it, never by the row's text read back through the list.
    for (std::size_t i = 0; i < catalogue_.Size(); ++i) {
        regionList_.AddRow(catalogue_.Regions()[i].name, i);
    }
    SendMessageW(regionList_.Handle(), WM_SETREDRAW, TRUE, 0);
    // The keys start from the first row until the current pin is known.
    regionList_.SetFocusedRow(0);
    regionList_.Refresh();

    latency_.Bind(window_, regionList_,
                  hooks.probePlan ? std::move(*hooks.probePlan) : steam::BuildProbePlan(catalogue_),
                  hooks.probeTimeoutMs);
    menu_.AddItem(texts::kMeasureAgainItem, [this] { latency_.Measure(); });
    menu_.AddItem(texts::kUnpinItem, [onUnpin = std::move(hooks.onUnpin)] {
        if (onUnpin) onUnpin();
    });
    // The item names the version, so the user sees it where they look for it.
    menu_.AddItem(GbkText(texts::kAboutItem) + VARNOCK_VERSION_TEXT, [this] { ShowAbout(); });

    window_.OnAppMessage(kWindowUpMessage,
                         [this, readPin = std::move(hooks.readPinnedRegion)](WPARAM, LPARAM) {
                             latency_.Measure();
                             if (!readPin) return;
                             const std::optional<std::size_t> pinned = readPin();
                             latency_.SetPinnedRegion(pinned);
                             FocusPinnedRow(pinned);
                         });
    PostMessageW(window_.Handle(), kWindowUpMessage, 0, 0);
    return true;
}

void MainWindow::Show() {
    window_.SetEscapeCloses(true);
    window_.Show(Window::Animation::kFadeIn);
}

void MainWindow::FocusPinnedRow(std::optional<std::size_t> pinned) {
    // Only while the user has not moved in the list yet. Row i is region i.
    if (!pinned || *pinned >= catalogue_.Size() || regionList_.SelectedRow() ||
        regionList_.FocusedRow() != 0) {
        return;
    }
    regionList_.SetFocusedRow(static_cast<int>(*pinned));
}

void MainWindow::SetBusy(bool busy) { startButton_.SetEnabled(!busy); }

void MainWindow::ShowStatus(const GbkText& status) { statusLine_.SetText(status); }

GbkText MainWindow::LaunchOptions() const { return launchOptionsBox_.Text(); }

void MainWindow::SaveLaunchOptions(const GbkText& options) {
    ::SaveLaunchOptions(settings_, options);
}

void MainWindow::ShowPinnedRegion(std::optional<std::size_t> region) {
    latency_.SetPinnedRegion(region);
}

bool MainWindow::RegionWentUnanswered(const steam::Region& region) const {
    return latency_.SilentWhileOthersAnswered(region.name);
}

std::optional<steam::Region> MainWindow::SelectedRegion() const {
    const std::optional<int> row = regionList_.SelectedRow();
    if (!row) return std::nullopt;
    const std::optional<std::size_t> index = regionList_.RowKey(*row);
    if (!index || *index >= catalogue_.Size()) return std::nullopt;
    return catalogue_.Regions()[*index];
}

void MainWindow::ShowAbout() {
    if (kHomePageAddress[0] != '\0') {
        OpenHomePage();
        return;
    }
    MsgBox(window_, GbkText("Varnock " VARNOCK_VERSION_TEXT "\r\n") + texts::kAboutText,
           texts::kAboutTitle, MB_ICONINFORMATION);
}

void OpenHomePage() {
    const std::wstring address = wintext::Widen(kHomePageAddress);
    sysdll::ShellExecuteW(nullptr, L"open", L"explorer.exe", address.c_str(), L"", SW_SHOWNORMAL);
}

}  // namespace ui
