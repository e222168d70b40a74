// The program started from a desktop shortcut: "--region <name, number or fastest>
// [--options <launch options>]" pins the region and "--unpin" takes the pin back,
// then Steam is started without the window, with the same steps and messages as
// the window's.
#pragma once

#include <string>
#include <vector>

#include "ui/kit.h"

namespace app {

// The arguments after the program's own name, as Windows splits them.
std::vector<std::wstring> CommandLineArguments();

// Runs the arguments (not empty) and gives the exit code: 0 when Steam was started
// (the process ends inside the run then), 1 when the run stopped at a failure
// after its message, 2 for a usage error after its box. Message boxes are made
// with kit and have no owner; the main window never shows.
int RunCommandLine(ui::Kit& kit, const std::vector<std::wstring>& arguments);

}  // namespace app
