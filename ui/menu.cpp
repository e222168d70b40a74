// The native popup menu: items are texts with handlers; the chosen item's handler
// runs once the menu has closed. Items are owner-drawn in the kit font, since the
// system's menu font may have no CJK glyphs. UI thread only.
#include <windows.h>

#include <algorithm>

#include "platform/win_text.h"
#include "ui/gdi.h"
#include "ui/kit_internal.h"

namespace ui {
namespace detail {
namespace {

// Item layout in 96-DPI units: the text sits where native menus put it, after
// the check-mark column.
constexpr int kItemHeight96 = 24;
constexpr int kTextLeft96 = 24;
constexpr int kTextRight96 = 24;

const MenuItem* ItemOf(ULONG_PTR data) {
    const auto* item = reinterpret_cast<const MenuItem*>(data);
    return item && item->tag == MenuItem::kTag ? item : nullptr;
}

}  // namespace

bool MeasureMenuItem(HWND host, HFONT font, int dpi, MEASUREITEMSTRUCT* mis) {
    const MenuItem* item = mis->CtlType == ODT_MENU ? ItemOf(mis->itemData) : nullptr;
    if (!item) return false;
    RECT r{};
    {
        const gdi::ScopedGetDC dc(host);
        const gdi::ScopedSelectObject select(dc.Get(), font);
        DrawTextW(dc.Get(), item->text.c_str(), static_cast<int>(item->text.size()), &r,
                  DT_SINGLELINE | DT_CALCRECT);
    }
    mis->itemWidth = static_cast<UINT>(r.right + ScaleBy(kTextLeft96 + kTextRight96, dpi));
    mis->itemHeight =
        static_cast<UINT>(std::max<LONG>(ScaleBy(kItemHeight96, dpi), r.bottom + ScaleBy(8, dpi)));
    return true;
}

bool DrawMenuItem(HFONT font, int dpi, const DRAWITEMSTRUCT* dis) {
    const MenuItem* item = dis->CtlType == ODT_MENU ? ItemOf(dis->itemData) : nullptr;
    if (!item) return false;
    BOOL flat = FALSE;
    SystemParametersInfoW(SPI_GETFLATMENU, 0, &flat, 0);
    const bool selected = (dis->itemState & ODS_SELECTED) != 0;
    const bool grayed = (dis->itemState & (ODS_GRAYED | ODS_DISABLED)) != 0;
    const int back = selected ? (flat ? COLOR_MENUHILIGHT : COLOR_HIGHLIGHT) : COLOR_MENU;
    const int fore = grayed ? COLOR_GRAYTEXT : selected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT;
    HDC dc = dis->hDC;
    SetBkColor(dc, GetSysColor(back));
    ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &dis->rcItem, nullptr, 0, nullptr);
    const gdi::ScopedSelectObject select(dc, font);
    SetTextColor(dc, GetSysColor(fore));
    SetBkMode(dc, TRANSPARENT);
    RECT r = dis->rcItem;
    r.left += ScaleBy(kTextLeft96, dpi);
    r.right -= ScaleBy(kTextRight96, dpi) / 2;
    DrawTextW(dc, item->text.c_str(), static_cast<int>(item->text.size()), &r,
              DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS |
                  ((dis->itemState & ODS_NOACCEL) ? DT_HIDEPREFIX : 0));
    return true;
}

}  // namespace detail

Menu::Menu() { menu_.Reset(CreatePopupMenu()); }

Menu::~Menu() = default;

void Menu::AddItem(const GbkText& text, std::function<void()> handler) {
    if (!menu_) return;
    // Command ids count from 1: TrackPopupMenuEx gives 0 for "nothing chosen".
    auto item = std::make_unique<detail::MenuItem>();
    item->text = wintext::Widen(text);
    MENUITEMINFOW mii{};
    mii.cbSize = sizeof(mii);
    // The string goes along with the owner-draw type, for screen readers.
    mii.fMask = MIIM_FTYPE | MIIM_ID | MIIM_STRING | MIIM_DATA;
    mii.fType = MFT_OWNERDRAW;
    mii.wID = static_cast<UINT>(handlers_.size() + 1);
    mii.dwTypeData = item->text.data();
    mii.dwItemData = reinterpret_cast<ULONG_PTR>(item.get());
    if (InsertMenuItemW(menu_.Get(), static_cast<UINT>(handlers_.size()), TRUE, &mii)) {
        handlers_.push_back(std::move(handler));
        items_.push_back(std::move(item));
    }
}

void Menu::PopupAtCursor(Window& owner) {
    POINT pt;
    GetCursorPos(&pt);
    Popup(owner, pt);
}

void Menu::PopupAt(Window& owner, const EventArgs& at) {
    const int dpi = detail::DpiForWindow(at.handle ? at.handle : owner.Handle());
    POINT pt{detail::ScaleBy(at.x, dpi), detail::ScaleBy(at.y, dpi)};
    ClientToScreen(at.handle ? at.handle : owner.Handle(), &pt);
    Popup(owner, pt);
}

void Menu::Popup(Window& owner, POINT screen) {
    HWND hwnd = owner.Handle();
    if (!menu_ || !hwnd || handlers_.empty()) return;
    // The owner must be foreground, or the menu would not close on a click
    // elsewhere; the posted WM_NULL lets it close cleanly afterwards.
    SetForegroundWindow(hwnd);
    const UINT flags =
        TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON | TPM_LEFTALIGN | TPM_TOPALIGN;
    const UINT chosen =
        static_cast<UINT>(TrackPopupMenuEx(menu_.Get(), flags, screen.x, screen.y, hwnd, nullptr));
    PostMessageW(hwnd, WM_NULL, 0, 0);
    if (chosen == 0 || chosen > handlers_.size()) return;
    // A copy: the handler may end the process or rebuild this menu.
    const std::function<void()> handler = handlers_[chosen - 1];
    if (handler) handler();
}

}  // namespace ui
