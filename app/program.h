// The program-wide objects: created once at process start, destroyed once by
// EndProgram, used everywhere else by reference. UI thread only.
#pragma once

#include <memory>

#include "settings/ini_document.h"
#include "ui/kit.h"
#include "ui/latency_column.h"

namespace app {

struct ProgramObjects {
    ui::Window mainWindow;
    ui::Label backdropLabel;
    ui::ListView regionList;
    ui::Button startButton;
    ui::EditBox launchOptionsBox;
    IniDocument catalogue;  // the built-in region catalogue
    IniDocument settings;   // Steam_parameter.ini
    ui::Menu aboutMenu;
    ui::LatencyColumn latency;  // the list's latency column and its probes
    HWND hostWindow = nullptr;
};

// Creates the objects; called once, before anything else of the program.
void CreateProgramObjects();
ProgramObjects& Program();

// Destroys the objects in creation order and ends the process with exitCode.
// Does not return; safe to call from inside an event handler.
[[noreturn]] void EndProgram(int exitCode);

}  // namespace app
