/*
 * Checks the object that describes an instrument plugin during a drag: its properties and their
 * order, its label, and that the pads page rebuilds an equal plugin state from it.
 */
#include "desktop/browser/BrowserPluginDescription.h"

#include "ui/pads/PadsWorkspaceComponent.h"

#include <gtest/gtest.h>

namespace qo::test::browser
{
// `object` must hold a dynamic object, since the pointer is used without a check. Properties come
// in the order they were first set, so comparing the result tests the order as well as the names.
inline juce::StringArray keysOf (const juce::var& object)
{
    juce::StringArray keys;

    for (const auto& property : object.getDynamicObject()->getProperties())
        keys.add (property.name.toString());

    return keys;
}
} // namespace qo::test::browser

TEST (BrowserPluginDescription, TheDragCarriesTypeNameAndTheWholeDescriptionInOrder)
{
    // descriptiveName is left empty here, so the first label falls back to the name; setting it
    // further down makes it win.
    qo::domain::ExternalPluginInsertState plugin;
    plugin.name = "Synth";
    plugin.formatName = "VST3";
    plugin.identifier = "com.acme.synth";
    plugin.fileOrIdentifier = "/usr/lib/vst3/Synth.vst3";
    plugin.manufacturerName = "Acme";
    plugin.stateBase64 = "AAEC";
    plugin.padNoteMidi = 48;
    plugin.uniqueId = 7;

    const auto drag = qo::desktop::makeBrowserInstrumentDragDescription (plugin);
    EXPECT_EQ (qo::test::browser::keysOf (drag), juce::StringArray ({"type", "displayName", "plugin"}));
    EXPECT_EQ (drag["type"].toString(), "qostudio.browserInstrumentPlugin");
    EXPECT_EQ (drag["displayName"].toString(), "Synth") << "the name when there is no descriptive name";

    const auto description = drag["plugin"];
    EXPECT_EQ (qo::test::browser::keysOf (description),
               juce::StringArray ({"name", "displayName", "descriptiveName", "formatName", "identifier",
                                   "fileOrIdentifier", "manufacturerName", "category", "version", "stateBase64",
                                   "sharedInstanceId", "padNoteMidi", "uniqueId", "deprecatedUid"}));
    EXPECT_EQ (static_cast<int> (description["padNoteMidi"]), 48);
    EXPECT_EQ (description["stateBase64"].toString(), "AAEC");

    // A pads page reads back exactly what was dragged.
    const auto read = qo::ui::PadsWorkspaceComponent::pluginFromDragDescription (drag);
    ASSERT_TRUE (read.has_value());
    // The whole state is compared, so a value set above that got lost on the way in either
    // direction shows up here.
    EXPECT_EQ (*read, plugin);

    plugin.descriptiveName = "Big Synth";
    EXPECT_EQ (qo::desktop::makeBrowserInstrumentDragDescription (plugin)["displayName"].toString(), "Big Synth");
}
