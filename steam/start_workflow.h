// What the start button does: save the launch options, stop Steam, rewrite Steam's
// configuration files for the selected region and start Steam.
#pragma once

#include <optional>

#include "platform/path.h"
#include "settings/gbk_text.h"
#include "steam/notifier.h"
#include "steam/region_catalogue.h"
#include "steam/steam_system.h"

namespace steam {

// What the start run needs from the window and the program around it.
class StartWorkflowHost {
  public:
    virtual ~StartWorkflowHost() = default;
    // The region of the selected row; none when no row is selected.
    virtual std::optional<Region> SelectedRegion() = 0;
    // Whether the last completed latency round got no answer from any address of
    // region while some other region answered (SilentWhileOthersAnswered); false
    // where nothing was measured.
    virtual bool RegionWentUnanswered(const Region& region) = 0;
    virtual GbkText LaunchOptions() = 0;  // the launch-options box, exactly as typed
    virtual void SaveLaunchOptions(const GbkText& options) = 0;  // into Steam_parameter.ini
    // While busy, the window says what the run is doing (ShowStatus) and its start
    // button is disabled; a run that stops with a message ends busy first.
    virtual void SetBusy(bool busy) = 0;
    virtual void ShowStatus(const GbkText& status) = 0;
    virtual steam::Notifier& Notifier() = 0;
    virtual void EndProgram(int exitCode) = 0;  // does not return in the program
};

// What a run does to Steam's configuration: pin the selected region, or take the
// pin back so that Steam picks its servers itself.
enum class RunKind { kPin, kUnpin };

// How a run ended. Every stop but kIgnored has shown its message by then.
enum class RunOutcome {
    kIgnored,       // a run was already in progress
    kNoRegion,      // a pin with no row selected
    kDeclined,      // the user chose not to pin a region that did not answer
    kSteamRunning,  // a Steam process was left after the request and the termination
    kNoSteamPath,   // SteamPath is missing
    kLaunchFailed,  // the configuration was rewritten but Steam did not start
    kLaunched,      // Steam was started and EndProgram(0) called
};

// How long Steam has to exit after it was asked to, and how long its processes have
// to go once they were terminated.
constexpr unsigned kSteamExitBoundMs = 10000;
constexpr unsigned kTerminationBoundMs = 2000;
// How long no Steam process may appear once the terminated ones have gone, so that
// one a watchdog starts again is seen before the configuration is written.
constexpr unsigned kRestartQuietMs = 1000;

// Runs the start sequence, one run at a time: its owner (the program, a shortcut's
// run) keeps it for as long as its button can be pressed.
class StartRunner {
  public:
    StartRunner() = default;
    StartRunner(const StartRunner&) = delete;
    StartRunner& operator=(const StartRunner&) = delete;

    // One run of the start sequence. A call made while a run of this runner is in
    // progress (its waits and message boxes dispatch window messages, so the
    // button can be pressed again) is ignored.
    RunOutcome Run(StartWorkflowHost& host, SteamSystem& system, RunKind kind = RunKind::kPin);

  private:
    bool running_ = false;
};

// The command line Steam is started with: the quoted executable path, one space,
// the launch options.
Path SteamCommandLine(const Path& steamExe, const GbkText& options);

// Steam's config folder for a SteamPath value, with backslashes only and a final
// "\"; and the path of a file in it.
Path ConfigFolderOf(const Path& steamPath);
Path ConfigFileOf(const Path& steamPath, const Path& name);
// The path of config.vdf itself, the file the user knows, for a SteamPath value.
Path MainConfigFileOf(const Path& steamPath);

// Tells the user about a rewrite that left the file as it was for a reason they
// must know: a write failure; no place for the CM line, for config.vdf only (a
// pending copy is a passing state of Steam's, and one message for config.vdf says
// enough); a shape the program does not rewrite. Nothing for the other results.
void ShowRewriteMessage(Notifier& notifier, const RewriteOutcome& outcome, ConfigFileRole role);

// Whether a config-folder file name is a pending copy of config.vdf.
bool IsPendingCopy(const Path& name);

}  // namespace steam
