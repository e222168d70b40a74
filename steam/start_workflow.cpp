// The start run: every step stops with its own message and leaves the program
// open, except a successful launch, which ends the program. Nothing waits on a
// timer: Steam is asked to exit and waited for, and only ended after a bound.
#include "steam/start_workflow.h"
#include "varnock_texts.h"

#include <vector>

namespace steam {
namespace {

constexpr char kConfigFolder[] = "\\config\\";
constexpr char kConfigFile[] = "config.vdf";
constexpr char kPendingCopyFragment[] = "config.vdf.async";
// Holds a runner's flag while a run is in progress on the UI thread; the waits and
// message boxes below dispatch messages, so another press of the button can arrive
// meanwhile.
class RunGuard {
  public:
    explicit RunGuard(bool& running) : running_(running) { running_ = true; }
    ~RunGuard() { running_ = false; }
    RunGuard(const RunGuard&) = delete;
    RunGuard& operator=(const RunGuard&) = delete;

  private:
    bool& running_;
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
bool StopSteam(StartWorkflowHost& host, SteamSystem& system, const SteamInstall& install) {
    // -shutdown starts the client when none runs: ask only a running one.
    if (!system.SteamRunning()) return true;
    host.ShowStatus(texts::kClosingStatus);
    if (!install.exe.empty() && system.RequestSteamShutdown(install.exe, install.folder) &&
        system.WaitForSteamToEnd(kSteamExitBoundMs, 0)) {
        return true;
    }
    host.ShowStatus(texts::kForcingStatus);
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
            notifier.Show(texts::kNoRegion, GbkText(), kStyleNone);
            return RunOutcome::kNoRegion;
        }
        // The built-in addresses may have gone stale: a region whose servers all
        // stayed silent while others answered is pinned only when the user says so.
        // Nothing has changed yet, so "否" leaves everything as it was.
        if (host.RegionWentUnanswered(*region) &&
            notifier.Show(region->name + texts::kUnansweredQuestion, texts::kUnansweredTitle,
                          kStyleQuestion | kStyleYesNo | kStyleSecondDefault) != kFirstButton) {
            return RunOutcome::kDeclined;
        }
        change.endpoints = region->endpoints;
        change.hostText = region->host;
    }
    BusyScope busy(host);

    // The options are kept from here on, even when a later step stops the run.
    host.SaveLaunchOptions(host.LaunchOptions());

    // Read once: every later step works with these values, so a registry that
    // changes meanwhile cannot send one step to another folder than the next.
    const SteamInstall install = system.ReadSteamInstall();
    if (!StopSteam(host, system, install)) {
        busy.End();
        notifier.Show(texts::kStillRunning, texts::kStillRunningTitle, kStyleInformation);
        return RunOutcome::kSteamRunning;
    }
    if (install.folder.empty()) {
        busy.End();
        notifier.Show(texts::kNoSteamPath, texts::kNoSteamPathTitle, kStyleInformation);
        return RunOutcome::kNoSteamPath;
    }

    host.ShowStatus(texts::kWritingStatus);
    const std::vector<Path> names = system.ListFiles(ConfigFolderOf(install.folder));
    // A file left as it was is said at once; the run goes on with the others.
    ShowRewriteMessage(
        notifier,
        system.RewriteConfig(MainConfigFileOf(install.folder), change, ConfigFileRole::kMain),
        ConfigFileRole::kMain);
    for (const Path& name : names) {
        if (IsPendingCopy(name)) {
            ShowRewriteMessage(notifier,
                               system.RewriteConfig(ConfigFileOf(install.folder, name), change,
                                                    ConfigFileRole::kPendingCopy),
                               ConfigFileRole::kPendingCopy);
        }
    }

    host.ShowStatus(texts::kStartingStatus);
    // The box is read again: an edit made during the waits is what Steam gets.
    const Path commandLine = SteamCommandLine(install.exe, host.LaunchOptions());
    if (!system.Launch(install.exe, install.folder, commandLine)) {
        busy.End();
        notifier.Show(texts::kLaunchFailed, texts::kRunFailedTitle, kStyleInformation);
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
            notifier.Show(texts::kWriteFailed, texts::kWriteFailedTitle, kStyleInformation);
            break;
        case RewriteResult::kNoPlaceForPin:
            if (role == ConfigFileRole::kMain) {
                notifier.Show(texts::kNoPlaceForPin, texts::kPinFailedTitle, kStyleWarning);
            }
            break;
        case RewriteResult::kUnsafeShape:
            notifier.Show(texts::kUnsafeShape, texts::kPinFailedTitle, kStyleWarning);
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

RunOutcome StartRunner::Run(StartWorkflowHost& host, SteamSystem& system, RunKind kind) {
    if (running_) return RunOutcome::kIgnored;
    RunGuard guard(running_);
    return steam::Run(host, system, kind);
}

}  // namespace steam
