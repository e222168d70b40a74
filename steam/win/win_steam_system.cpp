// The Win32 side of the start run.
#include "steam/win/win_steam_system.h"

#include <utility>

#include "settings/server_catalogue.h"
#include "steam/win/steam_services.h"

namespace steam {
namespace {

constexpr char kSteamProcess[] = "steam.exe";

// config.vdf itself, by the file name after the last separator (Windows names
// ignore case); every other file the run rewrites is a pending copy.
ConfigFileRole RoleOf(const Path& file) {
    const std::size_t slash = file.find_last_of(L"\\/");
    const Path name = slash == Path::npos ? file : file.substr(slash + 1);
    const Path main = platform::AsciiPath("config.vdf");
    if (name.size() != main.size()) return ConfigFileRole::kPendingCopy;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const wchar_t c = name[i];
        const wchar_t lower = c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c;
        if (lower != main[i]) return ConfigFileRole::kPendingCopy;
    }
    return ConfigFileRole::kMain;
}

}  // namespace

WinSteamSystem::WinSteamSystem(const IniDocument& catalogue, steam::Notifier& notifier,
                               std::function<void(unsigned)> wait)
    : catalogue_(catalogue), rewriter_(notifier, std::move(wait)) {}

void WinSteamSystem::StopSteam() { TerminateByName(kSteamProcess); }

bool WinSteamSystem::SteamRunning() { return FindProcessId(kSteamProcess) != -1; }

Path WinSteamSystem::ReadSteamPath() { return steam::ReadSteamPath(); }

Path WinSteamSystem::ReadSteamExe() { return steam::ReadSteamExe(); }

std::vector<Path> WinSteamSystem::ListFiles(const Path& folder) { return steam::ListFiles(folder); }

void WinSteamSystem::RewriteConfig(const Path& file, const GbkText& region) {
    ConfigChange change;
    change.endpoints = catalogue_.GetValue(kCatalogueSection, region);
    if (const char* host = FindCmHost(region)) change.hostText = GbkText(host);
    rewriter_.Rewrite(file, change, RoleOf(file));
}

bool WinSteamSystem::Launch(const Path& program, const Path& workingFolder,
                            const Path& commandLine) {
    return steam::Launch(program, workingFolder, 0, commandLine) != 0;
}

}  // namespace steam
