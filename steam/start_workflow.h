// What the start button does: save the launch options, stop Steam, rewrite Steam's
// configuration files for the selected region and start Steam.
#pragma once

#include "platform/path.h"
#include "settings/gbk_text.h"
#include "steam/notifier.h"
#include "steam/steam_system.h"

namespace steam {

// What the start run needs from the window and the program around it.
class StartWorkflowHost {
  public:
    virtual ~StartWorkflowHost() = default;
    virtual bool HasSelectedRegion() = 0;
    virtual GbkText SelectedRegion() = 0;  // text of the selected row
    virtual GbkText LaunchOptions() = 0;   // the launch-options box, exactly as typed
    virtual void SaveLaunchOptions(const GbkText& options) = 0;  // into Steam_parameter.ini
    virtual void Wait(unsigned ms) = 0;  // a wait that keeps the window responsive
    virtual steam::Notifier& Notifier() = 0;
    virtual void EndProgram(int exitCode) = 0;  // does not return in the program
};

// How a run ended. Every stop but kIgnored has shown its message by then.
enum class RunOutcome {
    kIgnored,       // a run was already in progress
    kNoRegion,      // no row selected
    kSteamRunning,  // Steam was still running after the stop
    kNoSteamPath,   // SteamPath is missing
    kLaunchFailed,  // the configuration was rewritten but Steam did not start
    kLaunched,      // Steam was started and EndProgram(0) called
};

// One run of the start sequence. A call made while a run is in progress (its waits
// and message boxes dispatch window messages, so the button can be pressed again)
// is ignored.
RunOutcome StartWorkflow(StartWorkflowHost& host, SteamSystem& system);

// The command line Steam is started with: the quoted executable path, one space,
// the launch options.
Path SteamCommandLine(const Path& steamExe, const GbkText& options);

// Steam's config folder for a SteamPath value, with backslashes only and a final
// "\"; and the path of a file in it.
Path ConfigFolderOf(const Path& steamPath);
Path ConfigFileOf(const Path& steamPath, const Path& name);

// Whether a config-folder file name is a pending copy of config.vdf.
bool IsPendingCopy(const Path& name);

}  // namespace steam
