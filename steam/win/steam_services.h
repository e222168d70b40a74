// The Win32 services the start workflow uses to deal with Steam as an outside
// program: its install lookup in the registry, finding and stopping its process,
// listing its config folder, and starting it. All texts are CP936 (GbkText).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/path.h"
#include "platform/win_handle.h"
#include "settings/gbk_text.h"

namespace steam {

// --- SteamInstall: the two values Steam keeps under HKEY_CURRENT_USER. Every call
// reads the registry again; nothing is cached.

// Reads a text value of a key under HKEY_CURRENT_USER ("Software\Valve\Steam",
// "SteamPath"). REG_SZ and REG_EXPAND_SZ (not expanded) give their data up to the
// first NUL, in UTF-16 as stored; a missing key or value, another type or any
// error gives "".
std::wstring ReadRegistryString(const GbkText& keyPath, const GbkText& valueName);

// SteamPath and SteamExe as stored. They are paths and stay UTF-16, so a Steam
// folder named in any script works.
platform::Path ReadSteamPath();
platform::Path ReadSteamExe();

// --- ProcessControl: running processes by executable name.

// Ids of every process in a system snapshot whose executable name equals exeName,
// letter case aside (as the file system compares names), in snapshot order.
std::vector<std::uint32_t> FindProcessIds(const GbkText& exeName);

// Terminates (exit code 0) every process FindProcessIds finds. Reports nothing and
// does not wait for them to end; callers look again to learn the outcome.
void TerminateAll(const GbkText& exeName);

// --- ConfigFolderScan

// The names (no path) of the files in a folder, in the order the system reports
// them; sub-folders are left out, hidden and system files are not. A missing
// folder gives an empty list. folderWithBackslash ends with "\".
std::vector<platform::Path> ListFiles(const platform::Path& folderWithBackslash);

// --- SteamLauncher

// Starts applicationPath with commandLine (the whole line the new process sees,
// its own quoted path included) in workingFolder, in the caller's environment.
// An empty workingFolder
// keeps the caller's. Gives the new process id, or 0 when it could not be started.
// Does not wait for the process; when process is given, it receives the process
// handle (with every access), for the caller to wait on.
std::uint32_t Launch(const platform::Path& applicationPath, const platform::Path& workingFolder,
                     const platform::Path& commandLine, winhandle::KernelHandle* process = nullptr);

}  // namespace steam
