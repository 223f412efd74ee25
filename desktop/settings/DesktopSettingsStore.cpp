/*
 * Names, configures and saves the user settings file. The path lookup and the store's
 * configuration build their options with the same function, so both mean the same file. A save
 * first prepares a private folder, then writes, then narrows the file's mode.
 */
#include "desktop/settings/DesktopSettingsStore.h"

#include "desktop/diagnostics/DesktopDiagnosticsFiles.h"

#include <sys/stat.h>

namespace qo::desktop
{

juce::PropertiesFile::Options DesktopSettingsStore::makeOptions (const juce::File& productFolder)
{
    juce::PropertiesFile::Options options;
    options.applicationName = "QO Studio";
    options.filenameSuffix = "settings";
    options.folderName = productFolder.getFullPathName();
    options.osxLibrarySubFolder = "Application Support";
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = 3000;
    options.processLock = nullptr;
    return options;
}

juce::File DesktopSettingsStore::settingsFileIn (const juce::File& productFolder)
{
    return makeOptions (productFolder).getDefaultFile();
}

void DesktopSettingsStore::configure (juce::ApplicationProperties& properties, const juce::File& productFolder)
{
    properties.setStorageParameters (makeOptions (productFolder));
}

bool DesktopSettingsStore::saveIfNeeded (juce::ApplicationProperties& properties)
{
    auto* settings = properties.getUserSettings();

    // The store is null until its options have been set; nothing can be unsaved then, so this
    // counts as success.
    if (settings == nullptr)
        return true;

    const auto file = settings->getFile();
    bool saved = true;

    if (settings->needsToBeSaved())
    {
        createPrivateDirectory (file.getParentDirectory());
        saved = settings->save();
    }

    // The mode call stands first in the expression, so it runs even after a failed save; `saved &&
    // ...` would skip it. A failure of either step gives false.
    return restrictFileMode (file) && saved;
}

bool DesktopSettingsStore::restrictFileMode (const juce::File& file)
{
    if (! file.existsAsFile())
        return true;

    return ::chmod (file.getFullPathName().toRawUTF8(), S_IRUSR | S_IWUSR) == 0;
}

} // namespace qo::desktop
