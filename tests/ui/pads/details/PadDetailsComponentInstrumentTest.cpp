/*
 * Exercises the details panel for pads whose source is an instrument plugin or a MIDI instrument.
 * Sources are put into the session directly, the steppers are then clicked or typed into, and the
 * result is read back from the session and from the stepper texts. What can be stepped through
 * comes from the session's plugin instances or from the choice providers handed to the panel. Many
 * expectations concern the ends of these lists and the limits of the note and latency values.
 */
#include "tests/ui/pads/details/PadDetailsFixture.h"

using namespace qo::ui;
using namespace qo::test;
using qo::domain::ExternalPluginInsertState;
using qo::domain::MidiInstrumentSource;
using qo::domain::PadTrackSource;
using Row = std::vector<std::string>;

namespace pad_details_component_instrument_test
{

// Pads given states with the same sharedInstanceId play one instance. The pad note stays a setting
// of each pad.
ExternalPluginInsertState synth (const std::string& sharedInstanceId)
{
    ExternalPluginInsertState state;
    state.name = "Synth";
    state.formatName = "VST3";
    state.identifier = "synth-id";
    state.sharedInstanceId = sharedInstanceId;
    return state;
}

class PadDetailsInstrumentTest : public PadDetailsFixture
{
protected:
    // Empty for an instrument pad that has no instrument chosen. The pad itself must exist, since
    // the result of the lookup is dereferenced unchecked.
    std::optional<ExternalPluginInsertState> pluginOf (int pad)
    {
        return session.findPadTrack (padId (pad))->instrumentPlugin();
    }

    // Valid just for pads that already have a MIDI source, because the optional is dereferenced
    // without a check.
    MidiInstrumentSource midiOf (int pad) { return *session.findPadTrack (padId (pad))->midiInstrumentSource(); }

    void makeMidiPad (int pad, MidiInstrumentSource midi = {})
    {
        // A failed ASSERT here ends this helper but not the test that called it. The pad is
        // selected as well, because the panel shows the selected pad.
        ASSERT_TRUE (session.setPadSource (padId (pad), PadTrackSource::fromMidiInstrument (midi)));
        ASSERT_TRUE (session.selectPadTrack (padId (pad)));
    }

    /** Types the text into the LATENCY stepper and commits it with Return. */
    void typeLatency (const juce::String& text)
    {
        auto& latency = stepper (4);
        doubleClickAt (latency, centreOf (latency));
        ASSERT_TRUE (latency.isEditing());
        latency.getEditor().setText (text);
        latency.finishEditing (true);
    }
};

} // namespace pad_details_component_instrument_test

using namespace pad_details_component_instrument_test;

TEST_F (PadDetailsInstrumentTest, PadsSharingAnInstanceCountOnceAndAnEmptyPadCanJoinIt)
{
    auto first = synth ("instance-1");
    // Pad 1 gets a note other than 60, so the check on pad 3 can tell its own note from one copied
    // along with the instance.
    first.padNoteMidi = 72;
    ASSERT_TRUE (session.setPadInstrumentPlugin (padId (1), first));
    ASSERT_TRUE (session.setPadInstrumentPlugin (padId (2), synth ("instance-1")));
    // An instrument source without a plugin: the pad has the right kind but nothing to play. Its
    // note is shown without arrows, as there is no plugin state to store a change in.
    ASSERT_TRUE (session.setPadSource (padId (3), PadTrackSource::fromInstrumentPlugin ({})));
    ASSERT_TRUE (session.selectPadTrack (padId (3)));
    build();

    EXPECT_EQ (describeRow(), (Row{"INSTRUMENT EMPTY >", "PAD NOTE C3", "-", "-"}));

    // Two pads use the instance, yet the list holds it once, so a single step reaches the end and
    // only the way back stays open.
    stepNext (1);
    ASSERT_TRUE (pluginOf (3).has_value());
    EXPECT_EQ (pluginOf (3)->sharedInstanceId, "instance-1") << "the pad plays the shared instance";
    EXPECT_EQ (pluginOf (3)->padNoteMidi, 60) << "with its own note";
    EXPECT_EQ (describeRow(), (Row{"INSTRUMENT Synth <", "PAD NOTE C3 <>", "-", "-"}))
        << "the only instance: nothing further";
    EXPECT_EQ (panel->getInstrumentPanel().getTitle(), "Synth");

    stepPrevious (1);
    EXPECT_FALSE (pluginOf (3).has_value());
    EXPECT_EQ (session.findPadTrack (padId (3))->sourceKind(), qo::domain::PadTrackSourceKind::instrumentPlugin)
        << "still an instrument pad, without an instrument";
    EXPECT_EQ (describe (1), "INSTRUMENT EMPTY >");
}

// With 60 shown as C3, the limit of 96 is three octaves higher, C6. The second step must leave the
// stored note where it is.
TEST_F (PadDetailsInstrumentTest, ThePadNoteStopsAtC6)
{
    auto state = synth ("instance-1");
    state.padNoteMidi = 95;
    ASSERT_TRUE (session.setPadInstrumentPlugin (padId (1), state));
    build();

    stepNext (2);
    EXPECT_EQ (pluginOf (1)->padNoteMidi, 96);
    EXPECT_EQ (describe (2), "PAD NOTE C6 <");

    stepNext (2);
    EXPECT_EQ (pluginOf (1)->padNoteMidi, 96);
}

TEST_F (PadDetailsInstrumentTest, MidiOutputsStepFromNoneThroughTheHostsList)
{
    makeMidiPad (1);
    build();
    EXPECT_EQ (describe (1), "MIDI OUT NONE") << "without a provider only NONE";

    panel->setChoiceProviders (
        []
        {
            return std::vector<PadDetailsComponent::MidiOutputChoice>{
                {"out-a", "Alpha"}, {"out-b", "Beta"}, {"out-c", "Gamma"}};
        },
        {});
    EXPECT_EQ (describe (1), "MIDI OUT NONE >");

    Row shown;

    // Four steps over three entries: the fourth finds nothing after Gamma and keeps it, without
    // wrapping round to NONE or Alpha.
    for (int i = 0; i < 4; ++i)
    {
        stepNext (1);
        shown.push_back (describe (1));
    }

    EXPECT_EQ (shown, (Row{"MIDI OUT Alpha <>", "MIDI OUT Beta <>", "MIDI OUT Gamma <>", "MIDI OUT Gamma <>"}))
        << "the next arrow stays on, but the list ends at its third entry";
    EXPECT_EQ (midiOf (1).midiOutputIdentifier, "out-c");
    EXPECT_EQ (panel->getInstrumentPanel().getTitle(), "Gamma");
}

TEST_F (PadDetailsInstrumentTest, RootNoteAudioInputAndLatency)
{
    MidiInstrumentSource midi;
    // Channel 2 counts from 0, so it is shown as IN 3. The provider below lists only channel 0,
    // which makes this a stored input the host does not offer.
    midi.audioInputFirstChannel = 2;
    midi.rootNoteMidi = 96;
    makeMidiPad (1, midi);
    build();
    panel->setChoiceProviders ({}, [] { return std::vector<PadDetailsComponent::AudioInputChoice>{{0, "INPUT 1-2"}}; });

    EXPECT_EQ (describeRow(), (Row{"MIDI OUT NONE", "ROOT NOTE C6 <", "AUDIO IN IN 3 <>", "LATENCY 0 ms >"}));

    stepPrevious (2);
    EXPECT_EQ (midiOf (1).rootNoteMidi, 95);

    stepNext (3);
    EXPECT_EQ (midiOf (1).audioInputFirstChannel, 0)
        << "an input not in the list counts as NONE: one step is the first";
    EXPECT_EQ (describe (3), "AUDIO IN INPUT 1-2 <>");
    stepNext (3);
    EXPECT_EQ (midiOf (1).audioInputFirstChannel, 0) << "the list's end";
    stepPrevious (3);
    // -1 stands for no input, and the stored name is cleared with it.
    EXPECT_EQ (midiOf (1).audioInputFirstChannel, -1);
    EXPECT_TRUE (midiOf (1).audioInputName.empty());
    EXPECT_EQ (describe (3), "AUDIO IN NONE >");

    stepNext (4);
    EXPECT_EQ (midiOf (1).latencyCompensationMs, 1);
}

TEST_F (PadDetailsInstrumentTest, TypedLatencyReadsItsLeadingDigitsWithin0To100)
{
    makeMidiPad (1);
    build();

    const std::pair<const char*, int> cases[]{
        {"250", 100}, {"42", 42}, {"abc", 0}, {"7ms", 7}, {"99999999999999999999", 100},
    };

    for (const auto& [text, stored] : cases)
    {
        typeLatency (text);
        EXPECT_EQ (midiOf (1).latencyCompensationMs, stored) << text;
    }

    EXPECT_EQ (describe (4), "LATENCY 100 ms <");

    log.clear();
    chooseFromStepperMenu (4, "RESET");
    EXPECT_EQ (midiOf (1).latencyCompensationMs, 0);
    EXPECT_TRUE (log.empty()) << "the latency reset has no gesture of its own";

    // Other pads ignore a typed text in the fourth stepper.
    loadSample (2);
    EXPECT_FALSE (stepper (4).getEditor().isVisible());
    // Called directly, since the editor is hidden here. The fourth stepper sets the pitch of a
    // sample pad, and the typed 12 must not arrive there.
    stepper (4).onTextCommitted ("12");
    EXPECT_EQ (sample (2).playback.pitchSemitones, 0);
}
