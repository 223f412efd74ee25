/*
 * Builds plug-in descriptions by hand and checks what the list functions make of them.
 * buildPluginChoices splits the usable plug-ins into effects and instruments and drops the
 * disabled ones, while buildScannedPlugins keeps those and marks them. The later tests turn a
 * description into an insert state and match searches against such a state. Expected names are
 * given in list order, so comparing them checks the sorting as well as the selection.
 */
#include "desktop/plugins/PluginChoiceLists.h"
#include "desktop/plugins/scanning/PluginDescriptionRules.h"

#include <gtest/gtest.h>

// Which known plug-ins the choosers and the settings page list, and in which order.

using namespace qo::desktop;

namespace
{
juce::PluginDescription described (const juce::String& name, const juce::String& category, bool instrument, int inputs,
                                   int outputs)
{
    juce::PluginDescription description;
    description.name = name;
    description.pluginFormatName = "VST3";
    description.category = category;
    description.isInstrument = instrument;
    description.numInputChannels = inputs;
    description.numOutputChannels = outputs;
    description.fileOrIdentifier = "/p/" + name + ".vst3";
    // Path and id follow from the name, so the differently named plug-ins of a test get different
    // identifier strings, which is what the disabled list goes by.
    description.uniqueId = name.hashCode();
    return description;
}

juce::StringArray namesOf (const std::vector<ExternalPluginChoice>& choices)
{
    juce::StringArray names;

    for (const auto& choice : choices)
        names.add (choice.plugin.name);

    return names;
}
} // namespace

TEST (PluginChoiceLists, EffectsAndInstrumentsAreToldApartByTheirTraits)
{
    juce::Array<juce::PluginDescription> types;
    types.add (described ("Flagged", "Fx", true, 2, 2));
    types.add (described ("Pad", "Synth|Pad", false, 0, 2));
    types.add (described ("Generator", "Fx|Generator", false, 0, 2));
    types.add (described ("Meter", "Analyzer", false, 0, 0));
    types.add (described ("Plain", "", false, 2, 2));

    // Generator has the same 0 inputs and 2 outputs as Pad and neither is flagged, so the category
    // alone makes one an effect and the other an instrument. Plain shows that an empty category
    // counts as an effect.
    EXPECT_EQ (namesOf (buildPluginChoices (types, {}, PluginChoiceKind::effect)),
               juce::StringArray ("Generator", "Plain"));
    // Flagged has the category Fx, yet its `isInstrument` flag wins.
    EXPECT_EQ (namesOf (buildPluginChoices (types, {}, PluginChoiceKind::instrument)),
               juce::StringArray ("Flagged", "Pad"));

    // The Analyzer without channels is not usable: the settings list leaves it out too.
    EXPECT_EQ (buildScannedPlugins (types, {}).size(), 4u);
}

TEST (PluginChoiceLists, NamesSortNaturallyIgnoringCaseAndDisabledPluginsLeaveOnlyTheChoices)
{
    juce::Array<juce::PluginDescription> types;
    types.add (described ("plugin 10", "Fx", false, 2, 2));
    types.add (described ("Plugin 2", "Fx", false, 2, 2));
    types.add (described ("Echo", "Fx", false, 2, 2));

    // The digits compare as a number, 2 before 10; comparing character by character would put "10"
    // first.
    EXPECT_EQ (namesOf (buildPluginChoices (types, {}, PluginChoiceKind::effect)),
               juce::StringArray ("Echo", "Plugin 2", "plugin 10"));

    const juce::StringArray disabled (types[2].createIdentifierString());
    EXPECT_EQ (namesOf (buildPluginChoices (types, disabled, PluginChoiceKind::effect)),
               juce::StringArray ("Plugin 2", "plugin 10"));

    // Other letter case disables nothing.
    EXPECT_EQ (buildPluginChoices (types, juce::StringArray (types[2].createIdentifierString().toUpperCase()),
                                   PluginChoiceKind::effect)
                   .size(),
               3u);

    const auto scanned = buildScannedPlugins (types, disabled);
    ASSERT_EQ (scanned.size(), 3u);
    // Echo, disabled above, still takes its sorted place at index 0.
    EXPECT_EQ (scanned[0].description.name, "Echo");
    EXPECT_FALSE (scanned[0].enabled);
    EXPECT_TRUE (scanned[1].enabled);
}

TEST (PluginChoiceLists, TheStateCarriesTheDescriptionAndItsIdentifierString)
{
    auto description = described ("Gain", "Fx", false, 2, 2);
    description.descriptiveName = "Gain Deluxe";
    description.manufacturerName = "Acme";
    description.version = "1.2";
    const auto state = makeInsertStateFromDescription (description);

    EXPECT_EQ (state.identifier, description.createIdentifierString().toStdString());
    EXPECT_EQ (state.fileOrIdentifier, "/p/Gain.vst3");
    EXPECT_EQ (state.manufacturerName, "Acme");
    // The descriptive name is preferred to the plain name, "Gain".
    EXPECT_EQ (displayNameOf (state), "Gain Deluxe");
    EXPECT_TRUE (state.isValid());
    // A description holds no saved plug-in state, so an insert made from it starts without one.
    EXPECT_TRUE (state.stateBase64.empty());
}

TEST (PluginChoiceLists, ASearchMatchesNameMakerOrFormatAndSpacesMatchEverything)
{
    const auto state = makeInsertStateFromDescription (described ("Gain", "Fx", false, 2, 2));
    EXPECT_TRUE (pluginChoiceMatchesSearch (state, "   "));
    // Neither the spaces around the text nor its letter case count: the format here is "VST3".
    EXPECT_TRUE (pluginChoiceMatchesSearch (state, " vst3 "));
    EXPECT_TRUE (pluginChoiceMatchesSearch (state, "GAI"));
    EXPECT_FALSE (pluginChoiceMatchesSearch (state, "reverb"));
}
