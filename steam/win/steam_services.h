// The Win32 services the start workflow uses to deal with Steam as an outside
// program: its install lookup in the registry, finding and stopping its process,
// listing its config folder, and starting it. All texts are CP936 (GbkText).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "settings/gbk_text.h"

namespace steam {

// --- SteamInstall: the two values Steam keeps under HKEY_CURRENT_USER, and the
// paths of its config files built from SteamPath. Every call reads the registry
// again; nothing is cached.

// Reads a text value under HKEY_CURRENT_USER. valuePath names key and value in
// one ("Software\Valve\Steam\SteamPath"): the part before its last backslash is
// the key. REG_SZ and REG_EXPAND_SZ (not expanded) give their data up to the
// first NUL; a missing key or value, another type or any error gives "".
GbkText ReadRegistryText(const GbkText& valuePath);

GbkText ReadSteamPath();  // "Software\Valve\Steam\SteamPath", as stored
GbkText ReadSteamExe();   // "Software\Valve\Steam\SteamExe", as stored

// Every "/" becomes "\".
GbkText NormalizePath(std::string_view text);

GbkText ConfigFilePath();                      // SteamPath + "\config\config.vdf"
GbkText ConfigFolderPath();                    // SteamPath + "\config\" (ends with "\")
GbkText ConfigEntryPath(const GbkText& name);  // SteamPath + "\config\" + name

// --- ProcessControl: running processes by executable name.

// Process id of the first process in a system snapshot whose executable name
// equals exeName, ASCII letters compared without case; -1 when none matches.
std::int64_t FindProcessId(const GbkText& exeName);

// Terminates (exit code 0) the process FindProcessId finds. Reports nothing and
// does not wait for it to end; callers look for it again to learn the outcome.
void TerminateByName(const GbkText& exeName);

// --- ConfigFolderScan

// The names (no path) of the files in a folder, in the order the system reports
// them; sub-folders are left out, hidden and system files are not. A missing
// folder gives an empty list. folderWithBackslash ends with "\".
std::vector<GbkText> ListFiles(const GbkText& folderWithBackslash);

// --- SteamLauncher

// Starts applicationPath with commandLine (the whole line the new process sees,
// its own quoted path included) in workingFolder, in the caller's environment.
// hideWindow == 1 asks the new process to start hidden. Gives the new process id,
// or 0 when it could not be started. Does not wait for the process.
std::uint32_t Launch(const GbkText& applicationPath, const GbkText& workingFolder, int hideWindow,
                     const GbkText& commandLine);

}  // namespace steam
