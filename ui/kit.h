// The program's own small UI layer over Win32: a host window with a drawn caption
// strip, and native controls (ListView, button, edit box, popup menu) placed in
// 96-DPI units and scaled to the monitor's DPI. All texts are CP936 (GbkText) and
// reach Windows as UTF-16. Everything here runs on the one UI thread.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/win_handle.h"
#include "settings/gbk_text.h"
#include "varnock_texts.h"

namespace ui {

class Kit;
class Window;
class Button;

namespace detail {
class KitResources;  // what a Kit owns
class HostWindow;    // the window object behind Window
struct MenuItem;     // an item's text for drawing it in the kit font
KitResources& ResourcesOf(const Kit& kit);
HostWindow& HostOf(const Window& window);
}  // namespace detail

// A colour with its opacity: red, green, blue and alpha (255: opaque), 8 bits each.
struct Rgba {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
};

// What an event handler receives: the control's handle, the cursor position in
// the control's client coordinates (96-DPI units), and the modifier keys.
struct EventArgs {
    HWND handle = nullptr;
    int x = 0;
    int y = 0;
    bool ctrl = false;
    bool shift = false;
    bool alt = false;
};
using EventHandler = std::function<void(const EventArgs&)>;

// What the drawn caption strip shows: the program's icon, the title, the close button.
struct CaptionParts {
    bool icon = true;
    bool title = true;
    bool close = true;
};

// The program's font: texts::kKitFontFace ("微软雅黑", Microsoft YaHei) with an em of
// 12 pixels at 96 DPI.
constexpr int kKitFontSize = 12;

// The layer's resources for one program, or one test: made before the first
// window and ended after the last. Making it declares per-monitor DPI awareness
// where the system has it (a one-way setting of the process: declaring it again
// changes nothing), brings up the common controls, registers the layer's window
// classes, and chooses the font: the face with an em of fontSize pixels at 96 DPI
// (scaled to each monitor's DPI), or the first installed fallback face with
// Chinese glyphs when the system lacks it. Every window, control, menu and message
// box made with the kit draws its texts in that font.
//
// Its end frees the fonts and unregisters the classes. A window of the kit still
// there then ends first, with its controls: nothing drawn in the kit's font
// outlives it. A window left to the end of the process (Window::LeaveToProcessEnd)
// keeps the fonts and the classes; the process end frees them with it.
//
// One kit at a time in a process: the classes have fixed names (helpers find the
// message box by its class), and a kit made while another one lives cannot
// register them.
class Kit {
  public:
    explicit Kit(const GbkText& fontFace = texts::kKitFontFace, int fontSize = kKitFontSize);
    ~Kit();
    Kit(const Kit&) = delete;
    Kit& operator=(const Kit&) = delete;

    // Whether every window class of the layer is registered: no window of the
    // layer can be created otherwise (the font is chosen all the same).
    bool Ready() const;

  private:
    friend detail::KitResources& detail::ResourcesOf(const Kit& kit);
    std::unique_ptr<detail::KitResources> resources_;
};

// A top-level host window with the drawn caption strip, made with a kit; the
// controls below are made on it and draw with its kit's font. The kit outlives it.
class Window {
  public:
    explicit Window(Kit& kit);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Creates the host window: title, size in 96-DPI pixels, centred in the work
    // area, not resizable, taskbar button, the program's icon (resource 1). False
    // when it could not be made (the kit is not ready, or has ended).
    bool Create(const GbkText& title, int width96, int height96);
    // The look: solid background colour, the caption's parts, opacity 0-255.
    void Bind(Rgba background, CaptionParts caption, int alpha);
    // Whether Escape closes the window, whichever of its controls has the focus
    // (the edit box included; an IME composition takes its Escape first). The keys
    // reach it through the dialog keys of RunMessageLoop and the waits.
    void SetEscapeCloses(bool closes);
    // Shows the window; the fade-in is short and never blocks input.
    enum class Animation { kNone, kFadeIn };
    void Show(Animation animation);
    // For a process that ends right after: lets go of the system window without
    // hiding or destroying it. Its messages get the default handling from then on,
    // its icons and its kit's fonts stay with it, and the end of the process
    // removes it with its controls. Handle() gives nullptr afterwards.
    void LeaveToProcessEnd();

    HWND Handle() const;

    // Handles a message the program posts to its own window (WM_APP and above),
    // such as a result from a worker thread; runs on the window thread.
    void OnAppMessage(UINT msg, std::function<void(WPARAM, LPARAM)> handler);

  private:
    friend detail::HostWindow& detail::HostOf(const Window& window);
    std::unique_ptr<detail::HostWindow> host_;
};

// What a control is made from, by name: where it goes on its window, in 96-DPI
// units (scaled to the window's DPI when the control is made, and again when the
// window moves to a monitor of another DPI), and what it starts with.
struct ControlSetup {
    int x96 = 0;
    int y96 = 0;
    int width96 = 0;
    int height96 = 0;
    GbkText text;  // a button's caption, an edit box's text; the others show none
    // A list's text and background; the others take the window's colours.
    Rgba textColor{0, 0, 0, 255};
    Rgba backColor{255, 255, 255, 255};
};

// A label that draws a solid colour, or a vertical gradient from the top colour to
// the bottom one, blended over the window background.
class Label {
  public:
    enum class Fill { kSolid, kVerticalGradient };
    bool Create(Window& parent, const ControlSetup& setup);
    // kSolid uses the top colour alone.
    void SetColors(Rgba top, Rgba bottom, Fill fill);
    void SetFocusable(bool focusable);
    HWND Handle() const { return hwnd_; }

  private:
    HWND hwnd_ = nullptr;
};

// A report-style native ListView with single selection. Rows and columns count
// from 0, as Windows counts them.
class ListView {
  public:
    bool Create(Window& parent, const ControlSetup& setup);
    int AddColumn(const GbkText& header, int width96);  // gives the column, -1 when it failed
    // Appends a row that carries key (what the row stands for, such as an index
    // into the caller's table); gives the row, -1 when it failed.
    int AddRow(const GbkText& firstCell, std::size_t key = 0);
    // The key the row was added with; none outside the table.
    std::optional<std::size_t> RowKey(int row) const;
    void Refresh();
    std::optional<int> SelectedRow() const;  // none when no row is selected
    // The text of a cell; empty outside the table.
    GbkText CellText(int row, int column = 0) const;
    void SetCellText(int row, int column, const GbkText& text);
    // Draws the last column of that row in bold green, to pick it out at a glance;
    // none: no row.
    void SetEmphasisedRow(std::optional<int> row);
    std::optional<int> EmphasisedRow() const;
    // The row that has the keyboard focus (where the arrow keys start, and the one
    // Space selects), scrolled into view; it is drawn with the focus cue while the
    // list has the focus. None when no row has it.
    void SetFocusedRow(int row);
    std::optional<int> FocusedRow() const;
    // The last column takes whatever width the others leave, so the header shows
    // no empty segment after it (kept so through DPI changes and Refresh).
    void SetLastColumnFills(bool fills);
    // Enter while the list has the focus clicks button, as a dialog's default
    // button: not while the button is disabled.
    void SetEnterButton(const Button& button);
    void OnRightButtonUp(EventHandler handler);  // right button released over the list
    // The keyboard's request for the list's menu: Shift+F10 or the Menu key
    // (WM_CONTEXTMENU at -1,-1). x and y give where the menu goes, in the list's
    // client coordinates: below the selected row (scrolled into view), or the
    // list's top-left corner when no row is selected.
    void OnMenuKey(EventHandler handler);
    HWND Handle() const { return hwnd_; }

  private:
    HWND hwnd_ = nullptr;
};

// A native push button. Click: left press and release over it, or Enter/Space
// while it has the focus.
class Button {
  public:
    bool Create(Window& parent, const ControlSetup& setup);
    void OnClick(EventHandler handler);
    // A disabled button takes no clicks and no focus; enabled again while the
    // window is active and nothing has the focus, it takes the focus back.
    void SetEnabled(bool enabled);
    HWND Handle() const { return hwnd_; }

  private:
    HWND hwnd_ = nullptr;
};

// A native single-line EDIT control.
class EditBox {
  public:
    bool Create(Window& parent, const ControlSetup& setup);
    GbkText Text() const;
    void SetText(const GbkText& text);
    HWND Handle() const { return hwnd_; }

  private:
    HWND hwnd_ = nullptr;
};

// One line of text on the window background that says what the program is doing;
// never focused. Too long a text ends in an ellipsis. Hidden while it has no text,
// so that no nameless control stands in the window; screen readers read the text
// as its name and are told of each change (the name-change event).
class StatusText {
  public:
    bool Create(Window& parent, const ControlSetup& setup);
    void SetText(const GbkText& text);
    HWND Handle() const { return hwnd_; }

  private:
    HWND hwnd_ = nullptr;
};

// A popup menu; each item is a text and a handler. Items are drawn in the kit
// font (the system menu font may lack CJK glyphs), and keep their text for
// accessibility and mnemonics.
class Menu {
  public:
    Menu();
    ~Menu();
    Menu(const Menu&) = delete;
    Menu& operator=(const Menu&) = delete;

    void AddItem(const GbkText& text, std::function<void()> handler);
    // Pops up at the cursor for the window; a chosen item's handler runs after the
    // menu has closed.
    void PopupAtCursor(Window& owner);
    // Pops up for the window at (at.x, at.y) of at.handle's client area (96-DPI
    // units), as OnMenuKey gives them.
    void PopupAt(Window& owner, const EventArgs& at);

  private:
    // CreatePopupMenu: DestroyMenu.
    struct MenuTraits {
        using Handle = HMENU;
        static Handle Invalid() { return nullptr; }
        static void Close(Handle h) { DestroyMenu(h); }
    };

    void Popup(Window& owner, POINT screen);
    std::vector<std::function<void()>> handlers_;
    std::vector<std::unique_ptr<detail::MenuItem>> items_;  // owner-drawn item data
    // Last, so that it ends first: the menu goes before its items' data.
    winhandle::Owned<MenuTraits> menu_;
};

// The program's own modal message box, owned by owner and centred on it, drawn
// with the owner's kit. An empty title shows "提示："; one button "确认", or with
// MB_YESNO (4) two, "是" and "否", the first the default unless MB_DEFBUTTON2
// (0x100) is given. Styles 16, 32, 48 and 64 add the error, question, warning or
// information icon and play its system sound. Input to the owner's other windows
// is blocked while it is open. Returns 0 for "确认" or "是", 1 when closed otherwise
// ("否", Escape, close button; and at once when the owner's kit has ended).
// Screen readers meet it as they meet MessageBoxW's box: the dialog-start event
// when it appears, the focus on its default button, the icon as a graphic (an icon
// STATIC, id 20) and the text in a STATIC of id 0xFFFF.
int MsgBox(Window& owner, const GbkText& text, const GbkText& title, unsigned style);
// The same box without an owner (as when the owner has no system window): centred
// on the cursor's monitor, with a taskbar button; input to every window of the
// thread is blocked while it is open.
int MsgBox(Kit& kit, const GbkText& text, const GbkText& title, unsigned style);

// The name screen readers give a control of the layer (its accessible name, MSAA),
// for controls whose text is not a name: the list, the edit box. A button's and
// the status line's names are their texts.
void SetAccessibleName(HWND control, const GbkText& name);

// The message loop and the waits below give the host windows the dialog keys of
// Windows (IsDialogMessageW): Tab and Shift+Tab move the focus among the controls
// in creation order, Enter clicks a focused button as Space does, and Escape
// closes the window when it says so.

// Returns once more than ms milliseconds have passed, dispatching every message of
// the thread meanwhile: between dispatches it blocks in MsgWaitForMultipleObjectsEx
// until a message arrives or the time is up, so the wait costs no processor time.
// A quit message is left in the queue for RunMessageLoop; the wait then sleeps
// out its remaining time.
void WaitDispatching(unsigned ms);

// Dispatches every message now in the thread's queue and returns; a quit message
// is left in the queue for RunMessageLoop.
void DispatchPendingMessages();

// Runs the message loop while window exists; returns when it is destroyed or a
// quit message arrives.
void RunMessageLoop(const Window& window);

}  // namespace ui
