// What the start run needs from the system around Steam: stop and find its
// process, read where it is installed, list its config folder, rewrite a config
// file, and start it. steam/win/ implements this over Win32; tests record calls.
#pragma once

#include <vector>

#include "platform/path.h"
#include "settings/gbk_text.h"

namespace steam {

using platform::Path;

class SteamSystem {
  public:
    virtual ~SteamSystem() = default;

    // Terminates a running Steam client. Reports nothing and does not wait.
    virtual void StopSteam() = 0;
    // True while a Steam client process exists.
    virtual bool SteamRunning() = 0;

    // The registry values SteamPath and SteamExe, as stored (forward slashes and
    // all); empty when missing. Read again at every call.
    virtual Path ReadSteamPath() = 0;
    virtual Path ReadSteamExe() = 0;

    // The names (no folder) of the files in a folder that ends with "\".
    virtual std::vector<Path> ListFiles(const Path& folder) = 0;

    // Points one config file at the region. Shows its own message on failure.
    virtual void RewriteConfig(const Path& file, const GbkText& region) = 0;

    // Starts the program with the whole command line in the working folder.
    // False when it could not be started.
    virtual bool Launch(const Path& program, const Path& workingFolder,
                        const Path& commandLine) = 0;
};

}  // namespace steam
