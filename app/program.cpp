// The program with its window: its parts, the start run's view of them, and
// their end.
#include "app/program.h"

#include "steam/current_pin.h"
#include "steam/win/steam_services.h"

namespace app {

struct Program::Parts {
    Parts()
        : window(kit),
          notifier(window.Host()),
          system(ui::WaitDispatching, ui::DispatchPendingMessages) {}

    // First, so that it ends last: the window's classes and fonts.
    ui::Kit kit;
    ui::MainWindow window;
    MsgBoxNotifier notifier;
    steam::WinSteamSystem system;
    steam::StartRunner runner;
};

Program::Program() : parts_(std::make_unique<Parts>()) {}

Program::~Program() = default;

bool Program::Start() {
    if (!parts_->kit.Ready()) return false;
    ui::MainWindowHooks hooks;
    hooks.onStart = [this](const ui::EventArgs&) { StartRun(steam::RunKind::kPin); };
    hooks.onUnpin = [this] { StartRun(steam::RunKind::kUnpin); };
    hooks.readPinnedRegion = [this] { return ReadPinnedRegion(); };
    if (!parts_->window.Create(std::move(hooks))) return false;
    parts_->window.Show();
    return true;
}

void Program::Run() { ui::RunMessageLoop(parts_->window.Host()); }

void Program::End(int exitCode) {
    if (parts_) {
        parts_->window.Host().LeaveToProcessEnd();
        parts_.reset();
    }
    ExitProcess(static_cast<UINT>(exitCode));
}

void Program::StartRun(steam::RunKind kind) {
    // A run that stopped with a message leaves the window: the pin may have
    // changed before it stopped. A press during a run changed nothing.
    if (parts_->runner.Run(*this, parts_->system, kind) != steam::RunOutcome::kIgnored) {
        parts_->window.ShowPinnedRegion(ReadPinnedRegion());
    }
}

// The region the config.vdf of the installed Steam is pinned to; none without a
// Steam folder, a file or a match.
std::optional<std::size_t> Program::ReadPinnedRegion() const {
    const platform::Path steamPath = steam::ReadSteamPath();
    if (steamPath.empty()) return std::nullopt;
    return steam::ReadPinnedRegion(steam::MainConfigFileOf(steamPath), parts_->window.Catalogue());
}

std::optional<steam::Region> Program::SelectedRegion() { return parts_->window.SelectedRegion(); }

bool Program::RegionWentUnanswered(const steam::Region& region) {
    return parts_->window.RegionWentUnanswered(region);
}

GbkText Program::LaunchOptions() { return parts_->window.LaunchOptions(); }

void Program::SaveLaunchOptions(const GbkText& options) {
    parts_->window.SaveLaunchOptions(options);
}

void Program::SetBusy(bool busy) { parts_->window.SetBusy(busy); }

void Program::ShowStatus(const GbkText& status) { parts_->window.ShowStatus(status); }

steam::Notifier& Program::Notifier() { return parts_->notifier; }

void Program::EndProgram(int exitCode) { End(exitCode); }

}  // namespace app
