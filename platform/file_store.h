// The file layer under the portable core: whole-file reads and safe whole-file
// replacement. file_store_win.cpp speaks Win32 (W functions, CP936 paths);
// file_store_posix.cpp is the native build's stand-in, so the same core code and
// tests run on both.
#pragma once

#include <string>

namespace filestore {

enum class ReadStatus {
    kOk,       // the whole file is in bytes
    kMissing,  // the file (or its folder) does not exist
    kFailed,   // it exists but could not be opened or read
};

// Reads the whole file, sharing reading and writing with others meanwhile.
ReadStatus ReadWholeFile(const std::string& path, std::string* bytes);

// Replaces the file's content with bytes, or creates it. The bytes go to a
// temporary file in the same folder, are flushed, and then replace the target in
// one step, so the target is never left truncated or half written. Fails (and
// leaves any existing file byte-identical) when the target is a read-only file,
// is held open by another handle, its folder is missing or not writable, or a
// write fails. The new file has the archive attribute only.
bool ReplaceWholeFile(const std::string& path, const std::string& bytes);

// Sets the file's attributes to archive only (clears read-only, hidden, system).
bool SetArchiveOnly(const std::string& path);

// Folder of the running program's executable, without the trailing separator.
std::string ProgramFolder();

// The separator between a folder and a name on this platform ("\" on Windows).
const char* PathSeparator();

}  // namespace filestore
