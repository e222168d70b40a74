// The program's own message box under Wine: what a helper can read of it (class,
// title, text, button), its results, its modality, its place and size.
#include <windows.h>
// The headers below need windows.h first.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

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
enum class Action { kButton, kEnter, kEscape, kClose, kCaptionClose, kQuit, kDestroyOwner };

struct Probe {
    Action action = Action::kButton;
    HWND owner = nullptr;
    bool seen = false;
    HWND box = nullptr;
    HWND boxOwner = nullptr;
    std::wstring title, text, buttonText;
    bool ownerEnabled = true;
    bool focusOnButton = false;
    RECT boxRect{}, textRect{}, ownerRect{};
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
    HWND text = FindWindowExW(box, nullptr, L"Static", nullptr);
    HWND button = FindWindowExW(box, nullptr, L"Button", nullptr);
    p.text = TextOf(text);
    p.buttonText = TextOf(button);
    p.ownerEnabled = p.owner ? IsWindowEnabled(p.owner) != FALSE : true;
    p.focusOnButton = GetFocus() == button;
    GetWindowRect(box, &p.boxRect);
    GetWindowRect(text, &p.textRect);
    if (p.owner) GetWindowRect(p.owner, &p.ownerRect);

    const int dpi = ui::detail::DpiForWindow(box);
    RECT client;
    GetClientRect(box, &client);
    switch (p.action) {
        case Action::kButton:
            SendMessageW(button, BM_CLICK, 0, 0);
            break;
        case Action::kEnter:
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

// Opens a box with a probe that reads it and closes it the given way.
int ShowProbed(Probe& probe, const std::string& text, const std::string& title, unsigned style) {
    g_probe = &probe;
    SetTimer(nullptr, 0, 20, ProbeTimer);
    const int result = ui::MsgBox(probe.owner, text, title, style);
    g_probe = nullptr;
    return result;
}

class MsgBoxTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { ui::InitKit(kYaHei, 12); }
    void SetUp() override {
        ASSERT_TRUE(window.Create(ui::kMainWindowTitle, ui::kMainWidth96, ui::kMainHeight96));
        window.Show(ui::Window::Animation::kNone);
    }
    ui::Window window;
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
        EXPECT_EQ(ShowProbed(probe, kNoRegion, c.title, c.style), c.result) << c.name;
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
        ASSERT_EQ(ShowProbed(probe, text, "", 0), 0);
        const RECT& b = probe.boxRect;
        const RECT& o = probe.ownerRect;
        EXPECT_NEAR((b.left + b.right) / 2, (o.left + o.right) / 2, 1);
        EXPECT_NEAR((b.top + b.bottom) / 2, (o.top + o.bottom) / 2, 1);
        EXPECT_GT(b.bottom - b.top, previousHeight);  // more lines, taller box
        previousHeight = b.bottom - b.top;
        // The whole text fits its control at the control's width.
        HDC dc = GetDC(nullptr);
        HGDIOBJ old =
            SelectObject(dc, ui::detail::KitFont(ui::detail::DpiForWindow(window.Handle())));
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
    ASSERT_EQ(ShowProbed(plain, kNoRegion, "", steam::kStyleNone), 0);
    ASSERT_EQ(ShowProbed(info, kNoRegion, "", steam::kStyleInformation), 0);
    const int plainIndent = plain.textRect.left - plain.boxRect.left;
    const int infoIndent = info.textRect.left - info.boxRect.left;
    EXPECT_GE(infoIndent - plainIndent, ScaleFor(window, 32));
}

TEST_F(MsgBoxTest, QuitWhileOpenClosesItAndStaysForTheProgramLoop) {
    Probe probe;
    probe.owner = window.Handle();
    probe.action = Action::kQuit;
    EXPECT_EQ(ShowProbed(probe, kNoRegion, "", 0), 1);
    EXPECT_TRUE(IsWindowEnabled(window.Handle()));
    MSG msg;
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 7u);
}

TEST_F(MsgBoxTest, OwnerDestroyedWhileOpenEndsTheBox) {
    Probe probe;
    probe.owner = window.Handle();
    probe.action = Action::kDestroyOwner;
    EXPECT_EQ(ShowProbed(probe, kNoRegion, "", 0), 1);
    EXPECT_FALSE(IsWindow(probe.box));
    EXPECT_FALSE(IsWindow(window.Handle()));
}

TEST_F(MsgBoxTest, WithoutOwnerEveryWindowOfTheThreadWaits) {
    Probe probe;
    probe.owner = window.Handle();  // only to watch it; the box gets no owner
    g_probe = &probe;
    SetTimer(nullptr, 0, 20, ProbeTimer);
    EXPECT_EQ(ui::MsgBox(nullptr, kNoRegion, "", 0), 0);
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
                text = TextOf(FindWindowExW(box, nullptr, L"Static", nullptr));
                HWND button = FindWindowExW(box, nullptr, L"Button", nullptr);
                buttonText = TextOf(button);
                SendMessageW(button, BM_CLICK, 0, 0);
                pressed = true;
            }
            Sleep(20);
        }
    });
    const int result = ui::MsgBox(window.Handle(), kNoRegion, "", steam::kStyleInformation);
    helper.join();
    ASSERT_TRUE(pressed);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(title, kDefaultTitle);
    EXPECT_EQ(text, kNoRegionWide);
    EXPECT_EQ(buttonText, kOk);
}

// A click handler that shows a box and then waits with dispatch: both nest in
// the handler and it carries on afterwards.
TEST_F(MsgBoxTest, ClickHandlerMayShowABoxAndWait) {
    ui::Button button;
    ASSERT_TRUE(button.Create(window, 8, 253, 72, 24, "Go"));
    int result = -1;
    bool finished = false;
    Probe probe;
    probe.owner = window.Handle();
    button.OnClick([&](const ui::EventArgs&) {
        g_probe = &probe;
        SetTimer(nullptr, 0, 20, ProbeTimer);
        result = ui::MsgBox(window.Handle(), kNoRegion, "", 0);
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

}  // namespace
