// Test helper for the end-to-end tests: what a screen reader sees of a window of
// another process, through MSAA. Walks the accessible tree as screen readers do:
// AccessibleObjectFromWindow for the window's client object, AccessibleChildren
// for its children (the controls' window objects), and for each child the client
// object of its window, whose name, role and state it prints. One JSON object per
// line: first the window itself, then each child in the client object's order.
//   msaa_probe.exe CLASS [TITLE]
// Exit code 1 when no such window exists or its client object cannot be had.
#include <windows.h>
// The headers below need windows.h first.
#include <oleacc.h>

#include <cstdio>
#include <string>
#include <vector>

#include "probe_text.h"

namespace {

using probe::Json;
using probe::Utf8;

VARIANT Self() {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = CHILDID_SELF;
    return v;
}

// name, role and state of an object, and its window's class and control id.
std::string Describe(IAccessible* object, HWND hwnd) {
    std::string name = "null";
    BSTR text = nullptr;
    if (object->get_accName(Self(), &text) == S_OK && text) {
        name = Json(Utf8(std::wstring(text, SysStringLen(text))));
    }
    if (text) SysFreeString(text);
    long role = -1, state = -1;
    VARIANT v;
    VariantInit(&v);
    if (SUCCEEDED(object->get_accRole(Self(), &v)) && v.vt == VT_I4) role = v.lVal;
    VariantClear(&v);
    if (SUCCEEDED(object->get_accState(Self(), &v)) && v.vt == VT_I4) state = v.lVal;
    VariantClear(&v);
    wchar_t cls[256] = {};
    if (hwnd) GetClassNameW(hwnd, cls, 256);
    char buf[160];
    std::snprintf(buf, sizeof buf, "\"role\":%ld,\"state\":%ld,\"id\":%d,\"visible\":%s", role,
                  state, hwnd ? GetDlgCtrlID(hwnd) : 0,
                  hwnd && IsWindowVisible(hwnd) ? "true" : "false");
    return "{\"class\":" + Json(Utf8(cls)) + ",\"name\":" + name + "," + buf + "}";
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: msaa_probe CLASS [TITLE]\n");
        return 2;
    }
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    HWND window = FindWindowW(argv[1], argc > 2 ? argv[2] : nullptr);
    IAccessible* client = nullptr;
    if (!window ||
        FAILED(AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                          reinterpret_cast<void**>(&client))) ||
        !client) {
        std::fprintf(stderr, "no accessible client object for that window\n");
        return 1;
    }
    std::printf("%s\n", Describe(client, window).c_str());

    long count = 0;
    client->get_accChildCount(&count);
    std::vector<VARIANT> children(static_cast<std::size_t>(count > 0 ? count : 0));
    long got = 0;
    if (count > 0 && SUCCEEDED(AccessibleChildren(client, 0, count, children.data(), &got))) {
        for (long i = 0; i < got; ++i) {
            VARIANT& child = children[static_cast<std::size_t>(i)];
            HWND hwnd = nullptr;
            IAccessible* childObject = nullptr;
            if (child.vt == VT_DISPATCH && child.pdispVal &&
                SUCCEEDED(child.pdispVal->QueryInterface(IID_IAccessible,
                                                         reinterpret_cast<void**>(&childObject)))) {
                WindowFromAccessibleObject(childObject, &hwnd);
                childObject->Release();
            }
            // The control's own client object: the one that carries its name.
            IAccessible* controlClient = nullptr;
            if (hwnd &&
                SUCCEEDED(AccessibleObjectFromWindow(hwnd, static_cast<DWORD>(OBJID_CLIENT),
                                                     IID_IAccessible,
                                                     reinterpret_cast<void**>(&controlClient))) &&
                controlClient) {
                std::printf("  %s\n", Describe(controlClient, hwnd).c_str());
                controlClient->Release();
            } else {
                std::printf("  {\"class\":null,\"vt\":%d}\n", child.vt);
            }
            VariantClear(&child);
        }
    }
    client->Release();
    std::fflush(stdout);
    return 0;
}
