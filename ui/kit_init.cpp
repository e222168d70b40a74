// The kit: bringing up the UI layer (DPI awareness, common controls, window
// classes), the kit font with its fallbacks and its sizes by DPI, and the end of
// it all. UI thread only.
#include <windows.h>
// The headers below need windows.h first.
#include <commctrl.h>

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

#include "platform/system_dlls.h"
#include "platform/win_text.h"
#include "ui/gdi.h"
#include "ui/kit_internal.h"
#include "varnock_texts.h"

namespace ui {

LRESULT CALLBACK LabelWndProc(HWND, UINT, WPARAM, LPARAM);  // controls.cpp

namespace detail {
namespace {

int SystemDpi() {
    const gdi::ScopedGetDC screen(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen.Get(), LOGPIXELSY) : 96;
    return dpi > 0 ? dpi : 96;
}

// Per-monitor awareness when the manifest did not already give it (a test binary
// without our manifest, say). Awareness is a one-way setting of the process: once
// it is set, each call fails harmlessly, so every kit may declare it.
void DeclareDpiAwareness() {
    const HANDLE kPerMonitorV2 = reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-4));
    if (sysdll::SetProcessDpiAwarenessContext(kPerMonitorV2) ||
        GetLastError() == ERROR_ACCESS_DENIED) {
        return;
    }
    constexpr int kProcessPerMonitorDpiAware = 2;
    const HRESULT hr = sysdll::SetProcessDpiAwareness(kProcessPerMonitorDpiAware);
    if (SUCCEEDED(hr) || hr == E_ACCESSDENIED) return;
    SetProcessDPIAware();
}

int CALLBACK OnFontFamily(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
    *reinterpret_cast<bool*>(found) = true;
    return 0;  // one is enough
}

// The requested face, then faces with CJK glyphs that Windows or the build
// machine's Wine may have, in order of preference.
std::wstring ChooseFace(const std::wstring& requested) {
    const std::wstring candidates[] = {
        requested,
        L"Microsoft YaHei",  // the English name of 微软雅黑
        L"Microsoft YaHei UI",
        L"WenQuanYi Micro Hei",
        L"Noto Sans CJK SC",
        L"SimSun",
        L"\u5B8B\u4F53",  // 宋体
    };
    for (const auto& face : candidates) {
        if (!face.empty() && face.size() < LF_FACESIZE && FontFamilyExists(face)) return face;
    }
    return std::wstring();
}

// The layer's window classes. The host and the message box: popup windows with a
// drawn caption and a shadow where the system draws one, each window a
// CaptionWindow object. The label: drawn by LabelWndProc.
struct WindowClass {
    const wchar_t* name;
    UINT style;
    WNDPROC procedure;
};
const WindowClass kClasses[] = {
    {kHostClass, CS_DROPSHADOW, CaptionWindow::WndProc},
    {kMsgBoxClass, CS_DROPSHADOW, CaptionWindow::WndProc},
    {kLabelClass, 0, LabelWndProc},
};

}  // namespace

KitResources::KitResources(const std::wstring& face, int size)
    : size_(size > 0 ? size : kKitFontSize) {
    DeclareDpiAwareness();
    INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_LISTVIEW_CLASSES | ICC_STANDARD_CLASSES};
    sysdll::InitCommonControlsEx(&icc);

    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    for (const WindowClass& windowClass : kClasses) {
        wc.style = windowClass.style;
        wc.lpfnWndProc = windowClass.procedure;
        wc.lpszClassName = windowClass.name;
        if (RegisterClassExW(&wc)) registered_.push_back(windowClass.name);
    }
    classesRegistered_ = registered_.size() == std::size(kClasses);
    face_ = ChooseFace(face);
}

// The windows still made with the kit end first, so that no control holds a font
// freed here. A window left to the end of the process keeps the fonts (and with
// them the classes, which cannot go while a window of theirs is there); the
// process end frees them.
KitResources::~KitResources() {
    while (!windows_.empty()) {
        CaptionWindow* window = windows_.back();
        windows_.pop_back();
        window->EndWithKit();
    }
    if (std::any_of(leftToProcessEnd_.begin(), leftToProcessEnd_.end(),
                    [](HWND left) { return IsWindow(left) != FALSE; })) {
        for (auto& entry : fonts_) entry.second.Release();
        return;
    }
    for (const wchar_t* name : registered_) UnregisterClassW(name, GetModuleHandleW(nullptr));
}

HFONT KitResources::Font(int dpi, bool bold) {
    const int key = dpi * 2 + (bold ? 1 : 0);
    auto it = fonts_.find(key);
    if (it != fonts_.end()) return it->second.Get();
    if (face_.empty()) return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    LOGFONTW lf{};
    lf.lfHeight = -ScaleBy(size_, dpi);
    lf.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfOutPrecision = OUT_TT_PRECIS;
    lf.lfQuality = CLEARTYPE_QUALITY;
    lf.lfPitchAndFamily = DEFAULT_PITCH | FF_SWISS;
    lstrcpynW(lf.lfFaceName, face_.c_str(), LF_FACESIZE);
    gdi::Font font(CreateFontIndirectW(&lf));
    if (!font) return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    const HFONT handle = font.Get();
    fonts_.emplace(key, std::move(font));
    return handle;
}

void KitResources::AddWindow(CaptionWindow* window) { windows_.push_back(window); }

void KitResources::RemoveWindow(CaptionWindow* window) {
    windows_.erase(std::remove(windows_.begin(), windows_.end(), window), windows_.end());
}

void KitResources::LeaveToProcessEnd(HWND window) {
    if (window) leftToProcessEnd_.push_back(window);
}

int DpiForWindow(HWND hwnd) {
    const UINT dpi = sysdll::GetDpiForWindow(hwnd);
    if (dpi > 0) return static_cast<int>(dpi);
    UINT x = 0, y = 0;
    if (SUCCEEDED(sysdll::GetDpiForMonitor(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), 0, &x,
                                           &y)) &&
        y > 0) {
        return static_cast<int>(y);
    }
    return SystemDpi();
}

int DpiForPoint(POINT screenPoint) {
    UINT x = 0, y = 0;
    HMONITOR monitor = MonitorFromPoint(screenPoint, MONITOR_DEFAULTTONEAREST);
    if (SUCCEEDED(sysdll::GetDpiForMonitor(monitor, 0, &x, &y)) && y > 0) {
        return static_cast<int>(y);
    }
    return SystemDpi();
}

bool FontFamilyExists(const std::wstring& face) {
    if (face.empty() || face.size() >= LF_FACESIZE) return false;
    const gdi::ScopedGetDC screen(nullptr);
    if (!screen) return false;
    LOGFONTW lf{};
    lf.lfCharSet = DEFAULT_CHARSET;
    lstrcpynW(lf.lfFaceName, face.c_str(), LF_FACESIZE);
    bool found = false;
    EnumFontFamiliesExW(screen.Get(), &lf, OnFontFamily, reinterpret_cast<LPARAM>(&found), 0);
    return found;
}

COLORREF BlendOver(Rgba c, COLORREF bg) {
    auto mix = [&](int fg, int back) { return (fg * c.a + back * (255 - c.a) + 127) / 255; };
    return RGB(mix(c.r, GetRValue(bg)), mix(c.g, GetGValue(bg)), mix(c.b, GetBValue(bg)));
}

KitResources& ResourcesOf(const Kit& kit) { return *kit.resources_; }

}  // namespace detail

Kit::Kit(const GbkText& fontFace, int fontSize)
    : resources_(std::make_unique<detail::KitResources>(wintext::Widen(fontFace), fontSize)) {}

Kit::~Kit() = default;

bool Kit::Ready() const { return resources_->ClassesRegistered(); }

}  // namespace ui
