/*
 * Fixes the two texts made from a plug-in and its probe settings: the cache key and the request
 * XML. Both tests start from the same filled-in plug-in without a state, then add a state or
 * change the settings to see what follows.
 */
#include "desktop/plugins/probing/PluginProbeRequest.h"

#include <gtest/gtest.h>

using namespace qo::desktop;

namespace
{
// The field values all differ, so two fields swapped in the key or the request would show.
qo::domain::ExternalPluginInsertState plugin()
{
    qo::domain::ExternalPluginInsertState state;
    state.name = "Gain";
    state.descriptiveName = "Gain Effect";
    state.formatName = "VST3";
    state.identifier = "VST3-Gain-1a2b-3c4d";
    state.fileOrIdentifier = "/home/u/.vst3/Gain.vst3";
    state.manufacturerName = "Maker";
    state.category = "Fx";
    state.version = "1.0.0";
    state.uniqueId = 17;
    state.deprecatedUid = 5;
    return state;
}
} // namespace

TEST (PluginProbeRequest, TheCacheKeyNamesEverythingTheProbeDependsOn)
{
    auto state = plugin();
    // In order: rate, block size, inputs, outputs and instrument layout, as the key below spells
    // them out.
    const PluginProbeSettings settings{48000.0, 256, 0, 2, true};

    // An empty state: length 0 and the FNV-1a offset basis.
    EXPECT_EQ (makeProbeCacheKey (state, settings),
               "VST3|VST3-Gain-1a2b-3c4d|/home/u/.vst3/Gain.vst3|1.0.0|probe-v3|rate=48000.0|block=256|inputs=0|"
               "outputs=2|instrument=1|state=0:14695981039346656037");

    // "a": length 1, FNV-1a 0xaf63dc4c8601ec8c.
    state.stateBase64 = "a";
    // The key writes the hash in decimal: 12638187200555641996 is the hexadecimal value above.
    EXPECT_TRUE (makeProbeCacheKey (state, settings).endsWith ("|state=1:12638187200555641996"));

    // Each comparison changes the block size, the rate or both channel counts. A key that missed
    // one of them would give two different probes the same entry.
    const auto base = makeProbeCacheKey (plugin(), {44100.0, 512, 2, 2, false});
    EXPECT_NE (base, makeProbeCacheKey (plugin(), {44100.0, 256, 2, 2, false}));
    EXPECT_NE (base, makeProbeCacheKey (plugin(), {48000.0, 512, 2, 2, false}));
    EXPECT_NE (base, makeProbeCacheKey (plugin(), {44100.0, 512, 1, 1, false}));
}

TEST (PluginProbeRequest, TheRequestCarriesThePluginAndSettingsAndAStateOnlyWhenThereIsOne)
{
    auto state = plugin();
    auto request = createProbeRequestXml (state, {96000.0, 128, 0, 2, true});

    ASSERT_TRUE (request->hasTagName ("QOSTUDIO_PLUGIN_PROBE_REQUEST"));
    const juce::StringArray order{"name",
                                  "descriptiveName",
                                  "formatName",
                                  "identifier",
                                  "fileOrIdentifier",
                                  "manufacturerName",
                                  "category",
                                  "version",
                                  "sampleRate",
                                  "blockSize",
                                  "inputChannels",
                                  "outputChannels",
                                  "instrumentLayout",
                                  "createEditor",
                                  "processPasses",
                                  "uniqueId",
                                  "deprecatedUid"};
    // This must hold before the loop: comparing only the listed names would let an extra attribute
    // at the end go unnoticed.
    ASSERT_EQ (request->getNumAttributes(), order.size());

    for (int i = 0; i < order.size(); ++i)
        EXPECT_EQ (request->getAttributeName (i), order[i]);

    EXPECT_EQ (request->getStringAttribute ("fileOrIdentifier"), "/home/u/.vst3/Gain.vst3");
    EXPECT_DOUBLE_EQ (request->getDoubleAttribute ("sampleRate"), 96000.0);
    EXPECT_EQ (request->getIntAttribute ("instrumentLayout"), 1);
    // The settings above give neither the editor flag nor the number of passes; 1 and 3 are what
    // the request carries by default.
    EXPECT_EQ (request->getIntAttribute ("createEditor"), 1);
    EXPECT_EQ (request->getIntAttribute ("processPasses"), 3);
    EXPECT_EQ (request->getIntAttribute ("uniqueId"), 17);
    // Without a state the element is left out, not written empty.
    EXPECT_EQ (request->getChildByName ("STATE_BASE64"), nullptr);

    state.stateBase64 = "12.abc";
    request = createProbeRequestXml (state, {});
    ASSERT_NE (request->getChildByName ("STATE_BASE64"), nullptr);
    // The state travels as the element's text, unchanged.
    EXPECT_EQ (request->getChildByName ("STATE_BASE64")->getAllSubText(), "12.abc");
}
