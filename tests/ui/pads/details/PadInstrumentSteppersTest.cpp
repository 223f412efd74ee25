/*
 * Checks the texts, arrows and stepping behind a pad's instrument controls, for plugin instruments
 * and for external MIDI instruments. The view builders turn a source, or none, into a row of
 * stepper views, which the tests flatten into one string each. The stepping functions take a
 * source and a direction and return a changed copy, or no value when there is nowhere left to go.
 * Feeding a result back in therefore walks the whole list.
 */
#include "ui/pads/details/PadInstrumentSteppers.h"

#include "domain/ProjectFactory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace qo::ui;
using qo::domain::ExternalPluginInsertState;
using qo::domain::MidiInstrumentSource;

namespace
{

// The identifier is derived from the name, so "Bass" becomes "Bass-id"; an empty sharedInstanceId
// leaves that identifier as the instance key.
ExternalPluginInsertState plugin (const std::string& name, const std::string& sharedInstanceId)
{
    ExternalPluginInsertState state;
    state.name = name;
    state.formatName = "VST3";
    state.identifier = name + "-id";
    state.sharedInstanceId = sharedInstanceId;
    return state;
}

// Trimming drops the space before the arrows when both are off, giving "INSTRUMENT EMPTY" without
// a trailing blank. The visible flag is not part of the text, so hidden views need a check of
// their own.
std::string describe (const PadStepperView& view)
{
    return (view.caption + " " + view.value + " " + (view.previousEnabled ? "<" : "") + (view.nextEnabled ? ">" : ""))
        .trimEnd()
        .toStdString();
}

const std::vector<PadMidiOutputChoice> threeOutputs{{"out-a", "Alpha"}, {"out-b", "Beta"}, {"out-c", "Gamma"}};

} // namespace

TEST (PadInstrumentSteppers, PadsSharingAnInstanceCountOnce)
{
    auto project = qo::domain::makeNewProjectWithEightGroups();
    auto& pads = project.groups()[0].padTracks();
    pads[0].setInstrumentPlugin (plugin ("Keys", "shared-1"));
    pads[1].setInstrumentPlugin (plugin ("Keys copy", "shared-1"));
    pads[2].setInstrumentPlugin (plugin ("Bass", ""));
    auto incomplete = plugin ("Half", "shared-2");
    // A plugin without a format name is not offered, although its shared id is used by no other
    // pad.
    incomplete.formatName.clear();
    pads[3].setInstrumentPlugin (incomplete);
    // This shared id equals the identifier of "Bass" in the first group, so both pads have the key
    // "Bass-id" and fold into one choice, across groups.
    project.groups()[1].padTracks()[0].setInstrumentPlugin (plugin ("Bass again", "Bass-id"));

    const auto choices = sharedInstrumentChoices (project);

    // Five pads give three choices: the empty one, "Keys" for shared-1 and "Bass" for Bass-id. The
    // assertion stops the test here on a smaller count, because the lines below index the list.
    ASSERT_EQ (choices.size(), 3u) << "no instrument, then one entry per instance key";
    EXPECT_FALSE (choices[0].has_value());
    EXPECT_EQ (choices[1]->name, "Keys") << "the first pad of a shared instance stands for it";
    EXPECT_EQ (choices[2]->name, "Bass") << "without a sharedInstanceId the identifier is the key";
}

TEST (PadInstrumentSteppers, InstrumentAndPadNoteArrowsFollowTheInstancesAndTheNoteRange)
{
    auto views = makeInstrumentPluginStepperViews (std::nullopt, 1);
    EXPECT_EQ (describe (views[0]), "INSTRUMENT EMPTY >") << "one instance to step to";
    EXPECT_EQ (describe (views[1]), "PAD NOTE C3");
    EXPECT_FALSE (views[2].visible);

    EXPECT_EQ (describe (makeInstrumentPluginStepperViews (std::nullopt, 0)[0]), "INSTRUMENT EMPTY");

    auto keys = plugin ("Keys", "shared-1");
    // Note 60 reads C3, so 96 is C6 and 36 is C1. These are the two ends of the range, where only
    // the arrow leading back inside stays on.
    keys.padNoteMidi = 96;
    views = makeInstrumentPluginStepperViews (keys, 1);
    EXPECT_EQ (describe (views[0]), "INSTRUMENT Keys <") << "the only instance: only back to EMPTY";
    EXPECT_EQ (describe (views[1]), "PAD NOTE C6 <");

    keys.padNoteMidi = 36;
    EXPECT_EQ (describe (makeInstrumentPluginStepperViews (keys, 2)[0]), "INSTRUMENT Keys <>");
    EXPECT_EQ (describe (makeInstrumentPluginStepperViews (keys, 2)[1]), "PAD NOTE C1 >");
}

TEST (PadInstrumentSteppers, MidiInstrumentStepperTexts)
{
    MidiInstrumentSource midi;
    // The first flag opens the next arrow of MIDI OUT and the second enables AUDIO IN; the next
    // call swaps them, and the last one shows that neither matters without a source.
    auto views = makeMidiInstrumentStepperViews (midi, true, false);
    EXPECT_EQ (describe (views[0]), "MIDI OUT NONE >");
    EXPECT_EQ (describe (views[1]), "ROOT NOTE C3 <>");
    EXPECT_EQ (describe (views[2]), "AUDIO IN NONE") << "no input provider";
    EXPECT_EQ (describe (views[3]), "LATENCY 0 ms >");
    EXPECT_TRUE (views[3].editable);
    EXPECT_FALSE (views[4].visible);

    midi.midiOutputIdentifier = "out-x";
    // Channels are stored from zero, so with no input name set channel 2 is shown as "IN 3".
    midi.audioInputFirstChannel = 2;
    midi.latencyCompensationMs = 100;
    midi.rootNoteMidi = 96;
    views = makeMidiInstrumentStepperViews (midi, false, true);
    EXPECT_EQ (describe (views[0]), "MIDI OUT out-x <") << "the identifier stands in for an empty name";
    EXPECT_EQ (describe (views[1]), "ROOT NOTE C6 <");
    EXPECT_EQ (describe (views[2]), "AUDIO IN IN 3 <>");
    EXPECT_EQ (describe (views[3]), "LATENCY 100 ms <");

    views = makeMidiInstrumentStepperViews (std::nullopt, true, true);
    EXPECT_EQ (describe (views[0]), "MIDI OUT NONE");
    EXPECT_EQ (describe (views[3]), "LATENCY 0 ms");
    EXPECT_FALSE (views[3].editable);
}

TEST (PadInstrumentSteppers, MidiOutputsStepFromNoneThroughTheListAndStopAtItsEnd)
{
    MidiInstrumentSource midi;
    std::vector<std::string> names;

    // Each result becomes the next input, so the loop ends only because a step past the last
    // output returns no value.
    while (const auto next = steppedMidiOutput (midi, threeOutputs, 1))
    {
        midi = *next;
        names.push_back (midi.midiOutputName);
    }

    EXPECT_EQ (names, (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));
    EXPECT_EQ (midi.midiOutputIdentifier, "out-c");

    // Only the identifier changes; the name still says "Gamma". The step back must therefore find
    // its place by identifier, and must clear both fields on reaching NONE.
    midi.midiOutputIdentifier = "out-a";
    const auto none = steppedMidiOutput (midi, threeOutputs, -1);
    ASSERT_TRUE (none.has_value());
    EXPECT_TRUE (none->midiOutputIdentifier.empty());
    EXPECT_TRUE (none->midiOutputName.empty());
    EXPECT_FALSE (steppedMidiOutput (*none, threeOutputs, -1).has_value());
    EXPECT_FALSE (steppedMidiOutput (*none, {}, 1).has_value()) << "an empty list only has NONE";

    midi.midiOutputIdentifier = "gone";
    EXPECT_EQ (steppedMidiOutput (midi, threeOutputs, 1)->midiOutputIdentifier, "out-a")
        << "an output no longer listed counts as NONE";
}

TEST (PadInstrumentSteppers, AudioInputsStepByFirstChannel)
{
    // Steps go from entry to entry, not from channel to channel: one step back from first channel
    // 2 lands on 0.
    const std::vector<PadAudioInputChoice> inputs{{0, "IN 1-2"}, {2, "IN 3-4"}};
    MidiInstrumentSource midi;
    midi.audioInputFirstChannel = 2;
    midi.audioInputName = "IN 3-4";

    EXPECT_FALSE (steppedMidiAudioInput (midi, inputs, 1).has_value());

    const auto previous = steppedMidiAudioInput (midi, inputs, -1);
    ASSERT_TRUE (previous.has_value());
    EXPECT_EQ (previous->audioInputFirstChannel, 0);
    EXPECT_EQ (previous->audioInputName, "IN 1-2");

    const auto none = steppedMidiAudioInput (*previous, inputs, -1);
    ASSERT_TRUE (none.has_value());
    // No input is stored as -1, because 0 is a real first channel.
    EXPECT_EQ (none->audioInputFirstChannel, -1);
    EXPECT_TRUE (none->audioInputName.empty());
}
