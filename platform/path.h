// File-system paths in the system's own form: UTF-16 on Windows, bytes elsewhere.
// A path never passes through the program's CP936 text, so a folder named in any
// script works; only ASCII pieces and the launch options cross over, explicitly.
#pragma once

#include <string>
#include <string_view>

namespace platform {

#ifdef _WIN32
using PathChar = wchar_t;
#else
using PathChar = char;
#endif
using Path = std::basic_string<PathChar>;

// An ASCII text ("\\config\\config.vdf", "steam.exe") as a path piece.
Path AsciiPath(std::string_view ascii);

// The program's CP936 text in the path alphabet: UTF-16 on Windows, unchanged
// elsewhere. For texts that go where a path goes, such as a command line.
Path TextToPath(std::string_view gbk);

// The path as UTF-8, for messages in test output and logs only.
std::string PathToUtf8(const Path& path);

// Every "/" becomes "\" (Steam stores its folder with forward slashes).
Path ToBackslashes(Path path);

// True when name holds the ASCII fragment, code unit for code unit.
bool PathContains(const Path& name, std::string_view asciiFragment);

}  // namespace platform
