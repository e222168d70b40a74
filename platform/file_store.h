// The file layer under the portable core: whole-file reads and safe whole-file
// replacement. file_store_win.cpp speaks Win32 (W functions, UTF-16 paths) and
// routes every OS call through a table that tests can override by name;
// file_store_posix.cpp is the native build's stand-in, so the same core code and
// tests run on both.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/path.h"

namespace filestore {

using platform::Path;

enum class ReadStatus {
    kOk,       // the whole file is in bytes
    kMissing,  // the file (or its folder) does not exist
    kFailed,   // it exists but could not be opened or read
};

// The system's error code travels with every result (GetLastError on Windows,
// errno elsewhere; 0 when there was none).
struct ReadResult {
    ReadStatus status = ReadStatus::kFailed;
    std::uint32_t error = 0;
};

// The step of a replacement that failed.
enum class WriteStep {
    kNone,        // it worked
    kCheck,       // the target is a folder, read-only, held open, or the path is empty
    kCreateTemp,  // the temporary file could not be made
    kWrite,       // a write failed or wrote nothing
    kFlush,       // the flush to disk failed
    kReplace,     // the temporary file could not take the target's place
};

struct WriteResult {
    WriteStep failedStep = WriteStep::kNone;
    std::uint32_t error = 0;
    bool ok() const { return failedStep == WriteStep::kNone; }
    explicit operator bool() const { return ok(); }
};

// Reads the whole file, sharing reading, writing and deleting with others meanwhile,
// so a reader never stands in anybody's way.
ReadResult ReadWholeFile(const Path& path, std::string* bytes);

// Replaces the file's content with bytes, or creates it. The bytes go to a
// temporary file in the same folder, are flushed, and then replace the target in
// one step, so the target is never left truncated or half written. Fails (and
// leaves any existing file byte-identical and no temporary file behind) when the
// target is a read-only file, is held open by another handle, its folder is
// missing or not writable, or a step fails. The new file has the archive
// attribute only.
WriteResult ReplaceWholeFile(const Path& path, std::string_view bytes);
// The same with the content given as pieces, written one after another.
WriteResult ReplaceWholeFile(const Path& path, const std::vector<std::string_view>& pieces);

// Sets the file's attributes to archive only (clears read-only, hidden, system).
// A file that is so already is not touched.
bool SetArchiveOnly(const Path& path);

// True for the errors another program causes by holding a file for a moment (a
// virus scanner, a sync tool): a sharing or lock violation. Worth retrying.
bool IsBriefLock(std::uint32_t error);

// Folder of the running program's executable, without the trailing separator.
Path ProgramFolder();
// The running program's executable, whole.
Path ProgramFile();

// The separator between a folder and a name on this platform ("\" on Windows).
platform::PathChar PathSeparator();

}  // namespace filestore
