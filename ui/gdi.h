// Scoped owners for the drawing objects of the UI layer, so that every GDI or USER
// pair (create/delete, get/release, select/restore, begin/end paint) is closed by a
// destructor rather than by hand on each path. The owning kinds reuse the
// move-only handle template of the OS layer; the scope-bound ones are neither
// copyable nor movable. Not for use outside ui/ (tests may reach in). UI thread only.
#pragma once

#include <windows.h>

#include "platform/win_handle.h"

namespace ui {
namespace gdi {

// CreateSolidBrush, CreatePen, CreateFontIndirectW, CreateCompatibleBitmap: DeleteObject.
template <typename H>
struct DeleteObjectTraits {
    using Handle = H;
    static Handle Invalid() { return nullptr; }
    static void Close(Handle h) { DeleteObject(h); }
};
// LoadImageW and CopyIcon icons (never the shared ones of LoadIconW): DestroyIcon.
struct IconTraits {
    using Handle = HICON;
    static Handle Invalid() { return nullptr; }
    static void Close(Handle h) { DestroyIcon(h); }
};
// CreateCompatibleDC: DeleteDC.
struct MemoryDcTraits {
    using Handle = HDC;
    static Handle Invalid() { return nullptr; }
    static void Close(Handle h) { DeleteDC(h); }
};

using Brush = winhandle::Owned<DeleteObjectTraits<HBRUSH>>;
using Pen = winhandle::Owned<DeleteObjectTraits<HPEN>>;
using Font = winhandle::Owned<DeleteObjectTraits<HFONT>>;
using Bitmap = winhandle::Owned<DeleteObjectTraits<HBITMAP>>;
using Icon = winhandle::Owned<IconTraits>;
using MemoryDc = winhandle::Owned<MemoryDcTraits>;

// GetDC for the scope, ReleaseDC at its end (hwnd null: the screen); with
// wholeWindow, GetWindowDC: the frame included.
class ScopedGetDC {
  public:
    explicit ScopedGetDC(HWND hwnd, bool wholeWindow = false)
        : hwnd_(hwnd), dc_(wholeWindow ? GetWindowDC(hwnd) : GetDC(hwnd)) {}
    ~ScopedGetDC() {
        if (dc_) ReleaseDC(hwnd_, dc_);
    }
    ScopedGetDC(const ScopedGetDC&) = delete;
    ScopedGetDC& operator=(const ScopedGetDC&) = delete;

    HDC Get() const { return dc_; }
    explicit operator bool() const { return dc_ != nullptr; }

  private:
    HWND hwnd_;
    HDC dc_;
};

// Selects an object into a DC for the scope and puts the previous one back at its
// end. A null DC or object selects nothing.
class ScopedSelectObject {
  public:
    ScopedSelectObject(HDC dc, HGDIOBJ object)
        : dc_(dc), old_(dc && object ? SelectObject(dc, object) : nullptr) {}
    ~ScopedSelectObject() {
        if (old_ && old_ != HGDI_ERROR) SelectObject(dc_, old_);
    }
    ScopedSelectObject(const ScopedSelectObject&) = delete;
    ScopedSelectObject& operator=(const ScopedSelectObject&) = delete;

  private:
    HDC dc_;
    HGDIOBJ old_;
};

// BeginPaint for the scope, EndPaint at its end (WM_PAINT only).
class ScopedPaint {
  public:
    explicit ScopedPaint(HWND hwnd) : hwnd_(hwnd), dc_(BeginPaint(hwnd, &ps_)) {}
    ~ScopedPaint() { EndPaint(hwnd_, &ps_); }
    ScopedPaint(const ScopedPaint&) = delete;
    ScopedPaint& operator=(const ScopedPaint&) = delete;

    HDC Get() const { return dc_; }

  private:
    HWND hwnd_;
    PAINTSTRUCT ps_{};
    HDC dc_;
};

}  // namespace gdi
}  // namespace ui
