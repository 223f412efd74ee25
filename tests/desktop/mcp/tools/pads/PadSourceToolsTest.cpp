/*
 * Checks the tools that decide what a pad plays: an audio sample, an instrument plug-in or a MIDI
 * instrument. The tests start with a sample on pad 1 of group 1, call tools by name and check the
 * answer, the pad or the recorded steps. Plug-in instances are linked by their sharedInstanceId,
 * so pads and tracks set up with the same id count as players of one instance. The step calls show
 * which refusals come before an undo step opens and which ones have to revert it.
 */
#include "desktop/mcp/McpToolArguments.h"
#include "tests/desktop/mcp/tools/pads/PadToolTestHost.h"

#include <gtest/gtest.h>

// The pad source and instrument tools: the source type, shared instrument instances (one only a
// track plays included), and the MIDI instrument routing that turns any pad into a MIDI
// instrument pad.

namespace qo::test::padtools
{

class PadSourceTools : public PadToolTestHost
{
protected:
    PadSourceTools() { givePadASample (1, 1, "kick.wav", 48000); }

    // Plug-in state that differs only in its sharedInstanceId, so two calls with the same id
    // describe the same instance. padNoteMidi is left at its default, which a test below relies
    // on.
    static domain::ExternalPluginInsertState synth (const std::string& sharedInstanceId)
    {
        domain::ExternalPluginInsertState plugin;
        plugin.name = "Synth";
        plugin.formatName = "VST3";
        plugin.identifier = "vst3:Synth";
        plugin.fileOrIdentifier = "/plugins/Synth.vst3";
        plugin.sharedInstanceId = sharedInstanceId;
        return plugin;
    }
};

} // namespace qo::test::padtools

using qo::test::padtools::PadSourceTools;

TEST_F (PadSourceTools, SourceTypesAndTheirRefusals)
{
    // The type is checked after the step has opened, hence the revert. The step name is built from
    // the argument in capitals, so even a refused word appears in it.
    expectRefusedWithoutChange ("qo_pad_set_source_type", R"({"groupIndex": 1, "padIndex": 1, "sourceType": "sample"})",
                                "sourceType must be audioSample, instrumentPlugin, or midiInstrument",
                                {"begin Set source type SAMPLE for GROUP A PAD 1", "revert"});
    expectRefusedWithoutChange ("qo_pad_set_instrument_note", R"({"groupIndex": 1, "padIndex": 1, "midiNote": 60})",
                                "Pad has no assigned instrument plugin");
    // The pad still has no plug-in, yet the range text comes back: the note's range is checked
    // first. 97 is one above the limit.
    expectRefusedWithoutChange ("qo_pad_set_instrument_note", R"({"groupIndex": 1, "padIndex": 1, "midiNote": 97})",
                                "midiNote must be between 36 and 96");
    expectRefusedWithoutChange ("qo_pad_set_midi_instrument_latency_compensation",
                                R"({"groupIndex": 1, "padIndex": 1, "latencyCompensationMs": 101})",
                                "latencyCompensationMs must be between 0 and 100");
    // The id is looked up inside the step, so an unknown one opens it and then reverts it.
    expectRefusedWithoutChange (
        "qo_pad_set_instrument_instance", R"({"groupIndex": 1, "padIndex": 1, "sharedInstanceId": "nobody"})",
        "Unknown shared VST instrument instance", {"begin Change INSTRUMENT for GROUP A PAD 1", "revert"});
    expectRefusedWithoutChange ("qo_pad_open_instrument_editor", R"({"groupIndex": 1, "padIndex": 1})",
                                "Pad has no assigned instrument plugin");

    const auto plugin =
        call ("qo_pad_set_source_type", R"({"groupIndex": 1, "padIndex": 1, "sourceType": "instrumentPlugin"})");
    EXPECT_EQ (plugin.getProperty ("sourceKind", {}).toString(), "instrumentPlugin");
    EXPECT_EQ (plugin.getProperty ("hasInstrument", {}), juce::var (false));

    const auto midi =
        call ("qo_pad_set_source_type", R"({"groupIndex": 1, "padIndex": 1, "sourceType": "midiInstrument"})");
    EXPECT_EQ (midi.getProperty ("sourceKind", {}).toString(), "midiInstrument");
    EXPECT_EQ (steps.calls.back(), "commit");
    EXPECT_EQ (steps.calls[steps.calls.size() - 2], "begin Set source type MIDIINSTRUMENT for GROUP A PAD 1");
}

TEST_F (PadSourceTools, MidiInstrumentRoutingMakesAMidiInstrumentPad)
{
    // No source type is set first: giving an output replaces the pad's sample with a MIDI
    // instrument. Blanks round the identifier are trimmed, and as no name is given the identifier
    // serves as the name.
    call ("qo_pad_set_midi_instrument_output",
          R"({"groupIndex": 1, "padIndex": 1, "midiOutputIdentifier": " usb-1 "})");
    auto midi = pad (1, 1).midiInstrumentSource();
    ASSERT_TRUE (midi.has_value());
    EXPECT_EQ (midi->midiOutputIdentifier, "usb-1");
    EXPECT_EQ (midi->midiOutputName, "usb-1");
    // Fields the call did not name start at their defaults: root note 60 and no audio input,
    // written as -1.
    EXPECT_EQ (midi->rootNoteMidi, 60);
    EXPECT_EQ (midi->audioInputFirstChannel, -1);

    call ("qo_pad_set_midi_instrument_root_note", R"({"groupIndex": 1, "padIndex": 1, "midiNote": 48})");
    call ("qo_pad_set_midi_instrument_audio_input",
          R"({"groupIndex": 1, "padIndex": 1, "audioInputFirstChannel": -1, "audioInputName": "In L / In R"})");
    call ("qo_pad_set_midi_instrument_latency_compensation",
          R"({"groupIndex": 1, "padIndex": 1, "latencyCompensationMs": 40})");
    // Read again, since `midi` still holds the routing from before these three edits.
    midi = pad (1, 1).midiInstrumentSource();
    EXPECT_EQ (midi->midiOutputIdentifier, "usb-1") << "the other fields stay";
    EXPECT_EQ (midi->rootNoteMidi, 48);
    EXPECT_EQ (midi->audioInputName, "") << "-1 stores no name";
    EXPECT_EQ (midi->latencyCompensationMs, 40);
    // One begin and commit pair for each of the four calls, in call order; the latency step alone
    // carries its value.
    EXPECT_EQ (steps.calls, (std::vector<std::string>{"begin Change MIDI OUT for GROUP A PAD 1", "commit",
                                                      "begin Change ROOT NOTE for GROUP A PAD 1", "commit",
                                                      "begin Change AUDIO IN for GROUP A PAD 1", "commit",
                                                      "begin Change LATENCY to 40 ms for GROUP A PAD 1", "commit"}));

    // An identifier of blanks: NONE, its name too.
    call ("qo_pad_set_midi_instrument_output",
          R"({"groupIndex": 1, "padIndex": 1, "midiOutputIdentifier": "  ", "midiOutputName": "Name"})");
    EXPECT_EQ (pad (1, 1).midiInstrumentSource()->midiOutputName, "");
}

TEST_F (PadSourceTools, SharedInstancesAreAssignedFromPadsAndTracksAndRemovedEverywhere)
{
    // One instance played by pads A2..A4 and an instrument track.
    for (int padNumber = 2; padNumber <= 4; ++padNumber)
        ASSERT_TRUE (session.setPadInstrumentPlugin (padId (1, padNumber), synth ("shared-synth")));

    std::uint64_t track = 0;
    ASSERT_TRUE (session.addInstrumentTrack (engine, track));
    ASSERT_TRUE (session.setAudioTrackSharedInstrument (track, "shared-synth"));

    // An instance only a track plays is found too.
    std::uint64_t lonely = 0;
    ASSERT_TRUE (session.addInstrumentTrack (engine, lonely));
    // The plug-in is put straight on the track, so no pad has "track-only" until the tool assigns
    // it.
    ASSERT_TRUE (session.setAudioTrackInstrumentPlugin (lonely, synth ("track-only")));
    const auto assigned = call ("qo_pad_set_instrument_instance",
                                R"({"groupIndex": 2, "padIndex": 1, "sharedInstanceId": "track-only"})");
    EXPECT_EQ (assigned.getProperty ("hasInstrument", {}), juce::var (true));
    EXPECT_EQ (pad (2, 1).instrumentPlugin()->sharedInstanceId, "track-only");

    const auto note = call ("qo_pad_set_instrument_note", R"({"groupIndex": 1, "padIndex": 2, "midiNote": 72})");
    EXPECT_EQ (pad (1, 2).instrumentPlugin()->padNoteMidi, 72);
    // Both pads play one instance, but the note belongs to the pad: 72 on pad 2 leaves pad 3 at
    // the default 60.
    EXPECT_EQ (pad (1, 3).instrumentPlugin()->padNoteMidi, 60) << "the other pads keep their notes";

    const auto removed = call ("qo_pad_remove_instrument", R"({"groupIndex": 1, "padIndex": 2})");
    // Removing the instance from one pad takes it from its other players too: pads 2, 3 and 4 and
    // the track make 4. Pad 1 of group 2 plays another instance and is not counted.
    EXPECT_EQ (removed.getProperty ("removedPadCount", {}), juce::var (4));
    EXPECT_EQ (removed.getProperty ("removedInstanceCount", {}), juce::var (4));
    // The session empties every pad it took the instance from (an instrument source without a
    // plug-in would still count as loaded).
    EXPECT_FALSE (pad (1, 4).instrumentPlugin().has_value());
    EXPECT_EQ (pad (1, 4).source().kind, qo::domain::PadTrackSourceKind::empty);

    // Blanks empty the slot.
    call ("qo_pad_set_instrument_instance", R"({"groupIndex": 2, "padIndex": 1, "sharedInstanceId": "   "})");
    EXPECT_FALSE (pad (2, 1).instrumentPlugin().has_value());
}

TEST_F (PadSourceTools, TheIoListCarriesTheGenerationWithOrWithoutAProvider)
{
    // The whole text is compared, so the order of the properties matters as well as their values.
    EXPECT_EQ (qo::test::oneLineJson (call ("qo_list_midi_instrument_io", "{}")),
               R"({"ok": false, "error": "MIDI instrument IO provider unavailable", "modelGeneration": )" +
                   juce::String (session.getModelGeneration()) + "}");

    auto hooks = recordingHooks();
    // Returns no modelGeneration; the tool adds it after the provider's own properties.
    hooks.getMidiInstrumentIo = []
    {
        return qo::desktop::makeJsonObject (
            {{"ok", true}, {"midiOutputs", juce::Array<juce::var>()}, {"audioInputs", juce::Array<juce::var>()}});
    };
    useHooks (hooks);
    EXPECT_EQ (qo::test::oneLineJson (call ("qo_list_midi_instrument_io", "{}")),
               R"({"ok": true, "midiOutputs": [], "audioInputs": [], "modelGeneration": )" +
                   juce::String (session.getModelGeneration()) + "}");
}
