// The UI layer on real windows under Wine: the host window's size, place and
// caption, the fade, Escape and Tab, the controls' texts and events, the kit font.
#include <windows.h>
// The headers below need windows.h first.
#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/system_dlls.h"
#include "platform/win_text.h"
#include "settings/ini_document.h"
#include "steam/region_catalogue.h"
#include "ui/gdi.h"
#include "ui/kit.h"
#include "ui/kit_internal.h"
#include "ui/main_window.h"
#include "ui_program_window.h"

namespace {

const char kYaHei[] = "\xCE\xA2\xC8\xED\xD1\xC5\xBA\xDA";  // 微软雅黑
// The nine region names (CP936), in list order, from the built-in data.
const char* Region(std::size_t i) { return steam::BuiltInRegions().Regions()[i].name.c_str(); }
const char kRegionHeader[] = "\xB5\xD8\xC7\xF8";  // 地区
const char kStartCaption[] =
    "\xC6\xF4\xB6\xAF"
    "Steam";  // 启动Steam

// The start button where the main window has it, in 96-DPI units.
ui::ControlSetup StartButton() {
    ui::ControlSetup setup;
    setup.x96 = 8;
    setup.y96 = 253;
    setup.width96 = 72;
    setup.height96 = 24;
    setup.text = kStartCaption;
    return setup;
}

// 96-DPI units to device pixels at the window's DPI, as the kit places things.
int ScaleFor(const ui::Window& window, int px96) {
    return ui::detail::ScaleBy(px96, ui::detail::DpiForWindow(window.Handle()));
}

// Dispatches the thread's messages for a while (posted input, timers, paints).
void Pump(unsigned ms = 30) { ui::WaitDispatching(ms); }

POINT ScreenPoint(HWND hwnd, int x, int y) {
    POINT pt{x, y};
    ClientToScreen(hwnd, &pt);
    return pt;
}

// Posts a key press (down and up) to a control, as the keyboard would.
void PostKey(HWND hwnd, WPARAM key) {
    PostMessageW(hwnd, WM_KEYDOWN, key, 1);
    PostMessageW(hwnd, WM_KEYUP, key, 1 | (1u << 30) | (1u << 31));
}

void PostClick(HWND hwnd, UINT down, UINT up, int x, int y) {
    const LPARAM at = MAKELPARAM(x, y);
    PostMessageW(hwnd, down, down == WM_LBUTTONDOWN ? MK_LBUTTON : MK_RBUTTON, at);
    PostMessageW(hwnd, up, 0, at);
}

void SelectRow(HWND list, int row) {
    LVITEMW item{};
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    item.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
}

// The version resource of a module file: its fixed part and its strings.
struct VersionResource {
    DWORD fileMs = 0, fileLs = 0, productMs = 0, productLs = 0;
    std::wstring productName, fileVersion, productVersion;
};

std::wstring QueryString(const std::vector<char>& block, const wchar_t* name) {
    const std::wstring key = std::wstring(L"\\StringFileInfo\\080404B0\\") + name;
    wchar_t* text = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(block.data(), key.c_str(), reinterpret_cast<void**>(&text), &length)) {
        return L"(missing)";
    }
    return text;
}

::testing::AssertionResult ReadVersionResource(const std::wstring& path, VersionResource* out) {
    std::vector<char> block(GetFileVersionInfoSizeW(path.c_str(), nullptr));
    if (block.empty() ||
        !GetFileVersionInfoW(path.c_str(), 0, static_cast<DWORD>(block.size()), block.data())) {
        return ::testing::AssertionFailure() << "no version information in the file";
    }
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length)) {
        return ::testing::AssertionFailure() << "no fixed version information";
    }
    out->fileMs = fixed->dwFileVersionMS;
    out->fileLs = fixed->dwFileVersionLS;
    out->productMs = fixed->dwProductVersionMS;
    out->productLs = fixed->dwProductVersionLS;
    out->productName = QueryString(block, L"ProductName");
    out->fileVersion = QueryString(block, L"FileVersion");
    out->productVersion = QueryString(block, L"ProductVersion");
    return ::testing::AssertionSuccess();
}

// The version that CMake's project() gives ("1.2.3"), as the four 16-bit parts of
// a file version; parts not given are 0.
std::vector<WORD> ProjectVersionParts() {
    std::vector<WORD> parts;
    const std::string text = VARNOCK_PROJECT_VERSION;
    std::size_t from = 0;
    while (from <= text.size()) {
        const std::size_t dot = std::min(text.find('.', from), text.size());
        parts.push_back(static_cast<WORD>(std::stoul(text.substr(from, dot - from))));
        from = dot + 1;
    }
    parts.resize(4, 0);
    return parts;
}

// Common Controls are not imported but loaded by name from System32 at run time.
// The manifest's activation context must still turn that name into version 6,
// the side-by-side assembly in WinSxS (the file in System32 is version 5), and
// the kit's controls must run on that module. (Wine's comctl32 reports 5.81 from
// DllGetVersion for both, so the assembly is told by where it lives.) First in
// the file: once any comctl32 is loaded, Wine hands out that one for every name.
TEST(Resources, CommonControlsSixAreLoadedThroughTheManifest) {
    const ui::Kit kit(kYaHei, 12);
    HMODULE comctl = sysdll::LoadFromSystem32(L"comctl32.dll");
    ASSERT_NE(comctl, nullptr);
    wchar_t path[MAX_PATH] = {};
    ASSERT_GT(GetModuleFileNameW(comctl, path, MAX_PATH), 0u);
    std::wstring lower(path);
    CharLowerW(lower.data());
    EXPECT_NE(lower.find(L"\\winsxs\\"), std::wstring::npos) << path;
    EXPECT_NE(lower.find(L"microsoft.windows.common-controls_6595b64144ccf1df_6.0."),
              std::wstring::npos)
        << path;

    WNDCLASSEXW list{};
    list.cbSize = sizeof(list);
    ASSERT_TRUE(GetClassInfoExW(comctl, WC_LISTVIEWW, &list));
    HMODULE owner = nullptr;
    ASSERT_TRUE(GetModuleHandleExW(
        GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
        reinterpret_cast<LPCWSTR>(list.lpfnWndProc), &owner));
    EXPECT_EQ(owner, comctl);
}

// The resources this binary carries are the program's: its manifest must be in
// force, its icon must have the large image, its version must be readable.
// (Wine reports every process as per-monitor DPI aware, so the manifest's DPI
// entries cannot be told apart here.)
TEST(Resources, ManifestIconAndVersionAreInForce) {
    // Common controls 6 come only through the manifest's dependency; only their
    // button answers BCM_GETIDEALSIZE.
    HWND button = CreateWindowExW(0, WC_BUTTONW, L"Varnock", WS_POPUP | BS_PUSHBUTTON, 0, 0, 10, 10,
                                  nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(button, nullptr);
    SIZE ideal{};
    EXPECT_TRUE(SendMessageW(button, BCM_GETIDEALSIZE, 0, reinterpret_cast<LPARAM>(&ideal)));
    EXPECT_GT(ideal.cx, 0);
    DestroyWindow(button);

    HICON icon = static_cast<HICON>(
        LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1), IMAGE_ICON, 256, 256, 0));
    ASSERT_NE(icon, nullptr);
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(icon, &info));
    BITMAP bm{};
    GetObjectW(info.hbmColor, sizeof(bm), &bm);
    EXPECT_EQ(bm.bmWidth, 256);
    EXPECT_EQ(bm.bmBitsPixel, 32);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    DestroyIcon(icon);

    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    VersionResource version;
    ASSERT_TRUE(ReadVersionResource(path, &version));
    EXPECT_EQ(version.productName, L"Varnock");
}

// The version users see in the file's properties is the one number kept in
// CMake's project(): in the fixed part and in the strings, of the program file
// itself and of this binary, which carries the same resources.
TEST(Resources, VersionIsTheProjectVersion) {
    const std::vector<WORD> parts = ProjectVersionParts();
    const DWORD ms = MAKELONG(parts[1], parts[0]);
    const DWORD ls = MAKELONG(parts[3], parts[2]);
    std::wstring fourParts;
    for (WORD part : parts) fourParts += (fourParts.empty() ? L"" : L".") + std::to_wstring(part);
    const std::wstring asGiven = wintext::Widen(VARNOCK_PROJECT_VERSION);

    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    for (const std::wstring& path : {std::wstring(VARNOCK_PROGRAM_EXE), std::wstring(self)}) {
        SCOPED_TRACE(wintext::Narrow(path));
        VersionResource version;
        ASSERT_TRUE(ReadVersionResource(path, &version));
        EXPECT_EQ(version.fileMs, ms);
        EXPECT_EQ(version.fileLs, ls);
        EXPECT_EQ(version.productMs, ms);
        EXPECT_EQ(version.productLs, ls);
        EXPECT_EQ(version.fileVersion, fourParts);
        EXPECT_EQ(version.productVersion, asGiven);
        EXPECT_EQ(version.productName, L"Varnock");
    }
}

using uitest::ProgramWindow;

class MainWindowTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(program.Build()); }

    HWND Host() const { return window.Handle(); }

    ui::Kit kit{kYaHei, 12};
    ProgramWindow program{kit};
    ui::Window& window = program.window;
    ui::Label& backdrop = program.backdrop;
    ui::ListView& list = program.list;
    ui::Button& button = program.button;
    ui::EditBox& edit = program.edit;
};

TEST_F(MainWindowTest, ControlsCarryTheProgramsTextsAndData) {
    wchar_t text[64] = {};
    GetWindowTextW(button.Handle(), text, 64);
    EXPECT_EQ(wintext::Narrow(text), kStartCaption);
    HDITEMW column{};
    column.mask = HDI_TEXT;
    column.pszText = text;
    column.cchTextMax = 64;
    ASSERT_TRUE(SendMessageW(ListView_GetHeader(list.Handle()), HDM_GETITEMW, 0,
                             reinterpret_cast<LPARAM>(&column)));
    EXPECT_EQ(wintext::Narrow(text), kRegionHeader);
    EXPECT_EQ(ListView_GetItemCount(list.Handle()),
              static_cast<int>(steam::BuiltInRegions().Size()));
    EXPECT_EQ(edit.Text(), "-udp -nofriendsui");  // no settings file beside the test
}

TEST_F(MainWindowTest, ClientAreaIsTheLayoutSizeCentredInTheWorkArea) {
    RECT client;
    GetClientRect(Host(), &client);
    EXPECT_EQ(client.right, ScaleFor(window, 266));
    EXPECT_EQ(client.bottom, ScaleFor(window, 318));

    RECT outer;
    GetWindowRect(Host(), &outer);
    RECT work;
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    EXPECT_NEAR((outer.left + outer.right) / 2, (work.left + work.right) / 2, 1);
    EXPECT_NEAR((outer.top + outer.bottom) / 2, (work.top + work.bottom) / 2, 1);

    // Not resizable, no maximise but minimise (the system menu's, the taskbar
    // button's), an unowned window with a taskbar button, the title and an icon.
    const LONG style = GetWindowLongW(Host(), GWL_STYLE);
    EXPECT_FALSE(style & (WS_THICKFRAME | WS_MAXIMIZEBOX));
    EXPECT_TRUE(style & WS_MINIMIZEBOX);
    EXPECT_TRUE(GetWindowLongW(Host(), GWL_EXSTYLE) & WS_EX_APPWINDOW);
    EXPECT_EQ(GetWindow(Host(), GW_OWNER), nullptr);
    wchar_t title[32] = {};
    GetWindowTextW(Host(), title, 32);
    EXPECT_STREQ(title, L"Varnock");
    EXPECT_NE(SendMessageW(Host(), WM_GETICON, ICON_SMALL, 0), 0);
    EXPECT_NE(SendMessageW(Host(), WM_GETICON, ICON_BIG, 0), 0);
}

TEST_F(MainWindowTest, ControlsSitAtTheirScaledPlaces) {
    struct Case {
        HWND hwnd;
        int x, y, width, height;
    } cases[] = {
        {backdrop.Handle(), 0, 30, 266, 288},  // the whole client area under the caption
        {list.Handle(), 8, 36, 216, 209},
        {button.Handle(), 8, 253, 72, 24},
        {edit.Handle(), 88, 253, 136, 24},
    };
    for (const auto& c : cases) {
        RECT r;
        GetWindowRect(c.hwnd, &r);
        MapWindowPoints(nullptr, Host(), reinterpret_cast<POINT*>(&r), 2);
        EXPECT_EQ(r.left, ScaleFor(window, c.x)) << c.x << "," << c.y;
        EXPECT_EQ(r.top, ScaleFor(window, c.y)) << c.x << "," << c.y;
        EXPECT_EQ(r.right - r.left, ScaleFor(window, c.width)) << c.x << "," << c.y;
        EXPECT_EQ(r.bottom - r.top, ScaleFor(window, c.height)) << c.x << "," << c.y;
    }
    // Each later control lies above the earlier ones: the list over the label.
    HWND above = GetWindow(backdrop.Handle(), GW_HWNDPREV);
    bool listAbove = false;
    for (; above; above = GetWindow(above, GW_HWNDPREV)) listAbove |= above == list.Handle();
    EXPECT_TRUE(listAbove);
}

TEST_F(MainWindowTest, CaptionStripDragsTheWindowExceptOverTheCloseButton) {
    struct Case {
        int x, y;  // client point, 96-DPI units
        LRESULT hit;
    } cases[] = {
        {100, 15, HTCAPTION},      // the title area
        {4, 2, HTCAPTION},         // the icon corner
        {266 - 10, 15, HTCLIENT},  // the close button
        {100, 150, HTCLIENT},      // below the strip
    };
    for (const auto& c : cases) {
        const POINT pt = ScreenPoint(Host(), ScaleFor(window, c.x), ScaleFor(window, c.y));
        EXPECT_EQ(SendMessageW(Host(), WM_NCHITTEST, 0, MAKELPARAM(pt.x, pt.y)), c.hit)
            << c.x << "," << c.y;
    }
}

TEST_F(MainWindowTest, CloseButtonClosesOnPressAndReleaseOverIt) {
    window.Show(ui::Window::Animation::kNone);
    // Pressed on the button but released elsewhere: nothing.
    PostMessageW(Host(), WM_LBUTTONDOWN, MK_LBUTTON,
                 MAKELPARAM(ScaleFor(window, 266 - 10), ScaleFor(window, 15)));
    PostMessageW(Host(), WM_LBUTTONUP, 0, MAKELPARAM(ScaleFor(window, 100), ScaleFor(window, 100)));
    Pump();
    ASSERT_TRUE(IsWindow(Host()));
    PostClick(Host(), WM_LBUTTONDOWN, WM_LBUTTONUP, ScaleFor(window, 266 - 10),
              ScaleFor(window, 15));
    Pump();
    EXPECT_FALSE(IsWindow(Host()));
}

TEST_F(MainWindowTest, FadeInNeverBlocksAndEndsFullyOpaque) {
    const DWORD before = GetTickCount();
    window.Show(ui::Window::Animation::kFadeIn);
    EXPECT_LT(GetTickCount() - before, 150u);  // the fade runs on a timer, not in Show
    EXPECT_TRUE(IsWindowVisible(Host()));
    BYTE alpha = 255;
    DWORD flags = 0;
    ASSERT_TRUE(GetWindowLongW(Host(), GWL_EXSTYLE) & WS_EX_LAYERED);
    ASSERT_TRUE(GetLayeredWindowAttributes(Host(), nullptr, &alpha, &flags));
    EXPECT_LT(alpha, 255);
    Pump(600);
    const bool layered = GetWindowLongW(Host(), GWL_EXSTYLE) & WS_EX_LAYERED;
    if (layered) {
        ASSERT_TRUE(GetLayeredWindowAttributes(Host(), nullptr, &alpha, &flags));
        EXPECT_EQ(alpha, 255);
    }
}

TEST_F(MainWindowTest, EscapeOnAnyControlClosesTheWindowWhenAsked) {
    for (bool closes : {false, true}) {
        for (int which = 0; which < 3; ++which) {
            ProgramWindow p(kit);
            ASSERT_TRUE(p.Build());
            ui::Window& w = p.window;
            ui::EditBox& e = p.edit;
            e.SetText("x");
            const HWND target[] = {p.list.Handle(), p.button.Handle(), e.Handle()};
            w.SetEscapeCloses(closes);
            w.Show(ui::Window::Animation::kNone);
            SetFocus(target[which]);
            PostKey(target[which], VK_ESCAPE);
            Pump();
            EXPECT_EQ(IsWindow(w.Handle()) == FALSE, closes) << "control " << which;
            if (!closes) {
                EXPECT_EQ(e.Text(), "x");  // Escape typed nothing into the box
            }
        }
    }
}

TEST_F(MainWindowTest, TabMovesTheFocusInCreationOrderSkippingTheLabel) {
    window.Show(ui::Window::Animation::kNone);
    SetFocus(list.Handle());
    ASSERT_EQ(GetFocus(), list.Handle());
    const HWND order[] = {button.Handle(), edit.Handle(), list.Handle()};
    for (HWND expected : order) {
        PostKey(GetFocus(), VK_TAB);
        Pump();
        EXPECT_EQ(GetFocus(), expected);
    }
    EXPECT_FALSE(GetWindowLongW(backdrop.Handle(), GWL_STYLE) & WS_TABSTOP);
}

// Enter on the list clicks the start button (not while it is disabled); in the
// options box it clicks nothing.
TEST_F(MainWindowTest, EnterInTheListClicksTheStartButtonInTheBoxNothing) {
    window.Show(ui::Window::Animation::kNone);
    std::vector<HWND> clicks;
    program.onStart = [&](const ui::EventArgs& e) { clicks.push_back(e.handle); };
    edit.SetText("-udp");
    const struct {
        HWND control;
        bool enabled;
        std::size_t clicks;
    } cases[] = {{list.Handle(), true, 1}, {edit.Handle(), true, 0}, {list.Handle(), false, 0}};
    for (const auto& c : cases) {
        clicks.clear();
        button.SetEnabled(c.enabled);
        SetFocus(c.control);
        PostKey(c.control, VK_RETURN);
        Pump();
        EXPECT_EQ(clicks.size(), c.clicks) << c.enabled;
        for (HWND from : clicks) EXPECT_EQ(from, button.Handle());
        EXPECT_EQ(GetFocus(), c.control);
    }
    button.SetEnabled(true);
    EXPECT_EQ(edit.Text(), "-udp");  // Enter typed nothing into the box
}

// Shift+F10 and the Menu key reach the list as WM_CONTEXTMENU at -1,-1: the menu
// goes below the selected row, or to the top-left corner without one. A mouse's
// WM_CONTEXTMENU (with its position) is not the keyboard's.
TEST_F(MainWindowTest, MenuKeyAsksForTheMenuAtTheSelectedRowOrTheTopLeft) {
    window.Show(ui::Window::Animation::kNone);
    std::vector<ui::EventArgs> asked;
    list.OnMenuKey([&](const ui::EventArgs& e) { asked.push_back(e); });
    const int dpi = ui::detail::DpiForWindow(Host());
    const auto rowBottomLeft = [&](int row) {
        RECT r{};
        ListView_GetItemRect(list.Handle(), row, &r, LVIR_LABEL);
        return POINT{ui::detail::Unscale(r.left, dpi), ui::detail::Unscale(r.bottom, dpi)};
    };
    const struct {
        int selected;  // -1: none
        POINT expected;
    } cases[] = {{-1, {0, 0}}, {3, rowBottomLeft(3)}, {0, rowBottomLeft(0)}};
    for (const auto& c : cases) {
        asked.clear();
        ListView_SetItemState(list.Handle(), -1, 0, LVIS_SELECTED);
        if (c.selected >= 0) {
            ListView_SetItemState(list.Handle(), c.selected, LVIS_SELECTED, LVIS_SELECTED);
        }
        SendMessageW(list.Handle(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(list.Handle()), -1);
        ASSERT_EQ(asked.size(), 1u) << c.selected;
        EXPECT_EQ(asked[0].handle, list.Handle());
        EXPECT_EQ(asked[0].x, c.expected.x) << c.selected;
        EXPECT_EQ(asked[0].y, c.expected.y) << c.selected;
    }
    asked.clear();
    SendMessageW(list.Handle(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(list.Handle()),
                 MAKELPARAM(300, 300));
    EXPECT_TRUE(asked.empty());
}

// The header shows no empty segment: the last column takes the rest of the width.
TEST_F(MainWindowTest, LastColumnFillsTheListsWidth) {
    RECT client;
    GetClientRect(list.Handle(), &client);
    const int first = ListView_GetColumnWidth(list.Handle(), 0);
    const int last = ListView_GetColumnWidth(list.Handle(), 1);
    EXPECT_EQ(first, ScaleFor(window, 104));
    EXPECT_EQ(first + last, client.right);
}

// At start the first row has the keyboard focus (shown, nothing selected); once
// the current pin is known, its row has it, unless the user moved meanwhile.
TEST(MainWindowFocus, TheFirstRowThenThePinnedOneHasTheFocus) {
    ui::Kit kit(kYaHei, 12);
    const std::size_t hongKong = 2;  // 香港, the third row
    for (const bool userMoved : {false, true}) {
        ProgramWindow p(kit);
        p.hooks.readPinnedRegion = [&] { return std::optional<std::size_t>(hongKong); };
        ASSERT_TRUE(p.Build());
        EXPECT_EQ(p.list.FocusedRow(), 0);
        EXPECT_EQ(p.list.SelectedRow(), std::nullopt);
        if (userMoved) p.list.SetFocusedRow(5);
        Pump(100);  // the window-up message: the pin is read
        EXPECT_EQ(p.list.FocusedRow(), userMoved ? 5 : 2) << userMoved;
        EXPECT_EQ(p.list.SelectedRow(), std::nullopt);
        // The focus cue is not hidden, whatever started the program.
        const LRESULT uiState = SendMessageW(p.list.Handle(), WM_QUERYUISTATE, 0, 0);
        EXPECT_FALSE(uiState & UISF_HIDEFOCUS);
    }
}

// The status line: hidden while it has no text; each change of its text (its
// accessible name) raises the name-change event, and a repeat raises none.
std::vector<HWND>* g_nameChanges = nullptr;
void CALLBACK OnNameChange(HWINEVENTHOOK, DWORD, HWND hwnd, LONG idObject, LONG idChild, DWORD,
                           DWORD) {
    if (g_nameChanges && idObject == OBJID_CLIENT && idChild == CHILDID_SELF) {
        g_nameChanges->push_back(hwnd);
    }
}

TEST_F(MainWindowTest, StatusLineHidesWhenEmptyAndAnnouncesEachChange) {
    window.Show(ui::Window::Animation::kNone);
    ui::StatusText& status = program.status;
    EXPECT_FALSE(IsWindowVisible(status.Handle()));
    std::vector<HWND> changes;
    g_nameChanges = &changes;
    const HWINEVENTHOOK hook =
        SetWinEventHook(EVENT_OBJECT_NAMECHANGE, EVENT_OBJECT_NAMECHANGE, nullptr, OnNameChange,
                        GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);
    ASSERT_NE(hook, nullptr);
    const struct {
        const char* text;
        bool visible;
        std::size_t events;
    } steps[] = {{"a", true, 1}, {"a", true, 1}, {"b", true, 2}, {"", false, 3}};
    for (const auto& step : steps) {
        status.SetText(step.text);
        Pump();
        EXPECT_EQ(IsWindowVisible(status.Handle()) != FALSE, step.visible) << step.text;
        EXPECT_EQ(changes.size(), step.events) << step.text;
    }
    UnhookWinEvent(hook);
    g_nameChanges = nullptr;
    for (HWND from : changes) EXPECT_EQ(from, status.Handle());
}

// Minimising the Windows way (the system menu's 最小化 is the end-to-end tests'
// business): the command minimises, and the restore brings the focus back.
TEST_F(MainWindowTest, MinimisesAndRestoresWithItsFocus) {
    window.Show(ui::Window::Animation::kNone);
    SetForegroundWindow(Host());
    Pump();
    SetFocus(edit.Handle());
    SendMessageW(Host(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
    Pump();
    EXPECT_TRUE(IsIconic(Host()));
    SendMessageW(Host(), WM_SYSCOMMAND, SC_RESTORE, 0);
    SetForegroundWindow(Host());
    Pump();
    EXPECT_FALSE(IsIconic(Host()));
    EXPECT_EQ(GetFocus(), edit.Handle());
}

TEST_F(MainWindowTest, ADisabledButtonTakesTheFocusBackWhenEnabled) {
    window.Show(ui::Window::Animation::kNone);
    SetForegroundWindow(Host());
    Pump();
    SetFocus(button.Handle());
    ASSERT_EQ(GetFocus(), button.Handle());
    button.SetEnabled(false);
    EXPECT_NE(GetFocus(), button.Handle());
    button.SetEnabled(true);
    EXPECT_EQ(GetFocus(), button.Handle());
}

TEST_F(MainWindowTest, ListRowsKeepTheirChineseTextAndSelection) {
    for (int row = 0; row < 9; ++row) {
        EXPECT_EQ(list.CellText(row), Region(static_cast<std::size_t>(row))) << row;
        EXPECT_EQ(list.CellText(row, 0), Region(static_cast<std::size_t>(row))) << row;
    }
    // What Windows holds is the UTF-16 of the CP936 text.
    wchar_t wide[32] = {};
    ListView_GetItemText(list.Handle(), 2, 0, wide, 32);
    EXPECT_STREQ(wide, L"\u9999\u6E2F");  // 香港
    // Outside the table: empty.
    EXPECT_EQ(list.CellText(-1), "");
    EXPECT_EQ(list.CellText(9), "");
    EXPECT_EQ(list.CellText(0, 2), "");
    EXPECT_EQ(list.CellText(0, -1), "");

    EXPECT_EQ(list.SelectedRow(), std::nullopt);
    SelectRow(list.Handle(), 2);
    EXPECT_EQ(list.SelectedRow(), 2);
    SelectRow(list.Handle(), 8);
    EXPECT_EQ(list.SelectedRow(), 8);  // single selection: row 2 let go
}

// Each row carries its region's index in the catalogue, and the selected region is
// found by it, not by the row's text read back through the list.
TEST_F(MainWindowTest, RowsCarryTheirRegionsIndex) {
    for (int row = 0; row < 9; ++row) {
        EXPECT_EQ(list.RowKey(row), static_cast<std::size_t>(row)) << row;
    }
    EXPECT_EQ(list.RowKey(9), std::nullopt);
    EXPECT_EQ(list.RowKey(-1), std::nullopt);

    EXPECT_EQ(program.main.SelectedRegion(), std::nullopt);
    SelectRow(list.Handle(), 2);
    ASSERT_TRUE(program.main.SelectedRegion());
    EXPECT_EQ(program.main.SelectedRegion()->name, Region(2));
    // A row whose text is no region's name is still its region.
    list.SetCellText(2, 0, "x");
    ASSERT_TRUE(program.main.SelectedRegion());
    EXPECT_EQ(program.main.SelectedRegion()->endpoints,
              steam::BuiltInRegions().Regions()[2].endpoints);
}

TEST_F(MainWindowTest, LongCellTextComesBackWhole) {
    std::string longName;
    // Well over any first buffer.
    for (int i = 0; i < 150; ++i)
        longName += Region(static_cast<std::size_t>(i) % steam::BuiltInRegions().Size());
    ASSERT_EQ(list.AddRow(longName), 9);
    EXPECT_EQ(list.CellText(9), longName);
    EXPECT_EQ(list.AddRow(""), 10);
    EXPECT_EQ(list.CellText(10), "");
}

TEST_F(MainWindowTest, EditBoxTextRoundTripsCp936) {
    EXPECT_EQ(edit.Text(), "-udp -nofriendsui");
    const std::string cases[] = {
        "",
        "  -novid  ",                                    // spaces kept as typed
        "-language schinese \xD6\xD0\xCE\xC4 -console",  // 中文
        "a=b \xA1\xA1 c",                                // a full-width space
        std::string(3000, 'x'),
    };
    for (const auto& text : cases) {
        edit.SetText(text);
        EXPECT_EQ(edit.Text(), text);
        EXPECT_EQ(wintext::Narrow([&] {
                      std::wstring w(4096, L'\0');
                      w.resize(static_cast<std::size_t>(
                          GetWindowTextW(edit.Handle(), w.data(), static_cast<int>(w.size()))));
                      return w;
                  }()),
                  text);
    }
}

TEST_F(MainWindowTest, ButtonClickComesFromMouseEnterAndSpaceOnce) {
    window.Show(ui::Window::Animation::kNone);
    int clicks = 0;
    HWND from = nullptr;
    program.onStart = [&](const ui::EventArgs& e) {
        ++clicks;
        from = e.handle;
    };
    struct Case {
        const char* name;
        void (*press)(HWND);
    } cases[] = {
        {"mouse", [](HWND b) { PostClick(b, WM_LBUTTONDOWN, WM_LBUTTONUP, 5, 5); }},
        {"enter", [](HWND b) { PostKey(b, VK_RETURN); }},
        {"space", [](HWND b) { PostKey(b, VK_SPACE); }},
    };
    for (const auto& c : cases) {
        clicks = 0;
        from = nullptr;
        SetFocus(button.Handle());
        c.press(button.Handle());
        Pump();
        EXPECT_EQ(clicks, 1) << c.name;
        EXPECT_EQ(from, button.Handle()) << c.name;
    }
    // A press released outside the button is no click.
    clicks = 0;
    PostMessageW(button.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    PostMessageW(button.Handle(), WM_LBUTTONUP, 0, MAKELPARAM(-40, -40));
    Pump();
    EXPECT_EQ(clicks, 0);
}

TEST_F(MainWindowTest, RightButtonReleaseOverTheListFiresWithOrWithoutARow) {
    window.Show(ui::Window::Animation::kNone);
    int fired = 0;
    HWND from = nullptr;
    list.OnRightButtonUp([&](const ui::EventArgs& e) {
        ++fired;
        from = e.handle;
    });
    int buttonClicks = 0;
    program.onStart = [&](const ui::EventArgs&) { ++buttonClicks; };
    RECT rowRect{};
    ListView_GetItemRect(list.Handle(), 0, &rowRect, LVIR_BOUNDS);
    RECT client;
    GetClientRect(list.Handle(), &client);
    HWND header = ListView_GetHeader(list.Handle());
    struct Case {
        const char* name;
        HWND target;
        int x, y;
    } cases[] = {
        {"over row 1", list.Handle(), 20, (rowRect.top + rowRect.bottom) / 2},
        {"below the rows", list.Handle(), 20, client.bottom - 4},
        {"over the header", header, 20, 5},
    };
    for (const auto& c : cases) {
        fired = 0;
        PostClick(c.target, WM_RBUTTONDOWN, WM_RBUTTONUP, c.x, c.y);
        Pump(100);
        EXPECT_EQ(fired, 1) << c.name;
        EXPECT_EQ(from, list.Handle()) << c.name;
    }
    EXPECT_EQ(buttonClicks, 0);
    // Over the button, or a left click on the list: no right-button event.
    fired = 0;
    PostClick(button.Handle(), WM_RBUTTONDOWN, WM_RBUTTONUP, 5, 5);
    PostClick(list.Handle(), WM_LBUTTONDOWN, WM_LBUTTONUP, 20, client.bottom - 4);
    Pump(100);
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(buttonClicks, 0);
}

TEST_F(MainWindowTest, EventCarriesCursorPositionAndModifiers) {
    window.Show(ui::Window::Animation::kNone);
    ui::EventArgs got;
    program.onStart = [&](const ui::EventArgs& e) { got = e; };
    const POINT at = ScreenPoint(button.Handle(), ScaleFor(window, 30), ScaleFor(window, 12));
    SetCursorPos(at.x, at.y);
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    keys[VK_CONTROL] = keys[VK_SHIFT] = 0x80;
    SetKeyboardState(keys);
    SetFocus(button.Handle());
    PostKey(button.Handle(), VK_RETURN);
    Pump();
    keys[VK_CONTROL] = keys[VK_SHIFT] = 0;
    SetKeyboardState(keys);
    EXPECT_EQ(got.handle, button.Handle());
    EXPECT_TRUE(got.ctrl);
    EXPECT_TRUE(got.shift);
    EXPECT_FALSE(got.alt);
    // The cursor as Windows reports it for the message, in the control's 96-DPI units.
    POINT cursor;
    GetCursorPos(&cursor);
    ScreenToClient(button.Handle(), &cursor);
    const int dpi = ui::detail::DpiForWindow(Host());
    EXPECT_NEAR(got.x, MulDiv(cursor.x, 96, dpi), 1);
    EXPECT_NEAR(got.y, MulDiv(cursor.y, 96, dpi), 1);
}

TEST_F(MainWindowTest, HandlerMayDestroyTheWindowItRunsIn) {
    window.Show(ui::Window::Animation::kNone);
    bool ran = false;
    program.onStart = [&](const ui::EventArgs&) {
        DestroyWindow(Host());  // what ending the program does to the window first
        ran = true;
    };
    SendMessageW(button.Handle(), BM_CLICK, 0, 0);
    Pump();
    EXPECT_TRUE(ran);
    EXPECT_FALSE(IsWindow(window.Handle()));
}

// Ending the program lets go of the shown window without hiding or destroying
// it (the end of the process removes it): the window outlives its object, keeps
// its icons, and what it receives afterwards gets the default handling, not the
// freed object's (Escape would otherwise close it).
TEST(WindowLeave, TheShownWindowOutlivesItsObjectWithDefaultHandling) {
    ui::Kit kit(kYaHei, 12);
    HWND hwnd = nullptr;
    HWND control = nullptr;
    {
        ui::Window w(kit);
        ASSERT_TRUE(w.Create("Varnock", 266, 318));
        ui::Button b;
        ASSERT_TRUE(b.Create(w, StartButton()));
        w.SetEscapeCloses(true);
        w.Show(
            ui::Window::Animation::kFadeIn);  // mid-fade: its timer must not reach the freed object
        hwnd = w.Handle();
        control = b.Handle();
        w.LeaveToProcessEnd();
        EXPECT_EQ(w.Handle(), nullptr);
    }
    ASSERT_TRUE(IsWindow(hwnd));
    EXPECT_TRUE(IsWindowVisible(hwnd));
    EXPECT_TRUE(IsChild(hwnd, control));
    PostKey(hwnd, VK_ESCAPE);
    PostKey(control, VK_ESCAPE);
    Pump(300);
    EXPECT_TRUE(IsWindow(hwnd));
    HICON icon = reinterpret_cast<HICON>(SendMessageW(hwnd, WM_GETICON, ICON_SMALL, 0));
    ICONINFO info{};
    ASSERT_TRUE(icon && GetIconInfo(icon, &info));
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    DestroyWindow(hwnd);
}

TEST_F(MainWindowTest, BackdropBlendsItsGradientOverTheBackground) {
    RECT r;
    GetClientRect(backdrop.Handle(), &r);
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bmp = CreateCompatibleBitmap(screen, r.right, r.bottom);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, bmp);
    SendMessageW(backdrop.Handle(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
    // White at alpha 180 over 236 grey at the top, alpha 80 at the bottom.
    const COLORREF top = GetPixel(dc, r.right / 2, 0);
    const COLORREF middle = GetPixel(dc, r.right / 2, r.bottom / 2);
    const COLORREF bottom = GetPixel(dc, r.right / 2, r.bottom - 1);
    SelectObject(dc, old);
    DeleteObject(bmp);
    DeleteDC(dc);
    EXPECT_NEAR(GetRValue(top), 249, 1);
    EXPECT_NEAR(GetRValue(bottom), 242, 1);
    EXPECT_NEAR(GetRValue(middle), (249 + 242) / 2, 1);
    EXPECT_EQ(GetRValue(top), GetBValue(top));
}

// The scoped GDI owners: each object goes exactly once, when its last owner's scope
// ends, and a selection puts back what the DC held before.
TEST(GdiScope, OwnersDeleteOnceAtTheEndOfTheLastOwnersScope) {
    HBRUSH brush = nullptr;
    HFONT font = nullptr;
    HDC memory = nullptr;
    {
        ui::gdi::Brush outer;
        {
            ui::gdi::Brush inner(CreateSolidBrush(RGB(1, 2, 3)));
            brush = inner.Get();
            outer = std::move(inner);  // the moved-from owner gives up the brush
            EXPECT_FALSE(inner);
        }
        EXPECT_EQ(GetObjectType(brush), static_cast<DWORD>(OBJ_BRUSH));
        LOGFONTW lf{};
        lf.lfHeight = -12;
        ui::gdi::Font f(CreateFontIndirectW(&lf));
        font = f.Get();
        ui::gdi::MemoryDc dc(CreateCompatibleDC(nullptr));
        memory = dc.Get();
        EXPECT_EQ(GetObjectType(font), static_cast<DWORD>(OBJ_FONT));
        EXPECT_EQ(GetObjectType(memory), static_cast<DWORD>(OBJ_MEMDC));
    }
    EXPECT_EQ(GetObjectType(brush), 0u);
    EXPECT_EQ(GetObjectType(font), 0u);
    EXPECT_EQ(GetObjectType(memory), 0u);

    HICON icon = nullptr;
    {
        ui::gdi::Icon owned(CopyIcon(LoadIconW(nullptr, IDI_APPLICATION)));
        icon = owned.Get();
        ICONINFO info{};
        ASSERT_TRUE(GetIconInfo(icon, &info));
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
    }
    ICONINFO info{};
    EXPECT_FALSE(GetIconInfo(icon, &info));
}

TEST(GdiScope, SelectionPutsBackWhatTheDcHeldInNestedScopes) {
    ui::Kit kit(kYaHei, 12);
    ui::detail::KitResources& fonts = ui::detail::ResourcesOf(kit);
    ui::gdi::MemoryDc dc(CreateCompatibleDC(nullptr));
    ASSERT_TRUE(dc);
    const HGDIOBJ originalFont = GetCurrentObject(dc.Get(), OBJ_FONT);
    const HGDIOBJ originalPen = GetCurrentObject(dc.Get(), OBJ_PEN);
    const ui::gdi::Pen pen(CreatePen(PS_SOLID, 1, RGB(9, 9, 9)));
    {
        const ui::gdi::ScopedSelectObject first(dc.Get(), fonts.Font(96));
        const ui::gdi::ScopedSelectObject selectPen(dc.Get(), pen.Get());
        EXPECT_EQ(GetCurrentObject(dc.Get(), OBJ_PEN), pen.Get());
        {
            const ui::gdi::ScopedSelectObject second(dc.Get(), fonts.Font(192));
            EXPECT_EQ(GetCurrentObject(dc.Get(), OBJ_FONT), fonts.Font(192));
            const ui::gdi::ScopedSelectObject nothing(dc.Get(), nullptr);
            EXPECT_EQ(GetCurrentObject(dc.Get(), OBJ_FONT), fonts.Font(192));
        }
        EXPECT_EQ(GetCurrentObject(dc.Get(), OBJ_FONT), fonts.Font(96));
    }
    EXPECT_EQ(GetCurrentObject(dc.Get(), OBJ_FONT), originalFont);
    EXPECT_EQ(GetCurrentObject(dc.Get(), OBJ_PEN), originalPen);
}

TEST(KitColors, BlendOverMixesByAlpha) {
    struct Case {
        ui::Rgba color;
        COLORREF bg, expected;
    } cases[] = {
        {{255, 255, 255, 180}, RGB(236, 236, 236), RGB(249, 249, 249)},
        {{255, 255, 255, 80}, RGB(236, 236, 236), RGB(242, 242, 242)},
        {{10, 20, 30, 255}, RGB(236, 236, 236), RGB(10, 20, 30)},
        {{10, 20, 30, 0}, RGB(1, 2, 3), RGB(1, 2, 3)},
        {{255, 0, 0, 128}, RGB(0, 0, 255), RGB(128, 0, 127)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ui::detail::BlendOver(c.color, c.bg), c.expected) << int(c.color.a);
    }
}

// A kit says when the layer cannot make windows: each case takes one of the
// layer's class names in this module first, so the kit cannot register it, and
// no window can be made with that kit. A kit that failed leaves nothing behind:
// once the name is free again, the next kit registers every class.
TEST(KitInit, ReportsAWindowClassItCouldNotRegister) {
    for (const wchar_t* taken :
         {ui::detail::kHostClass, ui::detail::kMsgBoxClass, ui::detail::kLabelClass}) {
        SCOPED_TRACE(wintext::Narrow(taken));
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = taken;
        ASSERT_TRUE(RegisterClassExW(&wc));
        {
            ui::Kit kit(kYaHei, 12);
            EXPECT_FALSE(kit.Ready());
            ui::Window window(kit);
            EXPECT_FALSE(window.Create("Varnock", 266, 318));
        }
        ASSERT_TRUE(UnregisterClassW(taken, GetModuleHandleW(nullptr)));
    }
    const ui::Kit kit(kYaHei, 12);
    EXPECT_TRUE(kit.Ready());
}

TEST(KitFont, FallsBackToAFaceWithChineseGlyphs) {
    ui::Kit kit(kYaHei, 12);
    ui::detail::KitResources& fonts = ui::detail::ResourcesOf(kit);
    const std::wstring& face = fonts.FontFace();
    ASSERT_FALSE(face.empty());
    EXPECT_TRUE(ui::detail::FontFamilyExists(face));
    EXPECT_FALSE(ui::detail::FontFamilyExists(L"No Such Face Varnock"));

    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, fonts.Font(96));
    wchar_t selected[LF_FACESIZE] = {};
    GetTextFaceW(dc, LF_FACESIZE, selected);
    EXPECT_EQ(face, selected);  // no silent substitution by GDI
    // Every text the program shows: real glyphs, none missing.
    const std::wstring text =
        L"\u5730\u533A\u542F\u52A8\u786E\u8BA4\u63D0\u793A\uFF1A"
        L"\u5173\u4E8E\u6FB3\u5927\u5229\u4E9A\u6089\u5C3C";
    std::vector<WORD> glyphs(text.size());
    ASSERT_EQ(GetGlyphIndicesW(dc, text.c_str(), static_cast<int>(text.size()), glyphs.data(),
                               GGI_MARK_NONEXISTING_GLYPHS),
              static_cast<DWORD>(text.size()));
    for (std::size_t i = 0; i < glyphs.size(); ++i) EXPECT_NE(glyphs[i], 0xFFFF) << i;
    // The size is an em of 12 pixels at 96 DPI.
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, 12);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
}

TEST(KitFont, ScalesWithDpi) {
    ui::Kit kit(kYaHei, 12);
    for (int dpi : {96, 120, 144, 192}) {
        LOGFONTW lf{};
        GetObjectW(ui::detail::ResourcesOf(kit).Font(dpi), sizeof(lf), &lf);
        EXPECT_EQ(lf.lfHeight, -MulDiv(12, dpi, 96)) << dpi;
    }
}

// A host window with the start button on it, made with kit.
struct WindowWithButton {
    explicit WindowWithButton(ui::Kit& kit) : window(kit) {}
    bool Create() {
        return window.Create("Varnock", 266, 318) && button.Create(window, StartButton());
    }
    HFONT ButtonFont() const {
        return reinterpret_cast<HFONT>(SendMessageW(button.Handle(), WM_GETFONT, 0, 0));
    }

    ui::Window window;
    ui::Button button;
};

// The em height a font was made with, in pixels (negative: an em, not a cell).
LONG FontHeight(HFONT font) {
    LOGFONTW lf{};
    return GetObjectW(font, sizeof(lf), &lf) ? lf.lfHeight : 0;
}

bool ClassRegistered(const wchar_t* name) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    return GetClassInfoExW(GetModuleHandleW(nullptr), name, &wc) != FALSE;
}

// Nothing of a kit outlives it, so nothing needs resetting: once the first kit
// and its window have ended, their fonts and classes are gone, and a second kit
// with another font size makes windows that draw in its own font.
TEST(KitLifetime, ASecondKitAfterTheFirstStartsAfresh) {
    HFONT firstFont = nullptr;
    {
        ui::Kit first(kYaHei, 12);
        ASSERT_TRUE(first.Ready());
        WindowWithButton w(first);
        ASSERT_TRUE(w.Create());
        firstFont = w.ButtonFont();
        EXPECT_EQ(FontHeight(firstFont), -ScaleFor(w.window, 12));
    }
    EXPECT_EQ(GetObjectType(firstFont), 0u) << "the first kit's font went with it";
    for (const wchar_t* name :
         {ui::detail::kHostClass, ui::detail::kMsgBoxClass, ui::detail::kLabelClass}) {
        EXPECT_FALSE(ClassRegistered(name)) << wintext::Narrow(name);
    }

    ui::Kit second(kYaHei, 20);
    ASSERT_TRUE(second.Ready());
    WindowWithButton w(second);
    ASSERT_TRUE(w.Create());
    EXPECT_EQ(FontHeight(w.ButtonFont()), -ScaleFor(w.window, 20));
    EXPECT_EQ(w.ButtonFont(),
              ui::detail::ResourcesOf(second).Font(ui::detail::DpiForWindow(w.window.Handle())));
}

// A control cannot outlive its kit's fonts: a kit that ends first ends the
// windows still made with it, with their controls, and a window object left
// behind makes no new window.
TEST(KitLifetime, AKitThatEndsFirstEndsItsWindows) {
    auto kit = std::make_unique<ui::Kit>(kYaHei, 12);
    WindowWithButton w(*kit);
    ASSERT_TRUE(w.Create());
    const HWND host = w.window.Handle();
    const HWND control = w.button.Handle();
    const HFONT font = w.ButtonFont();
    kit.reset();
    EXPECT_FALSE(IsWindow(host));
    EXPECT_FALSE(IsWindow(control));
    EXPECT_EQ(w.window.Handle(), nullptr);
    EXPECT_EQ(GetObjectType(font), 0u);
    EXPECT_FALSE(w.window.Create("Varnock", 266, 318));
    // Its classes went with it: the next kit registers them again.
    const ui::Kit next(kYaHei, 12);
    EXPECT_TRUE(next.Ready());
}

// What the program does as it ends after starting Steam: the shown window is
// left to the end of the process, then the kit ends. The window's controls are
// still drawn in the kit's font until the process ends. In a child process, as
// the classes of a kit whose window is left stay registered to the end.
TEST(KitLifetimeDeathTest, AWindowLeftToTheProcessEndKeepsTheKitsFonts) {
    EXPECT_EXIT(
        {
            HWND control = nullptr;
            HFONT font = nullptr;
            {
                ui::Kit kit(kYaHei, 12);
                WindowWithButton w(kit);
                if (!w.Create()) std::exit(2);
                w.window.Show(ui::Window::Animation::kNone);
                control = w.button.Handle();
                font = w.ButtonFont();
                w.window.LeaveToProcessEnd();
            }
            const bool kept = IsWindow(control) && GetObjectType(font) == OBJ_FONT &&
                              ClassRegistered(ui::detail::kHostClass);
            std::exit(kept ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
