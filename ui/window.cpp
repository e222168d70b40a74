// The host window: a popup with the drawn caption strip, its background, the
// opening fade, DPI changes, keyboard focus among the controls, and the routing
// of the controls' notifications to their event handlers. UI thread only.
#include <windows.h>
// The headers below need windows.h first.
#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>

#include "platform/win_text.h"
#include "ui/gdi.h"
#include "ui/kit_internal.h"

#ifndef WM_DPICHANGED
#define WM_DPICHANGED 0x02E0
#endif

namespace ui {

LRESULT CALLBACK HostWndProc(HWND, UINT, WPARAM, LPARAM);

namespace {

constexpr UINT_PTR kFadeTimer = 1;
constexpr DWORD kFadeMs = 200;
constexpr UINT kFadeTickMs = 15;
constexpr DWORD kHostStyle = WS_POPUP | WS_BORDER | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr DWORD kHostExStyle = WS_EX_APPWINDOW;
constexpr int kAppIconId = 1;

// The window rectangle whose client area is width x height at the given style.
SIZE OuterSize(int width, int height, DWORD style, DWORD exStyle) {
    RECT r{0, 0, width, height};
    AdjustWindowRectEx(&r, style, FALSE, exStyle);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

bool IsFocusable(HWND control) {
    return IsWindowVisible(control) && IsWindowEnabled(control) &&
           (GetWindowLongW(control, GWL_STYLE) & WS_TABSTOP);
}

}  // namespace

struct Window::Impl {
    HWND hwnd = nullptr;
    int dpi = 96;
    int width96 = 0;
    int height96 = 0;
    COLORREF background = RGB(236, 236, 236);
    gdi::Brush backgroundBrush;  // for controls that ask the parent
    int alpha = 255;
    bool escapeCloses = false;
    detail::CaptionStrip caption;
    gdi::Icon smallIcon;         // the caption strip's and the taskbar's
    gdi::Icon bigIcon;
    std::vector<HWND> controls;  // creation order: the Tab order
    HWND lastFocus = nullptr;    // the control to give the focus back to
    bool fading = false;
    DWORD fadeStart = 0;

    LRESULT OnMessage(UINT msg, WPARAM wp, LPARAM lp);
    void Paint(HDC dc) const;
    void PaintBuffered(HDC dc) const;
    void LoadIcons();
    void SetAlpha(int value);
    void FadeStep();
    void ApplyDpi(int newDpi, const RECT& suggested);
    void FocusFirst();
    std::wstring Title() const;
};

void Window::Impl::LoadIcons() {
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
    gdi::Icon small = load(detail::ScaleBy(16, dpi));
    gdi::Icon big = load(detail::ScaleBy(32, dpi));
    if (hwnd) {
        SendMessageW(hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small.Get()));
        SendMessageW(hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big.Get()));
    }
    smallIcon = std::move(small);
    bigIcon = std::move(big);
}

std::wstring Window::Impl::Title() const {
    std::wstring title(static_cast<std::size_t>(GetWindowTextLengthW(hwnd)) + 1, L'\0');
    title.resize(static_cast<std::size_t>(
        GetWindowTextW(hwnd, title.data(), static_cast<int>(title.size()))));
    return title;
}

void Window::Impl::Paint(HDC dc) const {
    RECT rc;
    GetClientRect(hwnd, &rc);
    SetBkColor(dc, background);
    ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &rc, nullptr, 0, nullptr);
    caption.Paint(dc, rc.right, dpi, smallIcon.Get(), Title());
}

void Window::Impl::PaintBuffered(HDC dc) const {
    RECT rc;
    GetClientRect(hwnd, &rc);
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

void Window::Impl::SetAlpha(int value) {
    const LONG ex = GetWindowLongW(hwnd, GWL_EXSTYLE);
    if (value >= 255) {
        // Fully opaque: leave layering, which costs redraw speed and confuses
        // some screen readers and capture tools.
        if (ex & WS_EX_LAYERED) {
            SetWindowLongW(hwnd, GWL_EXSTYLE, ex & ~WS_EX_LAYERED);
            RedrawWindow(hwnd, nullptr, nullptr,
                         RDW_ERASE | RDW_INVALIDATE | RDW_FRAME | RDW_ALLCHILDREN);
        }
        return;
    }
    if (!(ex & WS_EX_LAYERED)) SetWindowLongW(hwnd, GWL_EXSTYLE, ex | WS_EX_LAYERED);
    SetLayeredWindowAttributes(hwnd, 0, static_cast<BYTE>(std::max(0, value)), LWA_ALPHA);
}

void Window::Impl::FadeStep() {
    const DWORD elapsed = GetTickCount() - fadeStart;
    if (elapsed >= kFadeMs) {
        KillTimer(hwnd, kFadeTimer);
        fading = false;
        SetAlpha(alpha);
        return;
    }
    // Ease out: quick at first, settling at the end.
    const double t = static_cast<double>(elapsed) / kFadeMs;
    const double eased = 1.0 - (1.0 - t) * (1.0 - t);
    SetAlpha(static_cast<int>(alpha * eased));
}

void Window::Impl::ApplyDpi(int newDpi, const RECT& suggested) {
    dpi = newDpi;
    LoadIcons();
    const SIZE size = OuterSize(detail::ScaleBy(width96, dpi), detail::ScaleBy(height96, dpi),
                                kHostStyle, kHostExStyle);
    SetWindowPos(hwnd, nullptr, suggested.left, suggested.top, size.cx, size.cy,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    for (HWND control : controls) detail::LayoutControl(control, dpi);
    InvalidateRect(hwnd, nullptr, TRUE);
}

void Window::Impl::FocusFirst() {
    if (lastFocus && IsWindow(lastFocus) && IsChild(hwnd, lastFocus) && IsFocusable(lastFocus)) {
        SetFocus(lastFocus);
        return;
    }
    for (HWND control : controls) {
        if (IsWindow(control) && IsFocusable(control)) {
            SetFocus(control);
            return;
        }
    }
    SetFocus(hwnd);
}

// One line per message: what it serves, and what wParam/lParam carry.
LRESULT Window::Impl::OnMessage(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        // Hit test (lParam: screen point): the strip outside its buttons drags the window.
        case WM_NCHITTEST:
            return caption.HitTest(hwnd, wp, lp, dpi);
        // Mouse over the client area (lParam: client point): hover of the caption buttons.
        case WM_MOUSEMOVE:
            caption.OnMouseMove(hwnd, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)}, dpi);
            return 0;
        case WM_MOUSELEAVE:
            caption.OnMouseLeave(hwnd, dpi);
            return 0;
        // Left button (lParam: client point): press and release over a caption button.
        case WM_LBUTTONDOWN:
            caption.OnButtonDown(hwnd, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)}, dpi);
            return 0;
        case WM_LBUTTONUP:
            switch (caption.OnButtonUp(hwnd, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)}, dpi)) {
                case detail::CaptionStrip::kClose:
                    PostMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
                    break;
                case detail::CaptionStrip::kMin:
                    ShowWindow(hwnd, SW_MINIMIZE);
                    break;
                case detail::CaptionStrip::kMax:
                    ShowWindow(hwnd, IsZoomed(hwnd) ? SW_RESTORE : SW_MAXIMIZE);
                    break;
                case detail::CaptionStrip::kNone:
                    break;
            }
            return 0;
        case WM_CAPTURECHANGED:
            caption.OnCaptureLost(hwnd, dpi);
            return 0;
        // Painting: everything in WM_PAINT, through a buffer; the erase and print
        // paths (wParam: DC) serve themed controls that draw their parent's background.
        case WM_ERASEBKGND:
        case WM_PRINTCLIENT:
            Paint(reinterpret_cast<HDC>(wp));
            return 1;
        case WM_PAINT: {
            const gdi::ScopedPaint paint(hwnd);
            PaintBuffered(paint.Get());
            return 0;
        }
        // Background asked for by button and static children (wParam: their DC).
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORSTATIC:
            SetBkColor(reinterpret_cast<HDC>(wp), background);
            return reinterpret_cast<LRESULT>(backgroundBrush.Get());
        // The title changed (lParam: text): repaint the strip.
        case WM_SETTEXT: {
            const LRESULT r = DefWindowProcW(hwnd, msg, wp, lp);
            InvalidateRect(hwnd, nullptr, FALSE);
            return r;
        }
        // A control's command (lParam: the control): a button click.
        case WM_COMMAND:
            if (HIWORD(wp) == BN_CLICKED && lp) {
                HWND control = reinterpret_cast<HWND>(lp);
                detail::ControlData* data = detail::DataOf(control);
                if (data && data->kind == detail::ControlKind::kButton) {
                    detail::Fire(data->onClick, control);
                }
                return 0;
            }
            break;
        // Our popup menu's owner-drawn items (lParam: MEASUREITEMSTRUCT / DRAWITEMSTRUCT).
        case WM_MEASUREITEM:
            if (detail::MeasureMenuItem(hwnd, reinterpret_cast<MEASUREITEMSTRUCT*>(lp)))
                return TRUE;
            break;
        case WM_DRAWITEM:
            if (detail::DrawMenuItem(hwnd, reinterpret_cast<const DRAWITEMSTRUCT*>(lp)))
                return TRUE;
            break;
        // A control's notification (lParam: NMHDR): right button released over a list.
        case WM_NOTIFY: {
            const auto* hdr = reinterpret_cast<const NMHDR*>(lp);
            if (hdr && hdr->code == static_cast<UINT>(NM_RCLICK)) {
                detail::ControlData* data = detail::DataOf(hdr->hwndFrom);
                if (data && data->kind == detail::ControlKind::kListView) {
                    detail::Fire(data->onRightUp, hdr->hwndFrom);
                    return 1;  // handled: no WM_CONTEXTMENU after it
                }
            }
            break;
        }
        // Keys while the window itself has the focus (wParam: virtual key).
        case WM_KEYDOWN:
            if (wp == VK_ESCAPE && escapeCloses) {
                PostMessageW(hwnd, WM_CLOSE, 0, 0);
                return 0;
            }
            if (wp == VK_TAB) {
                detail::HostMoveFocus(hwnd, nullptr, GetKeyState(VK_SHIFT) < 0);
                return 0;
            }
            break;
        // Activation (LOWORD wParam: WA_*): keep the focused control across it.
        case WM_ACTIVATE:
            if (LOWORD(wp) == WA_INACTIVE) {
                HWND focus = GetFocus();
                if (focus && IsChild(hwnd, focus)) lastFocus = focus;
            } else if (!HIWORD(wp)) {
                FocusFirst();
            }
            return 0;
        case WM_SETFOCUS:
            FocusFirst();
            return 0;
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
        case WM_DESTROY:
            KillTimer(hwnd, kFadeTimer);
            fading = false;
            return 0;
        default:
            break;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

LRESULT CALLBACK HostWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
        auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lp);
        auto* impl = static_cast<Window::Impl*>(cs->lpCreateParams);
        impl->hwnd = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(impl));
    }
    auto* impl = reinterpret_cast<Window::Impl*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (msg == WM_NCDESTROY) {
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        if (impl) impl->hwnd = nullptr;
        return DefWindowProcW(hwnd, msg, wp, lp);
    }
    return impl ? impl->OnMessage(msg, wp, lp) : DefWindowProcW(hwnd, msg, wp, lp);
}

Window::Window() : impl_(std::make_unique<Impl>()) {}

Window::~Window() {
    if (impl_->hwnd && IsWindow(impl_->hwnd)) DestroyWindow(impl_->hwnd);
}

bool Window::Create(const GbkText& title, int width96, int height96) {
    detail::EnsureInit();
    if (impl_->hwnd) return false;
    impl_->width96 = width96;
    impl_->height96 = height96;
    if (!impl_->backgroundBrush) impl_->backgroundBrush.Reset(CreateSolidBrush(impl_->background));

    // Centred in the work area of the primary monitor, at that monitor's DPI.
    MONITORINFO mi{};
    mi.cbSize = sizeof(mi);
    GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &mi);
    const RECT work = mi.rcWork;
    impl_->dpi =
        detail::DpiForPoint(POINT{(work.left + work.right) / 2, (work.top + work.bottom) / 2});

    const std::wstring wideTitle = wintext::Widen(title);
    HWND hwnd =
        CreateWindowExW(kHostExStyle, detail::kHostClass, wideTitle.c_str(), kHostStyle, work.left,
                        work.top, 0, 0, nullptr, nullptr, GetModuleHandleW(nullptr), impl_.get());
    if (!hwnd) return false;
    impl_->dpi = detail::DpiForWindow(hwnd);
    const SIZE size = OuterSize(Scale(width96), Scale(height96), kHostStyle, kHostExStyle);
    SetWindowPos(hwnd, nullptr, work.left + (work.right - work.left - size.cx) / 2,
                 work.top + (work.bottom - work.top - size.cy) / 2, size.cx, size.cy,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    impl_->LoadIcons();
    // Focus rectangles and accelerator underlines appear once the keyboard is used.
    SendMessageW(hwnd, WM_CHANGEUISTATE, MAKEWPARAM(UIS_INITIALIZE, 0), 0);
    return true;
}

void Window::Bind(Argb background, unsigned captionButtons, int alpha) {
    impl_->background = RGB(background.r, background.g, background.b);
    impl_->backgroundBrush.Reset(CreateSolidBrush(impl_->background));
    impl_->caption.SetButtons(captionButtons);
    impl_->alpha = std::clamp(alpha, 0, 255);
    if (!impl_->hwnd) return;
    if (!impl_->fading && IsWindowVisible(impl_->hwnd)) impl_->SetAlpha(impl_->alpha);
    RedrawWindow(impl_->hwnd, nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE | RDW_ALLCHILDREN);
}

void Window::SetEscapeCloses(int value) { impl_->escapeCloses = value == 1; }

void Window::Show(int animation) {
    HWND hwnd = impl_->hwnd;
    if (!hwnd) return;
    if (animation == 1 && !IsWindowVisible(hwnd)) {
        // Timer-driven, so input and painting go on while it runs.
        impl_->SetAlpha(0);
        impl_->fading = true;
        impl_->fadeStart = GetTickCount();
        SetTimer(hwnd, kFadeTimer, kFadeTickMs, nullptr);
    } else {
        impl_->SetAlpha(impl_->alpha);
    }
    ShowWindow(hwnd, SW_SHOWNORMAL);
    SetForegroundWindow(hwnd);
    UpdateWindow(hwnd);
}

HWND Window::Handle() const { return impl_->hwnd; }

int Window::Scale(int px96) const {
    if (impl_->hwnd) return detail::ScaleBy(px96, impl_->dpi);
    MONITORINFO mi{};
    mi.cbSize = sizeof(mi);
    GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &mi);
    return detail::ScaleBy(px96, detail::DpiForPoint(POINT{mi.rcWork.left, mi.rcWork.top}));
}

namespace detail {

Window::Impl* HostOf(HWND host) {
    if (!host) return nullptr;
    wchar_t name[32] = {};
    if (!GetClassNameW(host, name, 32) || lstrcmpW(name, kHostClass) != 0) return nullptr;
    return reinterpret_cast<Window::Impl*>(GetWindowLongPtrW(host, GWLP_USERDATA));
}

void HostRegisterControl(HWND host, HWND control) {
    Window::Impl* impl = HostOf(host);
    if (!impl) return;
    impl->controls.push_back(control);
    // Each later control lies above the earlier ones.
    SetWindowPos(control, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void HostMoveFocus(HWND host, HWND from, bool backwards) {
    Window::Impl* impl = HostOf(host);
    if (!impl) return;
    std::vector<HWND> order;
    for (HWND c : impl->controls) {
        if (IsWindow(c) && IsFocusable(c)) order.push_back(c);
    }
    if (order.empty()) return;
    if (backwards) std::reverse(order.begin(), order.end());
    auto it = std::find(order.begin(), order.end(), from);
    HWND next = (it == order.end() || it + 1 == order.end()) ? order.front() : *(it + 1);
    SendMessageW(host, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
    SetFocus(next);
}

bool HostEscapeCloses(HWND host) {
    Window::Impl* impl = HostOf(host);
    return impl && impl->escapeCloses;
}

COLORREF HostBackground(HWND host) {
    Window::Impl* impl = HostOf(host);
    return impl ? impl->background : GetSysColor(COLOR_BTNFACE);
}

int HostDpi(HWND host) {
    Window::Impl* impl = HostOf(host);
    return impl ? impl->dpi : DpiForWindow(host);
}

}  // namespace detail
}  // namespace ui
