// The start run: every step stops with its own message and leaves the program
// open, except a successful launch, which ends the program.
#include "steam/start_workflow.h"

#include <vector>

namespace steam {
namespace {

constexpr char kConfigFolder[] = "\\config\\";
constexpr char kConfigFile[] = "config.vdf";
constexpr char kPendingCopyFragment[] = "config.vdf.async";
constexpr unsigned kSettleMs = 500;

// "请选择一个服务器"
constexpr char kNoRegionText[] = "\xC7\xEB\xD1\xA1\xD4\xF1\xD2\xBB\xB8\xF6\xB7\xFE\xCE\xF1\xC6\xF7";
// "请先退出Steam!" / "Steam仍在运行"
constexpr char kStillRunningText[] = "\xC7\xEB\xCF\xC8\xCD\xCB\xB3\xF6Steam!";
constexpr char kStillRunningTitle[] = "Steam\xC8\xD4\xD4\xDA\xD4\xCB\xD0\xD0";
// "无法找到Steam客户端路径!" / "404"
constexpr char kNoSteamPathText[] =
    "\xCE\xDE\xB7\xA8\xD5\xD2\xB5\xBDSteam\xBF\xCD\xBB\xA7\xB6\xCB\xC2\xB7\xBE\xB6!";
constexpr char kNoSteamPathTitle[] = "404";
// "Steam主进程运行失败,请尝试手动运行!" / "运行失败"
constexpr char kLaunchFailedText[] =
    "Steam\xD6\xF7\xBD\xF8\xB3\xCC\xD4\xCB\xD0\xD0\xCA\xA7\xB0\xDC,"
    "\xC7\xEB\xB3\xA2\xCA\xD4\xCA\xD6\xB6\xAF\xD4\xCB\xD0\xD0!";
constexpr char kLaunchFailedTitle[] = "\xD4\xCB\xD0\xD0\xCA\xA7\xB0\xDC";

// True while a run is in progress on the UI thread; the waits and message boxes
// below dispatch messages, so another press of the button can arrive meanwhile.
bool runInProgress = false;

class RunGuard {
  public:
    RunGuard() { runInProgress = true; }
    ~RunGuard() { runInProgress = false; }
    RunGuard(const RunGuard&) = delete;
    RunGuard& operator=(const RunGuard&) = delete;
};

RunOutcome Run(StartWorkflowHost& host, SteamSystem& system) {
    steam::Notifier& notifier = host.Notifier();
    if (!host.HasSelectedRegion()) {
        notifier.Show(kNoRegionText, GbkText(), kStyleNone);
        return RunOutcome::kNoRegion;
    }

    // The options are kept from here on, even when a later step stops the run.
    host.SaveLaunchOptions(host.LaunchOptions());

    system.StopSteam();
    host.Wait(kSettleMs);
    if (system.SteamRunning()) {
        notifier.Show(kStillRunningText, kStillRunningTitle, kStyleInformation);
        return RunOutcome::kSteamRunning;
    }
    if (system.ReadSteamPath().empty()) {
        notifier.Show(kNoSteamPathText, kNoSteamPathTitle, kStyleInformation);
        return RunOutcome::kNoSteamPath;
    }

    // The registry is read again at every use, as everywhere in the program.
    const std::vector<Path> names = system.ListFiles(ConfigFolderOf(system.ReadSteamPath()));
    system.RewriteConfig(ConfigFileOf(system.ReadSteamPath(), platform::AsciiPath(kConfigFile)),
                         host.SelectedRegion());
    for (const Path& name : names) {
        if (IsPendingCopy(name)) {
            system.RewriteConfig(ConfigFileOf(system.ReadSteamPath(), name), host.SelectedRegion());
        }
    }

    host.Wait(kSettleMs);
    // The box is read again: an edit made during the waits is what Steam gets.
    const Path commandLine = SteamCommandLine(system.ReadSteamExe(), host.LaunchOptions());
    if (!system.Launch(system.ReadSteamExe(), system.ReadSteamPath(), commandLine)) {
        notifier.Show(kLaunchFailedText, kLaunchFailedTitle, kStyleInformation);
        return RunOutcome::kLaunchFailed;
    }
    host.EndProgram(0);
    return RunOutcome::kLaunched;
}

}  // namespace

Path SteamCommandLine(const Path& steamExe, const GbkText& options) {
    return platform::AsciiPath("\"") + steamExe + platform::AsciiPath("\" ") +
           platform::TextToPath(options);
}

Path ConfigFolderOf(const Path& steamPath) {
    return platform::ToBackslashes(steamPath + platform::AsciiPath(kConfigFolder));
}

Path ConfigFileOf(const Path& steamPath, const Path& name) {
    return platform::ToBackslashes(steamPath + platform::AsciiPath(kConfigFolder) + name);
}

bool IsPendingCopy(const Path& name) { return platform::PathContains(name, kPendingCopyFragment); }

RunOutcome StartWorkflow(StartWorkflowHost& host, SteamSystem& system) {
    if (runInProgress) return RunOutcome::kIgnored;
    RunGuard guard;
    return Run(host, system);
}

}  // namespace steam
