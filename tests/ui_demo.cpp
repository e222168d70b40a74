// The main window's layout built with the UI layer alone, for looking at it
// (screenshots at several DPIs) without the rest of the program. Its own options:
//   --select N   select row N (1-9) after start
//   --msgbox     open a message box once the window is up
#include <windows.h>
// The headers below need windows.h first.
#include <commctrl.h>
#include <shellapi.h>

#include <cwchar>
#include <string>

#include "settings/server_catalogue.h"
#include "ui/kit.h"

namespace {

const char kYaHei[] = "\xCE\xA2\xC8\xED\xD1\xC5\xBA\xDA";  // 微软雅黑
const char kRegionHeader[] = "\xB5\xD8\xC7\xF8";           // 地区
const char kStartCaption[] =
    "\xC6\xF4\xB6\xAF"
    "Steam";                               // 启动Steam
const char kAbout[] = "\xB9\xD8\xD3\xDA";  // 关于
const char kPickFirst[] =                  // 请先在列表中选择一个地区。
    "\xC7\xEB\xCF\xC8\xD4\xDA\xC1\xD0\xB1\xED\xD6\xD0\xD1\xA1\xD4\xF1\xD2\xBB\xB8\xF6\xB5\xD8"
    "\xC7\xF8\xA1\xA3";
const char kChosen[] = "\xD2\xD1\xD1\xA1\xD4\xF1\xA3\xBA";           // 已选择：
const char kOptions[] = "\xC6\xF4\xB6\xAF\xD1\xA1\xCF\xEE\xA3\xBA";  // 启动选项：
const char kDemoNote[] =  // Varnock 演示：按“启动Steam”查看所选地区。
    "Varnock \xD1\xDD\xCA\xBE\xA3\xBA\xB0\xB4\xA1\xB0\xC6\xF4\xB6\xAF"
    "Steam"
    "\xA1\xB1\xB2\xE9\xBF\xB4\xCB\xF9\xD1\xA1\xB5\xD8\xC7\xF8\xA1\xA3";

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    int selectRow = 0;
    bool showBox = false;
    int argc = 0;
    if (wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc)) {
        for (int i = 1; i < argc; ++i) {
            if (std::wcscmp(argv[i], L"--select") == 0 && i + 1 < argc) {
                selectRow = static_cast<int>(std::wcstol(argv[++i], nullptr, 10));
            } else if (std::wcscmp(argv[i], L"--msgbox") == 0) {
                showBox = true;
            }
        }
        LocalFree(argv);
    }

    ui::InitKit(kYaHei, 12);
    ui::Window window;
    window.Create("Varnock", 266, 318);
    window.Bind(ui::MakeArgb(236, 236, 236, 255), 7, 255);

    ui::Label backdrop;
    backdrop.Create(window, 0, 31, 252, 188);
    backdrop.SetColors(ui::MakeArgb(255, 255, 255, 180), ui::MakeArgb(255, 255, 255, 80), 1);
    backdrop.SetFocusable(false);

    ui::ListView regions;
    regions.Create(window, 8, 36, 216, 209, ui::MakeArgb(0, 0, 0, 255),
                   ui::MakeArgb(255, 255, 255, 255));
    regions.AddColumn(kRegionHeader, 200);
    regions.Refresh();

    ui::EditBox options;
    ui::Button start;
    start.Create(window, 8, 253, 72, 24, kStartCaption);
    start.OnClick([&](const ui::EventArgs&) {
        const int row = regions.SelectedRow();
        if (row == 0) {
            ui::MsgBox(window.Handle(), kPickFirst, "", steam::kStyleInformation);
            return;
        }
        ui::MsgBox(
            window.Handle(),
            std::string(kChosen) + regions.CellText(row) + "\r\n" + kOptions + options.Text(), "",
            steam::kStyleInformation);
    });
    options.Create(window, 88, 253, 136, 24, "-udp -nofriendsui");

    ui::Menu about;
    about.AddItem(kAbout, [&] { ui::MsgBox(window.Handle(), kDemoNote, "Varnock", 0); });
    regions.OnRightButtonUp([&](const ui::EventArgs&) { about.PopupAtCursor(window); });

    for (const CmHostRow& row : CmHostTable()) regions.AddRow(row.region);
    regions.Refresh();
    if (selectRow > 0) {
        LVITEMW item{};
        item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        item.state = LVIS_SELECTED | LVIS_FOCUSED;
        SendMessageW(regions.Handle(), LVM_SETITEMSTATE, static_cast<WPARAM>(selectRow - 1),
                     reinterpret_cast<LPARAM>(&item));
    }

    window.SetEscapeCloses(1);
    window.Show(1);
    if (showBox) {
        ui::WaitDispatching(400);
        ui::MsgBox(window.Handle(), kPickFirst, "", steam::kStyleInformation);
    }
    ui::RunMessageLoop(window);
    return 0;
}
