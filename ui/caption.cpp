// The caption strip drawn along the top of the host window and the message box:
// painting, hit testing of its buttons, and their hover and press states; and the
// window procedure both windows share, which routes the strip's messages to it.
#include <windows.h>
#include <windowsx.h>

#include <algorithm>
#include <optional>

#include "ui/gdi.h"
#include "ui/kit_internal.h"

namespace ui {
namespace detail {
namespace {

// A dark slate blue, so that the white title reads well.
constexpr COLORREF kStripTop = RGB(42, 71, 99);
// The strip's gradient runs from kStripTop at its top edge to this colour at its bottom edge.
constexpr COLORREF kStripBottom = RGB(27, 47, 69);
constexpr COLORREF kTitleColor = RGB(255, 255, 255);
constexpr COLORREF kGlyphColor = RGB(235, 240, 245);
constexpr COLORREF kCloseHot = RGB(232, 17, 35);
constexpr COLORREF kClosePressed = RGB(241, 112, 122);
// Sizes are in 96-DPI units and are scaled with ScaleBy each time they are painted or hit-tested,
// so a change of dpi needs no stored state.
constexpr int kButtonWidth96 = 36;
constexpr int kGlyph96 = 10;
constexpr int kIcon96 = 16;
constexpr int kMargin96 = 8;
constexpr int kTitleRoom96 = 16;  // spare room after the title

// ExtTextOutW with ETO_OPAQUE and no text only fills r with the background colour; the DC keeps
// that background colour afterwards.
void FillSolid(HDC dc, const RECT& r, COLORREF color) {
    SetBkColor(dc, color);
    ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
}

// The close button's cross. LineTo leaves out the end point, hence the extra pixel.
void DrawCloseGlyph(HDC dc, const RECT& r, int dpi) {
    const int g = ScaleBy(kGlyph96, dpi);
    // Centres the g-sized square in the button; for a 36-wide button and g of 10, x is r.left +
    // 13.
    const int x = r.left + (r.right - r.left - g) / 2;
    const int y = r.top + (r.bottom - r.top - g) / 2;
    const int width = std::max(1, ScaleBy(1, dpi));
    const gdi::Pen pen(CreatePen(PS_SOLID, width, kGlyphColor));
    const gdi::ScopedSelectObject selectPen(dc, pen.Get());
    MoveToEx(dc, x, y, nullptr);
    LineTo(dc, x + g + 1, y + g + 1);
    MoveToEx(dc, x + g, y, nullptr);
    // The second stroke runs from the top-right corner down to the bottom-left one; ending at x -
    // 1 keeps the pixel at (x, y + g).
    LineTo(dc, x - 1, y + g + 1);
}

}  // namespace

void FillGradient(HDC dc, const RECT& r, COLORREF top, COLORREF bottom) {
    TRIVERTEX v[2] = {};
    v[0].x = r.left;
    v[0].y = r.top;
    // TRIVERTEX channels are 16-bit, so each 8-bit value goes into the high byte; 42 becomes 42 <<
    // 8 = 10752.
    v[0].Red = static_cast<COLOR16>(GetRValue(top) << 8);
    v[0].Green = static_cast<COLOR16>(GetGValue(top) << 8);
    v[0].Blue = static_cast<COLOR16>(GetBValue(top) << 8);
    v[1].x = r.right;
    v[1].y = r.bottom;
    v[1].Red = static_cast<COLOR16>(GetRValue(bottom) << 8);
    v[1].Green = static_cast<COLOR16>(GetGValue(bottom) << 8);
    v[1].Blue = static_cast<COLOR16>(GetBValue(bottom) << 8);
    // Vertex 0 is the upper-left corner and vertex 1 the lower-right; GRADIENT_FILL_RECT_V blends
    // top to bottom.
    GRADIENT_RECT gr{0, 1};
    // gdi32's own entry point: msimg32's GradientFill only forwards to it, and
    // msimg32 is no KnownDLL, so it is not imported.
    GdiGradientFill(dc, v, 2, &gr, 1, GRADIENT_FILL_RECT_V);
}

// The close button, the strip's only one, sits at its right end.
RECT CaptionStrip::ButtonRect(Part part, int clientWidth, int dpi) const {
    // Any other part, or a strip without a close button, gets an empty rectangle, which PtInRect
    // never hits, so ButtonAt then gives kNone.
    if (part != kClose || !parts_.close) return RECT{};
    // The button spans the strip's full height at the right edge; a client width of 400 and a
    // button width of 36 give the span 364 to 400.
    return RECT{clientWidth - ScaleBy(kButtonWidth96, dpi), 0, clientWidth, Height(dpi)};
}

CaptionStrip::Part CaptionStrip::ButtonAt(POINT client, int clientWidth, int dpi) const {
    const RECT r = ButtonRect(kClose, clientWidth, dpi);
    return PtInRect(&r, client) ? kClose : kNone;
}

int CaptionStrip::WidthFor(int titleWidth, int dpi) const {
    // The margin, the title, the spare room, and the close button when shown.
    int width = ScaleBy(kMargin96, dpi) + titleWidth + ScaleBy(kTitleRoom96, dpi);
    if (parts_.close) width += ScaleBy(kButtonWidth96, dpi);
    return width;
}

bool CaptionStrip::IsDragArea(POINT client, int clientWidth, int dpi) const {
    return client.y >= 0 && client.y < Height(dpi) && client.x >= 0 && client.x < clientWidth &&
           ButtonAt(client, clientWidth, dpi) == kNone;
}

LRESULT CaptionStrip::HitTest(HWND hwnd, WPARAM wp, LPARAM lp, int dpi) const {
    // The default answer comes first so borders and other non-client parts keep their codes; only
    // a client hit inside the drag area becomes HTCAPTION, which lets the system move the window.
    const LRESULT hit = DefWindowProcW(hwnd, WM_NCHITTEST, wp, lp);
    if (hit != HTCLIENT) return hit;
    // lParam holds screen coordinates; GET_X_LPARAM keeps the sign, which matters on monitors left
    // of or above the primary one.
    POINT pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
    ScreenToClient(hwnd, &pt);
    RECT rc;
    GetClientRect(hwnd, &rc);
    return IsDragArea(pt, rc.right, dpi) ? HTCAPTION : HTCLIENT;
}

void CaptionStrip::Paint(HDC dc, int clientWidth, int dpi, HICON icon, const std::wstring& title,
                         HFONT font) const {
    const int h = Height(dpi);
    FillGradient(dc, RECT{0, 0, clientWidth, h}, kStripTop, kStripBottom);

    int x = ScaleBy(kMargin96, dpi);
    if (parts_.icon && icon) {
        const int s = ScaleBy(kIcon96, dpi);
        DrawIconEx(dc, x, (h - s) / 2, icon, s, s, 0, nullptr, DI_NORMAL);
        // The title starts after the icon and a 6-unit gap.
        x += s + ScaleBy(6, dpi);
    }

    // The title is clipped before the button, so a long one ends in an ellipsis instead of running
    // under it.
    int right = clientWidth;
    if (parts_.close) {
        const RECT r = ButtonRect(kClose, clientWidth, dpi);
        right = r.left;
        // The pressed colour shows only while the pointer is still over the pressed button;
        // dragged off it, the button is left unfilled until release.
        if (pressed_ == kClose && hot_ == kClose) {
            FillSolid(dc, r, kClosePressed);
        } else if (hot_ == kClose && pressed_ == kNone) {
            FillSolid(dc, r, kCloseHot);
        }
        DrawCloseGlyph(dc, r, dpi);
    }

    if (parts_.title && !title.empty()) {
        const gdi::ScopedSelectObject select(dc, font);
        SetTextColor(dc, kTitleColor);
        SetBkMode(dc, TRANSPARENT);
        // A 4-unit gap separates the title from the button.
        RECT r{x, 0, right - ScaleBy(4, dpi), h};
        DrawTextW(dc, title.c_str(), static_cast<int>(title.size()), &r,
                  DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
    }
}

void CaptionStrip::InvalidateButtons(HWND hwnd, int dpi) const {
    RECT client;
    GetClientRect(hwnd, &client);
    // The whole strip band is invalidated, without erasing, because Paint fills all of it.
    RECT r{0, 0, client.right, Height(dpi)};
    InvalidateRect(hwnd, &r, FALSE);
}

void CaptionStrip::OnMouseMove(HWND hwnd, POINT client, int dpi) {
    RECT rc;
    GetClientRect(hwnd, &rc);
    const Part part = ButtonAt(client, rc.right, dpi);
    // Repaints only when the hovered part changes, not on every move.
    if (part != hot_) {
        hot_ = part;
        InvalidateButtons(hwnd, dpi);
    }
    // WM_MOUSELEAVE is requested once per hover, so the hover colour clears when the pointer
    // leaves the window; a failed request leaves tracking_ false and the next move retries.
    if (part != kNone && !tracking_) {
        TRACKMOUSEEVENT tme{sizeof(tme), TME_LEAVE, hwnd, 0};
        tracking_ = TrackMouseEvent(&tme) != FALSE;
    }
}

void CaptionStrip::OnMouseLeave(HWND hwnd, int dpi) {
    // The leave request is used up once it fires, so the next hover must ask again.
    tracking_ = false;
    if (hot_ != kNone) {
        hot_ = kNone;
        InvalidateButtons(hwnd, dpi);
    }
}

void CaptionStrip::OnButtonDown(HWND hwnd, POINT client, int dpi) {
    RECT rc;
    GetClientRect(hwnd, &rc);
    const Part part = ButtonAt(client, rc.right, dpi);
    if (part == kNone) return;
    pressed_ = part;
    hot_ = part;
    // With the capture, the release reaches this window even if the pointer has left it.
    SetCapture(hwnd);
    InvalidateButtons(hwnd, dpi);
}

CaptionStrip::Part CaptionStrip::OnButtonUp(HWND hwnd, POINT client, int dpi) {
    if (pressed_ == kNone) return kNone;
    RECT rc;
    GetClientRect(hwnd, &rc);
    const Part pressed = pressed_;
    const Part released = ButtonAt(client, rc.right, dpi);
    // pressed_ is cleared before ReleaseCapture, whose WM_CAPTURECHANGED reaches OnCaptureLost,
    // which then returns at once.
    pressed_ = kNone;
    if (GetCapture() == hwnd) ReleaseCapture();
    hot_ = released;
    InvalidateButtons(hwnd, dpi);
    // A click counts only when released over the part that was pressed; pressing close and
    // releasing over the title gives kNone.
    return released == pressed ? pressed : kNone;
}

void CaptionStrip::OnCaptureLost(HWND hwnd, int dpi) {
    // Losing the capture mid-press cancels the press without any click.
    if (pressed_ == kNone) return;
    pressed_ = kNone;
    InvalidateButtons(hwnd, dpi);
}

// ---- CaptionWindow ---------------------------------------------------------

CaptionWindow::CaptionWindow(KitResources& kit) : kit_(&kit) { kit.AddWindow(this); }

CaptionWindow::~CaptionWindow() {
    // Cleared so that WndProc finds no object for messages that reach the window after this one is
    // gone.
    if (hwnd_) SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    if (kit_) kit_->RemoveWindow(this);
}

HFONT CaptionWindow::Font(bool bold) const {
    // After EndWithKit the kit is gone, so the stock GUI font is used.
    return kit_ ? kit_->Font(dpi_, bold) : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

void CaptionWindow::EndWithKit() {
    if (hwnd_) DestroyWindow(hwnd_);
    // Dropping kit_ keeps the destructor from calling RemoveWindow on the kit.
    kit_ = nullptr;
}

LRESULT CALLBACK CaptionWindow::WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
        auto* self =
            static_cast<CaptionWindow*>(reinterpret_cast<const CREATESTRUCTW*>(lp)->lpCreateParams);
        // lpCreateParams carries the object given to CreateWindow; from here on WndProc finds it
        // through GWLP_USERDATA.
        self->hwnd_ = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    // Null for the few messages before WM_NCCREATE and after WM_NCDESTROY.
    auto* self = reinterpret_cast<CaptionWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!self) return DefWindowProcW(hwnd, msg, wp, lp);
    if (msg == WM_NCDESTROY) {
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        // WM_NCDESTROY is the window's last message; a null hwnd_ tells the destructor and
        // EndWithKit that nothing is left to destroy.
        self->hwnd_ = nullptr;
        return DefWindowProcW(hwnd, msg, wp, lp);
    }
    LRESULT result = 0;
    // The caption strip is asked first, then OnMessage, then the default procedure.
    if (self->RouteCaptionMessage(msg, wp, lp, &result)) return result;
    if (const std::optional<LRESULT> answer = self->OnMessage(msg, wp, lp)) return *answer;
    return DefWindowProcW(hwnd, msg, wp, lp);
}

std::optional<LRESULT> CaptionWindow::OnMessage(UINT, WPARAM, LPARAM) { return std::nullopt; }

// One line per message: what it serves, and what wParam/lParam carry.
bool CaptionWindow::RouteCaptionMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) {
    // Meaningful only for the messages whose lParam carries a point.
    const POINT at{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
    switch (msg) {
        // Hit test (lParam: screen point): the strip outside its buttons drags the window.
        case WM_NCHITTEST:
            *result = caption_.HitTest(hwnd_, wp, lp, dpi_);
            return true;
        // Mouse over the client area (lParam: client point): hover of the caption buttons.
        case WM_MOUSEMOVE:
            caption_.OnMouseMove(hwnd_, at, dpi_);
            break;
        case WM_MOUSELEAVE:
            caption_.OnMouseLeave(hwnd_, dpi_);
            break;
        // Left button (lParam: client point): press and release over a caption button.
        case WM_LBUTTONDOWN:
            caption_.OnButtonDown(hwnd_, at, dpi_);
            break;
        case WM_LBUTTONUP: {
            const CaptionStrip::Part part = caption_.OnButtonUp(hwnd_, at, dpi_);
            // OnCaptionButton runs only for a completed click on a button.
            if (part != CaptionStrip::kNone) OnCaptionButton(part);
            break;
        }
        case WM_CAPTURECHANGED:
            caption_.OnCaptureLost(hwnd_, dpi_);
            break;
        default:
            return false;
    }
    *result = 0;
    return true;
}

}  // namespace detail
}  // namespace ui
