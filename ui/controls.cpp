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
// ListView rows are this tall (96-DPI units), a little airier than the font alone
// would make them; set through a small image list of that height.
constexpr int kListRowHeight96 = 18;

LRESULT CALLBACK ControlProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR id, DWORD_PTR ref);

// The native side of a control of each kind: its window class and styles, and
// the text it is made with.
struct NativeControl {
    ControlKind kind = ControlKind::kLabel;
    const wchar_t* className = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    std::wstring text;
};

// A 96-DPI rectangle at dpi. Its edges are scaled, not its size, so controls that
// meet at 96 DPI meet at every DPI, and one that reaches the client area's edge
// still does.
RECT ScaledRect(const RECT& r96, int dpi) {
    return RECT{ScaleBy(r96.left, dpi), ScaleBy(r96.top, dpi), ScaleBy(r96.right, dpi),
                ScaleBy(r96.bottom, dpi)};
}

HWND CreateControl(const Window& parent, const ControlSetup& setup, const NativeControl& desc) {
    HWND host = parent.Handle();
    if (!host) return nullptr;
    HostWindow* hostWindow = &HostOf(parent);
    const int dpi = HostDpi(hostWindow, host);
    const int id = HostTakeControlId(hostWindow);
    const RECT rect96{setup.x96, setup.y96, setup.x96 + setup.width96, setup.y96 + setup.height96};
    const RECT placed = ScaledRect(rect96, dpi);
    HWND hwnd = CreateWindowExW(desc.exStyle, desc.className, desc.text.c_str(),
                                WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | desc.style, placed.left,
                                placed.top, placed.right - placed.left, placed.bottom - placed.top,
                                host, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                GetModuleHandleW(nullptr), nullptr);
    if (!hwnd) return nullptr;
    auto* data = new ControlData;
    data->kind = desc.kind;
    data->host = hostWindow;
    data->rect96 = rect96;
    if (!sysdll::SetWindowSubclass(hwnd, ControlProc, kControlSubclassId,
                                   reinterpret_cast<DWORD_PTR>(data))) {
        delete data;
        DestroyWindow(hwnd);
        return nullptr;
    }
    SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(HostFont(hostWindow)), FALSE);
    HostRegisterControl(hostWindow, hwnd, desc.kind == ControlKind::kLabel);
    return hwnd;
}

// The edit box's text line is centred in its height: the client area shrinks to
// the font's line, and the bands above and below become part of the frame, drawn
// in the box's colour (a single-line edit control draws its text at the top).
void CentreEditText(HWND edit, RECT* client) {
    const HFONT font = reinterpret_cast<HFONT>(SendMessageW(edit, WM_GETFONT, 0, 0));
    const gdi::ScopedGetDC dc(edit);
    if (!dc) return;
    TEXTMETRICW tm{};
    {
        const gdi::ScopedSelectObject select(dc.Get(), font ? font : GetStockObject(SYSTEM_FONT));
        if (!GetTextMetricsW(dc.Get(), &tm)) return;
    }
    const int spare = (client->bottom - client->top) - tm.tmHeight;
    if (spare < 2) return;
    client->top += spare / 2;
    client->bottom -= spare - spare / 2;
}

// Paints the bands CentreEditText took from the client area, after the frame.
void PaintEditBands(HWND edit) {
    RECT window, client;
    GetWindowRect(edit, &window);
    GetClientRect(edit, &client);
    MapWindowPoints(edit, nullptr, reinterpret_cast<POINT*>(&client), 2);
    const int inset = GetSystemMetrics(SM_CXEDGE);
    RECT inner{window.left + inset, window.top + inset, window.right - inset,
               window.bottom - inset};
    OffsetRect(&client, -window.left, -window.top);
    OffsetRect(&inner, -window.left, -window.top);
    const gdi::ScopedGetDC dc(edit, true);
    if (!dc) return;
    const COLORREF back = IsWindowEnabled(edit) && !(GetWindowLongW(edit, GWL_STYLE) & ES_READONLY)
                              ? GetSysColor(COLOR_WINDOW)
                              : GetSysColor(COLOR_BTNFACE);
    SetBkColor(dc.Get(), back);
    const RECT above{inner.left, inner.top, inner.right, client.top};
    const RECT below{inner.left, client.bottom, inner.right, inner.bottom};
    for (const RECT& band : {above, below}) {
        if (band.bottom > band.top) {
            ExtTextOutW(dc.Get(), 0, 0, ETO_OPAQUE, &band, nullptr, 0, nullptr);
        }
    }
}

// The keyboard's request for a list's menu: where it goes (client pixels of the
// list), below the selected row or at the list's top-left.
POINT MenuKeyAnchor(HWND list) {
    const LRESULT selected =
        SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), MAKELPARAM(LVNI_SELECTED, 0));
    if (selected < 0) return POINT{0, 0};
    SendMessageW(list, LVM_ENSUREVISIBLE, static_cast<WPARAM>(selected), FALSE);
    RECT row{};
    row.left = LVIR_LABEL;
    if (!SendMessageW(list, LVM_GETITEMRECT, static_cast<WPARAM>(selected),
                      reinterpret_cast<LPARAM>(&row))) {
        return POINT{0, 0};
    }
    return POINT{row.left, row.bottom};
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
        // A screen reader asks for the control's accessible object (lParam: the
        // object id): the system's, with the name given to the control.
        case WM_GETOBJECT:
            if (!data->accessibleName.empty()) {
                if (const LRESULT r =
                        AnswerAccessibleObject(hwnd, wp, lp, data->accessibleName, 0)) {
                    return r;
                }
            }
            break;
        // Shift+F10 or the Menu key on a list (lParam -1,-1; a mouse click's comes
        // with its position and is handled as NM_RCLICK).
        case WM_CONTEXTMENU:
            if (data->kind == ControlKind::kListView && lp == static_cast<LPARAM>(-1)) {
                if (data->onMenuKey) {
                    const POINT at = MenuKeyAnchor(hwnd);
                    const int dpi = HostDpi(data->host, hwnd);
                    EventArgs args = MakeEventArgs(hwnd);
                    args.x = Unscale(at.x, dpi);
                    args.y = Unscale(at.y, dpi);
                    const EventHandler handler = data->onMenuKey;  // may outlive the data
                    handler(args);
                }
                return 0;
            }
            break;
        // The edit box's frame takes the bands above and below its text line.
        case WM_NCCALCSIZE:
            if (data->kind == ControlKind::kEdit) {
                const LRESULT r = sysdll::DefSubclassProc(hwnd, msg, wp, lp);
                CentreEditText(hwnd, wp ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lp)->rgrc[0]
                                        : reinterpret_cast<RECT*>(lp));
                return r;
            }
            break;
        case WM_NCPAINT:
            if (data->kind == ControlKind::kEdit) {
                const LRESULT r = sysdll::DefSubclassProc(hwnd, msg, wp, lp);
                PaintEditBands(hwnd);
                return r;
            }
            break;
        // A click on a band is one on the box.
        case WM_NCHITTEST:
            if (data->kind == ControlKind::kEdit) {
                const LRESULT r = sysdll::DefSubclassProc(hwnd, msg, wp, lp);
                return r == HTNOWHERE || r == HTBORDER ? HTCLIENT : r;
            }
            break;
        // A new font (wParam) has another line height: the bands are measured again.
        case WM_SETFONT:
            if (data->kind == ControlKind::kEdit) {
                const LRESULT r = sysdll::DefSubclassProc(hwnd, msg, wp, lp);
                SetWindowPos(
                    hwnd, nullptr, 0, 0, 0, 0,
                    SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
                return r;
            }
            break;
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

void LayoutControl(HWND control, int dpi, HFONT font) {
    ControlData* data = DataOf(control);
    if (!data) return;
    const RECT r = ScaledRect(data->rect96, dpi);
    SetWindowPos(control, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    if (data->kind == ControlKind::kListView) {
        SetListRowHeight(control, dpi);
        for (std::size_t i = 0; i < data->columnWidths96.size(); ++i) {
            SendMessageW(control, LVM_SETCOLUMNWIDTH, i, ScaleBy(data->columnWidths96[i], dpi));
        }
        FillLastColumn(control);
    } else if (data->kind == ControlKind::kEdit) {
        SetEditMargins(control, dpi);
    }
}

void FillLastColumn(HWND list) {
    const ControlData* data = DataOf(list);
    if (!data || !data->lastColumnFills || data->columnWidths96.empty()) return;
    SendMessageW(list, LVM_SETCOLUMNWIDTH, data->columnWidths96.size() - 1,
                 LVSCW_AUTOSIZE_USEHEADER);
}

}  // namespace detail

using detail::ControlKind;
using detail::DataOf;
using detail::NativeControl;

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

bool Label::Create(Window& parent, const ControlSetup& setup) {
    if (hwnd_) return false;
    NativeControl desc;
    desc.kind = ControlKind::kLabel;
    desc.className = detail::kLabelClass;
    hwnd_ = detail::CreateControl(parent, setup, desc);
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

bool ListView::Create(Window& parent, const ControlSetup& setup) {
    if (hwnd_) return false;
    NativeControl desc;
    desc.kind = ControlKind::kListView;
    desc.className = WC_LISTVIEWW;
    desc.style = LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_NOSORTHEADER | WS_TABSTOP;
    desc.exStyle = WS_EX_CLIENTEDGE;
    hwnd_ = detail::CreateControl(parent, setup, desc);
    if (!hwnd_) return false;

    sysdll::SetWindowTheme(hwnd_, L"Explorer", nullptr);
    const DWORD ex = LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER | LVS_EX_LABELTIP;
    SendMessageW(hwnd_, LVM_SETEXTENDEDLISTVIEWSTYLE, ex, ex);
    const COLORREF back =
        detail::BlendOver(setup.backColor, detail::HostBackground(&detail::HostOf(parent)));
    const COLORREF text = detail::BlendOver(setup.textColor, back);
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
    detail::FillLastColumn(hwnd_);
    return static_cast<int>(index);
}

int ListView::AddRow(const GbkText& firstCell, std::size_t key) {
    if (!DataOf(hwnd_)) return -1;
    std::wstring text = wintext::Widen(firstCell);
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = INT_MAX;  // past the last row: appended
    item.pszText = text.data();
    item.lParam = static_cast<LPARAM>(key);
    const LRESULT index = SendMessageW(hwnd_, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    return index < 0 ? -1 : static_cast<int>(index);
}

void ListView::Refresh() {
    if (!hwnd_) return;
    // Rows may have brought a scroll bar, which narrows the room left.
    detail::FillLastColumn(hwnd_);
    InvalidateRect(hwnd_, nullptr, TRUE);
    UpdateWindow(hwnd_);
}

std::optional<int> ListView::SelectedRow() const {
    if (!hwnd_) return std::nullopt;
    const LRESULT index =
        SendMessageW(hwnd_, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), MAKELPARAM(LVNI_SELECTED, 0));
    return index < 0 ? std::nullopt : std::optional<int>(static_cast<int>(index));
}

std::optional<std::size_t> ListView::RowKey(int row) const {
    if (!DataOf(hwnd_) || row < 0) return std::nullopt;
    LVITEMW item{};
    item.mask = LVIF_PARAM;
    item.iItem = row;
    if (!SendMessageW(hwnd_, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item))) return std::nullopt;
    return static_cast<std::size_t>(item.lParam);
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

void ListView::SetFocusedRow(int row) {
    if (!hwnd_) return;
    LVITEMW item{};
    item.stateMask = LVIS_FOCUSED;
    item.state = LVIS_FOCUSED;
    if (SendMessageW(hwnd_, LVM_SETITEMSTATE, static_cast<WPARAM>(row),
                     reinterpret_cast<LPARAM>(&item))) {
        SendMessageW(hwnd_, LVM_ENSUREVISIBLE, static_cast<WPARAM>(row), FALSE);
    }
}

std::optional<int> ListView::FocusedRow() const {
    if (!hwnd_) return std::nullopt;
    const LRESULT index =
        SendMessageW(hwnd_, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), MAKELPARAM(LVNI_FOCUSED, 0));
    return index < 0 ? std::nullopt : std::optional<int>(static_cast<int>(index));
}

void ListView::SetLastColumnFills(bool fills) {
    detail::ControlData* data = DataOf(hwnd_);
    if (!data) return;
    data->lastColumnFills = fills;
    if (fills) {
        detail::FillLastColumn(hwnd_);
    } else if (!data->columnWidths96.empty()) {
        const std::size_t last = data->columnWidths96.size() - 1;
        SendMessageW(
            hwnd_, LVM_SETCOLUMNWIDTH, last,
            detail::ScaleBy(data->columnWidths96[last], detail::HostDpi(data->host, hwnd_)));
    }
}

void ListView::SetEnterButton(const Button& button) {
    if (detail::ControlData* data = DataOf(hwnd_)) data->enterButton = button.Handle();
}

void ListView::OnMenuKey(EventHandler handler) {
    if (detail::ControlData* data = DataOf(hwnd_)) data->onMenuKey = std::move(handler);
}

void ListView::OnRightButtonUp(EventHandler handler) {
    if (detail::ControlData* data = DataOf(hwnd_)) data->onRightUp = std::move(handler);
}

// ---- Button ----------------------------------------------------------------

bool Button::Create(Window& parent, const ControlSetup& setup) {
    if (hwnd_) return false;
    NativeControl desc;
    desc.kind = ControlKind::kButton;
    desc.className = WC_BUTTONW;
    desc.style = BS_PUSHBUTTON | WS_TABSTOP;
    desc.text = wintext::Widen(setup.text);
    hwnd_ = detail::CreateControl(parent, setup, desc);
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

bool StatusText::Create(Window& parent, const ControlSetup& setup) {
    if (hwnd_) return false;
    NativeControl desc;
    desc.kind = ControlKind::kStatus;
    desc.className = WC_STATICW;
    desc.style = SS_LEFT | SS_NOPREFIX | SS_ENDELLIPSIS | SS_CENTERIMAGE;
    hwnd_ = detail::CreateControl(parent, setup, desc);
    if (hwnd_) ShowWindow(hwnd_, SW_HIDE);  // no text yet
    return hwnd_ != nullptr;
}

void StatusText::SetText(const GbkText& text) {
    if (!hwnd_) return;
    const std::wstring wide = wintext::Widen(text);
    if (wide == detail::WindowText(hwnd_)) return;
    if (wide.empty()) ShowWindow(hwnd_, SW_HIDE);
    SetWindowTextW(hwnd_, wide.c_str());
    // The text is the line's accessible name: screen readers hear of the change.
    NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, hwnd_, OBJID_CLIENT, CHILDID_SELF);
    if (!wide.empty()) ShowWindow(hwnd_, SW_SHOWNA);
    // Shown now: the run that sets it may keep the thread busy for a moment.
    UpdateWindow(hwnd_);
}

// ---- EditBox ---------------------------------------------------------------

bool EditBox::Create(Window& parent, const ControlSetup& setup) {
    if (hwnd_) return false;
    NativeControl desc;
    desc.kind = ControlKind::kEdit;
    desc.className = WC_EDITW;
    desc.style = ES_LEFT | ES_AUTOHSCROLL | WS_TABSTOP;
    desc.exStyle = WS_EX_CLIENTEDGE;
    desc.text = wintext::Widen(setup.text);
    hwnd_ = detail::CreateControl(parent, setup, desc);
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
