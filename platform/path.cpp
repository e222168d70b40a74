// Path helpers shared by the Win32 and POSIX layers.
#include "platform/path.h"

#include <algorithm>

#ifdef _WIN32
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
    return wintext::ToUtf8(path);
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
