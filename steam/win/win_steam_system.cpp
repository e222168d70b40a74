// The Win32 side of the start run.
#include "steam/win/win_steam_system.h"

#include <utility>

#include "steam/win/steam_services.h"

namespace steam {
namespace {

constexpr char kSteamProcess[] = "steam.exe";

}  // namespace

WinSteamSystem::WinSteamSystem(const IniDocument& catalogue, steam::Notifier& notifier,
                               std::function<void(unsigned)> wait)
    : rewriter_(catalogue, notifier, std::move(wait)) {}

void WinSteamSystem::StopSteam() { TerminateByName(kSteamProcess); }

bool WinSteamSystem::SteamRunning() { return FindProcessId(kSteamProcess) != -1; }

Path WinSteamSystem::ReadSteamPath() { return steam::ReadSteamPath(); }

Path WinSteamSystem::ReadSteamExe() { return steam::ReadSteamExe(); }

std::vector<Path> WinSteamSystem::ListFiles(const Path& folder) { return steam::ListFiles(folder); }

void WinSteamSystem::RewriteConfig(const Path& file, const GbkText& region) {
    rewriter_.Rewrite(file, region);
}

bool WinSteamSystem::Launch(const Path& program, const Path& workingFolder,
                            const Path& commandLine) {
    return steam::Launch(program, workingFolder, 0, commandLine) != 0;
}

}  // namespace steam
