#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

namespace qo::desktop::test
{

/** A settings file of the desktop's XML form in a fresh temporary folder, removed at the end. */
struct TemporarySettingsFile
{
    TemporarySettingsFile()
    {
        juce::PropertiesFile::Options options;
        options.applicationName = "QO Studio";
        options.filenameSuffix = "settings";
        options.folderName = folder.getFullPathName();
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        file = std::make_unique<juce::PropertiesFile> (options);
    }

    ~TemporarySettingsFile() { folder.deleteRecursively(); }

    juce::File folder = juce::File::createTempFile ("settings-file");
    std::unique_ptr<juce::PropertiesFile> file;
};

} // namespace qo::desktop::test
