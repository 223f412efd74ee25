/*
 * Checks where the settings file lives, when it is first written and which permissions it gets.
 * The options test only computes names and touches no disk. The other two configure a
 * juce::ApplicationProperties on a temporary folder, then save explicitly instead of waiting for
 * the delayed save. Configuring must come before the first getUserSettings call, which creates the
 * settings object from those options.
 */
#include "desktop/settings/DesktopSettingsStore.h"
#include "tests/support/FileModes.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{
// Only picks an unused name; nothing exists on disk until a test or a save creates it. The product
// folder is derived from root, so root must stay the first member.
struct TemporaryFolder
{
    juce::File root = juce::File::createTempFile ("settings-store");
    juce::File productFolder = root.getChildFile ("QO Studio");
    ~TemporaryFolder() { root.deleteRecursively(); }
};
} // namespace

TEST (DesktopSettingsStore, OptionsNameOneUserXmlFileInTheProductFolder)
{
    const juce::File folder ("/tmp/somewhere/QO Studio");
    const auto options = qo::desktop::DesktopSettingsStore::makeOptions (folder);

    EXPECT_EQ (options.applicationName, "QO Studio");
    EXPECT_EQ (options.filenameSuffix, "settings");
    EXPECT_EQ (options.osxLibrarySubFolder, "Application Support");
    EXPECT_EQ (options.storageFormat, juce::PropertiesFile::storeAsXML);
    EXPECT_FALSE (options.commonToAllUsers);
    EXPECT_FALSE (options.ignoreCaseOfKeyNames);
    EXPECT_FALSE (options.doNotSave);
    // JUCE saves by timer this many milliseconds after a change.
    EXPECT_EQ (options.millisecondsBeforeSaving, 3000);
    EXPECT_EQ (options.processLock, nullptr);
    EXPECT_EQ (qo::desktop::DesktopSettingsStore::settingsFileIn (folder).getFullPathName(),
               "/tmp/somewhere/QO Studio/QO Studio.settings");
}

TEST (DesktopSettingsStore, NothingIsWrittenUntilASettingIsSavedThenTheFileIsPrivateXml)
{
    // Declared before the properties so that it is destroyed after them. The properties may still
    // save on destruction, and the folder must be deleted after that.
    TemporaryFolder temporary;
    juce::ApplicationProperties properties;
    qo::desktop::DesktopSettingsStore::configure (properties, temporary.productFolder);

    auto* settings = properties.getUserSettings();
    ASSERT_NE (settings, nullptr);
    EXPECT_EQ (settings->getValue ("desktop.window.bounds"), "");
    // Having nothing to save counts as success, and reading a missing key must not create the
    // folder either.
    EXPECT_TRUE (qo::desktop::DesktopSettingsStore::saveIfNeeded (properties));
    EXPECT_FALSE (temporary.productFolder.exists());

    settings->setValue ("desktop.window.bounds", "10,20,1200,800");
    EXPECT_TRUE (qo::desktop::DesktopSettingsStore::saveIfNeeded (properties));

    const auto file = temporary.productFolder.getChildFile ("QO Studio.settings");
    ASSERT_TRUE (file.existsAsFile());
    // Octal modes: the owner alone may read and write the file, and the owner alone may enter the
    // folder.
    EXPECT_EQ (qo::test::permissionBits (file), 0600);
    EXPECT_EQ (qo::test::permissionBits (temporary.productFolder), 0700);
    EXPECT_TRUE (file.loadFileAsString().contains ("desktop.window.bounds"));
    EXPECT_NE (juce::parseXML (file), nullptr);
}

TEST (DesktopSettingsStore, AnExistingReadableFileIsMadePrivateOnTheNextSave)
{
    TemporaryFolder temporary;
    const auto file = temporary.productFolder.getChildFile ("QO Studio.settings");
    ASSERT_TRUE (temporary.productFolder.createDirectory());
    // The file is made by hand and then given mode 0644 explicitly, since the mode of a new file
    // depends on the process's umask.
    ASSERT_TRUE (
        file.replaceWithText ("<?xml version=\"1.0\"?><PROPERTIES><VALUE name=\"a\" val=\"1\"/></PROPERTIES>"));
    ::chmod (file.getFullPathName().toRawUTF8(), 0644);

    juce::ApplicationProperties properties;
    qo::desktop::DesktopSettingsStore::configure (properties, temporary.productFolder);
    EXPECT_EQ (properties.getUserSettings()->getValue ("a"), "1");

    // No setting has changed since loading, so making the file private must not depend on there
    // being a pending change.
    EXPECT_TRUE (qo::desktop::DesktopSettingsStore::saveIfNeeded (properties));
    EXPECT_EQ (qo::test::permissionBits (file), 0600);
}
