// Test helpers for the file-level tests: a private temporary folder, raw byte access
// that bypasses the file layer under test, fixtures and UTF-8 to CP936 conversion.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "platform/path.h"
#include "settings/gbk_text.h"

#ifdef _WIN32
#include <windows.h>

#include "platform/win_text.h"
#else
#include <iconv.h>
#include <sys/stat.h>
#endif

namespace testfiles {

namespace fs = std::filesystem;
using platform::Path;

inline fs::path ToFsPath(const Path& path) { return fs::path(path); }
inline Path FromFsPath(const fs::path& path) { return path.native(); }

// Converts UTF-8 source text to the program's CP936 bytes, independently of the
// hex literals in the code under test.
inline GbkText Gbk(std::string_view utf8) {
#ifdef _WIN32
    const int wideLength =
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(wideLength), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(),
                        wideLength);
    return wintext::Narrow(wide);
#else
    iconv_t cd = iconv_open("CP936", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        ADD_FAILURE() << "iconv has no CP936";
        return GbkText();
    }
    std::string in(utf8);
    std::string out(in.size() * 2 + 4, '\0');
    char* inPtr = in.data();
    char* outPtr = out.data();
    std::size_t inLeft = in.size();
    std::size_t outLeft = out.size();
    const std::size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    EXPECT_NE(rc, static_cast<std::size_t>(-1)) << utf8;
    out.resize(out.size() - outLeft);
    return out;
#endif
}

inline std::string ReadBytes(const Path& path) {
    std::ifstream in(ToFsPath(path), std::ios::binary);
    EXPECT_TRUE(in.good()) << "cannot read " << platform::PathToUtf8(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const Path& path, const std::string& bytes) {
    std::ofstream out(ToFsPath(path), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << "cannot write " << platform::PathToUtf8(path);
}

inline bool Exists(const Path& path) { return fs::exists(ToFsPath(path)); }

// The bytes of tests/data/<area>/<name>.
inline std::string ReadFixture(const char* area, const char* name) {
#ifdef _WIN32
    const GbkText data = GbkText("Z:") + VARNOCK_TEST_DATA;  // Wine's view of /
#else
    const GbkText data = VARNOCK_TEST_DATA;
#endif
    return ReadBytes(platform::TextToPath(data + "/" + area + "/" + name));
}

// Read-only as the file layer understands it: the read-only attribute on Windows,
// a missing owner write bit here (which also holds when the tests run as root).
inline void SetReadOnly(const Path& path, bool readOnly = true) {
#ifdef _WIN32
    ASSERT_TRUE(SetFileAttributesW(path.c_str(),
                                   readOnly ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL));
#else
    ASSERT_EQ(chmod(path.c_str(), readOnly ? 0444 : 0644), 0);
#endif
}

inline bool IsReadOnly(const Path& path) {
#ifdef _WIN32
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
#else
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && !(st.st_mode & S_IWUSR);
#endif
}

// A fresh folder under the system's temporary folder, removed with its content.
// leaf (CP936) names an extra folder level, to run paths with Chinese names.
class TempFolder {
  public:
    explicit TempFolder(const GbkText& leaf = GbkText()) {
        const fs::path base = fs::temp_directory_path();
        static unsigned counter = 0;
        for (int attempt = 0; attempt < 100; ++attempt) {
            const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
            fs::path candidate =
                base / ("varnock-test-" + std::to_string(stamp) + "-" + std::to_string(++counter));
            std::error_code error;
            if (fs::create_directory(candidate, error)) {
                root_ = candidate;
                break;
            }
        }
        EXPECT_FALSE(root_.empty()) << "no temporary folder";
        fs::path folder = root_;
        if (!leaf.empty()) {
            folder /= ToFsPath(platform::TextToPath(leaf));
            fs::create_directory(folder);
        }
        path_ = FromFsPath(folder);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder() {
        if (root_.empty()) return;
        std::error_code error;
        for (const auto& item : fs::recursive_directory_iterator(root_, error)) {
            // A test may leave a link that cannot be followed: no exception from here.
            std::error_code statusError;
            if (item.is_regular_file(statusError)) SetReadOnly(FromFsPath(item.path()), false);
        }
        fs::remove_all(root_, error);
    }

    const platform::Path& Path() const { return path_; }
    // name is CP936 text, as the tests write Chinese names.
    platform::Path File(const GbkText& name) const { return FileW(platform::TextToPath(name)); }
    platform::Path FileW(const platform::Path& name) const {
#ifdef _WIN32
        return path_ + L"\\" + name;
#else
        return path_ + "/" + name;
#endif
    }
    // Makes a folder (and its parents) inside this one; gives its path.
    platform::Path MakeFolder(const platform::Path& relative) const {
        const fs::path folder = ToFsPath(path_) / ToFsPath(relative);
        std::error_code error;
        fs::create_directories(folder, error);
        EXPECT_FALSE(error) << error.message();
        return FromFsPath(folder);
    }
    // The names directly in the folder, in the order the system lists them.
    std::vector<platform::Path> Names() const {
        std::vector<platform::Path> names;
        for (const auto& entry : fs::directory_iterator(ToFsPath(path_))) {
            names.push_back(FromFsPath(entry.path().filename()));
        }
        return names;
    }

  private:
    fs::path root_;
    platform::Path path_;
};

}  // namespace testfiles
