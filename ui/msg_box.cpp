// The program's own modal message box: the drawn caption strip with the title,
// an optional system icon, the message in a STATIC child, and one "确认" button.
// It disables its owner and runs its own message loop until it is closed.
#include <windows.h>
// The headers below need windows.h first.
#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>
#include <vector>

#include "platform/win_text.h"
#include "ui/gdi.h"
#include "ui/kit_internal.h"

namespace ui {

LRESULT CALLBACK MsgBoxWndProc(HWND, UINT, WPARAM, LPARAM);

namespace {

constexpr wchar_t kDefaultTitle[] = L"\u63D0\u793A\uFF1A";  // 提示：
constexpr wchar_t kOkText[] = L"\u786E\u8BA4";              // 确认
constexpr DWORD kBoxStyle = WS_POPUP | WS_BORDER | WS_SYSMENU | WS_CLIPCHILDREN;

// Layout in 96-DPI units.
constexpr int kPadTop96 = 20;
constexpr int kPadBottom96 = 20;
constexpr int kPadLeft96 = 20;
constexpr int kPadRight96 = 24;
constexpr int kIcon96 = 32;
constexpr int kIconGap96 = 12;
constexpr int kTextMaxWidth96 = 360;
constexpr int kMinClientWidth96 = 240;
constexpr int kBandHeight96 = 44;
constexpr int kButtonWidth96 = 76;
constexpr int kButtonHeight96 = 26;
constexpr int kButtonRight96 = 12;

constexpr COLORREF kBodyColor = RGB(255, 255, 255);
constexpr COLORREF kBandColor = RGB(240, 240, 240);
constexpr COLORREF kRuleColor = RGB(223, 223, 223);
constexpr COLORREF kTextColor = RGB(24, 24, 24);

struct BoxState {
    HWND hwnd = nullptr;
    HWND button = nullptr;
    int dpi = 96;
    std::wstring title;
    detail::CaptionStrip caption;
    HICON icon = nullptr;  // what is drawn: ownedIcon, or a shared system icon
    gdi::Icon ownedIcon;
    RECT iconRect{};
    int bandTop = 0;
    gdi::Brush bodyBrush;
    gdi::Brush bandBrush;
    bool done = false;
    int result = 1;  // anything but the button is a plain close

    void Paint(HDC dc) const {
        RECT rc;
        GetClientRect(hwnd, &rc);
        SetBkColor(dc, kBodyColor);
        ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &rc, nullptr, 0, nullptr);
        RECT band{0, bandTop, rc.right, rc.bottom};
        SetBkColor(dc, kBandColor);
        ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &band, nullptr, 0, nullptr);
        RECT rule{0, bandTop, rc.right, bandTop + std::max(1, detail::ScaleBy(1, dpi))};
        SetBkColor(dc, kRuleColor);
        ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &rule, nullptr, 0, nullptr);
        caption.Paint(dc, rc.right, dpi, nullptr, title);
        if (icon) {
            DrawIconEx(dc, iconRect.left, iconRect.top, icon, iconRect.right - iconRect.left,
                       iconRect.bottom - iconRect.top, 0, nullptr, DI_NORMAL);
        }
    }

    void Finish(int value) {
        result = value;
        done = true;
    }
};

BoxState* StateOf(HWND hwnd) {
    return reinterpret_cast<BoxState*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

// The system icon of a MB_ICON* style, at size pixels; null for none. A scaled
// copy goes to owned; the shared icon of LoadIconW does not.
HICON LoadStyleIcon(unsigned style, int size, gdi::Icon* owned) {
    const wchar_t* id = nullptr;
    switch (style & MB_ICONMASK) {
        case MB_ICONHAND:
            id = IDI_ERROR;
            break;
        case MB_ICONQUESTION:
            id = IDI_QUESTION;
            break;
        case MB_ICONEXCLAMATION:
            id = IDI_WARNING;
            break;
        case MB_ICONASTERISK:
            id = IDI_INFORMATION;
            break;
        default:
            return nullptr;
    }
    // Scaled down from the large system image where comctl32 6 offers it.
    using LoadScaled = HRESULT(WINAPI*)(HINSTANCE, PCWSTR, int, int, HICON*);
    if (HMODULE comctl = GetModuleHandleW(L"comctl32.dll")) {
        auto fn = reinterpret_cast<LoadScaled>(
            reinterpret_cast<void*>(GetProcAddress(comctl, "LoadIconWithScaleDown")));
        HICON icon = nullptr;
        if (fn && SUCCEEDED(fn(nullptr, id, size, size, &icon)) && icon) {
            owned->Reset(icon);
            return icon;
        }
    }
    return LoadIconW(nullptr, id);
}

// The text's extent in the kit font, wrapped at maxWidth.
SIZE MeasureText(const std::wstring& text, HFONT font, int maxWidth) {
    const gdi::ScopedGetDC screen(nullptr);
    const gdi::ScopedSelectObject select(screen.Get(), font);
    RECT r{0, 0, maxWidth, 0};
    DrawTextW(screen.Get(), text.c_str(), static_cast<int>(text.size()), &r,
              DT_CALCRECT | DT_WORDBREAK | DT_EDITCONTROL | DT_EXPANDTABS | DT_NOPREFIX);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

int CALLBACK CollectThreadWindow(HWND hwnd, LPARAM list) {
    if (IsWindowVisible(hwnd) && IsWindowEnabled(hwnd)) {
        reinterpret_cast<std::vector<HWND>*>(list)->push_back(hwnd);
    }
    return TRUE;
}

}  // namespace

// One line per message: what it serves, and what wParam/lParam carry.
LRESULT CALLBACK MsgBoxWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
        auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lp);
        auto* state = static_cast<BoxState*>(cs->lpCreateParams);
        state->hwnd = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state));
    }
    BoxState* s = StateOf(hwnd);
    if (!s) return DefWindowProcW(hwnd, msg, wp, lp);
    switch (msg) {
        // Hit test (lParam: screen point): the caption strip drags the box.
        case WM_NCHITTEST:
            return s->caption.HitTest(hwnd, wp, lp, s->dpi);
        // Mouse (lParam: client point): the close button of the strip.
        case WM_MOUSEMOVE:
            s->caption.OnMouseMove(hwnd, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)}, s->dpi);
            return 0;
        case WM_MOUSELEAVE:
            s->caption.OnMouseLeave(hwnd, s->dpi);
            return 0;
        case WM_LBUTTONDOWN:
            s->caption.OnButtonDown(hwnd, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)}, s->dpi);
            return 0;
        case WM_LBUTTONUP:
            if (s->caption.OnButtonUp(hwnd, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)}, s->dpi) ==
                detail::CaptionStrip::kClose) {
                s->Finish(1);
            }
            return 0;
        case WM_CAPTURECHANGED:
            s->caption.OnCaptureLost(hwnd, s->dpi);
            return 0;
        // Painting (wParam: DC for the print path, which themed buttons use).
        case WM_ERASEBKGND:
            return 1;
        case WM_PRINTCLIENT:
            s->Paint(reinterpret_cast<HDC>(wp));
            return 0;
        case WM_PAINT: {
            const gdi::ScopedPaint paint(hwnd);
            s->Paint(paint.Get());
            return 0;
        }
        // Colours of the message text (wParam: its DC).
        case WM_CTLCOLORSTATIC:
            SetTextColor(reinterpret_cast<HDC>(wp), kTextColor);
            SetBkColor(reinterpret_cast<HDC>(wp), kBodyColor);
            return reinterpret_cast<LRESULT>(s->bodyBrush.Get());
        case WM_CTLCOLORBTN:
            SetBkColor(reinterpret_cast<HDC>(wp), kBandColor);
            return reinterpret_cast<LRESULT>(s->bandBrush.Get());
        // The button (LOWORD wParam: IDOK), or Escape through IsDialogMessage (IDCANCEL).
        case WM_COMMAND:
            if (LOWORD(wp) == IDOK) s->Finish(0);
            if (LOWORD(wp) == IDCANCEL) s->Finish(1);
            return 0;
        // Enter anywhere in the box means the button.
        case DM_GETDEFID:
            return MAKELRESULT(IDOK, DC_HASDEFID);
        // Alt+F4, the system menu, or a close sent from outside.
        case WM_CLOSE:
            s->Finish(1);
            return 0;
        case WM_ACTIVATE:
            if (LOWORD(wp) != WA_INACTIVE && s->button) SetFocus(s->button);
            return 0;
        // Destroyed from outside (its owner went): the modal loop ends.
        case WM_DESTROY:
            s->done = true;
            return 0;
        case WM_NCDESTROY:
            SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
            s->hwnd = nullptr;
            return DefWindowProcW(hwnd, msg, wp, lp);
        default:
            return DefWindowProcW(hwnd, msg, wp, lp);
    }
}

int MsgBox(HWND owner, const GbkText& text, const GbkText& title, unsigned style) {
    detail::EnsureInit();
    HWND root = owner && IsWindow(owner) ? GetAncestor(owner, GA_ROOT) : nullptr;

    BoxState state;
    state.title = title.empty() ? std::wstring(kDefaultTitle) : wintext::Widen(title);
    state.caption.SetButtons(kCaptionTitle | kCaptionClose);
    POINT cursor{};
    GetCursorPos(&cursor);
    state.dpi = root ? detail::DpiForWindow(root) : detail::DpiForPoint(cursor);
    const int dpi = state.dpi;
    auto px = [dpi](int v96) { return detail::ScaleBy(v96, dpi); };
    HFONT font = detail::KitFont(dpi);

    // Layout: the text wraps at a comfortable width and the box grows to fit it,
    // its title and its button.
    const std::wstring message = wintext::Widen(text);
    const SIZE textSize = MeasureText(message, font, px(kTextMaxWidth96));
    state.icon = LoadStyleIcon(style, px(kIcon96), &state.ownedIcon);
    const int iconSpace = state.icon ? px(kIcon96) + px(kIconGap96) : 0;
    const int contentHeight = std::max<int>(textSize.cy, state.icon ? px(kIcon96) : 0);
    const SIZE titleSize = MeasureText(state.title, font, 10000);
    int width = std::max<int>({px(kMinClientWidth96),
                               px(kPadLeft96) + iconSpace + textSize.cx + px(kPadRight96),
                               px(8) + titleSize.cx + px(16) + px(36)});
    const int captionHeight = state.caption.Height(dpi);
    const int textTop =
        captionHeight + px(kPadTop96) + std::max<int>(0, (contentHeight - textSize.cy) / 2);
    state.bandTop = captionHeight + px(kPadTop96) + contentHeight + px(kPadBottom96);
    const int height = state.bandTop + px(kBandHeight96);
    state.iconRect =
        RECT{px(kPadLeft96), captionHeight + px(kPadTop96), px(kPadLeft96) + px(kIcon96),
             captionHeight + px(kPadTop96) + px(kIcon96)};
    state.bodyBrush.Reset(CreateSolidBrush(kBodyColor));
    state.bandBrush.Reset(CreateSolidBrush(kBandColor));

    RECT outer{0, 0, width, height};
    const DWORD exStyle = root ? 0 : WS_EX_APPWINDOW;
    AdjustWindowRectEx(&outer, kBoxStyle, FALSE, exStyle);
    const int outerW = outer.right - outer.left;
    const int outerH = outer.bottom - outer.top;

    // Centred on the owner, kept inside the owner's work area.
    RECT anchor{};
    MONITORINFO mi{};
    mi.cbSize = sizeof(mi);
    if (root) {
        GetWindowRect(root, &anchor);
        GetMonitorInfoW(MonitorFromWindow(root, MONITOR_DEFAULTTONEAREST), &mi);
    } else {
        GetMonitorInfoW(MonitorFromPoint(cursor, MONITOR_DEFAULTTONEAREST), &mi);
        anchor = mi.rcWork;
    }
    int x = (anchor.left + anchor.right - outerW) / 2;
    int y = (anchor.top + anchor.bottom - outerH) / 2;
    x = std::max<int>(mi.rcWork.left, std::min<int>(x, mi.rcWork.right - outerW));
    y = std::max<int>(mi.rcWork.top, std::min<int>(y, mi.rcWork.bottom - outerH));

    HINSTANCE instance = GetModuleHandleW(nullptr);
    HWND box = CreateWindowExW(exStyle, detail::kMsgBoxClass, state.title.c_str(), kBoxStyle, x, y,
                               outerW, outerH, root, nullptr, instance, &state);
    if (!box) return 1;
    HWND label = CreateWindowExW(0, L"STATIC", message.c_str(),
                                 WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX | SS_EDITCONTROL,
                                 px(kPadLeft96) + iconSpace, textTop, textSize.cx, textSize.cy, box,
                                 nullptr, instance, nullptr);
    state.button = CreateWindowExW(
        0, WC_BUTTONW, kOkText, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON,
        width - px(kButtonRight96) - px(kButtonWidth96),
        state.bandTop + (px(kBandHeight96) - px(kButtonHeight96)) / 2, px(kButtonWidth96),
        px(kButtonHeight96), box, reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDOK)), instance,
        nullptr);
    for (HWND child : {label, state.button}) {
        if (child) SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }

    // Modal: the owner (or, with no owner, every window of this thread) takes no
    // input until the box closes.
    std::vector<HWND> disabled;
    if (root) {
        if (IsWindowEnabled(root)) disabled.push_back(root);
    } else {
        EnumThreadWindows(GetCurrentThreadId(), CollectThreadWindow,
                          reinterpret_cast<LPARAM>(&disabled));
        disabled.erase(std::remove(disabled.begin(), disabled.end(), box), disabled.end());
    }
    for (HWND w : disabled) EnableWindow(w, FALSE);

    ShowWindow(box, SW_SHOWNORMAL);
    SetForegroundWindow(box);
    if (state.button) SetFocus(state.button);
    if (state.icon) MessageBeep(style & MB_ICONMASK);

    MSG msg;
    while (!state.done && IsWindow(box)) {
        const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0) {
            // Leave the quit for the program's own loop.
            PostQuitMessage(static_cast<int>(msg.wParam));
            state.result = 1;
            break;
        }
        if (got < 0) break;
        if (!IsDialogMessageW(box, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }

    // The owner comes back first, so it is the window activated when the box goes.
    for (HWND w : disabled) {
        if (IsWindow(w)) EnableWindow(w, TRUE);
    }
    if (IsWindow(box)) DestroyWindow(box);
    return state.result;
}

}  // namespace ui
