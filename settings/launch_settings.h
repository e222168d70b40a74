// The launch-options setting: Steam_parameter.ini in the program's folder, section
// Steam, key parameter. Read at window set-up, written at Start.
#pragma once

#include "platform/path.h"
#include "settings/gbk_text.h"
#include "settings/ini_document.h"

constexpr const char* kLaunchSettingsFileName = "Steam_parameter.ini";
constexpr const char* kLaunchSection = "Steam";
constexpr const char* kLaunchKey = "parameter";
constexpr const char* kDefaultLaunchOptions = "-udp -nofriendsui";

// The program's folder + separator + file name. Built anew at each call; nothing caches it.
platform::Path LaunchSettingsPath();

// Window set-up: loads the file (unbound) into the settings document and gives the
// stored options, or the default when the file, key or value is missing or empty.
// Writes nothing. The path argument is evaluated at each call.
GbkText LoadLaunchOptions(IniDocument& settings, const platform::Path& path = LaunchSettingsPath());

// Start: stores the box text exactly as typed (an empty box stores an empty value)
// and saves the document. A failed save is silent; the launch uses the box text.
void SaveLaunchOptions(IniDocument& settings, const GbkText& boxText,
                       const platform::Path& path = LaunchSettingsPath());
