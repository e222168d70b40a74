// The program's own small UI layer over Win32: a host window with a drawn caption
// strip, and native controls (ListView, button, edit box, popup menu) placed in
// 96-DPI units and scaled to the monitor's DPI. All texts are CP936 (GbkText) and
// reach Windows as UTF-16. Everything here runs on the one UI thread.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "settings/gbk_text.h"
#include "varnock_texts.h"

namespace ui {

class Window;

namespace detail {
class HostWindow;  // the window object behind Window
struct MenuItem;   // an item's text for drawing it in the kit font
HostWindow& HostOf(const Window& window);
}  // namespace detail

// 32-bit ARGB colour.
struct Argb {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
};
constexpr Argb MakeArgb(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    return Argb{r, g, b, a};
}

// Modifier keys carried by an event.
constexpr unsigned kModCtrl = 1;
constexpr unsigned kModShift = 2;
constexpr unsigned kModAlt = 4;

// What an event handler receives: the control's handle, the cursor position in
// the control's client coordinates (96-DPI units), and the modifier keys.
struct EventArgs {
    HWND handle = nullptr;
    int x = 0;
    int y = 0;
    unsigned modifiers = 0;
};
using EventHandler = std::function<void(const EventArgs&)>;

// Caption buttons of the host window (the bits of `captionbtn`).
constexpr unsigned kCaptionIcon = 1;
constexpr unsigned kCaptionTitle = 2;
constexpr unsigned kCaptionClose = 4;

// The program's font: texts::kKitFontFace ("微软雅黑", Microsoft YaHei) with an em of
// 12 pixels at 96 DPI.
constexpr int kKitFontSize = 12;

// Sets up the layer once per process, before any window: per-monitor DPI
// awareness where the system has it, common controls, window classes, and the
// default font: the face with an em of fontSize pixels at 96 DPI (scaled to each
// monitor's DPI), or the first installed fallback face with Chinese glyphs when
// the system lacks it. Every text of the layer, menus included, uses this font.
// Gives false when a window class of the layer could not be registered: no window
// of the layer can be created then (the font is chosen all the same).
bool InitKit(const GbkText& fontFace = texts::kKitFontFace, int fontSize = kKitFontSize);

// The top-level window and the program's main window object in one.
class Window {
  public:
    Window();
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Creates the host window: title, size in 96-DPI pixels, centred in the work
    // area, not resizable, taskbar button, the program's icon (resource 1).
    bool Create(const GbkText& title, int width96, int height96);
    // The look: solid background colour, caption buttons (kCaption* bits), opacity 0-255.
    void Bind(Argb background, unsigned captionButtons, int alpha);
    // 1: Escape closes the window, whichever of its controls has the focus (the
    // edit box included; an IME composition takes its Escape first). The keys
    // reach it through the dialog keys of RunMessageLoop and the waits.
    void SetEscapeCloses(int value);
    // Shows the window; animation 1 is a short fade-in that never blocks input.
    void Show(int animation);
    // For a process that ends right after: lets go of the system window without
    // hiding or destroying it. Its messages get the default handling from then on,
    // its icons stay with it, and the end of the process removes it with its
    // controls. Handle() gives nullptr afterwards.
    void LeaveToProcessEnd();

    HWND Handle() const;

    // Handles a message the program posts to its own window (WM_APP and above),
    // such as a result from a worker thread; runs on the window thread.
    void OnAppMessage(UINT msg, std::function<void(WPARAM, LPARAM)> handler);

  private:
    friend detail::HostWindow& detail::HostOf(const Window& window);
    std::unique_ptr<detail::HostWindow> host_;
};

// A label that draws a vertical gradient (when line type is 1) from colour 1 at
// the top to colour 2 at the bottom, blended over the window background.
class Label {
  public:
    bool Create(Window& parent, int x, int y, int width, int height);
    void SetColors(Argb top, Argb bottom, int lineType);
    void SetFocusable(bool focusable);
    HWND Handle() const { return hwnd_; }

  private:
    HWND hwnd_ = nullptr;
};

// A report-style native ListView with single selection. Rows and columns count
// from 1.
class ListView {
  public:
    bool Create(Window& parent, int x, int y, int width, int height, Argb textColor,
                Argb backColor);
    int AddColumn(const GbkText& header, int width96);  // gives the column number
    int AddRow(const GbkText& firstCell);               // gives the row number
    void Refresh();
    int SelectedRow() const;  // 0 when no row is selected
    GbkText CellText(int row, int column = 1) const;
    void SetCellText(int row, int column, const GbkText& text);
    // Draws the last column of that row (from 1) in bold green, to pick it out at a
    // glance; 0 for no row.
    void SetEmphasisedRow(int row);
    int EmphasisedRow() const;
    void OnRightButtonUp(EventHandler handler);  // right button released over the list
    HWND Handle() const { return hwnd_; }

  private:
    HWND hwnd_ = nullptr;
};

// A native push button. Click: left press and release over it, or Enter/Space
// while it has the focus.
class Button {
  public:
    bool Create(Window& parent, int x, int y, int width, int height, const GbkText& caption);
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
    bool Create(Window& parent, int x, int y, int width, int height, const GbkText& text);
    GbkText Text() const;
    void SetText(const GbkText& text);
    HWND Handle() const { return hwnd_; }

  private:
    HWND hwnd_ = nullptr;
};

// One line of text on the window background that says what the program is doing;
// never focused. Too long a text ends in an ellipsis.
class StatusText {
  public:
    bool Create(Window& parent, int x, int y, int width, int height);
    void SetText(const GbkText& text);
    GbkText Text() const;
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

  private:
    HMENU menu_ = nullptr;
    std::vector<std::function<void()>> handlers_;
    std::vector<std::unique_ptr<detail::MenuItem>> items_;  // owner-drawn item data
};

// The program's own modal message box, owned by owner and centred on it. An empty
// title shows "提示："; one button "确认"; style 64 adds the information icon and
// plays its system sound. Input to the owner's other windows is blocked while it is
// open. Returns 0 for "确认", 1 when closed otherwise (Escape, close button).
int MsgBox(HWND owner, const GbkText& text, const GbkText& title, unsigned style);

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
