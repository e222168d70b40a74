// What the start button does: save the launch options, stop Steam, rewrite Steam's
// configuration files for the selected region and start Steam.
#pragma once

#include "settings/gbk_text.h"
#include "settings/ini_document.h"
#include "steam/notifier.h"

namespace steam {

// What the start run needs from the window and the program around it.
class StartWorkflowHost {
public:
    virtual ~StartWorkflowHost() = default;
    virtual bool HasSelectedRegion() = 0;
    virtual GbkText SelectedRegion() = 0;  // text of the selected row
    virtual GbkText LaunchOptions() = 0;   // the launch-options box, exactly as typed
    virtual void Wait(unsigned ms) = 0;    // a wait that keeps the window responsive
    virtual steam::Notifier& Notifier() = 0;
    virtual void EndProgram(int exitCode) = 0;  // does not return
};

// One run of the start sequence. A call made while a run is in progress (its waits
// and message boxes dispatch window messages, so the button can be pressed again)
// is ignored.
void StartWorkflow(StartWorkflowHost& host, IniDocument& settings, const IniDocument& catalogue);

// The command line Steam is started with: the quoted executable path, one space,
// the launch options.
GbkText SteamCommandLine(const GbkText& steamExe, const GbkText& options);

}  // namespace steam
