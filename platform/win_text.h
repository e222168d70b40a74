// Conversions between the program's CP936 text and the UTF-16 of the W functions.
// Every Win32 call goes through these, so the program behaves the same whatever
// the system's ANSI code page is.
#pragma once

#include <string>
#include <string_view>

namespace wintext {

constexpr unsigned kGbkCodePage = 936;

std::wstring Widen(std::string_view gbk);
std::string Narrow(std::wstring_view wide);

// Like Narrow, but false (and *gbk untouched) when a character has no CP936 form
// and would come out as "?" or a look-alike.
bool NarrowExactly(std::wstring_view wide, std::string* gbk);

// UTF-16 to UTF-8, for test output and anything else that is not the program's text.
std::string ToUtf8(std::wstring_view wide);

}  // namespace wintext
