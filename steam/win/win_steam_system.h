// The start run's system over Win32: the services of steam_services.h and the
// config rewriter. Window thread only.
#pragma once

#include <functional>

#include "platform/win_handle.h"
#include "steam/config_rewriter.h"
#include "steam/steam_system.h"

namespace steam {

class WinSteamSystem : public SteamSystem {
  public:
    // wait keeps the window responsive while a briefly locked config file is
    // waited for; dispatchPending handles the thread's pending window messages while
    // Steam is waited for.
    WinSteamSystem(std::function<void(unsigned)> wait, std::function<void()> dispatchPending);

    bool SteamRunning() override;
    bool RequestSteamShutdown(const Path& steamExe, const Path& workingFolder) override;
    bool WaitForSteamToEnd(unsigned ms, unsigned quietMs) override;
    void TerminateSteam() override;
    SteamInstall ReadSteamInstall() override;
    std::vector<Path> ListFiles(const Path& folder) override;
    RewriteOutcome RewriteConfig(const Path& file, const ConfigChange& change,
                                 ConfigFileRole role) override;
    bool Launch(const Path& program, const Path& workingFolder, const Path& commandLine) override;

  private:
    ConfigRewriter rewriter_;
    std::function<void()> dispatchPending_;
    // The shutdown request's own process: a steam.exe too, waited for with the
    // others, so that it cannot leave a new client behind unnoticed.
    winhandle::KernelHandle request_;
};

}  // namespace steam
