// The program with its window: the UI kit, the main window, the message boxes of
// the start run, the system the run works on and the runner that keeps one run at
// a time. wWinMain owns the program object; its parts live from its construction
// to End. UI thread only.
#pragma once

#include <memory>
#include <optional>

#include "app/msg_box_notifier.h"
#include "settings/gbk_text.h"
#include "steam/start_workflow.h"
#include "steam/win/win_steam_system.h"
#include "ui/main_window.h"

namespace app {

// The window's program; it is also the start run's host.
class Program : public steam::StartWorkflowHost {
  public:
    Program();
    ~Program() override;
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Builds the window and shows it; false when it cannot be made (the kit's
    // window classes included).
    bool Start();
    // Runs the window's messages until it is closed.
    void Run();

    // Ends the program's parts (in the reverse order of their creation, the kit
    // last) and ends the process with exitCode. The main window's system window is
    // left to the end of the process, with the kit's fonts its controls hold: a
    // shown top-level window is hidden before it is destroyed, and under Wine
    // without a window manager that hide waits 2 s for the manager's reply. Does
    // not return; safe to call from inside an event handler.
    [[noreturn]] void End(int exitCode);

    // steam::StartWorkflowHost
    std::optional<steam::Region> SelectedRegion() override;
    bool RegionWentUnanswered(const steam::Region& region) override;
    GbkText LaunchOptions() override;
    void SaveLaunchOptions(const GbkText& options) override;
    void SetBusy(bool busy) override;
    void ShowStatus(const GbkText& status) override;
    steam::Notifier& Notifier() override;
    void EndProgram(int exitCode) override;

  private:
    // The kit, the window, the notifier, the system and the runner; created in
    // their declared order and ended in the reverse order, by their destructors.
    struct Parts;

    // One run at a time, pin or unpin: the runner ignores a call made during a run.
    void StartRun(steam::RunKind kind);
    std::optional<std::size_t> ReadPinnedRegion() const;

    std::unique_ptr<Parts> parts_;
};

}  // namespace app
