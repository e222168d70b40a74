// The program's only window: the region list, the start button, the launch-options
// box and the About menu, laid out in 96-DPI units.
#pragma once

#include "settings/ini_document.h"
#include "ui/kit.h"

namespace ui {

// The maker's home page, opened by the About item.
constexpr char kHomePageAddress[] = "https://github.com/varnock/varnock";

// The objects the window is built from; they belong to the program and outlive it.
struct MainWindowParts {
    Window& mainWindow;
    Label& backdropLabel;
    ListView& regionList;
    Button& startButton;
    EditBox& launchOptionsBox;
    IniDocument& catalogue;
    IniDocument& settings;
    Menu& aboutMenu;
};

// Title, size and look of the host window.
extern const char kMainWindowTitle[];
constexpr int kMainWidth96 = 266;
constexpr int kMainHeight96 = 318;
void ApplyMainWindowSettings(Window& window);

// Creates and fills the controls and connects the handlers; onStart gets the start
// button's click (with the event values unchanged).
void SetUpMainWindow(MainWindowParts& parts, EventHandler onStart);

// Opens the home page in the user's browser, through Explorer.
void OpenHomePage();

}  // namespace ui
