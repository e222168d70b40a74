// Bringing up the UI layer: DPI awareness, common controls, window classes and
// the kit font with its fallbacks. UI thread only.
#include <windows.h>
// The headers below need windows.h first.
#include <commctrl.h>

#include <map>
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

struct KitState {
    bool classesTried = false;
    bool classesRegistered = false;  // every class of the layer is registered
    bool fontChosen = false;
    std::wstring face;               // chosen face, empty: DEFAULT_GUI_FONT
    int size = kKitFontSize;         // em height in pixels at 96 DPI
    std::map<int, gdi::Font> fonts;  // by DPI * 2 + bold, for the chosen face and size
    std::vector<gdi::Font> retired;  // fonts of an earlier choice; controls may hold them
};

KitState& State() {
    static KitState state;
    return state;
}

int SystemDpi() {
    const gdi::ScopedGetDC screen(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen.Get(), LOGPIXELSY) : 96;
    return dpi > 0 ? dpi : 96;
}

// Per-monitor awareness when the manifest did not already give it (a test binary
// without our manifest, say). Each call fails harmlessly once awareness is set.
void DeclareDpiAwareness() {
    static bool done = false;
    if (done) return;
    done = true;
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

// Registers the layer's window classes once; false when one of them could not be
// registered (no window of the layer can be created then).
bool RegisterClasses() {
    KitState& s = State();
    if (s.classesTried) return s.classesRegistered;
    s.classesTried = true;

    INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_LISTVIEW_CLASSES | ICC_STANDARD_CLASSES};
    sysdll::InitCommonControlsEx(&icc);

    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);

    // The host and the message box: popup windows with a drawn caption and a
    // shadow where the system draws one; each window is a CaptionWindow object.
    wc.style = CS_DROPSHADOW;
    wc.lpfnWndProc = CaptionWindow::WndProc;
    wc.lpszClassName = kHostClass;
    bool ok = RegisterClassExW(&wc) != 0;

    wc.lpszClassName = kMsgBoxClass;
    ok = RegisterClassExW(&wc) != 0 && ok;

    wc.style = 0;
    wc.lpfnWndProc = LabelWndProc;
    wc.lpszClassName = kLabelClass;
    ok = RegisterClassExW(&wc) != 0 && ok;
    s.classesRegistered = ok;
    return ok;
}

void ChooseFont(const std::wstring& face, int size) {
    KitState& s = State();
    for (auto& entry : s.fonts) s.retired.push_back(std::move(entry.second));
    s.fonts.clear();
    s.face = ChooseFace(face);
    s.size = size > 0 ? size : kKitFontSize;
    s.fontChosen = true;
}

}  // namespace

void EnsureInit() {
    DeclareDpiAwareness();
    RegisterClasses();
    if (!State().fontChosen) ChooseFont(wintext::Widen(texts::kKitFontFace), kKitFontSize);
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

const std::wstring& KitFontFace() {
    EnsureInit();
    return State().face;
}

HFONT KitFont(int dpi, bool bold) {
    EnsureInit();
    KitState& s = State();
    const int key = dpi * 2 + (bold ? 1 : 0);
    auto it = s.fonts.find(key);
    if (it != s.fonts.end()) return it->second.Get();
    if (s.face.empty()) return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    LOGFONTW lf{};
    lf.lfHeight = -ScaleBy(s.size, dpi);
    lf.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfOutPrecision = OUT_TT_PRECIS;
    lf.lfQuality = CLEARTYPE_QUALITY;
    lf.lfPitchAndFamily = DEFAULT_PITCH | FF_SWISS;
    lstrcpynW(lf.lfFaceName, s.face.c_str(), LF_FACESIZE);
    gdi::Font font(CreateFontIndirectW(&lf));
    if (!font) return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    const HFONT handle = font.Get();
    s.fonts.emplace(key, std::move(font));
    return handle;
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

}  // namespace detail

bool InitKit(const GbkText& fontFace, int fontSize) {
    detail::DeclareDpiAwareness();
    const bool registered = detail::RegisterClasses();
    detail::ChooseFont(wintext::Widen(fontFace), fontSize);
    return registered;
}

}  // namespace ui
