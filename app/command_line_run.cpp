// The start run for a shortcut: the same workflow as the button, over the same
// system, with the region and options from the command line.
#include "app/command_line_run.h"

#include <windows.h>

#include <optional>

#include "platform/win_text.h"
#include "settings/ini_document.h"
#include "settings/launch_settings.h"
#include "settings/server_catalogue.h"
#include "steam/command_line.h"
#include "steam/start_workflow.h"
#include "steam/win/win_steam_system.h"
#include "ui/kit.h"
#include "ui/system_dlls.h"

namespace app {
namespace {

// "参数中有无法使用的字符" (an argument holds a character that cannot be used)
constexpr char kUnusableCharacter[] =
    "\xB2\xCE\xCA\xFD\xD6\xD0\xD3\xD0\xCE\xDE\xB7\xA8\xCA\xB9\xD3\xC3\xB5\xC4\xD7\xD6\xB7\xFB";

// What the run needs from around it, without a window.
class ShortcutHost : public steam::StartWorkflowHost {
  public:
    ShortcutHost(GbkText region, GbkText options, IniDocument& settings)
        : region_(std::move(region)),
          options_(std::move(options)),
          settings_(settings),
          notifier_(nullptr) {}

    bool HasSelectedRegion() override { return true; }
    GbkText SelectedRegion() override { return region_; }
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
    GbkText region_;
    GbkText options_;
    IniDocument& settings_;
    ui::MsgBoxNotifier notifier_;
};

// The executable's file name, for the usage text.
GbkText ProgramName() {
    wchar_t path[MAX_PATH] = {};
    const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring name(path, n);
    const auto cut = name.find_last_of(L'\\');
    if (cut != std::wstring::npos) name.erase(0, cut + 1);
    return wintext::Narrow(name.empty() ? L"Varnock.exe" : name);
}

int ShowUsage(const GbkText& problem, const IniDocument& catalogue, const char* title, int code) {
    ui::MsgBox(nullptr, steam::UsageText(problem, catalogue, ProgramName()), title,
               steam::kStyleInformation);
    return code;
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
    LPWSTR* argv = ui::sysdll::CommandLineToArgvW(GetCommandLineW(), &count);
    if (!argv) return arguments;
    for (int i = 1; i < count; ++i) arguments.emplace_back(argv[i]);
    LocalFree(argv);
    return arguments;
}

int RunCommandLine(const std::vector<std::wstring>& arguments) {
    IniDocument catalogue;
    catalogue.LoadText(GbkText(ServerCatalogue()));

    // Region names and options are the program's CP936 text. A character without a
    // CP936 form would reach Steam as "?": that is a usage error, not a guess.
    std::vector<GbkText> args;
    for (const std::wstring& argument : arguments) {
        GbkText text;
        if (!wintext::NarrowExactly(argument, &text)) {
            return ShowUsage(kUnusableCharacter, catalogue, steam::kUsageErrorTitle,
                             steam::kExitUsageError);
        }
        args.push_back(std::move(text));
    }

    const steam::CommandLineRequest request = steam::ParseCommandLine(args, catalogue);
    switch (request.kind) {
        case steam::CommandLineKind::kWindow:
            return steam::kExitRunFailed;  // not reached: the caller had arguments
        case steam::CommandLineKind::kHelp:
            return ShowUsage(GbkText(), catalogue, steam::kUsageTitle, steam::kExitStarted);
        case steam::CommandLineKind::kUsageError:
            return ShowUsage(request.problem, catalogue, steam::kUsageErrorTitle,
                             steam::kExitUsageError);
        case steam::CommandLineKind::kRun:
            break;
    }

    // The settings document holds the whole file, so saving keeps its other keys.
    IniDocument settings;
    const GbkText saved = LoadLaunchOptions(settings);
    ShortcutHost host(request.region, request.options.value_or(saved), settings);
    steam::WinSteamSystem system(catalogue, host.Notifier(), ui::WaitDispatching,
                                 ui::DispatchPendingMessages);
    const steam::RunOutcome outcome = steam::StartWorkflow(host, system);
    return outcome == steam::RunOutcome::kLaunched ? steam::kExitStarted : steam::kExitRunFailed;
}

}  // namespace app
