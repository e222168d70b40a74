// The program's main window, made by the program's own set-up, for looking at it
// (screenshots at several DPIs) without the rest of the program: the start button
// shows what a run would use instead of starting one. Its own options:
//   --select N   select row N (1-9) after start
//   --msgbox     open a message box once the window is up
#include <windows.h>
// The headers below need windows.h first.
#include <commctrl.h>
#include <shellapi.h>

#include <cwchar>
#include <string>

#include "main_window_access.h"
#include "settings/ini_document.h"
#include "steam/notifier.h"
#include "ui/kit.h"
#include "ui/main_window.h"

namespace {

const char kYaHei[] = "\xCE\xA2\xC8\xED\xD1\xC5\xBA\xDA";  // 微软雅黑
const char kPickFirst[] =  // 请先在列表中选择一个地区。
    "\xC7\xEB\xCF\xC8\xD4\xDA\xC1\xD0\xB1\xED\xD6\xD0\xD1\xA1\xD4\xF1\xD2\xBB\xB8\xF6\xB5\xD8"
    "\xC7\xF8\xA1\xA3";
const char kChosen[] = "\xD2\xD1\xD1\xA1\xD4\xF1\xA3\xBA";           // 已选择：
const char kOptions[] = "\xC6\xF4\xB6\xAF\xD1\xA1\xCF\xEE\xA3\xBA";  // 启动选项：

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

    ui::Kit kit(kYaHei, 12);
    ui::MainWindow main(kit);
    ui::ListView& regions = ui::MainWindowTestAccess::RegionList(main);
    ui::EditBox& options = ui::MainWindowTestAccess::LaunchOptionsBox(main);
    // The program's own window; only the start button shows what a run would use.
    ui::MainWindowHooks hooks;
    hooks.onStart = [&](const ui::EventArgs&) {
        const std::optional<int> row = regions.SelectedRow();
        if (!row) {
            ui::MsgBox(main.Host(), kPickFirst, "", steam::kStyleInformation);
            return;
        }
        ui::MsgBox(
            main.Host(),
            std::string(kChosen) + regions.CellText(*row) + "\r\n" + kOptions + options.Text(), "",
            steam::kStyleInformation);
    };
    main.Create(std::move(hooks));
    if (selectRow > 0) {
        LVITEMW item{};
        item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        item.state = LVIS_SELECTED | LVIS_FOCUSED;
        SendMessageW(regions.Handle(), LVM_SETITEMSTATE, static_cast<WPARAM>(selectRow - 1),
                     reinterpret_cast<LPARAM>(&item));
    }

    main.Show();
    if (showBox) {
        ui::WaitDispatching(400);
        ui::MsgBox(main.Host(), kPickFirst, "", steam::kStyleInformation);
    }
    ui::RunMessageLoop(main.Host());
    return 0;
}
