// The start run: every step stops with its own message and leaves the program
// open, except a successful launch, which ends the program.
#include "steam/start_workflow.h"

#include "settings/launch_settings.h"
#include "steam/config_rewriter.h"
#include "steam/win/steam_services.h"

namespace steam {
namespace {

constexpr char kSteamProcess[] = "steam.exe";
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

void Run(StartWorkflowHost& host, IniDocument& settings, const IniDocument& catalogue) {
    steam::Notifier& notifier = host.Notifier();
    if (!host.HasSelectedRegion()) {
        notifier.Show(kNoRegionText, GbkText(), steam::kStyleNone);
        return;
    }

    // The options are kept from here on, even when a later step stops the run.
    SaveLaunchOptions(settings, host.LaunchOptions());

    TerminateByName(kSteamProcess);
    host.Wait(kSettleMs);
    if (FindProcessId(kSteamProcess) != -1) {
        notifier.Show(kStillRunningText, kStillRunningTitle, steam::kStyleInformation);
        return;
    }
    if (ReadSteamPath().empty()) {
        notifier.Show(kNoSteamPathText, kNoSteamPathTitle, steam::kStyleInformation);
        return;
    }

    const ConfigRewriter rewriter(catalogue, notifier);
    const std::vector<GbkText> names = ListFiles(ConfigFolderPath());
    rewriter.Rewrite(ConfigFilePath(), host.SelectedRegion());
    for (const GbkText& name : names) {
        if (gbk::Contains(name, kPendingCopyFragment)) {
            rewriter.Rewrite(ConfigEntryPath(name), host.SelectedRegion());
        }
    }

    host.Wait(kSettleMs);
    // The box is read again: an edit made during the waits is what Steam gets.
    const GbkText commandLine = SteamCommandLine(ReadSteamExe(), host.LaunchOptions());
    if (Launch(ReadSteamExe(), ReadSteamPath(), 0, commandLine) == 0) {
        notifier.Show(kLaunchFailedText, kLaunchFailedTitle, steam::kStyleInformation);
        return;
    }
    host.EndProgram(0);
}

}  // namespace

GbkText SteamCommandLine(const GbkText& steamExe, const GbkText& options) {
    return "\"" + steamExe + "\" " + options;
}

void StartWorkflow(StartWorkflowHost& host, IniDocument& settings, const IniDocument& catalogue) {
    if (runInProgress) return;
    RunGuard guard;
    Run(host, settings, catalogue);
}

}  // namespace steam
