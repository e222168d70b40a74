// The controls on the host window: the gradient label (drawn by us) and the
// native ListView, push button, edit box and status line, with their event
// handlers. Their keyboard handling is the dialog keys' (message_pump.cpp). UI
// thread only.
#include <windows.h>
// The headers below need windows.h first.
#include <commctrl.h>
#include <windowsx.h>

#include <climits>

#include "platform/system_dlls.h"
#include "platform/win_text.h"
#include "ui/gdi.h"
#include "ui/kit_internal.h"

namespace ui {

LRESULT CALLBACK LabelWndProc(HWND, UINT, WPARAM, LPARAM);

namespace detail {
namespace {

constexpr UINT_PTR kControlSubclassId = 0x5641;  // "VA"
constexpr int kFirstControlId = 100;
// ListView rows are this tall (96-DPI units), a little airier than the font alone
// would make them; set through a small image list of that height.
constexpr int kListRowHeight96 = 18;

LRESULT CALLBACK ControlProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR id, DWORD_PTR ref);

// What a control is made from; positions in 96-DPI units.
struct ControlSpec {
    ControlKind kind = ControlKind::kLabel;
    const wchar_t* className = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    int x = 0, y = 0, width = 0, height = 0;
    std::wstring text;
};

HWND CreateControl(const Window& parent, const ControlSpec& desc) {
    EnsureInit();
    HWND host = parent.Handle();
    if (!host) return nullptr;
    HostWindow* hostWindow = &HostOf(parent);
    const int dpi = HostDpi(hostWindow, host);
    static int nextId = kFirstControlId;
    HWND hwnd =
        CreateWindowExW(desc.exStyle, desc.className, desc.text.c_str(),
                        WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | desc.style, ScaleBy(desc.x, dpi),
                        ScaleBy(desc.y, dpi), ScaleBy(desc.width, dpi), ScaleBy(desc.height, dpi),
                        host, reinterpret_cast<HMENU>(static_cast<INT_PTR>(nextId++)),
                        GetModuleHandleW(nullptr), nullptr);
    if (!hwnd) return nullptr;
    auto* data = new ControlData;
    data->kind = desc.kind;
    data->host = hostWindow;
    data->rect96 = RECT{desc.x, desc.y, desc.x + desc.width, desc.y + desc.height};
    if (!sysdll::SetWindowSubclass(hwnd, ControlProc, kControlSubclassId,
                                   reinterpret_cast<DWORD_PTR>(data))) {
        delete data;
        DestroyWindow(hwnd);
        return nullptr;
    }
    SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(KitFont(dpi)), FALSE);
    HostRegisterControl(hostWindow, hwnd, desc.kind == ControlKind::kLabel);
    return hwnd;
}

bool Ctrl() { return GetKeyState(VK_CONTROL) < 0; }
bool Shift() { return GetKeyState(VK_SHIFT) < 0; }
bool Alt() { return GetKeyState(VK_MENU) < 0; }

// What every control of ours shares: the list's header notification, and the
// control data's end.
LRESULT CALLBACK ControlProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR id,
                             DWORD_PTR ref) {
    auto* data = reinterpret_cast<ControlData*>(ref);
    switch (msg) {
        // A notification from a child (lParam: NMHDR): the header of a list reports a
        // right-button release over it, which is one over the list for the user.
        // (Caught here rather than by subclassing the header: every message through
        // a subclass costs a round of property look-ups, many of them at start-up.)
        case WM_NOTIFY: {
            const auto* hdr = reinterpret_cast<const NMHDR*>(lp);
            if (data->kind == ControlKind::kListView && hdr &&
                hdr->code == static_cast<UINT>(NM_RCLICK) &&
                hdr->hwndFrom == reinterpret_cast<HWND>(SendMessageW(hwnd, LVM_GETHEADER, 0, 0))) {
                Fire(data->onRightUp, hwnd);
                return TRUE;  // handled: no WM_CONTEXTMENU from the header
            }
            break;
        }
        case WM_NCDESTROY:
            sysdll::RemoveWindowSubclass(hwnd, ControlProc, id);
            delete data;
            return sysdll::DefSubclassProc(hwnd, msg, wp, lp);
        default:
            break;
    }
    return sysdll::DefSubclassProc(hwnd, msg, wp, lp);
}

// Gives the list rows their height at dpi: report rows are as tall as the small
// image list's images. The list owns the image list; a replaced one is freed here.
void SetListRowHeight(HWND list, int dpi) {
    HIMAGELIST images =
        sysdll::ImageList_Create(1, ScaleBy(kListRowHeight96, dpi), ILC_COLOR32, 1, 0);
    if (!images) return;
    HIMAGELIST old = reinterpret_cast<HIMAGELIST>(
        SendMessageW(list, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(images)));
    if (old) sysdll::ImageList_Destroy(old);
}

// The edit box's inner margins at dpi.
void SetEditMargins(HWND edit, int dpi) {
    SendMessageW(edit, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN,
                 MAKELPARAM(ScaleBy(3, dpi), ScaleBy(3, dpi)));
}

void PaintLabel(HWND hwnd, HDC dc) {
    RECT rc;
    GetClientRect(hwnd, &rc);
    ControlData* data = DataOf(hwnd);
    const COLORREF bg = HostBackground(data ? data->host : nullptr);
    const COLORREF top = data ? BlendOver(data->top, bg) : bg;
    const COLORREF bottom =
        data && data->fill == Label::Fill::kVerticalGradient ? BlendOver(data->bottom, bg) : top;
    FillGradient(dc, rc, top, bottom);
}

}  // namespace

ControlData* DataOf(HWND control) {
    DWORD_PTR ref = 0;
    if (!control || !sysdll::GetWindowSubclass(control, ControlProc, kControlSubclassId, &ref)) {
        return nullptr;
    }
    return reinterpret_cast<ControlData*>(ref);
}

EventArgs MakeEventArgs(HWND control) {
    const DWORD pos = GetMessagePos();
    POINT pt{GET_X_LPARAM(pos), GET_Y_LPARAM(pos)};
    ScreenToClient(control, &pt);
    ControlData* data = DataOf(control);
    const int dpi = HostDpi(data ? data->host : nullptr, control);
    EventArgs args;
    args.handle = control;
    args.x = Unscale(pt.x, dpi);
    args.y = Unscale(pt.y, dpi);
    args.ctrl = Ctrl();
    args.shift = Shift();
    args.alt = Alt();
    return args;
}

void Fire(const EventHandler& handler, HWND control) {
    if (!handler) return;
    const EventHandler copy = handler;  // the control's data may go while it runs
    copy(MakeEventArgs(control));
}

std::wstring WindowText(HWND hwnd) {
    if (!hwnd) return std::wstring();
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(hwnd)) + 1, L'\0');
    text.resize(
        static_cast<std::size_t>(GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()))));
    return text;
}

void LayoutControl(HWND control, int dpi) {
    ControlData* data = DataOf(control);
    if (!data) return;
    const RECT& r = data->rect96;
    SetWindowPos(control, nullptr, ScaleBy(r.left, dpi), ScaleBy(r.top, dpi),
                 ScaleBy(r.right - r.left, dpi), ScaleBy(r.bottom - r.top, dpi),
                 SWP_NOZORDER | SWP_NOACTIVATE);
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(KitFont(dpi)), TRUE);
    if (data->kind == ControlKind::kListView) {
        SetListRowHeight(control, dpi);
        for (std::size_t i = 0; i < data->columnWidths96.size(); ++i) {
            SendMessageW(control, LVM_SETCOLUMNWIDTH, i, ScaleBy(data->columnWidths96[i], dpi));
        }
    } else if (data->kind == ControlKind::kEdit) {
        SetEditMargins(control, dpi);
    }
}

}  // namespace detail

using detail::ControlKind;
using detail::ControlSpec;
using detail::DataOf;

// Paints the gradient (its look is in the control data) and takes the focus on
// a click only when made focusable.
LRESULT CALLBACK LabelWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_PAINT: {
            const gdi::ScopedPaint paint(hwnd);
            detail::PaintLabel(hwnd, paint.Get());
            return 0;
        }
        // wParam: the DC to print into.
        case WM_PRINTCLIENT:
            detail::PaintLabel(hwnd, reinterpret_cast<HDC>(wp));
            return 0;
        case WM_ERASEBKGND:
            return 1;
        case WM_LBUTTONDOWN:
            if (detail::ControlData* data = DataOf(hwnd); data && data->focusable) SetFocus(hwnd);
            return 0;
        default:
            return DefWindowProcW(hwnd, msg, wp, lp);
    }
}

// ---- Label -----------------------------------------------------------------

bool Label::Create(Window& parent, int x, int y, int width, int height) {
    if (hwnd_) return false;
    ControlSpec desc;
    desc.kind = ControlKind::kLabel;
    desc.className = detail::kLabelClass;
    desc.x = x, desc.y = y, desc.width = width, desc.height = height;
    hwnd_ = detail::CreateControl(parent, desc);
    return hwnd_ != nullptr;
}

void Label::SetColors(Rgba top, Rgba bottom, Fill fill) {
    detail::ControlData* data = DataOf(hwnd_);
    if (!data) return;
    data->top = top;
    data->bottom = bottom;
    data->fill = fill;
    InvalidateRect(hwnd_, nullptr, FALSE);
}

void Label::SetFocusable(bool focusable) {
    detail::ControlData* data = DataOf(hwnd_);
    if (!data) return;
    data->focusable = focusable;
    const LONG style = GetWindowLongW(hwnd_, GWL_STYLE);
    SetWindowLongW(hwnd_, GWL_STYLE, focusable ? (style | WS_TABSTOP) : (style & ~WS_TABSTOP));
    if (!focusable && GetFocus() == hwnd_) SetFocus(GetParent(hwnd_));
}

// ---- ListView --------------------------------------------------------------

bool ListView::Create(Window& parent, int x, int y, int width, int height, Rgba textColor,
                      Rgba backColor) {
    if (hwnd_) return false;
    ControlSpec desc;
    desc.kind = ControlKind::kListView;
    desc.className = WC_LISTVIEWW;
    desc.style = LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_NOSORTHEADER | WS_TABSTOP;
    desc.exStyle = WS_EX_CLIENTEDGE;
    desc.x = x, desc.y = y, desc.width = width, desc.height = height;
    hwnd_ = detail::CreateControl(parent, desc);
    if (!hwnd_) return false;

    sysdll::SetWindowTheme(hwnd_, L"Explorer", nullptr);
    const DWORD ex = LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER | LVS_EX_LABELTIP;
    SendMessageW(hwnd_, LVM_SETEXTENDEDLISTVIEWSTYLE, ex, ex);
    const COLORREF back =
        detail::BlendOver(backColor, detail::HostBackground(&detail::HostOf(parent)));
    const COLORREF text = detail::BlendOver(textColor, back);
    SendMessageW(hwnd_, LVM_SETBKCOLOR, 0, back);
    SendMessageW(hwnd_, LVM_SETTEXTBKCOLOR, 0, back);
    SendMessageW(hwnd_, LVM_SETTEXTCOLOR, 0, text);
    detail::SetListRowHeight(hwnd_, detail::HostDpi(&detail::HostOf(parent), hwnd_));
    return true;
}

int ListView::AddColumn(const GbkText& header, int width96) {
    detail::ControlData* data = DataOf(hwnd_);
    if (!data) return -1;
    std::wstring text = wintext::Widen(header);
    LVCOLUMNW col{};
    col.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    col.pszText = text.data();
    col.cx = detail::ScaleBy(width96, detail::HostDpi(data->host, hwnd_));
    col.iSubItem = static_cast<int>(data->columnWidths96.size());
    const LRESULT index = SendMessageW(hwnd_, LVM_INSERTCOLUMNW, data->columnWidths96.size(),
                                       reinterpret_cast<LPARAM>(&col));
    if (index < 0) return -1;
    data->columnWidths96.push_back(width96);
    return static_cast<int>(index);
}

int ListView::AddRow(const GbkText& firstCell) {
    if (!DataOf(hwnd_)) return -1;
    std::wstring text = wintext::Widen(firstCell);
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    item.iItem = INT_MAX;  // past the last row: appended
    item.pszText = text.data();
    const LRESULT index = SendMessageW(hwnd_, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    return index < 0 ? -1 : static_cast<int>(index);
}

void ListView::Refresh() {
    if (!hwnd_) return;
    InvalidateRect(hwnd_, nullptr, TRUE);
    UpdateWindow(hwnd_);
}

std::optional<int> ListView::SelectedRow() const {
    if (!hwnd_) return std::nullopt;
    const LRESULT index =
        SendMessageW(hwnd_, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), MAKELPARAM(LVNI_SELECTED, 0));
    return index < 0 ? std::nullopt : std::optional<int>(static_cast<int>(index));
}

GbkText ListView::CellText(int row, int column) const {
    detail::ControlData* data = DataOf(hwnd_);
    if (!data || row < 0 || column < 0 ||
        row >= static_cast<int>(SendMessageW(hwnd_, LVM_GETITEMCOUNT, 0, 0)) ||
        column >= static_cast<int>(data->columnWidths96.size())) {
        return GbkText();
    }
    // LVM_GETITEMTEXTW gives the length copied; a full buffer may mean more.
    std::wstring buffer(128, L'\0');
    for (;;) {
        LVITEMW item{};
        item.iSubItem = column;
        item.pszText = buffer.data();
        item.cchTextMax = static_cast<int>(buffer.size());
        const LRESULT n = SendMessageW(hwnd_, LVM_GETITEMTEXTW, static_cast<WPARAM>(row),
                                       reinterpret_cast<LPARAM>(&item));
        if (n < static_cast<LRESULT>(buffer.size()) - 1 || buffer.size() >= (1u << 20)) {
            buffer.resize(static_cast<std::size_t>(n));
            return wintext::Narrow(buffer);
        }
        buffer.assign(buffer.size() * 2, L'\0');
    }
}

void ListView::SetCellText(int row, int column, const GbkText& text) {
    detail::ControlData* data = DataOf(hwnd_);
    if (!data || row < 0 || column < 0 || column >= static_cast<int>(data->columnWidths96.size())) {
        return;
    }
    std::wstring wide = wintext::Widen(text);
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = wide.data();
    SendMessageW(hwnd_, LVM_SETITEMTEXTW, static_cast<WPARAM>(row),
                 reinterpret_cast<LPARAM>(&item));
}

void ListView::SetEmphasisedRow(std::optional<int> row) {
    detail::ControlData* data = DataOf(hwnd_);
    if (!data || data->emphasisedRow == row) return;
    const std::optional<int> old = data->emphasisedRow;
    data->emphasisedRow = row;
    if (old) SendMessageW(hwnd_, LVM_REDRAWITEMS, *old, *old);
    if (row) SendMessageW(hwnd_, LVM_REDRAWITEMS, *row, *row);
}

std::optional<int> ListView::EmphasisedRow() const {
    const detail::ControlData* data = DataOf(hwnd_);
    return data ? data->emphasisedRow : std::nullopt;
}

void ListView::OnRightButtonUp(EventHandler handler) {
    if (detail::ControlData* data = DataOf(hwnd_)) data->onRightUp = std::move(handler);
}

// ---- Button ----------------------------------------------------------------

bool Button::Create(Window& parent, int x, int y, int width, int height, const GbkText& caption) {
    if (hwnd_) return false;
    ControlSpec desc;
    desc.kind = ControlKind::kButton;
    desc.className = WC_BUTTONW;
    desc.style = BS_PUSHBUTTON | WS_TABSTOP;
    desc.x = x, desc.y = y, desc.width = width, desc.height = height;
    desc.text = wintext::Widen(caption);
    hwnd_ = detail::CreateControl(parent, desc);
    return hwnd_ != nullptr;
}

void Button::OnClick(EventHandler handler) {
    if (detail::ControlData* data = DataOf(hwnd_)) data->onClick = std::move(handler);
}

void Button::SetEnabled(bool enabled) {
    if (!hwnd_) return;
    EnableWindow(hwnd_, enabled ? TRUE : FALSE);
    // Disabling the focused button left the window with no focus at all.
    HWND host = GetAncestor(hwnd_, GA_ROOT);
    if (enabled && GetFocus() == nullptr && GetActiveWindow() == host) SetFocus(hwnd_);
}

// ---- StatusText ------------------------------------------------------------

bool StatusText::Create(Window& parent, int x, int y, int width, int height) {
    if (hwnd_) return false;
    ControlSpec desc;
    desc.kind = ControlKind::kStatus;
    desc.className = WC_STATICW;
    desc.style = SS_LEFT | SS_NOPREFIX | SS_ENDELLIPSIS | SS_CENTERIMAGE;
    desc.x = x, desc.y = y, desc.width = width, desc.height = height;
    hwnd_ = detail::CreateControl(parent, desc);
    return hwnd_ != nullptr;
}

void StatusText::SetText(const GbkText& text) {
    if (!hwnd_) return;
    SetWindowTextW(hwnd_, wintext::Widen(text).c_str());
    // Shown now: the run that sets it may keep the thread busy for a moment.
    UpdateWindow(hwnd_);
}

// ---- EditBox ---------------------------------------------------------------

bool EditBox::Create(Window& parent, int x, int y, int width, int height, const GbkText& text) {
    if (hwnd_) return false;
    ControlSpec desc;
    desc.kind = ControlKind::kEdit;
    desc.className = WC_EDITW;
    desc.style = ES_LEFT | ES_AUTOHSCROLL | WS_TABSTOP;
    desc.exStyle = WS_EX_CLIENTEDGE;
    desc.x = x, desc.y = y, desc.width = width, desc.height = height;
    desc.text = wintext::Widen(text);
    hwnd_ = detail::CreateControl(parent, desc);
    if (!hwnd_) return false;
    // Placed and given its font by CreateControl; only the margins are left.
    detail::SetEditMargins(hwnd_, detail::HostDpi(&detail::HostOf(parent), hwnd_));
    return true;
}

GbkText EditBox::Text() const { return wintext::Narrow(detail::WindowText(hwnd_)); }

void EditBox::SetText(const GbkText& text) {
    if (hwnd_) SetWindowTextW(hwnd_, wintext::Widen(text).c_str());
}

}  // namespace ui
