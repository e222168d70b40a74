// What the start run needs from the system around Steam: find, ask to exit, wait
// for and end its processes, read where it is installed, list its config folder,
// rewrite a config file, and start it. steam/win/ implements this over Win32;
// tests record calls.
#pragma once

#include <vector>

#include "platform/path.h"
#include "settings/gbk_text.h"
#include "steam/config_rewriter.h"

namespace steam {

using platform::Path;

// Where Steam is installed: the registry values SteamPath and SteamExe, as stored
// (forward slashes and all); empty when missing. A start run reads them once and
// works with that value to its end.
struct SteamInstall {
    Path folder;  // SteamPath
    Path exe;     // SteamExe
};

class SteamSystem {
  public:
    virtual ~SteamSystem() = default;

    // True while a Steam client process exists.
    virtual bool SteamRunning() = 0;
    // Asks the running Steam to exit the way Steam's own tools do: starts
    // "<steamExe>" -shutdown in workingFolder. Does not wait. False when the
    // request could not be started.
    virtual bool RequestSteamShutdown(const Path& steamExe, const Path& workingFolder) = 0;
    // Waits until no Steam process is left (the request's own process and any that
    // start meanwhile included), at most ms milliseconds; the window stays
    // responsive meanwhile. With quietMs, none may then appear for that long (a
    // watchdog restarting a terminated Steam needs a moment); one that does is
    // waited for within the bound. True when none is left.
    virtual bool WaitForSteamToEnd(unsigned ms, unsigned quietMs) = 0;
    // Terminates every Steam process. Does not wait.
    virtual void TerminateSteam() = 0;

    // SteamPath and SteamExe as the registry holds them now.
    virtual SteamInstall ReadSteamInstall() = 0;

    // The names (no folder) of the files in a folder that ends with "\".
    virtual std::vector<Path> ListFiles(const Path& folder) = 0;

    // Makes the change to one config file (config.vdf or a pending copy of it) and
    // gives how it ended; shows nothing.
    virtual RewriteOutcome RewriteConfig(const Path& file, const ConfigChange& change,
                                         ConfigFileRole role) = 0;

    // Starts the program with the whole command line in the working folder.
    // False when it could not be started.
    virtual bool Launch(const Path& program, const Path& workingFolder,
                        const Path& commandLine) = 0;
};

}  // namespace steam
