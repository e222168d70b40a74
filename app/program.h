// The program-wide objects: created once at process start, ended once by
// EndProgram, used everywhere else by reference. UI thread only.
#pragma once

#include <windows.h>

#include <optional>

#include "settings/ini_document.h"
#include "steam/region_catalogue.h"
#include "ui/kit.h"
#include "ui/latency_column.h"

namespace app {

// Each object is created by CreateProgramObjects and ended by EndProgram, both in
// the order of the members below; program.cpp walks them as one list that names
// every member, so a new member does not compile until it has its place there.
struct ProgramObjects {
    std::optional<ui::Window> mainWindow;
    std::optional<ui::Label> backdropLabel;
    std::optional<ui::ListView> regionList;
    std::optional<ui::Button> startButton;
    std::optional<ui::EditBox> launchOptionsBox;
    std::optional<ui::StatusText> statusLine;
    std::optional<steam::RegionCatalogue> catalogue;  // built-in regions and the user's
    std::optional<IniDocument> settings;              // Steam_parameter.ini
    std::optional<ui::Menu> aboutMenu;
    std::optional<ui::LatencyColumn> latency;  // the list's latency column and its probes
    HWND hostWindow = nullptr;                 // the main window's system window, once created
};

// Creates the objects; called once, before anything else of the program.
void CreateProgramObjects();
ProgramObjects& Program();

// Ends the objects in creation order and ends the process with exitCode.
// Does not return; safe to call from inside an event handler.
[[noreturn]] void EndProgram(int exitCode);

}  // namespace app
