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

// Owns one descriptor and closes it when the scope ends, but only if it is not negative, so a
// failed open can be wrapped too. Copying is deleted so the descriptor is closed exactly once.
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

// Gives the folder part of a path: "a.ini" gives ".", "/a.ini" gives "/", and "/x/a.ini" gives
// "/x".
std::string FolderOf(const std::string& path) {
    const auto cut = path.find_last_of('/');
    if (cut == std::string::npos) return ".";
    if (cut == 0) return "/";
    return path.substr(0, cut);
}

}  // namespace

ReadResult ReadWholeFile(const Path& path, std::string* bytes) {
    // The bytes are cleared first, so every failure leaves them empty.
    bytes->clear();
    if (path.empty()) return ReadResult{ReadStatus::kMissing, ENOENT};
    Fd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    // ENOENT and ENOTDIR mean the file or a folder on its path is absent; any other open error
    // counts as a failure.
    if (fd.get() < 0) {
        const int error = errno;
        return ReadResult{
            (error == ENOENT || error == ENOTDIR) ? ReadStatus::kMissing : ReadStatus::kFailed,
            static_cast<std::uint32_t>(error)};
    }
    struct stat st {};
    if (fstat(fd.get(), &st) != 0)
        return ReadResult{ReadStatus::kFailed, static_cast<std::uint32_t>(errno)};
    // A folder can be opened read-only on POSIX, so it is refused here instead of failing later in
    // read.
    if (S_ISDIR(st.st_mode)) return ReadResult{ReadStatus::kFailed, EISDIR};
    bytes->reserve(static_cast<std::size_t>(st.st_size));  // one allocation, as on Windows
    char chunk[65536];
    // Reads until read returns zero, so the result is what the file holds when reading ends, not
    // the size reported by fstat; EINTR retries the read.
    for (;;) {
        const ssize_t got = read(fd.get(), chunk, sizeof chunk);
        if (got < 0) {
            if (errno == EINTR) continue;
            const int error = errno;
            bytes->clear();
            return ReadResult{ReadStatus::kFailed, static_cast<std::uint32_t>(error)};
        }
        if (got == 0) break;
        bytes->append(chunk, static_cast<std::size_t>(got));
    }
    return ReadResult{ReadStatus::kOk, 0};
}

WriteResult ReplaceWholeFile(const Path& path, std::string_view bytes) {
    return ReplaceWholeFile(path, std::vector<std::string_view>{bytes});
}

WriteResult ReplaceWholeFile(const Path& path, const std::vector<std::string_view>& pieces) {
    auto failed = [](WriteStep step, int error) {
        return WriteResult{step, static_cast<std::uint32_t>(error)};
    };
    if (path.empty()) return failed(WriteStep::kCheck, ENOENT);
    struct stat st {};
    // Only an existing target is checked; a missing one goes straight on to be created.
    if (stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return failed(WriteStep::kCheck, EISDIR);
        if (!(st.st_mode & S_IWUSR)) return failed(WriteStep::kCheck, EACCES);
    }
    // mkstemp fills in the XXXXXX and creates the file, which puts the temporary file in the
    // target's folder.
    std::string temp = FolderOf(path) + "/.vnXXXXXX";
    Fd fd(mkstemp(temp.data()));
    if (fd.get() < 0) return failed(WriteStep::kCreateTemp, errno);
    WriteResult result;
    for (std::size_t i = 0; result && i < pieces.size(); ++i) {
        const std::string_view bytes = pieces[i];
        std::size_t done = 0;
        while (result && done < bytes.size()) {
            const ssize_t n = write(fd.get(), bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR) continue;
            // A write that moves no bytes has no errno of its own, so it is reported as EIO.
            if (n <= 0)
                result = failed(WriteStep::kWrite, n < 0 ? errno : EIO);
            else
                done += static_cast<std::size_t>(n);
        }
    }
    // mkstemp makes the file 0600, so the final mode is set before the flush and the rename.
    if (result && (fchmod(fd.get(), 0644) != 0 || fsync(fd.get()) != 0)) {
        result = failed(WriteStep::kFlush, errno);
    }
    if (result && rename(temp.c_str(), path.c_str()) != 0)
        result = failed(WriteStep::kReplace, errno);
    // Any failure after mkstemp removes the temporary file; the target changes only through the
    // rename, the last step.
    if (!result) unlink(temp.c_str());
    return result;
}

bool SetArchiveOnly(const Path& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return false;
    if (st.st_mode & S_IWUSR) return true;  // already so: the file is not touched
    // Adds only the owner's write bit and keeps the other permission bits.
    return chmod(path.c_str(), (st.st_mode & 07777) | S_IWUSR) == 0;
}

// There are no mandatory locks here: nothing to wait out.
bool IsBriefLock(std::uint32_t) { return false; }

Path ProgramFile() {
    char buffer[PATH_MAX];
    // readlink does not add a terminator, so the length n makes the string; zero or an error gives
    // an empty path.
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return std::string();
    return std::string(buffer, static_cast<std::size_t>(n));
}

Path ProgramFolder() {
    const Path full = ProgramFile();
    return full.empty() ? full : FolderOf(full);
}

platform::PathChar PathSeparator() { return '/'; }

}  // namespace filestore
