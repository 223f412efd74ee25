/*
 * Checks how the scan settings turn input into stored text: folders, format mode, disabled
 * identifiers and quarantine entries. The fixture keeps a settings file in a temporary folder, and
 * its tests compare either the parsed lists or the raw value under a key. The setters return
 * whether they changed what is stored, and many expectations rest on that. Folders are matched
 * ignoring letter case throughout, while identifiers and quarantine entries are looked up exactly
 * but refused as duplicates when they differ only in case.
 */
#include "desktop/plugins/scanning/PluginScanSettings.h"
#include "desktop/settings/DesktopSettingsStore.h"

#include <gtest/gtest.h>

#include <thread>

// The plug-in host's settings: the line lists, the format mode, the quarantine, and one locked
// path for the scan thread's writes beside the message thread's.

using namespace qo::desktop;

namespace plugin_scan_settings_test
{
struct PluginScanSettingsTest : ::testing::Test
{
    PluginScanSettingsTest() { DesktopSettingsStore::configure (properties, root.getChildFile ("QO Studio")); }

    ~PluginScanSettingsTest() override
    {
        // Closed first, so that a late save cannot bring the deleted folder back.
        properties.closeFiles();
        root.deleteRecursively();
    }

    // Reads the raw text, past the parsing in PluginScanSettings, to pin the stored form.
    juce::String stored (const char* key) { return properties.getUserSettings()->getValue (key); }

    juce::File root = juce::File::createTempFile ("scan-settings");
    juce::ApplicationProperties properties;
    PluginScanSettings settings{properties};
};
} // namespace plugin_scan_settings_test

using namespace plugin_scan_settings_test;

TEST (PluginScanFormatModes, TextsParseToTheirModeAndAnythingElseIsVst)
{
    // Letter case and spaces are ignored, also around the plus sign, and "VST+AU" means the same
    // as "vst_au". An unknown text such as "lv2" falls back to vst, as an empty one does.
    const std::pair<const char*, const char*> cases[] = {
        {"au", "au"},   {" AU ", "au"}, {"vst_au", "vst_au"}, {"VST+AU", "vst_au"}, {" Vst + Au ", "vst_au"},
        {"vst", "vst"}, {"lv2", "vst"}, {"", "vst"},
    };

    for (const auto& [text, mode] : cases)
        EXPECT_EQ (normalizeScanFormatMode (text), mode) << text;

    EXPECT_EQ (scanFormatModeLabel (PluginScanFormatMode::vstAndAu), "VST + AU");
    EXPECT_TRUE (isFormatScannableInMode ("VST3", PluginScanFormatMode::vst));
    EXPECT_FALSE (isFormatScannableInMode ("VST3", PluginScanFormatMode::au));
    EXPECT_TRUE (isFormatScannableInMode ("AudioUnit", PluginScanFormatMode::vstAndAu));
}

TEST_F (PluginScanSettingsTest, FoldersAreTrimmedUnquotedAndKeptOnceIgnoringCase)
{
    // The outer spaces and the quotes are removed, which leaves /opt/vst; the next call repeats
    // that path in capitals and adds nothing.
    EXPECT_TRUE (settings.addCustomScanPath ("  \"/opt/vst\" "));
    EXPECT_FALSE (settings.addCustomScanPath ("/OPT/VST"));
    EXPECT_FALSE (settings.addCustomScanPath ("  "));
    EXPECT_EQ (stored (PluginScanSettings::customScanPathsKey), "/opt/vst");

    EXPECT_TRUE (settings.addCustomScanPath ("/home/me/plugins"));
    EXPECT_EQ (settings.readCustomScanPaths(), juce::StringArray ("/opt/vst", "/home/me/plugins"));
    // Removal ignores case too, so the second attempt finds nothing left to remove.
    EXPECT_TRUE (settings.removeCustomScanPath ("/OPT/VST"));
    EXPECT_FALSE (settings.removeCustomScanPath ("/opt/vst"));
    EXPECT_EQ (stored (PluginScanSettings::customScanPathsKey), "/home/me/plugins");
}

TEST_F (PluginScanSettingsTest, TheFormatModeIsStoredOnlyWhenItChanges)
{
    // With nothing stored the mode already reads as vst, so this is no change.
    EXPECT_FALSE (settings.setScanFormatMode ("vst"));
    EXPECT_TRUE (settings.setScanFormatMode ("VST+AU"));
    EXPECT_EQ (stored (PluginScanSettings::scanFormatModeKey), "vst_au");
    EXPECT_FALSE (settings.setScanFormatMode ("vst_au"));
}

TEST_F (PluginScanSettingsTest, IdentifiersAreSwitchedExactlyAndAddedOnceIgnoringCase)
{
    properties.getUserSettings()->setValue (PluginScanSettings::disabledIdentifiersKey, "vst3-gain-1-2");

    // Stored in other letter case: the real id is not disabled, so enabling it changes nothing.
    EXPECT_FALSE (settings.setPluginEnabled ("VST3-Gain-1-2", true));
    // Adding ignores case: the lower-case entry counts as a duplicate and this id is not stored.
    EXPECT_FALSE (settings.setPluginEnabled ("VST3-Gain-1-2", false));
    // Once trimmed, this matches the stored entry exactly and removes it, which clears the way for
    // the other spelling below.
    EXPECT_TRUE (settings.setPluginEnabled (" vst3-gain-1-2 ", true));
    EXPECT_TRUE (settings.readDisabledIdentifiers().isEmpty());
    EXPECT_TRUE (settings.setPluginEnabled ("VST3-Gain-1-2", false));
    EXPECT_EQ (settings.readDisabledIdentifiers(), juce::StringArray ("VST3-Gain-1-2"));
    EXPECT_FALSE (settings.setPluginEnabled ("", false));
}

TEST_F (PluginScanSettingsTest, QuarantineEntriesAreTrimmedUnquotedAndComparedExactly)
{
    EXPECT_TRUE (settings.addToScanQuarantine (" VST3 ", " \"/p/Crash.vst3\" "));
    EXPECT_EQ (stored (PluginScanSettings::scanQuarantineKey), "VST3\t/p/Crash.vst3");
    EXPECT_TRUE (settings.isQuarantined ("VST3", "/p/Crash.vst3"));
    EXPECT_FALSE (settings.isQuarantined ("VST3", "/p/crash.vst3"));
    // Refused as a duplicate ignoring case, although the exact lookup above does not find this
    // spelling.
    EXPECT_FALSE (settings.addToScanQuarantine ("vst3", "/p/crash.vst3"));
    EXPECT_EQ (settings.readScanQuarantine().size(), 1);
}

TEST_F (PluginScanSettingsTest, TheScanThreadsQuarantineWritesAndTheMessageThreadsSwitchesLoseNothing)
{
    constexpr int count = 60;
    // Both threads repeatedly extend a list in the same settings file. If reading, adding and
    // writing back could interleave, entries might be lost, and the exact counts of 60 would show
    // it.
    std::thread scanThread (
        [this]
        {
            for (int i = 0; i < count; ++i)
                settings.addToScanQuarantine ("VST3", "/p/plugin" + juce::String (i) + ".vst3");
        });

    for (int i = 0; i < count; ++i)
        settings.setPluginEnabled ("id-" + juce::String (i), false);

    // The counts are read only after the join, when both loops are done.
    scanThread.join();
    EXPECT_EQ (settings.readScanQuarantine().size(), count);
    EXPECT_EQ (settings.readDisabledIdentifiers().size(), count);

    // And on disk, once the file is read again.
    properties.closeFiles();
    // closeFiles drops the copy in memory, so this read has to open the file anew.
    EXPECT_EQ (settings.readScanQuarantine().size(), count);
}
