// The start run for a shortcut: the same workflow as the button, over the same
// system, with the region and options from the command line.
#include "app/command_line_run.h"

#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

#include "app/msg_box_notifier.h"
#include "platform/file_store.h"
#include "platform/system_dlls.h"
#include "platform/win_text.h"
#include "settings/ini_document.h"
#include "settings/launch_settings.h"
#include "steam/cm_probe.h"
#include "steam/command_line.h"
#include "steam/region_catalogue.h"
#include "steam/start_workflow.h"
#include "steam/win/cm_prober.h"
#include "steam/win/win_steam_system.h"
#include "ui/kit.h"
#include "varnock_texts.h"

namespace app {
namespace {

// How long past the probes' own bound a round may take to report every outcome.
constexpr unsigned kRoundSlackMs = 2000;

// What the run needs from around it, without a window.
class ShortcutHost : public steam::StartWorkflowHost {
  public:
    // Its messages are boxes of kit's, without an owner.
    ShortcutHost(ui::Kit& kit, std::optional<steam::Region> region, GbkText options,
                 IniDocument& settings)
        : region_(std::move(region)),
          options_(std::move(options)),
          settings_(settings),
          notifier_(kit) {}

    std::optional<steam::Region> SelectedRegion() override { return region_; }
    // A shortcut's region is pinned as named, without a latency round.
    bool RegionWentUnanswered(const steam::Region&) override { return false; }
    GbkText LaunchOptions() override { return options_; }
    void SaveLaunchOptions(const GbkText& options) override {
        ::SaveLaunchOptions(settings_, options);
    }
    // No window: nothing to show while the run goes on.
    void SetBusy(bool) override {}
    void ShowStatus(const GbkText&) override {}
    steam::Notifier& Notifier() override { return notifier_; }
    // Nothing of ours is left to end: the documents are bound to no file.
    void EndProgram(int exitCode) override { ExitProcess(static_cast<UINT>(exitCode)); }

  private:
    std::optional<steam::Region> region_;  // what a pin pins; none for an unpin
    GbkText options_;
    IniDocument& settings_;
    MsgBoxNotifier notifier_;
};

// The executable's file name, for the usage text.
GbkText ProgramName() {
    std::wstring name = filestore::ProgramFile();
    const auto cut = name.find_last_of(L'\\');
    if (cut != std::wstring::npos) name.erase(0, cut + 1);
    return wintext::Narrow(name.empty() ? L"Varnock.exe" : name);
}

// The usage text asked for, or after a usage error (its style then the error's).
int ShowUsage(ui::Kit& kit, const GbkText& problem, const steam::RegionCatalogue& catalogue,
              const char* title, int code) {
    ui::MsgBox(kit, steam::UsageText(problem, catalogue, ProgramName()), title,
               code == steam::kExitUsageError ? steam::kStyleError : steam::kStyleInformation);
    return code;
}

// One latency round over every region, as the window's column measures it; gives
// the region that answered fastest, or none when none answered.
std::optional<std::size_t> MeasureFastestRegion(const steam::RegionCatalogue& catalogue) {
    const steam::ProbePlan plan = steam::BuildProbePlan(catalogue);
    std::mutex mutex;
    std::condition_variable delivered;
    std::vector<steam::ProbeResult> results(plan.targets.size());
    std::size_t outcomes = 0;
    steam::CmProber prober([&](const steam::ProbeOutcome& outcome) {
        const std::lock_guard<std::mutex> lock(mutex);
        if (outcome.index < results.size()) results[outcome.index] = outcome.result;
        ++outcomes;
        delivered.notify_one();
    });
    if (prober.Start(steam::PlanEndpoints(plan), steam::kProbeTimeoutMs) != 0) {
        std::unique_lock<std::mutex> lock(mutex);
        delivered.wait_for(lock, std::chrono::milliseconds(steam::kProbeTimeoutMs + kRoundSlackMs),
                           [&] { return outcomes >= results.size(); });
    }
    prober.Cancel();  // waits for an outcome being delivered: results are ours now
    return steam::FastestRegion(steam::SummariseRegions(plan, results));
}

}  // namespace

std::vector<std::wstring> CommandLineArguments() {
    std::vector<std::wstring> arguments;
    // Shell32 is loaded only when there is more than the program's own name: a
    // plain start does without it. The name is quoted, or ends at a space or TAB.
    const wchar_t* line = GetCommandLineW();
    if (*line == L'"') {
        ++line;
        while (*line && *line != L'"') ++line;
        if (*line) ++line;
    } else {
        while (*line && *line != L' ' && *line != L'\t') ++line;
    }
    while (*line == L' ' || *line == L'\t') ++line;
    if (!*line) return arguments;

    int count = 0;
    LPWSTR* argv = sysdll::CommandLineToArgvW(GetCommandLineW(), &count);
    if (!argv) return arguments;
    for (int i = 1; i < count; ++i) arguments.emplace_back(argv[i]);
    LocalFree(argv);
    return arguments;
}

int RunCommandLine(ui::Kit& kit, const std::vector<std::wstring>& arguments) {
    // The settings document holds the whole file, so saving keeps its other keys;
    // its [Server] and [Host] sections mend or extend the region list.
    IniDocument settings;
    const GbkText saved = LoadLaunchOptions(settings);
    const steam::RegionCatalogue catalogue = steam::MergeUserRegions(settings);

    // Region names and options are the program's CP936 text. A character without a
    // CP936 form would reach Steam as "?": that is a usage error, not a guess.
    std::vector<GbkText> args;
    for (const std::wstring& argument : arguments) {
        GbkText text;
        if (!wintext::NarrowExactly(argument, &text)) {
            return ShowUsage(kit, texts::kUnusableCharacter, catalogue, texts::kUsageErrorTitle,
                             steam::kExitUsageError);
        }
        args.push_back(std::move(text));
    }

    const steam::CommandLineRequest request = steam::ParseCommandLine(args, catalogue);
    switch (request.kind) {
        case steam::CommandLineKind::kWindow:
            return steam::kExitRunFailed;  // not reached: the caller had arguments
        case steam::CommandLineKind::kHelp:
            return ShowUsage(kit, GbkText(), catalogue, texts::kUsageTitle, steam::kExitStarted);
        case steam::CommandLineKind::kUsageError:
            return ShowUsage(kit, request.problem, catalogue, texts::kUsageErrorTitle,
                             steam::kExitUsageError);
        case steam::CommandLineKind::kRun:
            break;
    }

    std::optional<steam::Region> region;
    steam::RunKind kind = steam::RunKind::kPin;
    switch (request.action) {
        case steam::CommandLineAction::kPin:
            if (request.region) region = catalogue.Regions()[*request.region];
            break;
        case steam::CommandLineAction::kPinFastest: {
            // Nothing changes unless some region answered: not even Steam is stopped.
            const std::optional<std::size_t> fastest = MeasureFastestRegion(catalogue);
            if (!fastest) {
                ui::MsgBox(kit, texts::kNoRegionAnswered, texts::kMeasureFailedTitle,
                           steam::kStyleWarning);
                return steam::kExitRunFailed;
            }
            region = catalogue.Regions()[*fastest];
            break;
        }
        case steam::CommandLineAction::kUnpin:
            kind = steam::RunKind::kUnpin;
            break;
    }

    ShortcutHost host(kit, std::move(region), request.options.value_or(saved), settings);
    steam::WinSteamSystem system(ui::WaitDispatching, ui::DispatchPendingMessages);
    steam::StartRunner runner;
    const steam::RunOutcome outcome = runner.Run(host, system, kind);
    return outcome == steam::RunOutcome::kLaunched ? steam::kExitStarted : steam::kExitRunFailed;
}

}  // namespace app
