// POSIX file layer for the native build of the core and its tests. A file without
// its owner's write bit stands for a read-only file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/file_store.h"

namespace filestore {
namespace {

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd_ >= 0) close(fd_);
    }
    int get() const { return fd_; }

private:
    int fd_;
};

std::string FolderOf(const std::string& path) {
    const auto cut = path.find_last_of('/');
    if (cut == std::string::npos) return ".";
    if (cut == 0) return "/";
    return path.substr(0, cut);
}

}  // namespace

ReadStatus ReadWholeFile(const std::string& path, std::string* bytes) {
    bytes->clear();
    if (path.empty()) return ReadStatus::kMissing;
    Fd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        return (errno == ENOENT || errno == ENOTDIR) ? ReadStatus::kMissing : ReadStatus::kFailed;
    }
    struct stat st {};
    if (fstat(fd.get(), &st) != 0 || S_ISDIR(st.st_mode)) return ReadStatus::kFailed;
    bytes->reserve(static_cast<std::size_t>(st.st_size));  // one allocation, as on Windows
    char chunk[65536];
    for (;;) {
        const ssize_t got = read(fd.get(), chunk, sizeof chunk);
        if (got < 0) {
            if (errno == EINTR) continue;
            bytes->clear();
            return ReadStatus::kFailed;
        }
        if (got == 0) break;
        bytes->append(chunk, static_cast<std::size_t>(got));
    }
    return ReadStatus::kOk;
}

bool ReplaceWholeFile(const std::string& path, const std::string& bytes) {
    if (path.empty()) return false;
    struct stat st {};
    if (stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode) || !(st.st_mode & S_IWUSR)) return false;
    }
    std::string temp = FolderOf(path) + "/.vnXXXXXX";
    Fd fd(mkstemp(temp.data()));
    if (fd.get() < 0) return false;
    bool ok = true;
    std::size_t done = 0;
    while (ok && done < bytes.size()) {
        const ssize_t n = write(fd.get(), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += static_cast<std::size_t>(n);
    }
    ok = ok && fchmod(fd.get(), 0644) == 0 && fsync(fd.get()) == 0;
    ok = ok && rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) unlink(temp.c_str());
    return ok;
}

bool SetArchiveOnly(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return false;
    return chmod(path.c_str(), (st.st_mode & 07777) | S_IWUSR) == 0;
}

std::string ProgramFolder() {
    char buffer[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return std::string();
    return FolderOf(std::string(buffer, static_cast<std::size_t>(n)));
}

const char* PathSeparator() { return "/"; }

}  // namespace filestore
