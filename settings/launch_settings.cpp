// Reading and writing the launch options through the settings document.
#include "settings/launch_settings.h"

#include "platform/file_store.h"

platform::Path LaunchSettingsPath() {
    return filestore::ProgramFolder() + filestore::PathSeparator() +
           platform::AsciiPath(kLaunchSettingsFileName);
}

GbkText LoadLaunchOptions(IniDocument& settings, const platform::Path& path) {
    // A missing or unreadable file leaves the document empty, and the default applies.
    settings.LoadFile(path);
    GbkText options = settings.GetValue(kLaunchSection, kLaunchKey);
    return options.empty() ? GbkText(kDefaultLaunchOptions) : options;
}

void SaveLaunchOptions(IniDocument& settings, const GbkText& boxText, const platform::Path& path) {
    settings.SetValue(kLaunchSection, kLaunchKey, boxText);
    settings.SaveFile(path);
}
