// Two-pass MultiByteToWideChar / WideCharToMultiByte with explicit lengths.
#include "platform/win_text.h"

#include <windows.h>

#include <utility>

namespace wintext {

std::wstring Widen(std::string_view gbk) {
    if (gbk.empty()) return std::wstring();
    const int n =
        MultiByteToWideChar(kGbkCodePage, 0, gbk.data(), static_cast<int>(gbk.size()), nullptr, 0);
    if (n <= 0) return std::wstring();
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(kGbkCodePage, 0, gbk.data(), static_cast<int>(gbk.size()), out.data(), n);
    return out;
}

namespace {

std::string NarrowTo(unsigned codePage, std::wstring_view wide) {
    if (wide.empty()) return std::string();
    const int n = WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()),
                                      nullptr, 0, nullptr, nullptr);
    if (n <= 0) return std::string();
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n,
                        nullptr, nullptr);
    return out;
}

}  // namespace

std::string Narrow(std::wstring_view wide) { return NarrowTo(kGbkCodePage, wide); }

std::string ToUtf8(std::wstring_view wide) { return NarrowTo(CP_UTF8, wide); }

bool NarrowExactly(std::wstring_view wide, std::string* gbk) {
    if (wide.empty()) {
        gbk->clear();
        return true;
    }
    BOOL usedDefault = FALSE;
    const int n =
        WideCharToMultiByte(kGbkCodePage, WC_NO_BEST_FIT_CHARS, wide.data(),
                            static_cast<int>(wide.size()), nullptr, 0, nullptr, &usedDefault);
    if (n <= 0 || usedDefault) return false;
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(kGbkCodePage, WC_NO_BEST_FIT_CHARS, wide.data(),
                        static_cast<int>(wide.size()), out.data(), n, nullptr, &usedDefault);
    if (usedDefault) return false;
    *gbk = std::move(out);
    return true;
}

}  // namespace wintext
