// The host window: a popup with the drawn caption strip, its background, the
// opening fade, DPI changes, the focus across activations, and the routing of the
// controls' notifications and the dialog keys' commands to their handlers. UI
// thread only.
#include <windows.h>
// The headers below need windows.h first.
#include <commctrl.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/win_text.h"
#include "ui/gdi.h"
#include "ui/kit_internal.h"

#ifndef WM_DPICHANGED
#define WM_DPICHANGED 0x02E0
#endif

namespace ui {
namespace {

constexpr UINT_PTR kFadeTimer = 1;
constexpr DWORD kFadeMs = 200;
constexpr UINT kFadeTickMs = 15;
// WS_MINIMIZEBOX: the system menu's 最小化, the taskbar button's click and Win+Down
// minimise it; the drawn caption strip has no button for it.
constexpr DWORD kHostStyle = WS_POPUP | WS_BORDER | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
// A control parent: the dialog keys (IsDialogMessageW) move among its controls.
constexpr DWORD kHostExStyle = WS_EX_APPWINDOW | WS_EX_CONTROLPARENT;
constexpr int kAppIconId = 1;

// The window rectangle whose client area is width x height at the given style.
SIZE OuterSize(int width, int height, DWORD style, DWORD exStyle) {
    RECT r{0, 0, width, height};
    AdjustWindowRectEx(&r, style, FALSE, exStyle);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

}  // namespace

namespace detail {

// The state of the host window and its handling of messages; Window forwards to it.
class HostWindow : public CaptionWindow {
  public:
    explicit HostWindow(KitResources& kit) : CaptionWindow(kit) {}
    ~HostWindow() override { ForgetControls(); }
    bool Create(const std::wstring& title, int width96, int height96);
    void Bind(COLORREF back, CaptionParts captionParts, int opacity);
    void Show(Window::Animation animation);
    void LeaveToProcessEnd();

    int width96 = 0;
    int height96 = 0;
    COLORREF background = RGB(236, 236, 236);
    gdi::Brush backgroundBrush;  // for controls that ask the parent
    int alpha = 255;
    bool escapeCloses = false;
    gdi::Icon smallIcon;  // the caption strip's and the taskbar's
    gdi::Icon bigIcon;
    std::vector<HWND> controls;  // in creation order
    HWND lastStacked = nullptr;  // the last control placed in the stacking order
    HWND lastFocus = nullptr;    // the control to give the focus back to
    int nextControlId = kFirstControlId;
    bool fading = false;
    DWORD fadeStart = 0;
    std::map<UINT, std::function<void(WPARAM, LPARAM)>> appHandlers;  // by WM_APP+ message

  private:
    std::optional<LRESULT> OnMessage(UINT msg, WPARAM wp, LPARAM lp) override;
    void OnCaptionButton(CaptionStrip::Part part) override;
    void Paint(HDC dc) const;
    void PaintBuffered(HDC dc) const;
    void LoadIcons();
    void SetAlpha(int value);
    void FadeStep();
    void ApplyDpi(int newDpi, const RECT& suggested);
    void RestoreFocus();
    void ForgetControls();
    std::wstring Title() const;
    LRESULT OnPaintMessage(UINT msg, WPARAM wp);
    std::optional<LRESULT> OnControlMessage(UINT msg, WPARAM wp, LPARAM lp);
    LRESULT OnFocusMessage(UINT msg, WPARAM wp);
};

void HostWindow::LoadIcons() {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    auto load = [&](int size) {
        gdi::Icon icon(static_cast<HICON>(
            LoadImageW(instance, MAKEINTRESOURCEW(kAppIconId), IMAGE_ICON, size, size, 0)));
        if (icon) return icon;
        // A program without our icon resource (a test binary) gets the stock one.
        HICON shared = LoadIconW(nullptr, IDI_APPLICATION);
        return gdi::Icon(shared ? CopyIcon(shared) : nullptr);
    };
    // The window lets go of the old icons before they are destroyed.
    gdi::Icon small = load(ScaleBy(16, dpi_));
    gdi::Icon big = load(ScaleBy(32, dpi_));
    if (hwnd_) {
        SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small.Get()));
        SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big.Get()));
    }
    smallIcon = std::move(small);
    bigIcon = std::move(big);
}

std::wstring HostWindow::Title() const { return WindowText(hwnd_); }

void HostWindow::Paint(HDC dc) const {
    RECT rc;
    GetClientRect(hwnd_, &rc);
    SetBkColor(dc, background);
    ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &rc, nullptr, 0, nullptr);
    caption_.Paint(dc, rc.right, dpi_, smallIcon.Get(), Title(), Font());
}

void HostWindow::PaintBuffered(HDC dc) const {
    RECT rc;
    GetClientRect(hwnd_, &rc);
    const gdi::MemoryDc mem(CreateCompatibleDC(dc));
    const gdi::Bitmap bitmap(mem ? CreateCompatibleBitmap(dc, rc.right, rc.bottom) : nullptr);
    if (!bitmap) {
        Paint(dc);
        return;
    }
    const gdi::ScopedSelectObject select(mem.Get(), bitmap.Get());
    Paint(mem.Get());
    BitBlt(dc, 0, 0, rc.right, rc.bottom, mem.Get(), 0, 0, SRCCOPY);
}

void HostWindow::SetAlpha(int value) {
    const LONG ex = GetWindowLongW(hwnd_, GWL_EXSTYLE);
    if (value >= 255) {
        // Fully opaque: leave layering, which costs redraw speed and confuses
        // some screen readers and capture tools.
        if (ex & WS_EX_LAYERED) {
            SetWindowLongW(hwnd_, GWL_EXSTYLE, ex & ~WS_EX_LAYERED);
            RedrawWindow(hwnd_, nullptr, nullptr,
                         RDW_ERASE | RDW_INVALIDATE | RDW_FRAME | RDW_ALLCHILDREN);
        }
        return;
    }
    if (!(ex & WS_EX_LAYERED)) SetWindowLongW(hwnd_, GWL_EXSTYLE, ex | WS_EX_LAYERED);
    SetLayeredWindowAttributes(hwnd_, 0, static_cast<BYTE>(std::max(0, value)), LWA_ALPHA);
}

void HostWindow::FadeStep() {
    const DWORD elapsed = GetTickCount() - fadeStart;
    if (elapsed >= kFadeMs) {
        KillTimer(hwnd_, kFadeTimer);
        fading = false;
        SetAlpha(alpha);
        return;
    }
    // Ease out: quick at first, settling at the end.
    const double t = static_cast<double>(elapsed) / kFadeMs;
    const double eased = 1.0 - (1.0 - t) * (1.0 - t);
    SetAlpha(static_cast<int>(alpha * eased));
}

void HostWindow::ApplyDpi(int newDpi, const RECT& suggested) {
    dpi_ = newDpi;
    LoadIcons();
    const SIZE size =
        OuterSize(ScaleBy(width96, dpi_), ScaleBy(height96, dpi_), kHostStyle, kHostExStyle);
    SetWindowPos(hwnd_, nullptr, suggested.left, suggested.top, size.cx, size.cy,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    for (HWND control : controls) LayoutControl(control, dpi_, Font());
    InvalidateRect(hwnd_, nullptr, TRUE);
}

// What the dialog manager does for a dialog, which this window is not: the focus a
// deactivation took away comes back with the activation; otherwise it goes to the
// first control of the Tab order.
void HostWindow::RestoreFocus() {
    if (lastFocus && IsWindow(lastFocus) && IsChild(hwnd_, lastFocus) &&
        IsWindowVisible(lastFocus) && IsWindowEnabled(lastFocus)) {
        SetFocus(lastFocus);
        return;
    }
    HWND first = GetNextDlgTabItem(hwnd_, nullptr, FALSE);
    SetFocus(first ? first : hwnd_);
}

// The controls no longer reach this object (it is ending, or has let go of its
// system window).
void HostWindow::ForgetControls() {
    for (HWND control : controls) {
        if (ControlData* data = DataOf(control)) data->host = nullptr;
    }
}

void HostWindow::OnCaptionButton(CaptionStrip::Part part) {
    switch (part) {
        case CaptionStrip::kClose:
            PostMessageW(hwnd_, WM_SYSCOMMAND, SC_CLOSE, 0);
            break;
        case CaptionStrip::kNone:
            break;
    }
}

// A list's custom draw on its host: the emphasised row's last column in the bold
// kit font and green; every other cell as the list draws it.
LRESULT DrawListEmphasis(const CaptionWindow& host, const ControlData& list, NMLVCUSTOMDRAW* draw) {
    constexpr COLORREF kEmphasisText = RGB(0, 128, 48);
    const int lastColumn = static_cast<int>(list.columnWidths96.size()) - 1;
    switch (draw->nmcd.dwDrawStage) {
        case CDDS_PREPAINT:
            return list.emphasisedRow ? CDRF_NOTIFYITEMDRAW : CDRF_DODEFAULT;
        case CDDS_ITEMPREPAINT:
            return static_cast<int>(draw->nmcd.dwItemSpec) == list.emphasisedRow
                       ? CDRF_NOTIFYSUBITEMDRAW
                       : CDRF_DODEFAULT;
        case CDDS_ITEMPREPAINT | CDDS_SUBITEM: {
            const bool emphasised = draw->iSubItem == lastColumn;
            SelectObject(draw->nmcd.hdc, host.Font(emphasised));
            if (emphasised) draw->clrText = kEmphasisText;
            return CDRF_NEWFONT;
        }
        default:
            return CDRF_DODEFAULT;
    }
}

// Painting: everything in WM_PAINT, through a buffer; the erase and print paths
// (wParam: DC) serve themed controls that draw their parent's background.
LRESULT HostWindow::OnPaintMessage(UINT msg, WPARAM wp) {
    if (msg == WM_PAINT) {
        const gdi::ScopedPaint paint(hwnd_);
        PaintBuffered(paint.Get());
        return 0;
    }
    Paint(reinterpret_cast<HDC>(wp));
    return 1;
}

// What the controls send their parent: the answer, or none when the default
// handling is to answer.
std::optional<LRESULT> HostWindow::OnControlMessage(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        // Background asked for by button and static children (wParam: their DC).
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORSTATIC:
            SetBkColor(reinterpret_cast<HDC>(wp), background);
            return reinterpret_cast<LRESULT>(backgroundBrush.Get());
        // A command (LOWORD wParam: id; lParam: the control): a button click, by
        // the mouse, Space, or Enter through the dialog keys, which also send
        // Escape as IDCANCEL (lParam: none).
        case WM_COMMAND:
            if (LOWORD(wp) == IDCANCEL && !lp) {
                if (escapeCloses) PostMessageW(hwnd_, WM_CLOSE, 0, 0);
                return 0;
            }
            if (HIWORD(wp) == BN_CLICKED && lp) {
                HWND control = reinterpret_cast<HWND>(lp);
                ControlData* data = DataOf(control);
                if (data && data->kind == ControlKind::kButton) Fire(data->onClick, control);
                return 0;
            }
            break;
        // The dialog keys ask which button Enter clicks: the focused one of ours,
        // the one a focused list names, or none (Enter in the edit box does
        // nothing). A disabled one is not clicked.
        case DM_GETDEFID: {
            HWND focus = GetFocus();
            const ControlData* data = focus && IsChild(hwnd_, focus) ? DataOf(focus) : nullptr;
            if (data && data->kind == ControlKind::kButton) {
                return MAKELRESULT(GetDlgCtrlID(focus), DC_HASDEFID);
            }
            if (data && data->enterButton && IsWindow(data->enterButton)) {
                return MAKELRESULT(GetDlgCtrlID(data->enterButton), DC_HASDEFID);
            }
            return 0;
        }
        // Our popup menu's owner-drawn items (lParam: MEASUREITEMSTRUCT / DRAWITEMSTRUCT).
        case WM_MEASUREITEM:
            if (MeasureMenuItem(hwnd_, Font(), dpi_, reinterpret_cast<MEASUREITEMSTRUCT*>(lp))) {
                return TRUE;
            }
            break;
        case WM_DRAWITEM:
            if (DrawMenuItem(Font(), dpi_, reinterpret_cast<const DRAWITEMSTRUCT*>(lp))) {
                return TRUE;
            }
            break;
        // A control's notification (lParam: NMHDR): right button released over a
        // list, or a list's custom draw for its emphasised row.
        case WM_NOTIFY: {
            const auto* hdr = reinterpret_cast<const NMHDR*>(lp);
            ControlData* data = hdr ? DataOf(hdr->hwndFrom) : nullptr;
            if (!data || data->kind != ControlKind::kListView) break;
            if (hdr->code == static_cast<UINT>(NM_CUSTOMDRAW)) {
                return DrawListEmphasis(*this, *data, reinterpret_cast<NMLVCUSTOMDRAW*>(lp));
            }
            if (hdr->code == static_cast<UINT>(NM_RCLICK)) {
                Fire(data->onRightUp, hdr->hwndFrom);
                return 1;  // handled: no WM_CONTEXTMENU after it
            }
            break;
        }
        default:
            break;
    }
    return std::nullopt;
}

// Activation (LOWORD wParam: WA_*; HIWORD: minimised) and the focus given to the
// window itself: the focused control is kept across them.
LRESULT HostWindow::OnFocusMessage(UINT msg, WPARAM wp) {
    if (msg == WM_ACTIVATE && LOWORD(wp) == WA_INACTIVE) {
        HWND focus = GetFocus();
        if (focus && IsChild(hwnd_, focus)) lastFocus = focus;
    } else if (msg == WM_SETFOCUS || !HIWORD(wp)) {
        RestoreFocus();
    }
    return 0;
}

// The messages by group; the caption strip's hit test and mouse messages never
// get here (CaptionWindow takes them).
std::optional<LRESULT> HostWindow::OnMessage(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_ERASEBKGND:
        case WM_PRINTCLIENT:
        case WM_PAINT:
            return OnPaintMessage(msg, wp);
        case WM_ACTIVATE:
        case WM_SETFOCUS:
            return OnFocusMessage(msg, wp);
        // Minimising (wParam: SC_MINIMIZE, from the system menu or the taskbar): the
        // focused control is what the restore gives the focus back to.
        case WM_SYSCOMMAND:
            if ((wp & 0xFFF0) == SC_MINIMIZE) {
                HWND focus = GetFocus();
                if (focus && IsChild(hwnd_, focus)) lastFocus = focus;
            }
            break;
        // The title changed (lParam: text): repaint the strip.
        case WM_SETTEXT: {
            const LRESULT r = DefWindowProcW(hwnd_, msg, wp, lp);
            InvalidateRect(hwnd_, nullptr, FALSE);
            return r;
        }
        // The opening fade (wParam: timer id).
        case WM_TIMER:
            if (wp == kFadeTimer) {
                FadeStep();
                return 0;
            }
            break;
        // Moved to a monitor of another DPI (LOWORD wParam: new DPI; lParam: suggested rect).
        case WM_DPICHANGED:
            ApplyDpi(LOWORD(wp), *reinterpret_cast<const RECT*>(lp));
            return 0;
        // The controls go with the window, their data with them: nothing is left
        // to forget when this object ends.
        case WM_DESTROY:
            KillTimer(hwnd_, kFadeTimer);
            fading = false;
            controls.clear();
            lastStacked = nullptr;
            lastFocus = nullptr;
            return 0;
        default:
            // What the controls send their parent.
            if (const std::optional<LRESULT> answer = OnControlMessage(msg, wp, lp)) return answer;
            // The program's own messages (wParam, lParam: theirs). A copy runs, so
            // the handler may replace itself.
            if (msg >= WM_APP && msg <= 0xBFFF) {
                const auto it = appHandlers.find(msg);
                if (it != appHandlers.end()) {
                    const auto handler = it->second;
                    handler(wp, lp);
                }
                return 0;
            }
            break;
    }
    return std::nullopt;
}

bool HostWindow::Create(const std::wstring& title, int w96, int h96) {
    if (hwnd_ || !Resources() || !Resources()->ClassesRegistered()) return false;
    width96 = w96;
    height96 = h96;
    if (!backgroundBrush) backgroundBrush.Reset(CreateSolidBrush(background));

    // Centred in the work area of the primary monitor, at that monitor's DPI.
    MONITORINFO mi{};
    mi.cbSize = sizeof(mi);
    GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &mi);
    const RECT work = mi.rcWork;
    dpi_ = DpiForPoint(POINT{(work.left + work.right) / 2, (work.top + work.bottom) / 2});

    HWND hwnd = CreateWindowExW(kHostExStyle, kHostClass, title.c_str(), kHostStyle, work.left,
                                work.top, 0, 0, nullptr, nullptr, GetModuleHandleW(nullptr), this);
    if (!hwnd) return false;
    dpi_ = DpiForWindow(hwnd);
    const SIZE size =
        OuterSize(ScaleBy(width96, dpi_), ScaleBy(height96, dpi_), kHostStyle, kHostExStyle);
    SetWindowPos(hwnd, nullptr, work.left + (work.right - work.left - size.cx) / 2,
                 work.top + (work.bottom - work.top - size.cy) / 2, size.cx, size.cy,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    LoadIcons();
    // Accelerator underlines appear once the keyboard is used; the focus cue shows
    // from the start, so the user sees where the keys act.
    SendMessageW(hwnd, WM_CHANGEUISTATE, MAKEWPARAM(UIS_INITIALIZE, 0), 0);
    SendMessageW(hwnd, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
    return true;
}

void HostWindow::Bind(COLORREF back, CaptionParts captionParts, int opacity) {
    background = back;
    backgroundBrush.Reset(CreateSolidBrush(background));
    caption_.SetParts(captionParts);
    alpha = std::clamp(opacity, 0, 255);
    if (!hwnd_) return;
    if (!fading && IsWindowVisible(hwnd_)) SetAlpha(alpha);
    RedrawWindow(hwnd_, nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE | RDW_ALLCHILDREN);
}

void HostWindow::Show(Window::Animation animation) {
    if (!hwnd_) return;
    HWND hwnd = hwnd_;
    if (animation == Window::Animation::kFadeIn && !IsWindowVisible(hwnd)) {
        // Timer-driven, so input and painting go on while it runs.
        SetAlpha(0);
        fading = true;
        fadeStart = GetTickCount();
        SetTimer(hwnd, kFadeTimer, kFadeTickMs, nullptr);
    } else {
        SetAlpha(alpha);
    }
    ShowWindow(hwnd, SW_SHOWNORMAL);
    SetForegroundWindow(hwnd);
    UpdateWindow(hwnd);
}

void HostWindow::LeaveToProcessEnd() {
    if (!hwnd_) return;
    KillTimer(hwnd_, kFadeTimer);
    fading = false;
    // Its controls keep the kit's fonts until the process ends.
    if (Resources()) Resources()->LeaveToProcessEnd(hwnd_);
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    hwnd_ = nullptr;
    ForgetControls();
    // Shown in the caption and the taskbar until the window goes.
    smallIcon.Release();
    bigIcon.Release();
}

}  // namespace detail

// ---- Window ----------------------------------------------------------------

Window::Window(Kit& kit) : host_(std::make_unique<detail::HostWindow>(detail::ResourcesOf(kit))) {}

Window::~Window() {
    if (host_->Hwnd() && IsWindow(host_->Hwnd())) DestroyWindow(host_->Hwnd());
}

bool Window::Create(const GbkText& title, int width96, int height96) {
    return host_->Create(wintext::Widen(title), width96, height96);
}

void Window::Bind(Rgba background, CaptionParts caption, int alpha) {
    host_->Bind(RGB(background.r, background.g, background.b), caption, alpha);
}

void Window::SetEscapeCloses(bool closes) { host_->escapeCloses = closes; }

void Window::Show(Animation animation) { host_->Show(animation); }

void Window::LeaveToProcessEnd() { host_->LeaveToProcessEnd(); }

HWND Window::Handle() const { return host_->Hwnd(); }

void Window::OnAppMessage(UINT msg, std::function<void(WPARAM, LPARAM)> handler) {
    host_->appHandlers[msg] = std::move(handler);
}

namespace detail {

HostWindow& HostOf(const Window& window) { return *window.host_; }

void HostRegisterControl(HostWindow* host, HWND control, bool backdrop) {
    if (!host) return;
    host->controls.push_back(control);
    // The dialog keys take the controls in their stacking order (Tab follows
    // GetNextDlgTabItem), so they stack in creation order, the first on top. A
    // backdrop lies beneath them all.
    HWND after = backdrop ? HWND_BOTTOM : (host->lastStacked ? host->lastStacked : HWND_TOP);
    SetWindowPos(control, after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    if (!backdrop) host->lastStacked = control;
}

int HostTakeControlId(HostWindow* host) { return host->nextControlId++; }

COLORREF HostBackground(const HostWindow* host) {
    return host ? host->background : GetSysColor(COLOR_BTNFACE);
}

int HostDpi(const HostWindow* host, HWND control) {
    return host ? host->Dpi() : DpiForWindow(control);
}

KitResources* HostKit(const HostWindow& host) { return host.Resources(); }

HFONT HostFont(const HostWindow* host) {
    return host ? host->Font() : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

}  // namespace detail
}  // namespace ui
