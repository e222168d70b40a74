// Entry point: with a shortcut's arguments, the start run without the window;
// otherwise build the window, run it until it is closed or Steam has been
// started, and end with exit code 0 (kExitNoWindow when the window cannot be
// made).
#include <windows.h>

#include <string>
#include <vector>

#include "app/command_line_run.h"
#include "app/program.h"
#include "platform/system_dlls.h"
#include "platform/win_text.h"
#include "steam/command_line.h"
#include "ui/kit.h"
#include "varnock_texts.h"

namespace {

// Exit code when the window classes or the main window cannot be created; none of
// the codes of a shortcut's run.
constexpr int kExitNoWindow = 3;
static_assert(kExitNoWindow != steam::kExitStarted && kExitNoWindow != steam::kExitRunFailed &&
              kExitNoWindow != steam::kExitUsageError);
// Without its window the program can do nothing: it says so and ends (its
// program object's parts first, where there is one). The system's message box,
// since ours needs the window classes that may be missing.
[[noreturn]] void EndWithoutWindow(app::Program* program) {
    MessageBoxW(nullptr, wintext::Widen(texts::kNoWindow).c_str(),
                wintext::Widen(texts::kRunFailedTitle).c_str(),
                MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
    if (program) program->End(kExitNoWindow);
    ExitProcess(static_cast<UINT>(kExitNoWindow));
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    sysdll::RestrictDllSearchToSystem32();
    // A desktop shortcut's arguments: the start run without the window.
    const std::vector<std::wstring> arguments = app::CommandLineArguments();
    if (!arguments.empty()) {
        // Its messages are our own boxes, which need the kit's window classes.
        ui::Kit kit;
        if (!kit.Ready()) EndWithoutWindow(nullptr);
        return app::RunCommandLine(kit, arguments);
    }
    // Ends with the process: End does not return.
    app::Program program;
    if (!program.Start()) EndWithoutWindow(&program);
    program.Run();
    program.End(0);
}
