/*
 * Checks the texts that name an undo step for a pad, from the small label helpers up to a
 * comparison of two pad snapshots. Most cases start from a common base, change one thing and
 * compare the resulting sentence. Where several things differ the first difference found gives the
 * name, and a change that no specific rule covers gets a general text.
 */
#include "desktop/undo/PadStepNames.h"

#include <gtest/gtest.h>

#include <functional>

using namespace qo::desktop;

namespace
{
const juce::String pad = "GROUP A PAD 01";

// The id and path are fixed, so two samples made here with the same name are equal until a case
// edits one. The path also supplies the file name used when the display name is empty.
qo::domain::AudioSampleSource makeSample (const char* displayName)
{
    qo::domain::AudioSampleSource sample;
    sample.asset.assetId = "asset-1";
    sample.asset.displayName = displayName;
    sample.asset.packageRelativeAssetPath = "assets/kick.wav";
    return sample;
}

// The mix and the insert chain keep their defaults, so comparing two of these can only find a
// difference in the source.
PadTrackSnapshot sampleSnapshot (const qo::domain::AudioSampleSource& sample)
{
    return {qo::domain::PadTrackSource::fromAudioSample (sample), {}, {}};
}

// The name and the shared instance id are what tell two plug-ins made here apart; format and
// identifier are the same for both.
qo::domain::ExternalPluginInsertState makePlugin (const char* name, const char* instance)
{
    qo::domain::ExternalPluginInsertState plugin;
    plugin.name = name;
    plugin.formatName = "VST3";
    plugin.identifier = "id";
    plugin.sharedInstanceId = instance;
    return plugin;
}
} // namespace

TEST (PadStepNames, SmallTextsFollowTheirTables)
{
    EXPECT_EQ (formatSignedStep (0), "0");
    EXPECT_EQ (formatSignedStep (2), "+2");
    EXPECT_EQ (formatSignedStep (-5), "-5");

    const char* rates[]{"HIFI", "STANDARD", "LOFI", "LOFI2", "RATE"};
    const char* channels[]{"STEREO", "LEFT", "RIGHT", "MONO", "CHANNEL"};

    // Modes 0 to 3 have labels of their own. Mode 4 is past the table and gets the general word,
    // as -1 does below.
    for (int mode = 0; mode < 5; ++mode)
    {
        EXPECT_EQ (padRateModeLabel (mode), rates[mode]);
        EXPECT_EQ (audioTrackChannelModeLabel (mode), channels[mode]);
    }

    EXPECT_EQ (padRateModeLabel (-1), "RATE");
    EXPECT_EQ (muteGroupText (0), "OFF");
    EXPECT_EQ (muteGroupText (-2), "OFF");
    EXPECT_EQ (muteGroupText (7), "7");

    // The display name comes first, then the file name without its folder, and a fixed word when
    // both are empty.
    auto sample = makeSample ("Kick");
    EXPECT_EQ (sampleDisplayName (sample), "Kick");
    sample.asset.displayName.clear();
    EXPECT_EQ (sampleDisplayName (sample), "kick.wav");
    sample.asset.packageRelativeAssetPath.clear();
    EXPECT_EQ (sampleDisplayName (sample), "sample");
}

TEST (PadStepNames, VoiceChangesAreNamedByTheirFirstDifference)
{
    struct Case
    {
        PadVoiceSettings before, after;
        const char* expected;
    };

    // In order: play mode, number of voices, choke group number, whether there is a choke group,
    // and channel mode. The cases show that modes 0 and 2 both read as POLY and 1 as MONO.
    const PadVoiceSettings poly{0, 4, 0, false, 0};
    // The first case changes mode and voices together and is named by the mode. In the last one
    // only the number of an absent choke group differs, so no field rule applies and the general
    // text is used.
    const Case cases[]{
        {poly, {1, 1, 0, false, 0}, "Change POLY to MONO for GROUP A PAD 01"},
        {{1, 4, 0, false, 0}, {2, 4, 0, false, 0}, "Change MONO to POLY for GROUP A PAD 01"},
        {poly, {0, 8, 0, false, 0}, "Change VOICES 4 to 8 for GROUP A PAD 01"},
        {poly, {0, 4, 3, true, 0}, "Change CHOKE OFF to 3 for GROUP A PAD 01"},
        {{0, 4, 3, true, 0}, {0, 4, 5, true, 0}, "Change CHOKE 3 to 5 for GROUP A PAD 01"},
        {poly, {0, 4, 0, false, 1}, "Change CHANNEL STEREO to LEFT for GROUP A PAD 01"},
        {poly, {0, 4, 0, false, 9}, "Change CHANNEL STEREO to CHANNEL for GROUP A PAD 01"},
        {poly, {0, 4, 7, false, 0}, "Change VOICE SETTINGS for GROUP A PAD 01"},
    };

    for (const auto& c : cases)
        EXPECT_EQ (describePadVoiceChange (c.before, c.after, pad), c.expected);

    EXPECT_TRUE (samePadVoiceSettings (poly, {0, 4, 7, false, 0})) << "an absent choke group's number is ignored";
    // Here the flag itself differs, which counts as a change even though the group number is 0 on
    // both sides.
    EXPECT_FALSE (samePadVoiceSettings (poly, {0, 4, 0, true, 0}));
}

TEST (PadStepNames, SampleSettingChangesAreNamedFieldByField)
{
    using Edit = std::function<void (qo::domain::AudioSampleSource&)>;

    struct Case
    {
        Edit edit;
        const char* expected;
    };

    // A BPM of 121.98 reads as 122 while 97.5 keeps its decimal. A new BPM alone has its own text,
    // but a changed key or a missing analysis reads as a fresh one. The last case edits cue 40,
    // beyond the 16 in use, so it is not a cue move and falls through to the general text.
    const Case cases[]{
        {[] (auto& s) { s.playback.region.endNormalized = 0.5; }, "Change START/END for GROUP A PAD 01"},
        {[] (auto& s) { s.playback.triggerMode = qo::domain::SampleTriggerMode::gate; },
         "Change TYPE SHOT to GATE for GROUP A PAD 01"},
        {[] (auto& s) { s.playback.pitchSemitones = 2; }, "Change PITCH 0 to +2 for GROUP A PAD 01"},
        {[] (auto& s) { s.playback.adsr.attackFraction = 0.2; }, "Change ADSR for GROUP A PAD 01"},
        {[] (auto& s) { s.playback.loop.loopActive = true; }, "Change LOOP to ON for GROUP A PAD 01"},
        {[] (auto& s) { s.playback.loop.loopEndNormalized = 0.5; }, "Change LOOP START/END for GROUP A PAD 01"},
        {[] (auto& s) { s.playback.loop.loopReleaseNormalized = 0.9; }, "Change LOOP RELEASE for GROUP A PAD 01"},
        {[] (auto& s) { s.playback.loop.crossfadeSeconds = 0.1; }, "Change LOOP XFADE for GROUP A PAD 01"},
        {[] (auto& s) { s.playback.reverse = true; }, "Change REVERSE to ON for GROUP A PAD 01"},
        {[] (auto& s) { s.playback.voice.maxVoices = 3; }, "Change VOICES 1 to 3 for GROUP A PAD 01"},
        {[] (auto& s) { s.playback.character.characterMode = qo::domain::CharacterMode::ostra; },
         "Change CHARACTER CLEAN to OSTRA for GROUP A PAD 01"},
        {[] (auto& s) { s.playback.character.marlGain = 30; }, "Change MARL GAIN 25 to 30 for GROUP A PAD 01"},
        {[] (auto& s) { s.playback.character.ostraRate = qo::domain::OstraRateMode::lofi; },
         "Change OSTRA RATE HIFI to LOFI for GROUP A PAD 01"},
        {[] (auto& s) { s.playback.muteGroup = 4; }, "Change MUTE GROUP OFF to 4 for GROUP A PAD 01"},
        {[] (auto& s) { s.chop.creationMode = qo::domain::ChopCreationMode::detect; },
         "Change CHOP TYPE SPLIT to DETECT for GROUP A PAD 01"},
        {[] (auto& s) { s.chop.cuePositionsNormalized[2] = 0.6; }, "Move CHOP cue for GROUP A PAD 01"},
        {[] (auto& s) { s.chop.cueCount = 0; }, "Clear CHOP cues for GROUP A PAD 01"},
        {[] (auto& s) { s.chop.cueCount = 17; }, "Set CHOP to 17 slices for GROUP A PAD 01"},
        {[] (auto& s) { s.analysis->bpm = 121.98; }, "Change BPM to 122 for GROUP A PAD 01"},
        {[] (auto& s) { s.analysis->bpm = 97.5; }, "Change BPM to 97.5 for GROUP A PAD 01"},
        {[] (auto& s) { s.analysis->keyRoot = 4; }, "Analyze sample for GROUP A PAD 01"},
        {[] (auto& s) { s.analysis.reset(); }, "Analyze sample for GROUP A PAD 01"},
        {[] (auto& s) { s.asset.assetId = "asset-2"; }, "Replace sample with Kick for GROUP A PAD 01"},
        {[] (auto& s) { s.chop.cuePositionsNormalized[40] = 0.9; }, "Change PAD for GROUP A PAD 01"},
    };

    auto base = makeSample ("Kick");
    // With 16 cues in use, 0 reads as clearing and 17 as a new slice count, while moving cue 2 is
    // a cue move.
    base.chop.cueCount = 16;
    base.chop.creationMode = qo::domain::ChopCreationMode::split;

    // Spaces the cues evenly, so cue 2 starts at 2 / 16 = 0.125 before its case moves it to 0.6.
    for (int i = 0; i < 16; ++i)
        base.chop.cuePositionsNormalized[static_cast<size_t> (i)] = i / 16.0;

    // The analysis has to exist here, because several edits write through it without a check.
    base.analysis = qo::domain::AudioSampleAnalysis{};
    base.analysis->bpm = 120.0;

    for (const auto& c : cases)
    {
        // A fresh copy for each case, so the edits do not add up.
        auto changed = base;
        c.edit (changed);
        EXPECT_EQ (describePadChange (sampleSnapshot (base), sampleSnapshot (changed), pad), c.expected);
    }
}

TEST (PadStepNames, SourceChangesAreNamedBeforeSettings)
{
    using qo::domain::PadTrackSource;
    // A default snapshot stands for a pad without a source.
    const PadTrackSnapshot empty;
    const auto kick = sampleSnapshot (makeSample ("Kick"));
    const PadTrackSnapshot midi{PadTrackSource::fromMidiInstrument ({}), {}, {}};
    const PadTrackSnapshot synth{PadTrackSource::fromInstrumentPlugin (makePlugin ("Synth", "a")), {}, {}};
    const PadTrackSnapshot other{PadTrackSource::fromInstrumentPlugin (makePlugin ("Other", "b")), {}, {}};
    // Starts as a copy of synth, so only the pad note differs and the plug-in still counts as the
    // same instrument. The copies below are made for the same reason.
    auto renoted = synth;
    renoted.source.plugin->padNoteMidi = 48;
    auto midiOut = midi;
    midiOut.source.midiInstrument->midiOutputIdentifier = "out";
    auto latency = midi;
    latency.source.midiInstrument->latencyCompensationMs = 12;
    auto mixed = kick;
    mixed.mix.levelDecibels = -6.0;
    auto inserted = kick;
    inserted.insertChain.emplace_back();

    struct Case
    {
        const PadTrackSnapshot& before;
        const PadTrackSnapshot& after;
        const char* expected;
    };

    // A source appearing is a load, one disappearing is a removal, and a change of kind is a
    // replacement named after the old kind. Two different plug-ins read as a changed INSTRUMENT
    // instead. Plug-in names are put in capitals, while the sample name Kick is left as it is.
    const Case cases[]{
        {empty, midi, "Load MIDI instrument to GROUP A PAD 01"},
        {midi, empty, "Remove MIDI instrument from GROUP A PAD 01"},
        {midi, midiOut, "Change MIDI OUT for GROUP A PAD 01"},
        {midi, latency, "Change LATENCY to 12 ms for GROUP A PAD 01"},
        {kick, synth, "Replace sample with instrument SYNTH for GROUP A PAD 01"},
        {synth, kick, "Replace instrument with Kick for GROUP A PAD 01"},
        {synth, renoted, "Change PAD NOTE for SYNTH on GROUP A PAD 01"},
        {synth, other, "Change INSTRUMENT to OTHER for GROUP A PAD 01"},
        {synth, empty, "Remove instrument from GROUP A PAD 01"},
        {empty, synth, "Load instrument SYNTH to GROUP A PAD 01"},
        {empty, kick, "Load Kick to GROUP A PAD 01"},
        {kick, empty, "Remove sample from GROUP A PAD 01"},
        {kick, mixed, "Change PAD MIX for GROUP A PAD 01"},
        {kick, inserted, "Change PAD INSERTS for GROUP A PAD 01"},
    };

    for (const auto& c : cases)
        EXPECT_EQ (describePadChange (c.before, c.after, pad), c.expected);
}
