/*
 * Pins the numbers and texts of the source kinds and the way a PadTrackSource is built from a kind
 * and three optional parts. The named constructors set the kind and fill the matching part,
 * leaving the other two empty. The fields stay open to direct change, so that agreement is certain
 * only for a source fresh from those functions.
 */
#include "domain/PadTrackSource.h"

#include <gtest/gtest.h>

using namespace qo::domain;

TEST (PadTrackSource, KindsHaveStableValuesAndTexts)
{
    struct Case
    {
        PadTrackSourceKind kind;
        std::int32_t value;
        const char* text;
    };
    // Ties each kind to its number and its text in both directions; inserting a new kind between
    // these would shift the later numbers and fail here.
    const Case cases[] = {
        {PadTrackSourceKind::empty, 0, "empty"},
        {PadTrackSourceKind::audioSample, 1, "audioSample"},
        {PadTrackSourceKind::instrumentPlugin, 2, "instrumentPlugin"},
        {PadTrackSourceKind::midiInstrument, 3, "midiInstrument"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (static_cast<std::int32_t> (c.kind), c.value);
        EXPECT_EQ (padTrackSourceKindName (c.kind), c.text);
        EXPECT_EQ (parsePadTrackSourceKind (c.text), c.kind);
    }
    EXPECT_EQ (padTrackSourceKindName (static_cast<PadTrackSourceKind> (5)), "");
    // Matching is case-sensitive, and a failed parse gives no value instead of falling back to the
    // empty kind.
    EXPECT_FALSE (parsePadTrackSourceKind ("AudioSample").has_value());
    EXPECT_FALSE (parsePadTrackSourceKind ("").has_value());
}

TEST (PadTrackSource, DefaultIsEmptyWithoutParts)
{
    const PadTrackSource source;
    EXPECT_EQ (source.kind, PadTrackSourceKind::empty);
    EXPECT_FALSE (source.audioSample.has_value());
    EXPECT_FALSE (source.plugin.has_value());
    EXPECT_FALSE (source.midiInstrument.has_value());
}

TEST (PadTrackSource, NamedConstructorsHoldExactlyTheirPart)
{
    AudioSampleSource sample;
    sample.asset.displayName = "KICK";
    const auto fromSample = PadTrackSource::fromAudioSample (sample);
    EXPECT_EQ (fromSample.kind, PadTrackSourceKind::audioSample);
    ASSERT_TRUE (fromSample.audioSample.has_value());
    EXPECT_EQ (fromSample.audioSample->asset.displayName, "KICK");
    // A leftover part would not be harmless, because PadTrack's part readers go by presence and
    // not by kind.
    EXPECT_FALSE (fromSample.plugin.has_value() || fromSample.midiInstrument.has_value());

    ExternalPluginInsertState plugin;
    plugin.name = "Synth";
    const auto fromPlugin = PadTrackSource::fromInstrumentPlugin (plugin);
    EXPECT_EQ (fromPlugin.kind, PadTrackSourceKind::instrumentPlugin);
    ASSERT_TRUE (fromPlugin.plugin.has_value());
    EXPECT_EQ (fromPlugin.plugin->name, "Synth");
    EXPECT_FALSE (fromPlugin.audioSample.has_value() || fromPlugin.midiInstrument.has_value());

    MidiInstrumentSource midi;
    midi.rootNoteMidi = 48;
    const auto fromMidi = PadTrackSource::fromMidiInstrument (midi);
    EXPECT_EQ (fromMidi.kind, PadTrackSourceKind::midiInstrument);
    ASSERT_TRUE (fromMidi.midiInstrument.has_value());
    EXPECT_EQ (fromMidi.midiInstrument->rootNoteMidi, 48);
    EXPECT_FALSE (fromMidi.audioSample.has_value() || fromMidi.plugin.has_value());
}

TEST (PadTrackSource, MidiInstrumentDefaults)
{
    const MidiInstrumentSource midi;
    EXPECT_TRUE (midi.midiOutputIdentifier.empty());
    EXPECT_EQ (midi.rootNoteMidi, 60);
    // Channels count from 0 and -1 means no input. Testing the channel for non-zero would
    // therefore be wrong for both values checked here.
    EXPECT_EQ (midi.audioInputFirstChannel, -1);
    EXPECT_EQ (midi.latencyCompensationMs, 0);
    EXPECT_FALSE (midi.hasAudioInput());

    MidiInstrumentSource withInput;
    withInput.audioInputFirstChannel = 0;
    EXPECT_TRUE (withInput.hasAudioInput());
}
