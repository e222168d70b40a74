// The start run's system over Win32: the services of steam_services.h and the
// config rewriter. Window thread only.
#pragma once

#include <functional>

#include "settings/ini_document.h"
#include "steam/config_rewriter.h"
#include "steam/notifier.h"
#include "steam/steam_system.h"

namespace steam {

class WinSteamSystem : public SteamSystem {
  public:
    // catalogue, notifier: borrowed, must outlive this object. wait keeps the
    // window responsive while a briefly locked config file is waited for.
    WinSteamSystem(const IniDocument& catalogue, steam::Notifier& notifier,
                   std::function<void(unsigned)> wait);

    void StopSteam() override;
    bool SteamRunning() override;
    Path ReadSteamPath() override;
    Path ReadSteamExe() override;
    std::vector<Path> ListFiles(const Path& folder) override;
    void RewriteConfig(const Path& file, const GbkText& region) override;
    bool Launch(const Path& program, const Path& workingFolder, const Path& commandLine) override;

  private:
    const IniDocument& catalogue_;
    ConfigRewriter rewriter_;
};

}  // namespace steam
