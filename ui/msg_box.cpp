// The program's own modal message box: the drawn caption strip with the title,
// an optional system icon, the message in a STATIC child, and one "确认" button or
// the two "是" and "否". Its children are what MessageBoxW's are to screen readers:
// the icon a STATIC of id 20, the text one of id 0xFFFF, the buttons with their ids.
// In three steps: the layout, the window, and the modal loop, which disables the
// owner and dispatches until the box is closed.
#include <windows.h>
// The headers below need windows.h first.
#include <commctrl.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/system_dlls.h"
#include "platform/win_text.h"
#include "ui/gdi.h"
#include "ui/kit_internal.h"
#include "varnock_texts.h"

namespace ui {
namespace {

constexpr DWORD kBoxStyle = WS_POPUP | WS_BORDER | WS_SYSMENU | WS_CLIPCHILDREN;

// The box's caption strip: its title and the close button.
detail::CaptionStrip BoxCaption() {
    detail::CaptionStrip strip;
    CaptionParts parts;
    parts.icon = false;
    strip.SetParts(parts);
    return strip;
}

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
constexpr int kButtonGap96 = 8;

// The children's ids, as MessageBoxW gives them.
constexpr int kIconId = 20;
constexpr int kTextId = 0xFFFF;

// The buttons a style asks for, in order, with their ids and the default one.
struct ButtonSet {
    std::vector<int> ids;  // IDOK, or IDYES and IDNO
    int defaultId = IDOK;
};

ButtonSet ButtonsOf(unsigned style) {
    ButtonSet set;
    if ((style & MB_TYPEMASK) == MB_YESNO) {
        set.ids = {IDYES, IDNO};
        set.defaultId = (style & MB_DEFMASK) == MB_DEFBUTTON2 ? IDNO : IDYES;
    } else {
        set.ids = {IDOK};
    }
    return set;
}

const char* ButtonText(int id) {
    switch (id) {
        case IDYES:
            return texts::kYesButton;
        case IDNO:
            return texts::kNoButton;
        default:
            return texts::kOkButton;
    }
}

constexpr COLORREF kBodyColor = RGB(255, 255, 255);
constexpr COLORREF kBandColor = RGB(240, 240, 240);
constexpr COLORREF kRuleColor = RGB(223, 223, 223);
constexpr COLORREF kTextColor = RGB(24, 24, 24);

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
    HICON icon = nullptr;
    if (SUCCEEDED(sysdll::LoadIconWithScaleDown(nullptr, id, size, size, &icon)) && icon) {
        owned->Reset(icon);
        return icon;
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

// ---- Layout ----------------------------------------------------------------

// Where the parts of a box go, in device pixels at its DPI.
struct BoxLayout {
    DWORD exStyle = 0;
    RECT frame{};  // the window, in screen coordinates
    int clientWidth = 0;
    RECT text{};                // the message (client coordinates, as the rest)
    RECT icon{};                // the style icon, when there is one
    std::vector<RECT> buttons;  // in the order of the style's buttons
    int bandTop = 0;            // top of the button band
};

// The text wraps at a comfortable width and the box grows to fit it, its title
// and its button, all in font (the kit's at dpi); it is centred on root (with
// none, on the cursor's monitor) and kept inside that work area.
BoxLayout LayOut(HWND root, POINT cursor, int dpi, HFONT font, const std::wstring& title,
                 const std::wstring& message, bool withIcon, std::size_t buttons) {
    auto px = [dpi](int v96) { return detail::ScaleBy(v96, dpi); };
    BoxLayout l;

    const SIZE textSize = MeasureText(message, font, px(kTextMaxWidth96));
    const int iconSpace = withIcon ? px(kIcon96) + px(kIconGap96) : 0;
    const int contentHeight = std::max<int>(textSize.cy, withIcon ? px(kIcon96) : 0);
    const SIZE titleSize = MeasureText(title, font, 10000);
    const int buttonRow = static_cast<int>(buttons) * px(kButtonWidth96) +
                          static_cast<int>(buttons > 0 ? buttons - 1 : 0) * px(kButtonGap96);
    const int width = std::max<int>(
        {px(kMinClientWidth96), px(kPadLeft96) + iconSpace + textSize.cx + px(kPadRight96),
         BoxCaption().WidthFor(titleSize.cx, dpi), buttonRow + 2 * px(kButtonRight96)});
    const int contentTop = px(detail::kCaptionHeight96) + px(kPadTop96);
    const int textTop = contentTop + std::max<int>(0, (contentHeight - textSize.cy) / 2);
    l.clientWidth = width;
    l.text = RECT{px(kPadLeft96) + iconSpace, textTop, px(kPadLeft96) + iconSpace + textSize.cx,
                  textTop + textSize.cy};
    l.icon =
        RECT{px(kPadLeft96), contentTop, px(kPadLeft96) + px(kIcon96), contentTop + px(kIcon96)};
    l.bandTop = contentTop + contentHeight + px(kPadBottom96);
    const int height = l.bandTop + px(kBandHeight96);
    // The buttons at the band's right end, in their order.
    const int buttonTop = l.bandTop + (px(kBandHeight96) - px(kButtonHeight96)) / 2;
    int buttonLeft = width - px(kButtonRight96) - buttonRow;
    for (std::size_t i = 0; i < buttons; ++i) {
        l.buttons.push_back(RECT{buttonLeft, buttonTop, buttonLeft + px(kButtonWidth96),
                                 buttonTop + px(kButtonHeight96)});
        buttonLeft += px(kButtonWidth96) + px(kButtonGap96);
    }

    RECT outer{0, 0, width, height};
    l.exStyle = root ? 0 : WS_EX_APPWINDOW;
    AdjustWindowRectEx(&outer, kBoxStyle, FALSE, l.exStyle);
    const int outerW = outer.right - outer.left;
    const int outerH = outer.bottom - outer.top;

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
    l.frame = RECT{x, y, x + outerW, y + outerH};
    return l;
}

// ---- The box window ----------------------------------------------------------

class MsgBoxWindow : public detail::CaptionWindow {
  public:
    MsgBoxWindow(detail::KitResources& kit, std::wstring title, int dpi, unsigned style)
        : CaptionWindow(kit), title_(std::move(title)), buttonSet_(ButtonsOf(style)) {
        dpi_ = dpi;
        caption_ = BoxCaption();
        icon_ = LoadStyleIcon(style, detail::ScaleBy(kIcon96, dpi), &ownedIcon_);
    }
    ~MsgBoxWindow() override {
        if (hwnd_) DestroyWindow(hwnd_);
    }

    const std::wstring& Title() const { return title_; }
    bool HasIcon() const { return icon_ != nullptr; }
    std::size_t ButtonCount() const { return buttonSet_.ids.size(); }

    // The box, hidden, with the message in a STATIC child and the button.
    bool Create(HWND root, const BoxLayout& layout, const std::wstring& message);
    // Shows the box and blocks input to root (with none, to every window of the
    // thread) until the box ends; gives its result.
    int RunModal(HWND root, unsigned style);

  private:
    std::optional<LRESULT> OnMessage(UINT msg, WPARAM wp, LPARAM lp) override;
    void OnCaptionButton(detail::CaptionStrip::Part part) override {
        if (part == detail::CaptionStrip::kClose) Finish(1);
    }
    void Paint(HDC dc) const;
    void Finish(int value) {
        result_ = value;
        done_ = true;
    }
    HWND DefaultButton() const { return GetDlgItem(hwnd_, buttonSet_.defaultId); }
    // The focused button of the box, or none.
    HWND FocusedButton() const {
        HWND focus = GetFocus();
        if (!focus || GetParent(focus) != hwnd_) return nullptr;
        const int id = GetDlgCtrlID(focus);
        return std::find(buttonSet_.ids.begin(), buttonSet_.ids.end(), id) != buttonSet_.ids.end()
                   ? focus
                   : nullptr;
    }
    // The focused button shows the default frame, as in the system's dialogs.
    void MarkDefault(HWND button) {
        for (int id : buttonSet_.ids) {
            HWND b = GetDlgItem(hwnd_, id);
            if (b) {
                SendMessageW(b, BM_SETSTYLE, b == button ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
            }
        }
    }

    std::wstring title_;
    ButtonSet buttonSet_;
    HWND lastFocus_ = nullptr;  // the button that had the focus when the box went inactive
    HICON icon_ = nullptr;      // what is shown: ownedIcon_, or a shared system icon
    gdi::Icon ownedIcon_;
    int bandTop_ = 0;
    gdi::Brush bodyBrush_{CreateSolidBrush(kBodyColor)};
    gdi::Brush bandBrush_{CreateSolidBrush(kBandColor)};
    bool done_ = false;
    int result_ = 1;  // anything but the button is a plain close
};

void MsgBoxWindow::Paint(HDC dc) const {
    RECT rc;
    GetClientRect(hwnd_, &rc);
    SetBkColor(dc, kBodyColor);
    ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &rc, nullptr, 0, nullptr);
    RECT band{0, bandTop_, rc.right, rc.bottom};
    SetBkColor(dc, kBandColor);
    ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &band, nullptr, 0, nullptr);
    RECT rule{0, bandTop_, rc.right, bandTop_ + std::max(1, detail::ScaleBy(1, dpi_))};
    SetBkColor(dc, kRuleColor);
    ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &rule, nullptr, 0, nullptr);
    caption_.Paint(dc, rc.right, dpi_, nullptr, title_, Font());
}

// One line per message: what it serves, and what wParam/lParam carry. The caption
// strip's hit test and mouse messages never get here (CaptionWindow takes them).
std::optional<LRESULT> MsgBoxWindow::OnMessage(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        // Painting (wParam: DC for the print path, which themed buttons use).
        case WM_ERASEBKGND:
            return 1;
        case WM_PRINTCLIENT:
            Paint(reinterpret_cast<HDC>(wp));
            return 0;
        case WM_PAINT: {
            const gdi::ScopedPaint paint(hwnd_);
            Paint(paint.Get());
            return 0;
        }
        // Colours of the message text and the icon (wParam: its DC).
        case WM_CTLCOLORSTATIC:
            SetTextColor(reinterpret_cast<HDC>(wp), kTextColor);
            SetBkColor(reinterpret_cast<HDC>(wp), kBodyColor);
            return reinterpret_cast<LRESULT>(bodyBrush_.Get());
        case WM_CTLCOLORBTN:
            SetBkColor(reinterpret_cast<HDC>(wp), kBandColor);
            return reinterpret_cast<LRESULT>(bandBrush_.Get());
        // A button (LOWORD wParam: its id; HIWORD: BN_CLICKED, or BN_SETFOCUS as the
        // focus moves), or Escape through IsDialogMessage (IDCANCEL).
        case WM_COMMAND:
            if (HIWORD(wp) == BN_SETFOCUS) {
                MarkDefault(reinterpret_cast<HWND>(lp));
                return 0;
            }
            if (HIWORD(wp) != BN_CLICKED) return 0;  // the other notifications of BS_NOTIFY
            if (LOWORD(wp) == IDOK || LOWORD(wp) == IDYES) Finish(0);
            if (LOWORD(wp) == IDNO || LOWORD(wp) == IDCANCEL) Finish(1);
            return 0;
        // Enter means the focused button, else the default one.
        case DM_GETDEFID: {
            HWND focused = FocusedButton();
            return MAKELRESULT(focused ? GetDlgCtrlID(focused) : buttonSet_.defaultId, DC_HASDEFID);
        }
        // Alt+F4, the system menu, or a close sent from outside.
        case WM_CLOSE:
            Finish(1);
            return 0;
        // The focus comes back to the button that had it, or the default one.
        case WM_ACTIVATE:
            if (LOWORD(wp) == WA_INACTIVE) {
                if (HWND focused = FocusedButton()) lastFocus_ = focused;
            } else {
                SetFocus(lastFocus_ && IsWindow(lastFocus_) ? lastFocus_ : DefaultButton());
            }
            return 0;
        // Destroyed from outside (its owner went): the modal loop ends.
        case WM_DESTROY:
            done_ = true;
            return 0;
        default:
            return std::nullopt;
    }
}

bool MsgBoxWindow::Create(HWND root, const BoxLayout& layout, const std::wstring& message) {
    bandTop_ = layout.bandTop;
    HINSTANCE instance = GetModuleHandleW(nullptr);
    const RECT& f = layout.frame;
    if (!CreateWindowExW(layout.exStyle, detail::kMsgBoxClass, title_.c_str(), kBoxStyle, f.left,
                         f.top, f.right - f.left, f.bottom - f.top, root, nullptr, instance,
                         this)) {
        return false;
    }
    const HFONT font = Font();
    auto child = [&](const wchar_t* cls, const std::wstring& text, DWORD style, const RECT& r,
                     int id) {
        HWND hwnd =
            CreateWindowExW(0, cls, text.c_str(), WS_CHILD | WS_VISIBLE | style, r.left, r.top,
                            r.right - r.left, r.bottom - r.top, hwnd_,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
        if (hwnd) SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        return hwnd;
    };
    if (icon_) {
        // The icon control keeps the size given (SS_REALSIZECONTROL): the icon is
        // already the size the box's DPI needs.
        HWND icon = child(L"STATIC", L"", SS_ICON | SS_REALSIZECONTROL, layout.icon, kIconId);
        if (icon) SendMessageW(icon, STM_SETICON, reinterpret_cast<WPARAM>(icon_), 0);
    }
    child(L"STATIC", message, SS_LEFT | SS_NOPREFIX | SS_EDITCONTROL, layout.text, kTextId);
    for (std::size_t i = 0; i < buttonSet_.ids.size() && i < layout.buttons.size(); ++i) {
        const int id = buttonSet_.ids[i];
        child(WC_BUTTONW, wintext::Widen(ButtonText(id)),
              WS_TABSTOP | BS_NOTIFY |
                  (id == buttonSet_.defaultId ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON),
              layout.buttons[i], id);
    }
    return true;
}

int MsgBoxWindow::RunModal(HWND root, unsigned style) {
    HWND box = hwnd_;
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
    HWND focus = DefaultButton();
    SetFocus(focus);
    // What the system's message box tells screen readers as it appears: a dialog
    // has started (they read its title and text), and the focus is on its button.
    // Windows raises the focus event for SetFocus itself, Wine does not: a screen
    // reader takes a repeat for the object that already has the focus as nothing new.
    NotifyWinEvent(EVENT_SYSTEM_DIALOGSTART, box, OBJID_WINDOW, CHILDID_SELF);
    if (focus && GetFocus() == focus) {
        NotifyWinEvent(EVENT_OBJECT_FOCUS, focus, OBJID_CLIENT, CHILDID_SELF);
    }
    if (icon_) MessageBeep(style & MB_ICONMASK);

    MSG msg;
    while (!done_ && IsWindow(box)) {
        const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0) {
            // Leave the quit for the program's own loop.
            PostQuitMessage(static_cast<int>(msg.wParam));
            result_ = 1;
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
    if (IsWindow(box)) {
        NotifyWinEvent(EVENT_SYSTEM_DIALOGEND, box, OBJID_WINDOW, CHILDID_SELF);
        DestroyWindow(box);
    }
    return result_;
}

// A box owned by owner (none: no owner), made with kit.
int ShowBox(detail::KitResources& kit, HWND owner, const GbkText& text, const GbkText& title,
            unsigned style) {
    if (!kit.ClassesRegistered()) return 1;
    HWND root = owner && IsWindow(owner) ? GetAncestor(owner, GA_ROOT) : nullptr;
    POINT cursor{};
    GetCursorPos(&cursor);
    const int dpi = root ? detail::DpiForWindow(root) : detail::DpiForPoint(cursor);

    MsgBoxWindow box(kit, wintext::Widen(title.empty() ? GbkText(texts::kDefaultTitle) : title),
                     dpi, style);
    const std::wstring message = wintext::Widen(text);
    const BoxLayout layout = LayOut(root, cursor, dpi, box.Font(), box.Title(), message,
                                    box.HasIcon(), box.ButtonCount());
    if (!box.Create(root, layout, message)) return 1;
    return box.RunModal(root, style);
}

}  // namespace

int MsgBox(Window& owner, const GbkText& text, const GbkText& title, unsigned style) {
    detail::KitResources* kit = detail::HostKit(detail::HostOf(owner));
    return kit ? ShowBox(*kit, owner.Handle(), text, title, style) : 1;
}

int MsgBox(Kit& kit, const GbkText& text, const GbkText& title, unsigned style) {
    return ShowBox(detail::ResourcesOf(kit), nullptr, text, title, style);
}

}  // namespace ui
