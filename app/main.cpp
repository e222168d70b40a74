// Entry point: with a shortcut's arguments, the start run without the window;
// otherwise build the window, run it until it is closed or Steam has been
// started, and end with exit code 0 (kExitNoWindow when the window cannot be
// made).
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "app/command_line_run.h"
#include "app/program.h"
#include "platform/win_text.h"
#include "settings/launch_settings.h"
#include "steam/command_line.h"
#include "steam/current_pin.h"
#include "steam/start_workflow.h"
#include "steam/win/steam_services.h"
#include "steam/win/win_steam_system.h"
#include "ui/main_window.h"

namespace {

// "微软雅黑" (Microsoft YaHei), the window's font face
constexpr char kFontFace[] = "\xCE\xA2\xC8\xED\xD1\xC5\xBA\xDA";
constexpr int kFontSize = 12;
constexpr int kEscapeCloses = 1;
constexpr int kFadeIn = 1;

// Exit code when the window classes or the main window cannot be created; none of
// the codes of a shortcut's run.
constexpr int kExitNoWindow = 3;
static_assert(kExitNoWindow != steam::kExitStarted && kExitNoWindow != steam::kExitRunFailed &&
              kExitNoWindow != steam::kExitUsageError);
// "程序窗口创建失败,无法运行!" (the program's window could not be created, it cannot
// run), "运行失败" (run failed)
constexpr char kNoWindowText[] =
    "\xB3\xCC\xD0\xF2\xB4\xB0\xBF\xDA\xB4\xB4\xBD\xA8\xCA\xA7\xB0\xDC,"
    "\xCE\xDE\xB7\xA8\xD4\xCB\xD0\xD0!";
constexpr char kNoWindowTitle[] = "\xD4\xCB\xD0\xD0\xCA\xA7\xB0\xDC";

// The start run's view of the program objects.
class WorkflowHost : public steam::StartWorkflowHost {
  public:
    explicit WorkflowHost(app::ProgramObjects& p)
        : p_(p), notifier_([&p] { return p.hostWindow; }) {}

    std::optional<steam::Region> SelectedRegion() override {
        const int row = p_.regionList->SelectedRow();
        if (row == 0) return std::nullopt;
        const steam::Region* region = p_.catalogue->Find(p_.regionList->CellText(row, 1));
        return region ? std::optional<steam::Region>(*region) : std::nullopt;
    }
    GbkText LaunchOptions() override { return p_.launchOptionsBox->Text(); }
    void SaveLaunchOptions(const GbkText& options) override {
        ::SaveLaunchOptions(*p_.settings, options);
    }
    void SetBusy(bool busy) override { p_.startButton->SetEnabled(!busy); }
    void ShowStatus(const GbkText& status) override { p_.statusLine->SetText(status); }
    steam::Notifier& Notifier() override { return notifier_; }
    void EndProgram(int exitCode) override { app::EndProgram(exitCode); }

  private:
    app::ProgramObjects& p_;
    ui::MsgBoxNotifier notifier_;
};

// The region the config.vdf of the installed Steam is pinned to; none without a
// Steam folder, a file or a match.
std::optional<GbkText> ReadPinnedRegion(const steam::RegionCatalogue& catalogue) {
    const platform::Path steamPath = steam::ReadSteamPath();
    if (steamPath.empty()) return std::nullopt;
    return steam::ReadPinnedRegion(
        steam::ConfigFileOf(steamPath, platform::AsciiPath("config.vdf")), catalogue);
}

// Without its window the program can do nothing: it says so and ends. The
// system's message box, since ours needs the window classes that may be missing.
[[noreturn]] void EndWithoutWindow() {
    MessageBoxW(nullptr, wintext::Widen(kNoWindowText).c_str(),
                wintext::Widen(kNoWindowTitle).c_str(), MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
    app::EndProgram(kExitNoWindow);
}

void StartUp() {
    app::ProgramObjects& p = app::Program();
    if (!ui::InitKit(kFontFace, kFontSize) ||
        !p.mainWindow->Create(ui::kMainWindowTitle, ui::kMainWidth96, ui::kMainHeight96)) {
        EndWithoutWindow();
    }
    p.hostWindow = p.mainWindow->Handle();
    ui::ApplyMainWindowSettings(*p.mainWindow);

    ui::MainWindowParts parts{*p.mainWindow,       *p.backdropLabel, *p.regionList, *p.startButton,
                              *p.launchOptionsBox, *p.statusLine,    *p.catalogue,  *p.settings,
                              *p.aboutMenu,        *p.latency};
    // One run at a time, pin or unpin: the workflow ignores a call made during a run.
    auto run = [&p](steam::RunKind kind) {
        static WorkflowHost host(p);
        static steam::WinSteamSystem system(ui::WaitDispatching, ui::DispatchPendingMessages);
        // A run that stopped with a message leaves the window: the pin may have
        // changed before it stopped.
        steam::StartWorkflow(host, system, kind);
        p.latency->SetPinnedRegion(ReadPinnedRegion(*p.catalogue));
    };
    ui::MainWindowHooks hooks;
    hooks.onStart = [&p, run](const ui::EventArgs& event) {
        // Only the start button's own click starts a run.
        if (event.handle == p.startButton->Handle()) run(steam::RunKind::kPin);
    };
    hooks.onUnpin = [run] { run(steam::RunKind::kUnpin); };
    hooks.readPinnedRegion = [&p] { return ReadPinnedRegion(*p.catalogue); };
    ui::SetUpMainWindow(parts, std::move(hooks));

    p.mainWindow->SetEscapeCloses(kEscapeCloses);
    p.mainWindow->Show(kFadeIn);
    ui::RunMessageLoop(*p.mainWindow);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    ui::RestrictDllSearchToSystem32();
    // A desktop shortcut's arguments: the start run without the window.
    const std::vector<std::wstring> arguments = app::CommandLineArguments();
    if (!arguments.empty()) {
        // Its messages are our own boxes, which need the kit's window classes.
        if (!ui::InitKit(kFontFace, kFontSize)) EndWithoutWindow();
        return app::RunCommandLine(arguments);
    }
    app::CreateProgramObjects();
    StartUp();
    app::EndProgram(0);
}
