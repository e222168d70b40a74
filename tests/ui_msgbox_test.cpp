// The program's own message box under Wine: what a helper can read of it (class,
// title, text, button), its results, its modality, its place and size.
#include <windows.h>
// The headers below need windows.h first.
#include <gtest/gtest.h>

#include <oleacc.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "steam/notifier.h"
#include "ui/kit.h"
#include "ui/kit_internal.h"
#include "ui/main_window.h"

namespace {

const char kYaHei[] = "\xCE\xA2\xC8\xED\xD1\xC5\xBA\xDA";  // 微软雅黑

// 96-DPI units to device pixels at the window's DPI, as the kit places things.
int ScaleFor(const ui::Window& window, int px96) {
    return ui::detail::ScaleBy(px96, ui::detail::DpiForWindow(window.Handle()));
}
const char kNoRegion[] =  // 请先在列表中选择一个地区。
    "\xC7\xEB\xCF\xC8\xD4\xDA\xC1\xD0\xB1\xED\xD6\xD0\xD1\xA1\xD4\xF1\xD2\xBB\xB8\xF6\xB5\xD8"
    "\xC7\xF8\xA1\xA3";
const wchar_t kNoRegionWide[] =
    L"\u8BF7\u5148\u5728\u5217\u8868\u4E2D\u9009\u62E9\u4E00\u4E2A"
    L"\u5730\u533A\u3002";
const char kErrorTitle[] = "\xB3\xF6\xB4\xED";  // 出错
const wchar_t kErrorTitleWide[] = L"\u51FA\u9519";
const wchar_t kDefaultTitle[] = L"\u63D0\u793A\uFF1A";  // 提示：
const wchar_t kOk[] = L"\u786E\u8BA4";                  // 确认

std::wstring TextOf(HWND hwnd) {
    wchar_t buffer[512] = {};
    GetWindowTextW(hwnd, buffer, 512);
    return buffer;
}

// What the probe saw of the open box, and how it then closed it.
enum class Action {
    kButton,        // the first button
    kSecondButton,  // the second button ("否")
    kEnter,
    kTabThenEnter,
    kEscape,
    kClose,
    kCaptionClose,
    kQuit,
    kDestroyOwner
};

struct Probe {
    Action action = Action::kButton;
    HWND owner = nullptr;
    bool seen = false;
    HWND box = nullptr;
    HWND boxOwner = nullptr;
    std::wstring title, text, buttonText;
    std::vector<std::wstring> buttons;  // every button's text, in order
    std::wstring focused;               // the text of the control with the focus
    bool ownerEnabled = true;
    bool focusOnButton = false;
    RECT boxRect{}, textRect{}, ownerRect{};
    int dpi = 0;              // the box's
    LONG textFontHeight = 0;  // of the font the text is drawn in (lfHeight)
};

Probe* g_probe = nullptr;

// Runs inside the box's own modal loop, on the UI thread.
void CALLBACK ProbeTimer(HWND, UINT, UINT_PTR id, DWORD) {
    HWND box = FindWindowW(ui::detail::kMsgBoxClass, nullptr);
    if (!box || !IsWindowVisible(box)) return;
    KillTimer(nullptr, id);
    Probe& p = *g_probe;
    p.seen = true;
    p.box = box;
    p.boxOwner = GetWindow(box, GW_OWNER);
    p.title = TextOf(box);
    // The text's id is MessageBoxW's.
    HWND text = GetDlgItem(box, 0xFFFF);
    HWND button = FindWindowExW(box, nullptr, L"Button", nullptr);
    p.text = TextOf(text);
    p.buttonText = TextOf(button);
    for (HWND b = button; b; b = FindWindowExW(box, b, L"Button", nullptr)) {
        p.buttons.push_back(TextOf(b));
    }
    p.focused = TextOf(GetFocus());
    p.ownerEnabled = p.owner ? IsWindowEnabled(p.owner) != FALSE : true;
    p.focusOnButton = GetFocus() == button;
    GetWindowRect(box, &p.boxRect);
    GetWindowRect(text, &p.textRect);
    if (p.owner) GetWindowRect(p.owner, &p.ownerRect);
    LOGFONTW font{};
    if (GetObjectW(reinterpret_cast<HFONT>(SendMessageW(text, WM_GETFONT, 0, 0)), sizeof(font),
                   &font)) {
        p.textFontHeight = font.lfHeight;
    }

    const int dpi = ui::detail::DpiForWindow(box);
    p.dpi = dpi;
    RECT client;
    GetClientRect(box, &client);
    switch (p.action) {
        case Action::kButton:
            SendMessageW(button, BM_CLICK, 0, 0);
            break;
        case Action::kSecondButton:
            SendMessageW(FindWindowExW(box, button, L"Button", nullptr), BM_CLICK, 0, 0);
            break;
        case Action::kEnter:
            PostMessageW(GetFocus(), WM_KEYDOWN, VK_RETURN, 1);
            break;
        case Action::kTabThenEnter:
            PostMessageW(GetFocus(), WM_KEYDOWN, VK_TAB, 1);
            PostMessageW(GetFocus(), WM_KEYDOWN, VK_RETURN, 1);
            break;
        case Action::kEscape:
            PostMessageW(GetFocus(), WM_KEYDOWN, VK_ESCAPE, 1);
            break;
        case Action::kClose:
            PostMessageW(box, WM_CLOSE, 0, 0);
            break;
        case Action::kCaptionClose: {
            const LPARAM at = MAKELPARAM(client.right - MulDiv(10, dpi, 96), MulDiv(15, dpi, 96));
            PostMessageW(box, WM_LBUTTONDOWN, MK_LBUTTON, at);
            PostMessageW(box, WM_LBUTTONUP, 0, at);
            break;
        }
        case Action::kQuit:
            PostQuitMessage(7);
            break;
        case Action::kDestroyOwner:
            DestroyWindow(p.owner);
            break;
    }
}

// Opens a box with a probe that reads it and closes it the given way; the box is
// owned by a window, or made with a kit alone, without an owner.
template <typename OwnerOrKit>
int ShowProbed(Probe& probe, OwnerOrKit& with, const std::string& text, const std::string& title,
               unsigned style) {
    g_probe = &probe;
    SetTimer(nullptr, 0, 20, ProbeTimer);
    const int result = ui::MsgBox(with, text, title, style);
    g_probe = nullptr;
    return result;
}

class MsgBoxTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(window.Create(ui::kMainWindowTitle, ui::kMainWidth96, ui::kMainHeight96));
        window.Show(ui::Window::Animation::kNone);
    }
    ui::Kit kit{kYaHei, 12};
    ui::Window window{kit};
};

TEST_F(MsgBoxTest, ReadableByAHelperAndClosedEachWay) {
    struct Case {
        const char* name;
        const char* title;
        const wchar_t* expectedTitle;
        unsigned style;
        Action action;
        int result;
    } cases[] = {
        {"button", "", kDefaultTitle, 0, Action::kButton, 0},
        {"enter", "", kDefaultTitle, 64, Action::kEnter, 0},
        {"escape", kErrorTitle, kErrorTitleWide, 64, Action::kEscape, 1},
        {"close message", "", kDefaultTitle, 0, Action::kClose, 1},
        {"close button", "Varnock", L"Varnock", 0, Action::kCaptionClose, 1},
    };
    for (const auto& c : cases) {
        Probe probe;
        probe.owner = window.Handle();
        probe.action = c.action;
        EXPECT_EQ(ShowProbed(probe, window, kNoRegion, c.title, c.style), c.result) << c.name;
        ASSERT_TRUE(probe.seen) << c.name;
        EXPECT_EQ(probe.title, c.expectedTitle) << c.name;
        EXPECT_EQ(probe.text, kNoRegionWide) << c.name;
        EXPECT_EQ(probe.buttonText, kOk) << c.name;
        EXPECT_TRUE(probe.focusOnButton) << c.name;
        // Modal: owned by the window, which takes no input meanwhile and gets it back.
        EXPECT_EQ(probe.boxOwner, window.Handle()) << c.name;
        EXPECT_FALSE(probe.ownerEnabled) << c.name;
        EXPECT_TRUE(IsWindowEnabled(window.Handle())) << c.name;
        EXPECT_FALSE(IsWindow(probe.box)) << c.name;
    }
}

TEST_F(MsgBoxTest, CentredOnItsOwnerAndSizedToItsText) {
    const std::string lines[] = {
        kNoRegion,
        std::string(kNoRegion) + "\r\n" + kNoRegion + "\r\n" + kNoRegion,
        [] {  // one long line, which wraps
            std::string s;
            for (int i = 0; i < 10; ++i) s += kNoRegion;
            return s;
        }(),
    };
    int previousHeight = 0;
    for (const auto& text : lines) {
        Probe probe;
        probe.owner = window.Handle();
        ASSERT_EQ(ShowProbed(probe, window, text, "", 0), 0);
        const RECT& b = probe.boxRect;
        const RECT& o = probe.ownerRect;
        EXPECT_NEAR((b.left + b.right) / 2, (o.left + o.right) / 2, 1);
        EXPECT_NEAR((b.top + b.bottom) / 2, (o.top + o.bottom) / 2, 1);
        EXPECT_GT(b.bottom - b.top, previousHeight);  // more lines, taller box
        previousHeight = b.bottom - b.top;
        // The whole text fits its control at the control's width.
        HDC dc = GetDC(nullptr);
        HGDIOBJ old = SelectObject(
            dc, ui::detail::ResourcesOf(kit).Font(ui::detail::DpiForWindow(window.Handle())));
        RECT need{0, 0, probe.textRect.right - probe.textRect.left, 0};
        DrawTextW(dc, probe.text.c_str(), -1, &need,
                  DT_CALCRECT | DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX);
        SelectObject(dc, old);
        ReleaseDC(nullptr, dc);
        EXPECT_LE(need.bottom, probe.textRect.bottom - probe.textRect.top);
        EXPECT_LE(need.right, probe.textRect.right - probe.textRect.left);
        EXPECT_LE(b.right - b.left, ScaleFor(window, 460));  // long text wraps, not widens
    }
}

TEST_F(MsgBoxTest, InformationStyleMakesRoomForTheIcon) {
    Probe plain, info;
    plain.owner = info.owner = window.Handle();
    ASSERT_EQ(ShowProbed(plain, window, kNoRegion, "", steam::kStyleNone), 0);
    ASSERT_EQ(ShowProbed(info, window, kNoRegion, "", steam::kStyleInformation), 0);
    const int plainIndent = plain.textRect.left - plain.boxRect.left;
    const int infoIndent = info.textRect.left - info.boxRect.left;
    EXPECT_GE(infoIndent - plainIndent, ScaleFor(window, 32));
}

TEST_F(MsgBoxTest, QuitWhileOpenClosesItAndStaysForTheProgramLoop) {
    Probe probe;
    probe.owner = window.Handle();
    probe.action = Action::kQuit;
    EXPECT_EQ(ShowProbed(probe, window, kNoRegion, "", 0), 1);
    EXPECT_TRUE(IsWindowEnabled(window.Handle()));
    MSG msg;
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 7u);
}

TEST_F(MsgBoxTest, OwnerDestroyedWhileOpenEndsTheBox) {
    Probe probe;
    probe.owner = window.Handle();
    probe.action = Action::kDestroyOwner;
    EXPECT_EQ(ShowProbed(probe, window, kNoRegion, "", 0), 1);
    EXPECT_FALSE(IsWindow(probe.box));
    EXPECT_FALSE(IsWindow(window.Handle()));
}

TEST_F(MsgBoxTest, WithoutOwnerEveryWindowOfTheThreadWaits) {
    Probe probe;
    probe.owner = window.Handle();  // only to watch it; the box gets no owner
    g_probe = &probe;
    SetTimer(nullptr, 0, 20, ProbeTimer);
    EXPECT_EQ(ui::MsgBox(kit, kNoRegion, "", 0), 0);
    g_probe = nullptr;
    ASSERT_TRUE(probe.seen);
    EXPECT_EQ(probe.boxOwner, nullptr);
    EXPECT_FALSE(probe.ownerEnabled);
    EXPECT_TRUE(IsWindowEnabled(window.Handle()));
    RECT work;
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    EXPECT_NEAR((probe.boxRect.left + probe.boxRect.right) / 2, (work.left + work.right) / 2, 1);
}

// A helper on another thread, as an outside test tool works: it finds the box by
// class, reads it through messages and presses the button.
TEST_F(MsgBoxTest, HelperOnAnotherThreadReadsAndPresses) {
    std::atomic<bool> pressed{false};
    std::wstring title, text, buttonText;
    std::thread helper([&] {
        for (int i = 0; i < 250 && !pressed; ++i) {
            HWND box = FindWindowW(L"VarnockMsgBox", nullptr);
            if (box && IsWindowVisible(box)) {
                title = TextOf(box);
                text = TextOf(GetDlgItem(box, 0xFFFF));
                HWND button = FindWindowExW(box, nullptr, L"Button", nullptr);
                buttonText = TextOf(button);
                SendMessageW(button, BM_CLICK, 0, 0);
                pressed = true;
            }
            Sleep(20);
        }
    });
    const int result = ui::MsgBox(window, kNoRegion, "", steam::kStyleInformation);
    helper.join();
    ASSERT_TRUE(pressed);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(title, kDefaultTitle);
    EXPECT_EQ(text, kNoRegionWide);
    EXPECT_EQ(buttonText, kOk);
}

// The question form: "是" and "否", the default one focused and taken by Enter,
// "否" also by Escape and the close button; Tab moves to the other button, which
// Enter then takes.
TEST_F(MsgBoxTest, YesNoAnswersEachWayAndKeepsItsDefault) {
    const wchar_t kYes[] = L"\u662F", kNo[] = L"\u5426";
    constexpr unsigned kQuestion = MB_ICONQUESTION | MB_YESNO;
    const struct {
        const char* name;
        unsigned style;
        Action action;
        const wchar_t* focused;
        int result;
    } cases[] = {
        {"enter, second default", kQuestion | MB_DEFBUTTON2, Action::kEnter, kNo, 1},
        {"enter, first default", kQuestion, Action::kEnter, kYes, 0},
        {"tab then enter", kQuestion | MB_DEFBUTTON2, Action::kTabThenEnter, kNo, 0},
        {"yes", kQuestion | MB_DEFBUTTON2, Action::kButton, kNo, 0},
        {"no", kQuestion, Action::kSecondButton, kYes, 1},
        {"escape", kQuestion, Action::kEscape, kYes, 1},
        {"close button", kQuestion, Action::kCaptionClose, kYes, 1},
    };
    for (const auto& c : cases) {
        Probe probe;
        probe.owner = window.Handle();
        probe.action = c.action;
        EXPECT_EQ(ShowProbed(probe, window, kNoRegion, "", c.style), c.result) << c.name;
        ASSERT_TRUE(probe.seen) << c.name;
        EXPECT_EQ(probe.buttons, (std::vector<std::wstring>{kYes, kNo})) << c.name;
        EXPECT_EQ(probe.focused, c.focused) << c.name;
        EXPECT_FALSE(probe.ownerEnabled) << c.name;
    }
    // The one-button form keeps its single "确认".
    Probe plain;
    plain.owner = window.Handle();
    EXPECT_EQ(ShowProbed(plain, window, kNoRegion, "", MB_ICONERROR), 0);
    EXPECT_EQ(plain.buttons, (std::vector<std::wstring>{kOk}));
}

// What a screen reader finds of a box's icon: the icon STATIC's class style and
// its accessible role and state, read through AccessibleObjectFromWindow as a
// screen reader reads them. Read from inside the box's modal loop, then the box
// is closed with its first button.
struct IconView {
    bool seen = false;
    bool found = false;
    bool hasImage = false;
    long role = -1, state = -1;
};
IconView* g_iconView = nullptr;
const wchar_t* g_boxClass = nullptr;

void CALLBACK ReadIcon(HWND, UINT, UINT_PTR id, DWORD) {
    HWND box = FindWindowW(g_boxClass, nullptr);
    if (!box || !IsWindowVisible(box)) return;
    KillTimer(nullptr, id);
    IconView& v = *g_iconView;
    v.seen = true;
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if ((GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) != SS_ICON) continue;
        v.found = true;
        v.hasImage = SendMessageW(child, STM_GETICON, 0, 0) != 0;
        IAccessible* object = nullptr;
        if (SUCCEEDED(AccessibleObjectFromWindow(child, static_cast<DWORD>(OBJID_CLIENT),
                                                 IID_IAccessible,
                                                 reinterpret_cast<void**>(&object))) &&
            object) {
            VARIANT self;
            VariantInit(&self);
            self.vt = VT_I4;
            self.lVal = CHILDID_SELF;
            VARIANT value;
            VariantInit(&value);
            if (SUCCEEDED(object->get_accRole(self, &value)) && value.vt == VT_I4) {
                v.role = value.lVal;
            }
            VariantClear(&value);
            if (SUCCEEDED(object->get_accState(self, &value)) && value.vt == VT_I4) {
                v.state = value.lVal;
            }
            VariantClear(&value);
            object->Release();
        }
        break;
    }
    SendMessageW(FindWindowExW(box, nullptr, L"Button", nullptr), BM_CLICK, 0, 0);
}

IconView ViewIcon(const wchar_t* boxClass, const std::function<void()>& show) {
    IconView view;
    g_iconView = &view;
    g_boxClass = boxClass;
    SetTimer(nullptr, 0, 20, ReadIcon);
    show();
    g_iconView = nullptr;
    return view;
}

TEST_F(MsgBoxTest, EachStyleShowsItsIconAsMessageBoxWDoes) {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    for (const unsigned style :
         {MB_ICONERROR, MB_ICONQUESTION, MB_ICONWARNING, MB_ICONINFORMATION}) {
        const IconView system =
            ViewIcon(L"#32770", [&] { MessageBoxW(window.Handle(), L"x", L"y", MB_OK | style); });
        const IconView ours =
            ViewIcon(ui::detail::kMsgBoxClass, [&] { ui::MsgBox(window, kNoRegion, "", style); });
        ASSERT_TRUE(system.seen && ours.seen) << style;
        ASSERT_TRUE(system.found) << "MessageBoxW shows its icon in an icon STATIC";
        EXPECT_TRUE(ours.found) << style;
        EXPECT_TRUE(ours.hasImage) << style;
        EXPECT_EQ(ours.role, system.role) << style;
        EXPECT_EQ(ours.state, system.state) << style;
        if (HWND box = FindWindowW(ui::detail::kMsgBoxClass, nullptr)) DestroyWindow(box);
    }
    // No style, no icon.
    const IconView none =
        ViewIcon(ui::detail::kMsgBoxClass, [&] { ui::MsgBox(window, kNoRegion, "", 0); });
    EXPECT_TRUE(none.seen);
    EXPECT_FALSE(none.found);
}

// The events a screen reader learns of a box by: each kind MessageBoxW raises as
// its box appears (on Windows: the dialog's start, the focus on its button; Wine
// 8 raises neither) is raised by ours too, for our box and its default button.
// Each event as seen when it was raised: its kind, and the class, parent's class
// and text of its window.
struct Event {
    DWORD event;
    std::wstring cls, parentCls, text;
};
std::vector<Event>* g_events = nullptr;
void CALLBACK OnEvent(HWINEVENTHOOK, DWORD event, HWND hwnd, LONG, LONG, DWORD, DWORD) {
    if (!g_events || !hwnd) return;
    wchar_t cls[64] = {}, parentCls[64] = {};
    GetClassNameW(hwnd, cls, 64);
    GetClassNameW(GetParent(hwnd), parentCls, 64);
    g_events->push_back({event, cls, parentCls, TextOf(hwnd)});
}

// The kinds of event seen for a box of that class: the dialog start for the box,
// the focus for one of its buttons (the first one named).
std::vector<std::string> KindsFor(const std::vector<Event>& events, const wchar_t* boxClass,
                                  std::wstring* focusedButton) {
    std::vector<std::string> kinds;
    for (const Event& e : events) {
        std::string kind;
        if (e.event == EVENT_SYSTEM_DIALOGSTART && e.cls == boxClass) {
            kind = "dialog start";
        } else if (e.event == EVENT_OBJECT_FOCUS && e.cls == L"Button" && e.parentCls == boxClass) {
            kind = "focus on a button";
            if (focusedButton && focusedButton->empty()) *focusedButton = e.text;
        }
        if (!kind.empty() && std::find(kinds.begin(), kinds.end(), kind) == kinds.end()) {
            kinds.push_back(kind);
        }
    }
    std::sort(kinds.begin(), kinds.end());
    return kinds;
}

// Closes the box with its first button once it is shown.
const wchar_t* g_closeClass = nullptr;
void CALLBACK CloseShownBox(HWND, UINT, UINT_PTR id, DWORD) {
    HWND box = FindWindowW(g_closeClass, nullptr);
    if (!box || !IsWindowVisible(box)) return;
    KillTimer(nullptr, id);
    SendMessageW(FindWindowExW(box, nullptr, L"Button", nullptr), BM_CLICK, 0, 0);
}

std::vector<std::string> EventsOf(const wchar_t* boxClass, const std::function<void()>& show,
                                  std::wstring* focusedButton) {
    std::vector<Event> events;
    g_events = &events;
    g_closeClass = boxClass;
    const HWINEVENTHOOK hook = SetWinEventHook(EVENT_MIN, EVENT_MAX, nullptr, OnEvent,
                                               GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);
    SetTimer(nullptr, 0, 100, CloseShownBox);
    show();
    UnhookWinEvent(hook);
    g_events = nullptr;
    return KindsFor(events, boxClass, focusedButton);
}

TEST_F(MsgBoxTest, RaisesTheEventsMessageBoxWRaisesAsItAppears) {
    const std::vector<std::string> system = EventsOf(
        L"#32770", [&] { MessageBoxW(window.Handle(), L"x", L"y", MB_OK | MB_ICONWARNING); },
        nullptr);
    std::wstring focused;
    const std::vector<std::string> ours = EventsOf(
        ui::detail::kMsgBoxClass,
        [&] { ui::MsgBox(window, kNoRegion, "", MB_ICONQUESTION | MB_YESNO | MB_DEFBUTTON2); },
        &focused);
    for (const std::string& kind : system) {
        EXPECT_NE(std::find(ours.begin(), ours.end(), kind), ours.end()) << kind;
    }
    EXPECT_EQ(ours, (std::vector<std::string>{"dialog start", "focus on a button"}));
    EXPECT_EQ(focused, L"\u5426") << "the focus event names the default button, 否";
}

// A click handler that shows a box and then waits with dispatch: both nest in
// the handler and it carries on afterwards.
TEST_F(MsgBoxTest, ClickHandlerMayShowABoxAndWait) {
    ui::Button button;
    ui::ControlSetup setup;
    setup.x96 = 8;
    setup.y96 = 253;
    setup.width96 = 72;
    setup.height96 = 24;
    setup.text = "Go";
    ASSERT_TRUE(button.Create(window, setup));
    int result = -1;
    bool finished = false;
    Probe probe;
    probe.owner = window.Handle();
    button.OnClick([&](const ui::EventArgs&) {
        g_probe = &probe;
        SetTimer(nullptr, 0, 20, ProbeTimer);
        result = ui::MsgBox(window, kNoRegion, "", 0);
        ui::WaitDispatching(50);
        finished = true;
    });
    PostMessageW(button.Handle(), BM_CLICK, 0, 0);
    for (int i = 0; i < 150 && !finished; ++i) ui::WaitDispatching(20);
    g_probe = nullptr;
    EXPECT_TRUE(probe.seen);
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(finished);
}

// The box draws in the font of the kit it is made with: its owner's, or the one
// given for a box without an owner. Each kit of its own font size, one after the
// other.
TEST(MsgBoxKit, TheBoxDrawsInItsKitsFont) {
    for (const int size : {12, 20}) {
        ui::Kit kit(kYaHei, size);
        ui::Window window(kit);
        ASSERT_TRUE(window.Create(ui::kMainWindowTitle, ui::kMainWidth96, ui::kMainHeight96));
        window.Show(ui::Window::Animation::kNone);
        Probe owned, ownerless;
        owned.owner = ownerless.owner = window.Handle();
        ASSERT_EQ(ShowProbed(owned, window, kNoRegion, "", 0), 0);
        ASSERT_EQ(ShowProbed(ownerless, kit, kNoRegion, "", 0), 0);
        for (const Probe* probe : {&owned, &ownerless}) {
            ASSERT_TRUE(probe->seen) << size;
            EXPECT_EQ(probe->textFontHeight, -MulDiv(size, probe->dpi, 96)) << size;
        }
        EXPECT_EQ(owned.boxOwner, window.Handle());
        EXPECT_EQ(ownerless.boxOwner, nullptr);
    }
}

}  // namespace
