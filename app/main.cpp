// Entry point: with a shortcut's arguments, the start run without the window;
// otherwise build the window, run it until it is closed or Steam has been
// started, and end with exit code 0.
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "app/command_line_run.h"
#include "app/program.h"
#include "settings/launch_settings.h"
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

// The start run's view of the program objects.
class WorkflowHost : public steam::StartWorkflowHost {
public:
    explicit WorkflowHost(app::ProgramObjects& p)
        : p_(p), notifier_([&p] { return p.hostWindow; }) {}

    bool HasSelectedRegion() override { return p_.regionList->SelectedRow() != 0; }
    GbkText SelectedRegion() override {
        return p_.regionList->CellText(p_.regionList->SelectedRow(), 1);
    }
    GbkText LaunchOptions() override { return p_.launchOptionsBox->Text(); }
    void SaveLaunchOptions(const GbkText& options) override {
        ::SaveLaunchOptions(*p_.settings, options);
    }
    void Wait(unsigned ms) override { ui::WaitDispatching(ms); }
    steam::Notifier& Notifier() override { return notifier_; }
    void EndProgram(int exitCode) override { app::EndProgram(exitCode); }

private:
    app::ProgramObjects& p_;
    ui::MsgBoxNotifier notifier_;
};

// The region the config.vdf of the installed Steam is pinned to; none without a
// Steam folder, a file or a match.
std::optional<GbkText> ReadPinnedRegion(const IniDocument& catalogue) {
    const platform::Path steamPath = steam::ReadSteamPath();
    if (steamPath.empty()) return std::nullopt;
    return steam::ReadPinnedRegion(
        steam::ConfigFileOf(steamPath, platform::AsciiPath("config.vdf")), catalogue);
}

void StartUp() {
    app::ProgramObjects& p = app::Program();
    ui::InitKit(kFontFace, kFontSize);
    p.mainWindow->Create(ui::kMainWindowTitle, ui::kMainWidth96, ui::kMainHeight96);
    p.hostWindow = p.mainWindow->Handle();
    ui::ApplyMainWindowSettings(*p.mainWindow);

    ui::MainWindowParts parts{*p.mainWindow,  *p.backdropLabel,    *p.regionList,
                              *p.startButton, *p.launchOptionsBox, *p.catalogue,
                              *p.settings,    *p.aboutMenu,        *p.latency};
    ui::MainWindowHooks hooks;
    hooks.onStart = [&p](const ui::EventArgs& event) {
        // Only the start button's own click starts a run.
        if (event.handle != p.startButton->Handle()) return;
        static WorkflowHost host(p);
        static steam::WinSteamSystem system(*p.catalogue, host.Notifier(), ui::WaitDispatching);
        steam::StartWorkflow(host, system);
    };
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
        ui::InitKit(kFontFace, kFontSize);
        return app::RunCommandLine(arguments);
    }
    app::CreateProgramObjects();
    StartUp();
    app::EndProgram(0);
}
