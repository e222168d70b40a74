// The start run: every step stops with its own message and leaves the program
// open, except a successful launch, which ends the program. Nothing waits on a
// timer: Steam is asked to exit and waited for, and only ended after a bound.
#include "steam/start_workflow.h"

#include <vector>

namespace steam {
namespace {

constexpr char kConfigFolder[] = "\\config\\";
constexpr char kConfigFile[] = "config.vdf";
constexpr char kPendingCopyFragment[] = "config.vdf.async";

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

// "写出配置文件失败,请重试." / "写出失败" (CP936; ASCII comma and full stop).
constexpr char kWriteFailedText[] =
    "\xD0\xB4\xB3\xF6\xC5\xE4\xD6\xC3\xCE\xC4\xBC\xFE\xCA\xA7\xB0\xDC,"
    "\xC7\xEB\xD6\xD8\xCA\xD4.";
constexpr char kWriteFailedTitle[] = "\xD0\xB4\xB3\xF6\xCA\xA7\xB0\xDC";
// "固定失败"
constexpr char kPinFailedTitle[] = "\xB9\xCC\xB6\xA8\xCA\xA7\xB0\xDC";
// "未能固定地区:config.vdf里找不到写入CM服务器的位置,文件未改动."
constexpr char kNoPlaceText[] =
    "\xCE\xB4\xC4\xDC\xB9\xCC\xB6\xA8\xB5\xD8\xC7\xF8:config.vdf\xC0\xEF\xD5\xD2\xB2\xBB\xB5\xBD"
    "\xD0\xB4\xC8\xEB"
    "CM\xB7\xFE\xCE\xF1\xC6\xF7\xB5\xC4\xCE\xBB\xD6\xC3,\xCE\xC4\xBC\xFE\xCE\xB4\xB8\xC4\xB6\xAF.";
// "配置文件的格式本程序不能安全改写,文件未改动."
constexpr char kUnsafeShapeText[] =
    "\xC5\xE4\xD6\xC3\xCE\xC4\xBC\xFE\xB5\xC4\xB8\xF1\xCA\xBD\xB1\xBE\xB3\xCC\xD0\xF2\xB2\xBB"
    "\xC4\xDC\xB0\xB2\xC8\xAB\xB8\xC4\xD0\xB4,\xCE\xC4\xBC\xFE\xCE\xB4\xB8\xC4\xB6\xAF.";

// The status line while a run goes on: "正在关闭 Steam…", "Steam 未响应，正在强制结束…",
// "正在写入配置…", "正在启动 Steam…".
constexpr char kClosingStatus[] = "\xD5\xFD\xD4\xDA\xB9\xD8\xB1\xD5 Steam\xA1\xAD";
constexpr char kForcingStatus[] =
    "Steam "
    "\xCE\xB4\xCF\xEC\xD3\xA6\xA3\xAC\xD5\xFD\xD4\xDA\xC7\xBF\xD6\xC6\xBD\xE1\xCA\xF8\xA1\xAD";
constexpr char kWritingStatus[] = "\xD5\xFD\xD4\xDA\xD0\xB4\xC8\xEB\xC5\xE4\xD6\xC3\xA1\xAD";
constexpr char kStartingStatus[] = "\xD5\xFD\xD4\xDA\xC6\xF4\xB6\xAF Steam\xA1\xAD";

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

// The window is busy from here until the run stops; a launch ends the program
// instead.
class BusyScope {
  public:
    explicit BusyScope(StartWorkflowHost& host) : host_(host) { host_.SetBusy(true); }
    ~BusyScope() { End(); }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

    // For a run that ends the program: nothing is left to restore.
    void Dismiss() { busy_ = false; }

    // Ends busy before a message is shown, so the window behind it is at rest.
    void End() {
        if (!busy_) return;
        busy_ = false;
        host_.ShowStatus(GbkText());
        host_.SetBusy(false);
    }

  private:
    StartWorkflowHost& host_;
    bool busy_ = true;
};

// Steam writes its own config.vdf as it exits, so nothing may be rewritten until
// every Steam process is gone. It is asked first, as Steam's own tools do, and
// ended only when it has not gone within the bound. True when none is left.
bool StopSteam(StartWorkflowHost& host, SteamSystem& system) {
    // -shutdown starts the client when none runs: ask only a running one.
    if (!system.SteamRunning()) return true;
    host.ShowStatus(kClosingStatus);
    const Path steamExe = system.ReadSteamExe();
    if (!steamExe.empty() && system.RequestSteamShutdown(steamExe, system.ReadSteamPath()) &&
        system.WaitForSteamToEnd(kSteamExitBoundMs, 0)) {
        return true;
    }
    host.ShowStatus(kForcingStatus);
    system.TerminateSteam();
    return system.WaitForSteamToEnd(kTerminationBoundMs, kRestartQuietMs);
}

RunOutcome Run(StartWorkflowHost& host, SteamSystem& system, RunKind kind) {
    steam::Notifier& notifier = host.Notifier();
    ConfigChange change;
    if (kind == RunKind::kUnpin) {
        change.kind = ConfigChange::Kind::kUnpin;
    } else {
        const std::optional<Region> region = host.SelectedRegion();
        if (!region) {
            notifier.Show(kNoRegionText, GbkText(), kStyleNone);
            return RunOutcome::kNoRegion;
        }
        change.endpoints = region->endpoints;
        change.hostText = region->host;
    }
    BusyScope busy(host);

    // The options are kept from here on, even when a later step stops the run.
    host.SaveLaunchOptions(host.LaunchOptions());

    if (!StopSteam(host, system)) {
        busy.End();
        notifier.Show(kStillRunningText, kStillRunningTitle, kStyleInformation);
        return RunOutcome::kSteamRunning;
    }
    if (system.ReadSteamPath().empty()) {
        busy.End();
        notifier.Show(kNoSteamPathText, kNoSteamPathTitle, kStyleInformation);
        return RunOutcome::kNoSteamPath;
    }

    host.ShowStatus(kWritingStatus);
    // The registry is read again at every use, as everywhere in the program.
    const std::vector<Path> names = system.ListFiles(ConfigFolderOf(system.ReadSteamPath()));
    // A file left as it was is said at once; the run goes on with the others.
    ShowRewriteMessage(
        notifier,
        system.RewriteConfig(MainConfigFileOf(system.ReadSteamPath()),
                             change, ConfigFileRole::kMain),
        ConfigFileRole::kMain);
    for (const Path& name : names) {
        if (IsPendingCopy(name)) {
            ShowRewriteMessage(notifier,
                               system.RewriteConfig(ConfigFileOf(system.ReadSteamPath(), name),
                                                    change, ConfigFileRole::kPendingCopy),
                               ConfigFileRole::kPendingCopy);
        }
    }

    host.ShowStatus(kStartingStatus);
    // The box is read again: an edit made during the waits is what Steam gets.
    const Path commandLine = SteamCommandLine(system.ReadSteamExe(), host.LaunchOptions());
    if (!system.Launch(system.ReadSteamExe(), system.ReadSteamPath(), commandLine)) {
        busy.End();
        notifier.Show(kLaunchFailedText, kLaunchFailedTitle, kStyleInformation);
        return RunOutcome::kLaunchFailed;
    }
    busy.Dismiss();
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

void ShowRewriteMessage(Notifier& notifier, const RewriteOutcome& outcome, ConfigFileRole role) {
    switch (outcome.result) {
        case RewriteResult::kWriteFailed:
            notifier.Show(kWriteFailedText, kWriteFailedTitle, kStyleInformation);
            break;
        case RewriteResult::kNoPlaceForPin:
            if (role == ConfigFileRole::kMain) {
                notifier.Show(kNoPlaceText, kPinFailedTitle, kStyleInformation);
            }
            break;
        case RewriteResult::kUnsafeShape:
            notifier.Show(kUnsafeShapeText, kPinFailedTitle, kStyleInformation);
            break;
        case RewriteResult::kRewritten:
        case RewriteResult::kLeftAlone:
            break;
    }
}

Path MainConfigFileOf(const Path& steamPath) {
    return ConfigFileOf(steamPath, platform::AsciiPath(kConfigFile));
}

bool IsPendingCopy(const Path& name) { return platform::PathContains(name, kPendingCopyFragment); }

RunOutcome StartWorkflow(StartWorkflowHost& host, SteamSystem& system, RunKind kind) {
    if (runInProgress) return RunOutcome::kIgnored;
    RunGuard guard;
    return Run(host, system, kind);
}

}  // namespace steam
