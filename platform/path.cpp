// Path helpers shared by the Win32 and POSIX layers.
#include "platform/path.h"

#include <algorithm>

#ifdef _WIN32
#include <windows.h>

#include "platform/win_text.h"
#endif

namespace platform {

Path AsciiPath(std::string_view ascii) { return Path(ascii.begin(), ascii.end()); }

Path TextToPath(std::string_view gbk) {
#ifdef _WIN32
    return wintext::Widen(gbk);
#else
    return Path(gbk);
#endif
}

std::string PathToUtf8(const Path& path) {
#ifdef _WIN32
    if (path.empty()) return std::string();
    const int n = WideCharToMultiByte(CP_UTF8, 0, path.data(), static_cast<int>(path.size()),
                                      nullptr, 0, nullptr, nullptr);
    if (n <= 0) return std::string();
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), out.data(), n,
                        nullptr, nullptr);
    return out;
#else
    return path;
#endif
}

Path ToBackslashes(Path path) {
    std::replace(path.begin(), path.end(), PathChar('/'), PathChar('\\'));
    return path;
}

bool PathContains(const Path& name, std::string_view asciiFragment) {
    return !asciiFragment.empty() && name.find(AsciiPath(asciiFragment)) != Path::npos;
}

}  // namespace platform
