/*
 * Checks the two JSON forms of a plug-in's stored data. The description leaves out the saved
 * state; the state form includes it. They also differ in the instance name, since only the
 * description falls back to the plug-in's file. Both show the display name in place of the plain
 * one when a descriptive name is set.
 */
#include "desktop/mcp/PluginDescriptionJson.h"
#include "tests/desktop/mcp/ProjectStateTestProject.h"

#include <gtest/gtest.h>

using qo::desktop::pluginDescriptionToJson;
using qo::desktop::pluginStateToJson;
using qo::desktop::test::jsonText;

namespace
{

TEST (PluginDescriptionJson, WritesTheFourteenKeysWithoutTheSavedState)
{
    qo::domain::ExternalPluginInsertState plugin;
    plugin.name = "Dexed";
    plugin.formatName = "VST3";
    plugin.identifier = "VST3-Dexed-1234";
    plugin.fileOrIdentifier = "/usr/lib/vst3/Dexed.vst3";
    plugin.manufacturerName = "Digital Suburban";
    plugin.category = "Instrument|Synth";
    plugin.version = "0.9.6";
    // Set on purpose although the expected text has no such key: the comparison covers the whole
    // object, so a state that slipped into the description would fail it.
    plugin.stateBase64 = "c2VjcmV0";
    plugin.padNoteMidi = 48;
    plugin.uniqueId = 77;
    plugin.deprecatedUid = -5;

    // descriptiveName and sharedInstanceId are empty here, so displayName repeats the name and
    // effectiveInstanceId repeats the identifier.
    EXPECT_EQ (jsonText (pluginDescriptionToJson (plugin)),
               R"({"name": "Dexed", "displayName": "Dexed", "descriptiveName": "", "formatName": "VST3", )"
               R"("identifier": "VST3-Dexed-1234", "fileOrIdentifier": "/usr/lib/vst3/Dexed.vst3", )"
               R"("manufacturerName": "Digital Suburban", "category": "Instrument|Synth", "version": "0.9.6", )"
               R"("sharedInstanceId": "", "effectiveInstanceId": "VST3-Dexed-1234", "padNoteMidi": 48, )"
               R"("uniqueId": 77, "deprecatedUid": -5})");
}

TEST (PluginDescriptionJson, NamesTheInstanceAndTheDisplayNameByTheFirstTextThatIsSet)
{
    struct Case
    {
        std::string name, descriptiveName, sharedInstanceId, identifier, fileOrIdentifier;
        const char* displayName;
        const char* effectiveInstanceId;
    };
    // Each row empties more of the preferred texts. The display name is descriptiveName, then
    // name; the instance is sharedInstanceId, then identifier, then fileOrIdentifier. With nothing
    // set, both are empty strings and the keys remain.
    const Case cases[]{
        {"Synth", "Synth Pro", "shared-1", "id-1", "/a.vst3", "Synth Pro", "shared-1"},
        {"Synth", "", "", "id-1", "/a.vst3", "Synth", "id-1"},
        {"Synth", "", "", "", "/a.vst3", "Synth", "/a.vst3"},
        {"", "", "", "", "", "", ""},
    };

    for (const auto& c : cases)
    {
        qo::domain::ExternalPluginInsertState plugin;
        plugin.name = c.name;
        plugin.descriptiveName = c.descriptiveName;
        plugin.sharedInstanceId = c.sharedInstanceId;
        plugin.identifier = c.identifier;
        plugin.fileOrIdentifier = c.fileOrIdentifier;
        const auto json = pluginDescriptionToJson (plugin);

        EXPECT_EQ (json["displayName"].toString(), c.displayName);
        EXPECT_EQ (json["effectiveInstanceId"].toString(), c.effectiveInstanceId);
    }
}

// Only the file is set as a possible instance name, and effectiveInstanceId must still be empty,
// where pluginDescriptionToJson would give the file path.
TEST (PluginDescriptionJson, TheStateAddsTheSavedStateAndNamesTheInstanceWithoutTheFileFallback)
{
    qo::domain::ExternalPluginInsertState plugin;
    plugin.name = "Gain";
    plugin.formatName = "VST3";
    plugin.fileOrIdentifier = "/usr/lib/vst3/Gain.vst3";
    plugin.stateBase64 = "c2VjcmV0";
    plugin.padNoteMidi = 60;

    EXPECT_EQ (jsonText (pluginStateToJson (plugin)),
               R"({"name": "Gain", "displayName": "Gain", "descriptiveName": "", "formatName": "VST3", )"
               R"("identifier": "", "fileOrIdentifier": "/usr/lib/vst3/Gain.vst3", "manufacturerName": "", )"
               R"("category": "", "version": "", "stateBase64": "c2VjcmV0", "sharedInstanceId": "", )"
               R"("effectiveInstanceId": "", "padNoteMidi": 60, "uniqueId": 0, "deprecatedUid": 0})");

    // The same plug-in is filled step by step: the identifier is used once it is set, and the
    // shared id then wins over it while the identifier stays in place.
    plugin.identifier = "gain-id";
    EXPECT_EQ (pluginStateToJson (plugin)["effectiveInstanceId"].toString(), "gain-id");
    plugin.sharedInstanceId = "shared-2";
    EXPECT_EQ (pluginStateToJson (plugin)["effectiveInstanceId"].toString(), "shared-2");
}

} // namespace
