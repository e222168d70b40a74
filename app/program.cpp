// The program with its window: its objects, the start run's view of them, and
// their end.
#include "app/program.h"

#include "settings/launch_settings.h"
#include "steam/current_pin.h"
#include "steam/win/steam_services.h"

namespace app {
namespace {

// The program lives on the heap so that EndProgram decides when it ends, not
// static destruction at exit.
Program* program = nullptr;

}  // namespace

Program::Program()
    : notifier_([this] { return window_.Host().Handle(); }),
      system_(ui::WaitDispatching, ui::DispatchPendingMessages) {}

bool Program::Start() {
    ui::MainWindowHooks hooks;
    hooks.onStart = [this](const ui::EventArgs& event) {
        // Only the start button's own click starts a run.
        if (event.handle == window_.StartButton().Handle()) StartRun(steam::RunKind::kPin);
    };
    hooks.onUnpin = [this] { StartRun(steam::RunKind::kUnpin); };
    hooks.readPinnedRegion = [this] { return ReadPinnedRegion(); };
    if (!window_.Create(std::move(hooks))) return false;
    window_.Show();
    return true;
}

void Program::Run() { ui::RunMessageLoop(window_.Host()); }

void Program::LeaveWindowToProcessEnd() { window_.Host().LeaveToProcessEnd(); }

void Program::StartRun(steam::RunKind kind) {
    // A run that stopped with a message leaves the window: the pin may have
    // changed before it stopped. A press during a run changed nothing.
    if (steam::StartWorkflow(*this, system_, kind) != steam::RunOutcome::kIgnored) {
        window_.Latency().SetPinnedRegion(ReadPinnedRegion());
    }
}

// The region the config.vdf of the installed Steam is pinned to; none without a
// Steam folder, a file or a match.
std::optional<GbkText> Program::ReadPinnedRegion() const {
    const platform::Path steamPath = steam::ReadSteamPath();
    if (steamPath.empty()) return std::nullopt;
    return steam::ReadPinnedRegion(steam::MainConfigFileOf(steamPath), window_.Catalogue());
}

std::optional<steam::Region> Program::SelectedRegion() { return window_.SelectedRegion(); }

bool Program::RegionWentUnanswered(const steam::Region& region) {
    return window_.RegionWentUnanswered(region);
}

GbkText Program::LaunchOptions() { return window_.LaunchOptionsBox().Text(); }

void Program::SaveLaunchOptions(const GbkText& options) {
    ::SaveLaunchOptions(window_.Settings(), options);
}

void Program::SetBusy(bool busy) { window_.StartButton().SetEnabled(!busy); }

void Program::ShowStatus(const GbkText& status) { window_.StatusLine().SetText(status); }

steam::Notifier& Program::Notifier() { return notifier_; }

void Program::EndProgram(int exitCode) { app::EndProgram(exitCode); }

Program& CreateProgram() {
    if (!program) program = new Program();
    return *program;
}

void EndProgram(int exitCode) {
    if (Program* p = program) {
        program = nullptr;
        p->LeaveWindowToProcessEnd();
        delete p;
    }
    ExitProcess(static_cast<UINT>(exitCode));
}

}  // namespace app
