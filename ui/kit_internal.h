// Pieces shared by the files of the UI layer: DPI helpers, the kit font, the
// drawn caption strip, and the per-control data that travels with each child.
// Not for use outside ui/ (tests may reach in). UI thread only.
#pragma once

#include <windows.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ui/gdi.h"
#include "ui/kit.h"

namespace ui {
namespace detail {

// Window classes of the layer.
constexpr wchar_t kHostClass[] = L"VarnockHost";
constexpr wchar_t kLabelClass[] = L"VarnockLabel";
constexpr wchar_t kMsgBoxClass[] = L"VarnockMsgBox";

// Caption strip height in 96-DPI units; the controls start just below it.
constexpr int kCaptionHeight96 = 30;

// ---- DPI -------------------------------------------------------------------

int DpiForWindow(HWND hwnd);         // monitor DPI of the window (system DPI as fallback)
int DpiForPoint(POINT screenPoint);  // DPI of the monitor that holds the point
inline int ScaleBy(int px96, int dpi) { return MulDiv(px96, dpi, 96); }
inline int Unscale(int px, int dpi) { return MulDiv(px, 96, dpi); }

// ---- The kit ---------------------------------------------------------------

class CaptionWindow;

// What a Kit owns: the window classes it registered, the font it chose and the
// fonts made of it at each DPI; and what it knows of the windows made with it
// (the host windows and the message boxes), which it ends before it frees the
// fonts, and of those left to the end of the process, for which it keeps them.
class KitResources {
  public:
    KitResources(const std::wstring& face, int size);
    ~KitResources();
    KitResources(const KitResources&) = delete;
    KitResources& operator=(const KitResources&) = delete;

    // Every class of the layer is registered (by this kit).
    bool ClassesRegistered() const { return classesRegistered_; }
    // The face it draws with: the requested one if the system has it, else the
    // first fallback that exists; empty when only DEFAULT_GUI_FONT is left.
    const std::wstring& FontFace() const { return face_; }
    // The font at a DPI, regular or bold; made at the first request for it and
    // kept while the kit lives.
    HFONT Font(int dpi, bool bold = false);

    // The window objects made with the kit: CaptionWindow's constructor adds
    // each, its destructor removes it.
    void AddWindow(CaptionWindow* window);
    void RemoveWindow(CaptionWindow* window);
    // The system window a window object of the kit has let go of, left to the end
    // of the process with its controls, which hold the kit's fonts.
    void LeaveToProcessEnd(HWND window);

  private:
    std::vector<const wchar_t*> registered_;  // the classes this kit registered
    bool classesRegistered_ = false;          // all of them
    std::wstring face_;                       // chosen face, empty: DEFAULT_GUI_FONT
    int size_ = kKitFontSize;                 // em height in pixels at 96 DPI
    std::map<int, gdi::Font> fonts_;          // by DPI * 2 + bold
    std::vector<CaptionWindow*> windows_;     // window objects made with the kit
    std::vector<HWND> leftToProcessEnd_;
};

// ---- Font ------------------------------------------------------------------

// Whether a font family of that name is installed (EnumFontFamiliesExW).
bool FontFamilyExists(const std::wstring& face);

// ---- Colours ---------------------------------------------------------------

inline COLORREF ToColorRef(Rgba c) { return RGB(c.r, c.g, c.b); }
// Colour c (with its alpha) laid over the opaque background bg.
COLORREF BlendOver(Rgba c, COLORREF bg);

// ---- Caption strip ---------------------------------------------------------

// The drawn caption of the host window and of the message box: icon, title in
// white, and the caption buttons at the right end. Tracks hover and press.
class CaptionStrip {
  public:
    enum Part { kNone = 0, kClose };

    void SetParts(CaptionParts parts) { parts_ = parts; }
    int Height(int dpi) const { return ScaleBy(kCaptionHeight96, dpi); }
    // The narrowest strip that shows a title of that width (device pixels) whole,
    // with room to spare, and the buttons.
    int WidthFor(int titleWidth, int dpi) const;
    RECT ButtonRect(Part part, int clientWidth, int dpi) const;
    Part ButtonAt(POINT client, int clientWidth, int dpi) const;
    // Whether a client point lies on the strip but on none of its buttons (the
    // part that drags the window).
    bool IsDragArea(POINT client, int clientWidth, int dpi) const;
    // WM_NCHITTEST for a window carrying the strip: HTCAPTION over the drag area,
    // otherwise what the default handling says.
    LRESULT HitTest(HWND hwnd, WPARAM wp, LPARAM lp, int dpi) const;

    // The title in font (the window's kit's, at dpi).
    void Paint(HDC dc, int clientWidth, int dpi, HICON icon, const std::wstring& title,
               HFONT font) const;

    // Mouse handling (CaptionWindow routes the messages here).
    void OnMouseMove(HWND hwnd, POINT client, int dpi);
    void OnMouseLeave(HWND hwnd, int dpi);
    void OnButtonDown(HWND hwnd, POINT client, int dpi);
    // The button that was pressed and released over itself, or kNone.
    Part OnButtonUp(HWND hwnd, POINT client, int dpi);
    void OnCaptureLost(HWND hwnd, int dpi);

  private:
    void InvalidateButtons(HWND hwnd, int dpi) const;

    CaptionParts parts_;
    Part hot_ = kNone;       // under the mouse
    Part pressed_ = kNone;   // left button went down on it and capture is ours
    bool tracking_ = false;  // TrackMouseEvent(TME_LEAVE) is armed
};

// The top-level windows of the layer (the host window and the message box) are
// objects of classes derived from this one, each made with a kit. Their window
// class has WndProc as its procedure and the object as the creation parameter:
// WndProc stores it at WM_NCCREATE and forwards each message to it, the caption
// strip's mouse messages to the strip and the rest to OnMessage, which leaves to
// DefWindowProcW what it does not answer.
class CaptionWindow {
  public:
    explicit CaptionWindow(KitResources& kit);
    CaptionWindow(const CaptionWindow&) = delete;
    CaptionWindow& operator=(const CaptionWindow&) = delete;
    // A window still alive (its owner should have destroyed it) no longer
    // reaches the object.
    virtual ~CaptionWindow();

    static LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

    HWND Hwnd() const { return hwnd_; }
    int Dpi() const { return dpi_; }
    // The resources of the kit the window was made with; null once the kit has ended.
    KitResources* Resources() const { return kit_; }
    // The kit's font at the window's DPI (DEFAULT_GUI_FONT once the kit has ended).
    HFONT Font(bool bold = false) const;
    // The kit is ending: the system window ends now, with its controls, and the
    // object no longer reaches the kit.
    void EndWithKit();

  protected:
    // Every message the strip does not take: its answer, or none for
    // DefWindowProcW to give (the default).
    virtual std::optional<LRESULT> OnMessage(UINT msg, WPARAM wp, LPARAM lp);
    // A caption button was pressed and released over itself.
    virtual void OnCaptionButton(CaptionStrip::Part part) = 0;

    HWND hwnd_ = nullptr;  // from WM_NCCREATE until WM_NCDESTROY
    int dpi_ = 96;
    CaptionStrip caption_;

  private:
    KitResources* kit_;
    // Hit test, hover, press and release of the strip; false for other messages.
    bool RouteCaptionMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result);
};

// ---- Menu ------------------------------------------------------------------

// The item data of our owner-drawn menu items.
struct MenuItem {
    static constexpr std::uint32_t kTag = 0x564D4E55;  // tells our items from others
    std::uint32_t tag = kTag;
    std::wstring text;
};

// WM_MEASUREITEM / WM_DRAWITEM of a menu item on the host, in font (the host's
// kit's, at dpi); false when the item is not one of ours.
bool MeasureMenuItem(HWND host, HFONT font, int dpi, MEASUREITEMSTRUCT* mis);
bool DrawMenuItem(HFONT font, int dpi, const DRAWITEMSTRUCT* dis);

// ---- Controls --------------------------------------------------------------

enum class ControlKind { kLabel, kListView, kButton, kEdit, kStatus };

// Lives with each child control (subclass reference data), freed when the
// control is destroyed.
struct ControlData {
    ControlKind kind = ControlKind::kLabel;
    // The window object the control was made on; null once that object has let
    // go of its system window or ended.
    HostWindow* host = nullptr;
    RECT rect96{};  // position and size in 96-DPI units, for DPI changes
    EventHandler onClick;
    EventHandler onRightUp;
    // Label look.
    Rgba top{255, 255, 255, 255};
    Rgba bottom{255, 255, 255, 255};
    Label::Fill fill = Label::Fill::kSolid;
    bool focusable = false;
    // ListView column widths in 96-DPI units, for DPI changes.
    std::vector<int> columnWidths96;
    // ListView: the row whose last column is drawn emphasised; none for none.
    std::optional<int> emphasisedRow;
    // ListView: the last column fills the width the others leave.
    bool lastColumnFills = false;
    // ListView: the button Enter clicks; the keyboard's request for the menu.
    HWND enterButton = nullptr;
    EventHandler onMenuKey;
    // The accessible name given with SetAccessibleName; empty: the system's.
    std::wstring accessibleName;
};

// The data of one of our controls, or nullptr for any other window.
ControlData* DataOf(HWND control);
// The window object behind a Window.
HostWindow& HostOf(const Window& window);
// Builds the event values for a control from the current message's cursor
// position and the modifier keys.
EventArgs MakeEventArgs(HWND control);
// Runs a copy of the handler, so the handler may destroy the control (and its
// data) or end the process while it runs.
void Fire(const EventHandler& handler, HWND control);

// Host-side hooks the controls call; a null host gives the system's answers.
// A backdrop lies beneath the other controls; they stack in creation order.
void HostRegisterControl(HostWindow* host, HWND control, bool backdrop);
// The id for the next control made on the host: each host numbers its own
// controls, from kFirstControlId on.
constexpr int kFirstControlId = 100;
int HostTakeControlId(HostWindow* host);
COLORREF HostBackground(const HostWindow* host);
int HostDpi(const HostWindow* host, HWND control);
// The host's kit font at the host's DPI.
HFONT HostFont(const HostWindow* host);
// The resources of the kit the host was made with; null once the kit has ended.
KitResources* HostKit(const HostWindow& host);
// Places a control from its 96-DPI rectangle at dpi and gives it font (its host's
// kit's, at that DPI).
void LayoutControl(HWND control, int dpi, HFONT font);

// The window's text as Windows holds it (UTF-16); empty for none.
std::wstring WindowText(HWND hwnd);

// Sizes a list's last column to fill the width the others leave, when it is set to.
void FillLastColumn(HWND list);

// ---- Accessibility -----------------------------------------------------------

// Answers WM_GETOBJECT (wParam, lParam as received) for the client object of hwnd
// with the system's own accessible object for it, but named name and, when role
// is not 0, with that role. 0 when it cannot (the caller then lets the default
// handling answer). COM is brought up on the thread at the first call.
LRESULT AnswerAccessibleObject(HWND hwnd, WPARAM wp, LPARAM lp, const std::wstring& name,
                               long role);

// Fills r with a vertical gradient from top to bottom.
void FillGradient(HDC dc, const RECT& r, COLORREF top, COLORREF bottom);

}  // namespace detail
}  // namespace ui
