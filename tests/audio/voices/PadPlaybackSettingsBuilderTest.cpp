/*
 * Checks how a pad's source description becomes the settings record a voice plays from, and how an
 * audition trigger is derived from the same source. Most tests start from a playable sample pad,
 * change a few fields, build the settings through a `PadSampleCache` and compare the result with a
 * table row. The sample files are written on first use and then shared by the tests of the
 * process. Their 4000 frames and constant or silent content make region edges and fades easy to
 * work out by hand.
 */
#include "audio/voices/PadPlaybackSettingsBuilder.h"

#include "audio/voices/PadSampleCache.h"
#include "tests/audio/support/PadSampleTestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

namespace qo::audio
{
namespace
{
    // With 4000 frames, the fractions used below fall on whole frames: 0.25 is frame 1000 and 0.75
    // is frame 3000.
    constexpr int fileFrames = 4000;
    constexpr double fileRate = 44100.0;

    // Filled in far enough to be playable. One case below clears the identifier alone and expects
    // the pad to be refused.
    domain::ExternalPluginInsertState completePlugin()
    {
        domain::ExternalPluginInsertState plugin;
        plugin.name = "Synth";
        plugin.formatName = "VST3";
        plugin.identifier = "synth-id";
        return plugin;
    }

    // A playable sample pad that covers the whole file unless a region is given. The pad numbers 1
    // and 2 matter: the plug-in key test expects them back in the text "pad-track-1-2".
    PadPlaybackSource sampleSource (const juce::File& file, double start = 0.0, double end = 1.0)
    {
        PadPlaybackSource source;
        source.padTrackId = domain::PadTrackId::fromGroupAndPad (1, 2);
        source.sampleFile = file;
        source.metadata.lengthInSamples = fileFrames;
        source.region = {start, end};
        return source;
    }

    // The static writes the file on the first call only; later calls return the same path. The
    // constant level leaves the region edges loud and offers no quieter point to move them to.
    juce::File loudFile()
    {
        static const auto file =
            test::writePadSampleWav ("builder-loud.wav", 2, fileFrames, fileRate, test::loudConstant());
        return file;
    }

    // The silent counterpart, in mono, for the case where the edges need no fade.
    juce::File quietFile()
    {
        static const auto file =
            test::writePadSampleWav ("builder-quiet.wav", 1, fileFrames, fileRate, test::silence());
        return file;
    }

    enum class Kind
    {
        none,
        sample,
        plugin,
        midi
    };

    // Reduces a record to the one kind that would sound. Validity comes first, so flags left in an
    // invalid record do not count, and the plug-in flag is looked at before the MIDI flag. A valid
    // record with no plug-in, MIDI output or sample also counts as `none`.
    Kind kindOf (const PadPlaybackSettings& settings)
    {
        if (! settings.valid)
            return Kind::none;

        if (settings.hasInstrumentPlugin)
            return Kind::plugin;

        if (settings.hasMidiInstrument)
            return Kind::midi;

        return settings.sample != nullptr ? Kind::sample : Kind::none;
    }
} // namespace

TEST (PadPlaybackSettingsBuilderTest, DefaultRecordsMatchTheirDocumentedValues)
{
    const PadPlaybackSettings settings;
    EXPECT_FALSE (settings.valid);
    EXPECT_EQ (settings.sample, nullptr);
    EXPECT_EQ (settings.midiInstrument.rootNoteMidi, 60);
    EXPECT_EQ (settings.region, (domain::SampleRegion{0.0, 1.0}));
    EXPECT_EQ (settings.chordToneCount, 0u);
    EXPECT_EQ (settings.triggerMode, domain::SampleTriggerMode::oneShot);

    const PadPlaybackSource source;
    EXPECT_FALSE (source.instrumentPlugin.has_value());
    EXPECT_FALSE (source.midiInstrument.has_value());
    EXPECT_FLOAT_EQ (source.velocity, 1.0f);
    EXPECT_EQ (source.region, (domain::SampleRegion{0.0, 1.0}));

    // An untouched source has no transposition and full velocity, which gives note 60 and velocity
    // 127.
    const auto trigger = buildAuditionTrigger (source);
    EXPECT_EQ (trigger.origin, 0);
    EXPECT_EQ (trigger.note, 60);
    EXPECT_EQ (trigger.velocity, 127);
    EXPECT_EQ (trigger.slice, 0);
    // A negative gain means that the source sets no level of its own. Zero cannot serve for that,
    // since it is a real level: silence.
    EXPECT_LT (trigger.gain, 0.0f) << "the velocity sets the level";

    // A gain of the source's own is the voice's level, within 0..1.
    const std::pair<float, float> gains[]{
        {0.8f, 0.8f}, {1.5f, 1.0f}, {0.0f, 0.0f}, {-2.0f, -1.0f}, {std::numeric_limits<float>::quiet_NaN(), -1.0f}};

    // 1.5 is limited to 1 and 0 stays 0, while -2 and NaN both come back as -1, the mark for "not
    // set".
    for (const auto& [given, expected] : gains)
    {
        auto withGain = source;
        withGain.gain = given;
        EXPECT_FLOAT_EQ (buildAuditionTrigger (withGain).gain, expected) << given;
    }
}

TEST (PadPlaybackSettingsBuilderTest, KindOfPadDecidesWhatMakesARecordPlayable)
{
    // The name ends in .wav, so the refusal has to come from the content and not from the
    // extension.
    const auto notAudio = test::padSampleFolder().getChildFile ("builder-not-audio.wav");
    notAudio.replaceWithText ("this is not a wave file");

    struct Case
    {
        const char* name;
        // Applied to a fresh playable sample pad, so a case that ends as `none` does so because of
        // this one edit.
        std::function<void (PadPlaybackSource&)> edit;
        Kind expected;
    };

    const Case cases[] = {
        {"complete plug-in", [] (PadPlaybackSource& s) { s.instrumentPlugin = completePlugin(); }, Kind::plugin},
        {"plug-in without identifier",
         [] (PadPlaybackSource& s)
         {
             s.instrumentPlugin = completePlugin();
             s.instrumentPlugin->identifier.clear();
         },
         Kind::none},
        {"plug-in wins over MIDI and file",
         [] (PadPlaybackSource& s)
         {
             // The sample file from `sampleSource` is still set, so all three kinds compete here
             // and the plug-in has to win.
             s.instrumentPlugin = completePlugin();
             s.midiInstrument = domain::MidiInstrumentSource{};
             s.midiInstrument->midiOutputIdentifier = "out-1";
         },
         Kind::plugin},
        {"MIDI with output",
         [] (PadPlaybackSource& s)
         {
             // A MIDI pad is playable only with an output identifier. The next case leaves it
             // empty and must not fall back to the sample file, which is still set.
             s.midiInstrument = domain::MidiInstrumentSource{};
             s.midiInstrument->midiOutputIdentifier = "out-1";
         },
         Kind::midi},
        {"MIDI without output", [] (PadPlaybackSource& s) { s.midiInstrument = domain::MidiInstrumentSource{}; },
         Kind::none},
        {"sample, whole file", [] (PadPlaybackSource&) {}, Kind::sample},
        {"sample, missing file",
         [] (PadPlaybackSource& s) { s.sampleFile = test::padSampleFolder().getChildFile ("missing.wav"); },
         Kind::none},
        {"sample, folder", [] (PadPlaybackSource& s) { s.sampleFile = test::padSampleFolder(); }, Kind::none},
        {"sample, not audio", [&notAudio] (PadPlaybackSource& s) { s.sampleFile = notAudio; }, Kind::none},
        {"sample, empty region",
         [] (PadPlaybackSource& s) {
             // Start equals end, so there would be no frame to play.
             s.region = {0.5, 0.5};
         },
         Kind::none},
        {"sample, inverted region",
         [] (PadPlaybackSource& s) {
             s.region = {0.6, 0.4};
         },
         Kind::none},
        {"sample, region before 0",
         [] (PadPlaybackSource& s) {
             // The region has to lie within 0..1. This case and the next step over one bound each,
             // with start still below end.
             s.region = {-0.1, 0.5};
         },
         Kind::none},
        {"sample, region past 1",
         [] (PadPlaybackSource& s) {
             s.region = {0.2, 1.2};
         },
         Kind::none},
        {"sample, NaN region",
         [] (PadPlaybackSource& s) {
             // Comparisons with NaN are false, so a check written as "end <= start" would let this
             // region through.
             s.region = {std::numeric_limits<double>::quiet_NaN(), 1.0};
         },
         Kind::none},
    };

    // One cache serves all cases, so a file that fails to decode must not spoil the cases after
    // it.
    PadSampleCache cache;

    for (const auto& c : cases)
    {
        auto source = sampleSource (loudFile());
        c.edit (source);
        const auto settings = buildPadPlaybackSettings (source, cache);
        EXPECT_EQ (kindOf (settings), c.expected) << c.name;

        // The pad id is compared for playable records only; nothing is asked of it in a refused
        // one.
        if (settings.valid)
        {
            EXPECT_EQ (settings.padTrackId, source.padTrackId) << c.name;
        }
    }
}

TEST (PadPlaybackSettingsBuilderTest, PluginPadTakesItsKeyOrThePadIdAndNothingOfTheSample)
{
    struct Case
    {
        std::string key;
        std::string expectedKey;
    };

    // A given key is passed on unchanged, which lets pads share an instrument. An empty one is
    // replaced by the pad's own id, here for group 1 and pad 2.
    const Case cases[] = {{"pad-instrument:shared-7", "pad-instrument:shared-7"}, {"", "pad-track-1-2"}};
    PadSampleCache cache;

    for (const auto& c : cases)
    {
        auto source = sampleSource (loudFile());
        source.instrumentPlugin = completePlugin();
        source.instrumentKey = c.key;
        // Chord tones and pan apply to a plug-in pad too, so they have to arrive in the settings.
        // The pitch below belongs to the sample and has to stay at 0.
        source.chordTones = {3, 7, 0, 0, 0};
        source.chordToneCount = 2;
        source.panOffset = 40;
        source.pitchSemitones = 5;

        const auto settings = buildPadPlaybackSettings (source, cache);
        ASSERT_TRUE (settings.valid) << c.key;
        EXPECT_EQ (settings.instrumentKey, c.expectedKey);
        EXPECT_EQ (settings.instrumentPlugin.identifier, "synth-id");
        EXPECT_EQ (settings.chordToneCount, 2u);
        EXPECT_EQ (settings.chordTones[1], 7);
        EXPECT_EQ (settings.panOffset, 40);
        EXPECT_EQ (settings.sample, nullptr);
        EXPECT_EQ (settings.pitchSemitones, 0);
    }

    // The source names a readable sample file, so a count of zero shows that building a plug-in
    // pad does not decode it.
    EXPECT_EQ (cache.getDecodeCount(), 0u);
}

TEST (PadPlaybackSettingsBuilderTest, MidiPadCopiesItsWholeOutput)
{
    // No sample file is set, so the record can only become playable through its MIDI output.
    PadPlaybackSource source;
    source.padTrackId = domain::PadTrackId::fromGroupAndPad (3, 4);
    source.midiInstrument = domain::MidiInstrumentSource{};
    source.midiInstrument->midiOutputIdentifier = "out-1";
    source.midiInstrument->rootNoteMidi = 48;
    source.midiInstrument->latencyCompensationMs = 12;
    source.panOffset = -30;

    PadSampleCache cache;
    const auto settings = buildPadPlaybackSettings (source, cache);
    ASSERT_TRUE (settings.valid);
    // Compares the whole structure, so root note and latency compensation are covered along with
    // the identifier.
    EXPECT_EQ (settings.midiInstrument, *source.midiInstrument);
    EXPECT_EQ (settings.panOffset, -30);
    EXPECT_FALSE (settings.hasInstrumentPlugin);
}

TEST (PadPlaybackSettingsBuilderTest, SamplePadCopiesItsPlaybackFieldsAndTheSnappedRegion)
{
    // The region is the middle half of the file, so that copying the region and decoding the file
    // can be told apart further down.
    auto source = sampleSource (loudFile(), 0.25, 0.75);
    source.chop.cueCount = 2;
    source.chop.cuePositionsNormalized[1] = 0.5;
    source.pitchSemitones = -7;
    source.adsr.attackFraction = 0.1;
    source.voice.maxVoices = 4;
    source.character.characterMode = domain::CharacterMode::marl;
    source.loop.loopActive = true;
    source.loop.loopStartNormalized = 0.3;
    source.reverse = true;
    source.triggerMode = domain::SampleTriggerMode::gate;
    source.muteGroup = 3;
    source.sliceAudition = true;
    source.chordToneCount = 1;
    source.chordTones[0] = 12;

    PadSampleCache cache;
    const auto settings = buildPadPlaybackSettings (source, cache);
    ASSERT_TRUE (settings.valid);
    EXPECT_EQ (settings.chop.cueCount, 2);
    EXPECT_EQ (settings.pitchSemitones, -7);
    EXPECT_EQ (settings.adsr, source.adsr);
    EXPECT_EQ (settings.voice, source.voice);
    EXPECT_EQ (settings.character, source.character);
    EXPECT_EQ (settings.loop, source.loop);
    EXPECT_TRUE (settings.reverse);
    EXPECT_EQ (settings.triggerMode, domain::SampleTriggerMode::gate);
    EXPECT_EQ (settings.muteGroup, 3);
    EXPECT_TRUE (settings.sliceAudition);
    EXPECT_EQ (settings.chordTones[0], 12);

    // A constant signal has no quiet point: the edges stay where they were asked.
    EXPECT_EQ (settings.regionStartFrame, 1000);
    // Frames 1000 to 3000: 0.75 * 4000 - 0.25 * 4000 = 2000.
    EXPECT_EQ (settings.regionLengthFrames, 2000);
    // The normalized region has to agree with the snapped frames: 1000 / 4000 is 0.25 again.
    EXPECT_DOUBLE_EQ (settings.region.startNormalized, 0.25);
    EXPECT_DOUBLE_EQ (settings.region.endNormalized, 0.75);
    EXPECT_DOUBLE_EQ (settings.sourceSampleRate, fileRate);
    ASSERT_NE (settings.sample, nullptr);
    EXPECT_EQ (settings.sample->getNumChannels(), 2);
    // The sample holds the whole file, not only the 2000 frames of the region; `regionStartFrame`
    // counts from the start of the file.
    EXPECT_EQ (settings.sample->getNumSamples(), fileFrames);
}

// The chord tone and cue counts are later used to walk fixed arrays, so a value beyond 5 tones or
// 64 cues would read outside them. Pan is held within -100..100.
TEST (PadPlaybackSettingsBuilderTest, CountsThatIndexArraysAndThePanAreClamped)
{
    struct Case
    {
        std::int32_t panOffset;
        std::uint64_t chordToneCount;
        std::int32_t cueCount;
        std::int32_t expectedPan;
        std::uint64_t expectedChordToneCount;
        std::int32_t expectedCueCount;
    };

    // The rows are all zero, exactly at the upper limits, just beyond them, and extreme. The
    // largest unsigned count has to end at 5, which a detour through a signed type could turn into
    // -1.
    const Case cases[] = {
        {0, 0, 0, 0, 0, 0},
        {100, 5, 64, 100, 5, 64},
        {250, 9, 70, 100, 5, 64},
        {-300, std::numeric_limits<std::uint64_t>::max(), -4, -100, 5, 0},
    };

    PadSampleCache cache;

    for (const auto& c : cases)
    {
        auto source = sampleSource (loudFile());
        source.panOffset = c.panOffset;
        source.chordToneCount = c.chordToneCount;
        source.chop.cueCount = c.cueCount;

        const auto settings = buildPadPlaybackSettings (source, cache);
        ASSERT_TRUE (settings.valid);
        EXPECT_EQ (settings.panOffset, c.expectedPan) << c.panOffset;
        EXPECT_EQ (settings.chordToneCount, c.expectedChordToneCount) << c.chordToneCount;
        EXPECT_EQ (settings.chop.cueCount, c.expectedCueCount) << c.cueCount;

        // The same source becomes a plug-in pad, which takes another path through the builder. Pan
        // and chord tone count have to be limited there as well.
        source.instrumentPlugin = completePlugin();
        const auto plugin = buildPadPlaybackSettings (source, cache);
        EXPECT_EQ (plugin.panOffset, c.expectedPan);
        EXPECT_EQ (plugin.chordToneCount, c.expectedChordToneCount);
    }
}

TEST (PadPlaybackSettingsBuilderTest, AuditionTriggerClampsNoteVelocityAndPan)
{
    struct Case
    {
        std::int32_t transpose;
        float velocity;
        std::int32_t panOffset;
        std::int32_t triggerKey;
        bool sliceAudition;
        std::int32_t note;
        std::int32_t expectedVelocity;
        std::int32_t pan;
        std::int32_t slice;
    };

    const auto nan = std::numeric_limits<float>::quiet_NaN();
    // The note is 60 plus the transposition, held in 0..127: 12 gives 72, 100 gives 127 and -100
    // gives 0. Velocity 0.5 is 63.5 of 127 and rounds to 64. The lowest velocity is 1, because
    // MIDI reads a note-on with velocity 0 as a note-off. The last two rows hold the extreme
    // transpositions: adding 60 to the largest 32-bit value would overflow, so the sum needs a
    // wider type or an earlier limit. A NaN velocity counts as full.
    const Case cases[] = {
        {0, 1.0f, 0, 0, false, 60, 127, 0, 0},
        {12, 0.5f, -20, 9, false, 72, 64, -20, 0},
        {100, 2.0f, 150, 3, true, 127, 127, 100, 3},
        {-100, 0.0f, -150, 7, true, 0, 1, -100, 7},
        {std::numeric_limits<std::int32_t>::max(), -1.0f, 0, 0, false, 127, 1, 0, 0},
        {std::numeric_limits<std::int32_t>::min(), nan, 0, 0, false, 0, 127, 0, 0},
    };

    for (const auto& c : cases)
    {
        PadPlaybackSource source;
        source.transpose = c.transpose;
        source.velocity = c.velocity;
        source.panOffset = c.panOffset;
        source.triggerKey = c.triggerKey;
        source.sliceAudition = c.sliceAudition;

        const auto trigger = buildAuditionTrigger (source);
        EXPECT_EQ (trigger.origin, 0);
        EXPECT_EQ (trigger.padIndex, 0);
        EXPECT_EQ (trigger.note, c.note) << c.transpose;
        EXPECT_EQ (trigger.velocity, c.expectedVelocity) << c.velocity;
        EXPECT_EQ (trigger.pan, c.pan) << c.panOffset;
        // The trigger key names the voice in every case, but becomes the slice only with
        // `sliceAudition`: key 9 without it leaves slice 0.
        EXPECT_EQ (trigger.voiceKey, c.triggerKey);
        EXPECT_EQ (trigger.slice, c.slice);
        EXPECT_EQ (trigger.eventId, 0u);
        EXPECT_EQ (trigger.noteStartTick, 0);
    }
}

// Runs the fade rule through the whole builder, where the loudness at the region's edges decides
// whether a fade is needed. The silent file gets none, whatever its length. On the loud file a
// fade takes at most half the region, so 80 frames allow 40 and not 89.
TEST (PadPlaybackSettingsBuilderTest, EdgeFadesFollowTheLoudnessOfTheEdgesAndTheRegionLength)
{
    struct Case
    {
        const char* name;
        bool loud;
        double start;
        double end;
        std::int32_t expectedLength;
        std::int32_t expectedFade;
    };

    // 4000 frames: 0.5 .. 0.5005 is 2 frames, 0.5 .. 0.52 is 80 frames.
    const Case cases[] = {
        {"quiet edges", false, 0.25, 0.75, 2000, 0},
        {"loud edges, long region", true, 0.25, 0.75, 2000, 89},
        {"loud edges, short region", true, 0.5, 0.52, 80, 40},
        {"loud edges, two frames", true, 0.5, 0.5005, 2, 0},
    };

    PadSampleCache cache;

    for (const auto& c : cases)
    {
        // Neither file makes the edges move, so the expected lengths follow from the fractions
        // alone.
        const auto source = sampleSource (c.loud ? loudFile() : quietFile(), c.start, c.end);
        const auto settings = buildPadPlaybackSettings (source, cache);
        ASSERT_TRUE (settings.valid) << c.name;
        EXPECT_EQ (settings.regionLengthFrames, c.expectedLength) << c.name;
        EXPECT_EQ (settings.fadeInFrames, c.expectedFade) << c.name;
        EXPECT_EQ (settings.fadeOutFrames, c.expectedFade) << c.name;
    }
}

TEST (PadPlaybackSettingsBuilderTest, EdgeFadeFramesRule)
{
    struct Case
    {
        bool needsFade;
        double rate;
        std::int32_t length;
        std::int32_t expected;
    };

    // The long regions fit a fade of 2 ms rounded up: 88.2 frames become 89 at 44100 Hz, and 96 at
    // 48000 Hz. Shorter ones are capped at half their length, rounded down: 100 gives 50 and 3
    // gives 1. Two frames get no fade at all, although half would be 1. A rate that is zero,
    // negative, infinite or NaN gives 0, as no frame count can be derived from it.
    const Case cases[] = {
        {true, 44100.0, 10000, 89},
        {true, 48000.0, 10000, 96},
        {true, 44100.0, 100, 50},
        {true, 44100.0, 3, 1},
        {true, 44100.0, 2, 0},
        {false, 44100.0, 10000, 0},
        {true, 0.0, 10000, 0},
        {true, -1.0, 10000, 0},
        {true, std::numeric_limits<double>::infinity(), 10000, 0},
        {true, std::numeric_limits<double>::quiet_NaN(), 10000, 0},
    };

    for (const auto& c : cases)
        EXPECT_EQ (edgeFadeFrames (c.needsFade, c.rate, c.length), c.expected) << c.rate << " " << c.length;
}

} // namespace qo::audio
