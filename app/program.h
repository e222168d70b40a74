// The program with its window: the main window, the message boxes of the start
// run and the system the run works on, owned by one object that lives from the
// start of the process to EndProgram. UI thread only.
#pragma once

#include <optional>

#include "app/msg_box_notifier.h"
#include "settings/gbk_text.h"
#include "steam/start_workflow.h"
#include "steam/win/win_steam_system.h"
#include "ui/main_window.h"

namespace app {

// The window's program; it is also the start run's host. Its members are created
// in their declared order and end in the reverse order, by their destructors.
class Program : public steam::StartWorkflowHost {
  public:
    Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Builds the window and shows it; false when it cannot be made.
    bool Start();
    // Runs the window's messages until it is closed.
    void Run();
    // For a process that ends right after: lets go of the main window's system
    // window without hiding or destroying it (see ui::Window::LeaveToProcessEnd).
    void LeaveWindowToProcessEnd();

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
    // One run at a time, pin or unpin: the workflow ignores a call made during a run.
    void StartRun(steam::RunKind kind);
    std::optional<GbkText> ReadPinnedRegion() const;

    ui::MainWindow window_;
    MsgBoxNotifier notifier_;
    steam::WinSteamSystem system_;
};

// Creates the program object; called once, before anything else of the program.
Program& CreateProgram();

// Ends the program object (its members in the reverse order of their creation)
// and ends the process with exitCode. The main window's system window is left to
// the end of the process: a shown top-level window is hidden before it is
// destroyed, and under Wine without a window manager that hide waits 2 s for the
// manager's reply. Does not return; safe to call from inside an event handler.
[[noreturn]] void EndProgram(int exitCode);

}  // namespace app
