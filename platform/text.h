// The program's text type: code page 936 (GBK) bytes, as Steam's files, the
// settings file and the program's own texts hold them. Win32 calls get it as
// UTF-16 through win_text.h; settings/gbk_text.h searches and trims it.
#pragma once

#include <string>

using GbkText = std::string;
