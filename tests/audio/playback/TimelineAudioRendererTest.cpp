/*
 * Renders timeline clips through a real mixer, block by block, and checks the track output sample
 * by sample. Helpers build a clip entry and a one-clip state, and a rig owns the mixer, the
 * published mix state, the renderer and a tape onto which a chosen track's buffer is copied after
 * rendering. The renderer keeps its playback passes between blocks, so many tests render one block
 * to start a pass, then change the state or settings and look at what the next block does. The
 * usual setting is 0.25 ticks per sample: a 256-sample block spans 64 ticks, and one tick is four
 * samples. Many sources are ramps whose value reveals the frame being read, so expected numbers
 * can be worked out from ticks alone.
 */
#include "audio/playback/TimelineAudioRenderer.h"

#include "audio/mixer/EngineMixState.h"
#include "audio/mixer/EngineMixer.h"
#include "audio/playback/TimelineAudioPublisher.h"
#include "sequencer/SequencerArrangement.h"
#include "tests/audio/support/PadSampleTestFiles.h"
#include "tests/support/RealtimeAllocationGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

namespace qo::audio
{
namespace
{
    // Also the default file rate in makeEntry, so a clip advances one source frame per output
    // sample unless a test passes another rate.
    constexpr double engineRate = 48000.0;
    constexpr int renderBlockSize = 256;
    constexpr std::uint64_t timelineAudioRendererTrackA = 71;
    constexpr std::uint64_t timelineAudioRendererTrackB = 72;
    constexpr std::uint64_t clipId = 9;

    using Signal = std::function<float (int channel, int frame)>;

    /** Frame f holds f / 65536 (exact in float): any read position shows in the value. */
    float ramp (double frame)
    {
        return static_cast<float> (frame / 65536.0);
    }

    // Ignores the channel, so the recorded value depends on the read position alone.
    Signal rampSignal()
    {
        return [] (int, int frame) { return ramp (frame); };
    }

    // A level without any position in it: whatever changes on the tape comes from gain, pan, fades
    // or silence.
    Signal constant (float value)
    {
        return [value] (int, int) { return value; };
    }

    // Calls the signal once per channel and frame up front, so rendering later reads plain samples
    // and never runs the std::function.
    std::shared_ptr<const juce::AudioBuffer<float>> makeBuffer (int channels, int frames, const Signal& signal)
    {
        auto buffer = std::make_shared<juce::AudioBuffer<float>> (channels, frames);

        for (int channel = 0; channel < channels; ++channel)
            for (int frame = 0; frame < frames; ++frame)
                buffer->setSample (channel, frame, signal (channel, frame));

        return buffer;
    }

    // Routes the clip to track A, the rig's track 0, which Rig::block records by default. Timeline
    // length is in ticks but source start and length are in file frames, so the caller must keep
    // them consistent: 400 ticks at 0.25 ticks per sample need 1600 frames at the engine rate.
    TimelineAudioClipEntry makeEntry (std::int64_t startTick, std::int64_t lengthTicks, std::int64_t sourceStart,
                                      std::int64_t sourceLength, std::shared_ptr<const juce::AudioBuffer<float>> buffer,
                                      double fileRate = engineRate)
    {
        TimelineAudioClipEntry entry;
        entry.audioClipId = clipId;
        entry.audioLaneId = 1;
        entry.outputRouteId = timelineAudioRendererTrackA;
        entry.timelineStartTick = startTick;
        entry.timelineLengthTicks = lengthTicks;
        entry.sourceStartSample = sourceStart;
        entry.sourceLengthSamples = sourceLength;
        entry.buffer = std::move (buffer);
        entry.fileSampleRate = fileRate;
        return entry;
    }

    // The caller keeps the returned owner alive while blocks render, because the rig is handed
    // just the raw pointer. The loop length is far beyond the ticks these tests use; the loop test
    // overrides it and switches looping on.
    std::unique_ptr<TimelineAudioState> stateWith (const TimelineAudioClipEntry& entry)
    {
        auto state = std::make_unique<TimelineAudioState>();
        state->entries[0] = entry;
        state->clipCount = 1;
        state->loopLengthTicks = 100000;
        return state;
    }

    /** What a block is rendered with; each test changes what it needs. */
    struct BlockSettings
    {
        double startTicks = 0.0;
        double ticksPerSample = 0.25;
        bool playing = true;
        bool enabled = true;
        bool withMixState = true;
        double sampleRate = engineRate;
        // A negative value means the mixer's prepared channel count. Zero is passed through as it
        // is, which is how a test renders with no channels.
        int channels = -1;
    };

    /** A prepared mixer with two audio tracks, the renderer, and a tape recording one track across blocks. */
    struct Rig
    {
        explicit Rig (int channels = 2, int tapeBlocks = 8)
        {
            // The members below have default initialisers, so the mixer, mix state and renderer
            // already exist when this body runs.
            mixer->prepare (engineRate, renderBlockSize, channels);
            mix->audioTrackCount = 2;
            mix->audioTracks[0].trackId = timelineAudioRendererTrackA;
            mix->audioTracks[1].trackId = timelineAudioRendererTrackB;
            // A test that edits the mix afterwards publishes it again before its next block.
            mixer->publishMixState (*mix, false);
            // The tape has a fixed length, so a block index passed to block() must stay below
            // tapeBlocks.
            tape.setSize (channels, tapeBlocks * renderBlockSize);
            // JUCE leaves the contents undefined after setSize, and firstSound() scans the whole
            // tape, including blocks that were not recorded.
            tape.clear();
        }

        /** One block; the track's buffer lands on the tape at `tapeBlock`. */
        void block (const TimelineAudioState* state, const BlockSettings& settings, int tapeBlock = 0, int track = 0)
        {
            BlockTiming timing;
            timing.playing = settings.playing;
            timing.startTicks = settings.startTicks;
            // The end follows from the start and the tick rate: from tick 64 at 0.25 ticks per
            // sample, 64 + 0.25 * 256 = 128. With a zero tick rate the block is empty in ticks.
            timing.endTicks = settings.startTicks + settings.ticksPerSample * renderBlockSize;
            timing.ticksPerSample = settings.ticksPerSample;
            timing.numSamples = renderBlockSize;

            // The guard stays in scope to the end of the function, so it covers the tape copy too;
            // that copy writes into storage sized in the constructor.
            qo::test::ScopedRealtimeThread rendering;
            // The mix state is acquired even when the settings withhold it, so the "no mix state"
            // case differs just in the null pointer handed to the renderer.
            const auto* adopted = mixer->acquireMixState();
            mixer->beginBlock();
            renderer->render (state, timing, settings.sampleRate,
                              settings.channels >= 0 ? settings.channels : mixer->getPreparedChannels(),
                              settings.withMixState ? adopted : nullptr, settings.enabled, *mixer);
            // Both the flag and the samples are taken after rendering and before endBlock(), while
            // the block is still open.
            received = mixer->trackReceivedAudio (track);

            for (int channel = 0; channel < tape.getNumChannels(); ++channel)
                tape.copyFrom (channel, tapeBlock * renderBlockSize, mixer->getTrackBuffer (track), channel, 0,
                               renderBlockSize);

            mixer->endBlock();
        }

        /** Consecutive blocks from `startTicks`, recorded from the start of the tape. */
        void play (const TimelineAudioState* state, double startTicks, double ticksPerSample, int blocks)
        {
            // Start ticks are computed from the index, not accumulated, and they keep rising past
            // a loop end without wrapping. Block 2 from tick 0 at 0.25 ticks per sample starts at
            // tick 128.
            for (int index = 0; index < blocks; ++index)
                block (state, {startTicks + index * ticksPerSample * renderBlockSize, ticksPerSample}, index);
        }

        float at (int channel, int sample) const { return tape.getSample (channel, sample); }

        /** First sample of the tape's channel 0 that is not 0, or -1. */
        int firstSound() const
        {
            // A source frame whose value is 0 counts as silence here, so a test that looks for a
            // clip's start needs a source that is non-zero there.
            for (int sample = 0; sample < tape.getNumSamples(); ++sample)
                if (tape.getSample (0, sample) != 0.0f)
                    return sample;

            return -1;
        }

        std::unique_ptr<EngineMixer> mixer = std::make_unique<EngineMixer>();
        std::unique_ptr<EngineMixState> mix = std::make_unique<EngineMixState>();
        std::unique_ptr<TimelineAudioRenderer> renderer = std::make_unique<TimelineAudioRenderer>();
        juce::AudioBuffer<float> tape;
        bool received = false;
    };
} // namespace

//==============================================================================
TEST (TimelineAudioRendererTest, GainAndBalanceScaleTheTwoSides)
{
    // Positive pan lowers the left side and negative pan the right, while the other side keeps the
    // full gain. Gain 2 with pan 0.25 gives 0.5 * 2 * 0.75 = 0.75 on the left and 1.0 on the
    // right. Pan 3 behaves like pan 1.
    struct Case
    {
        float gain;
        float pan;
        float expectedLeft;
        float expectedRight;
    };

    // The clip plays a constant 0.5.
    const Case cases[] = {
        {0.0f, 0.0f, 0.0f, 0.0f},   {0.501187f, 0.0f, 0.2505935f, 0.2505935f},
        {1.0f, 0.5f, 0.25f, 0.5f},  {1.0f, -1.0f, 0.5f, 0.0f},
        {2.0f, 0.25f, 0.75f, 1.0f}, {1.0f, 3.0f, 0.0f, 0.5f},
    };

    for (const auto& c : cases)
    {
        Rig rig;
        auto entry = makeEntry (0, 960, 0, 4000, makeBuffer (1, 4000, constant (0.5f)));
        entry.gain = c.gain;
        entry.pan = c.pan;
        const auto state = stateWith (entry);

        rig.block (state.get(), {});
        // Holds for gain 0 as well: a silent clip still counts as audio received by the track.
        EXPECT_TRUE (rig.received) << c.gain << " " << c.pan;

        // The first, a middle and the last sample show that the level is constant over the block,
        // with no ramp at its start.
        for (const auto sample : {0, 100, renderBlockSize - 1})
        {
            EXPECT_FLOAT_EQ (rig.at (0, sample), c.expectedLeft) << c.gain << " " << c.pan;
            EXPECT_FLOAT_EQ (rig.at (1, sample), c.expectedRight) << c.gain << " " << c.pan;
        }
    }
}

// Goes the whole way from a WAV on disk through arrangement, publisher and renderer, where the
// other tests build the state by hand.
TEST (TimelineAudioRendererTest, ASongClipPlaysItsFileWithItsLevelAndPan)
{
    const auto file = test::writePadSampleWav ("timeline-render-song.wav", 2, 3000, engineRate, test::staircase());

    sequencer::SequencerArrangement arrangement;
    sequencer::ArrangementAudioAsset asset;
    asset.audioAssetId = 1;
    asset.sourceLengthSamples = 3000;
    asset.sourceSampleRate = engineRate;
    asset.numChannels = 2;
    asset.asset.packageRelativeAssetPath = file.getFullPathName().toStdString();
    ASSERT_TRUE (arrangement.addAudioAsset (asset));
    // Routed to track B, so the block below has to record track index 1 instead of the default 0.
    const auto lane = arrangement.addAudioLane (timelineAudioRendererTrackB, false);
    // Asset 1, start tick 16, length 96 ticks, then source frames from 200 with a length of 2000.
    // At four samples per tick the clip lasts 384 samples from sample 64, so it is still playing
    // when the block ends.
    const auto clip = arrangement.addAudioClip (lane, 1, 16, 96, 200, 2000);
    ASSERT_TRUE (arrangement.setAudioClipGainDb (clip, -6.0f));

    // The pan goes in through a JSON round trip. A juce::var refers to its DynamicObject by
    // reference count, so setting the property on the fetched clip changes `section` itself, and
    // readJson then loads it.
    auto section = arrangement.writeJson();
    section.getProperty ("AudioClips", {})[0].getDynamicObject()->setProperty ("panPercent", 50);
    ASSERT_TRUE (arrangement.readJson (section));

    TimelineAudioPublisher publisher;
    publisher.publish (arrangement,
                       [] (const domain::AudioAssetReference& reference)
                       { return juce::File (juce::String (reference.packageRelativeAssetPath)); },
                       {false, 0, 0, 3840});

    Rig rig;
    {
        test::ScopedRealtimeThread rendering;
        // The state from take() is used only before the matching release().
        rig.block (publisher.take(), {0.0, 0.25}, 0, 1);
        publisher.release();
    }

    // The clip starts at tick 16, 64 samples into the block, at source frame 200.
    const auto signal = test::staircase();
    EXPECT_TRUE (rig.received);
    EXPECT_EQ (rig.firstSound(), 64);

    for (const auto sample : {64, 65, 255})
    {
        // The clip's first sample, 64, plays source frame 200. Sample 255 therefore plays frame
        // 391.
        const auto frame = 200 + sample - 64;
        // -6 dB is a factor of 10^(-6/20) = 0.501187. The 50 percent pan halves the left side and
        // leaves the right at the clip's level.
        EXPECT_NEAR (rig.at (0, sample), 0.501187f * 0.5f * signal (0, frame), 1.0e-6f) << sample;
        EXPECT_NEAR (rig.at (1, sample), 0.501187f * signal (1, frame), 1.0e-6f) << sample;
    }
}

// The fade level follows the position within the clip, so it rises smoothly inside a block and is
// right when playback begins partway.
TEST (TimelineAudioRendererTest, FadesAreMeasuredInTicksOfTheClipFromItsSourcePosition)
{
    // 384 ticks at 4 samples per tick: 1536 source samples, fading in and out over 96 ticks.
    auto entry = makeEntry (0, 384, 0, 1536, makeBuffer (1, 1536, constant (1.0f)));
    entry.fadeInTicks = 96;
    entry.fadeOutTicks = 96;
    const auto state = stateWith (entry);

    // Seven blocks are 1792 samples, enough to run past the clip's end at sample 1536.
    Rig rig (2, 7);
    rig.play (state.get(), 0.0, 0.25, 7);

    // Levels are the distance in ticks to the nearer clip edge, divided by 96 and capped at 1.
    // Sample 4 is tick 1, giving 1/96; sample 1344 is tick 336, 48 ticks before the end, giving
    // 0.5; sample 1535 has a quarter tick left, giving 0.25/96.
    struct Point
    {
        int sample;
        float expected;
    };

    const Point points[] = {
        {0, 0.0f},    {4, 1.0f / 96.0f}, {192, 0.5f},           {383, 383.0f / 384.0f}, {384, 1.0f},
        {1152, 1.0f}, {1344, 0.5f},      {1535, 0.25f / 96.0f}, {1536, 0.0f},
    };

    for (const auto& point : points)
        EXPECT_NEAR (rig.at (0, point.sample), point.expected, 1.0e-6f) << point.sample;

    // Joining at tick 48 starts halfway up the fade.
    Rig joined;
    joined.block (state.get(), {48.0, 0.25});
    EXPECT_NEAR (joined.at (0, 0), 0.5f, 1.0e-6f);
}

// Output sample n plays frame 599 - n. Sample 256 is the first of the second block, so frame 343
// there shows the backward position carrying over the block boundary.
TEST (TimelineAudioRendererTest, ReverseReadsFromTheEndOfTheSourceRangeBackwards)
{
    // Source frames 100..599, forward they would be 100, 101, ...
    auto entry = makeEntry (0, 125, 100, 500, makeBuffer (1, 1000, rampSignal()));
    entry.reverse = true;
    const auto state = stateWith (entry);

    Rig rig (2, 3);
    rig.play (state.get(), 0.0, 0.25, 3);

    EXPECT_FLOAT_EQ (rig.at (0, 0), ramp (599));
    EXPECT_FLOAT_EQ (rig.at (0, 1), ramp (598));
    EXPECT_FLOAT_EQ (rig.at (0, 256), ramp (343));
    EXPECT_FLOAT_EQ (rig.at (0, 499), ramp (100));
    // 125 ticks are 500 samples, so the clip ends inside the second block; the rest must be silent
    // and the finished pass dropped.
    EXPECT_EQ (rig.at (0, 500), 0.0f);
    EXPECT_EQ (rig.renderer->getActivePlaybackCount(), 0);
}

// The transport ticks run on without wrapping, and the renderer has to map them into the loop. In
// the first case tick 1300 is tick 532 of the second pass and plays frame 20. Joining at tick 1400
// is tick 632 of that pass and plays frame 120.
TEST (TimelineAudioRendererTest, EachSongLoopPassReplaysThePartOfTheClipInsideTheLoop)
{
    // One tick per sample and one source frame per sample: the tape shows, tick by tick,
    // which source frame plays (or silence).
    struct Case
    {
        // Each case gives the expected sample as a function of the unwrapped tick. In the third
        // case the loop is entered from before its start: tick 768 wraps to tick 384, which lies
        // 128 ticks into the clip, so a repeat begins at frame 128 and falls silent after 256
        // ticks. That loop is one and a half blocks long, so passes also change in the middle of a
        // block.
        const char* what;
        std::int64_t loopStart;
        std::int64_t loopLength;
        std::int64_t clipStart;
        std::int64_t clipLength;
        int startTick;
        std::function<float (int tick)> expected;
    };

    const Case cases[] = {
        {"clip 512..1024 in loop 0..768 plays its first 256 ticks each pass", 0, 768, 512, 512, 0,
         [] (int tick)
         {
             const auto inPass = tick % 768;
             return inPass >= 512 ? ramp (inPass - 512) : 0.0f;
         }},
        {"the same, joining the second pass at tick 1400", 0, 768, 512, 512, 1400,
         [] (int tick)
         {
             const auto inPass = tick % 768;
             return inPass >= 512 ? ramp (inPass - 512) : 0.0f;
         }},
        {"clip 256..640 starting before loop 384..768 plays its head only in the first pass", 384, 384, 256, 384, 0,
         [] (int tick)
         {
             if (tick < 768)
                 return tick >= 256 && tick < 640 ? ramp (tick - 256) : 0.0f;

             const auto inPass = (tick - 768) % 384;
             return inPass < 256 ? ramp (128 + inPass) : 0.0f;
         }},
        {"clip longer than loop 0..768 restarts at every pass", 0, 768, 0, 1500, 0,
         [] (int tick) { return ramp (tick % 768); }},
    };

    constexpr int blocks = 9; // three passes of 768

    for (const auto& c : cases)
    {
        // Source length equals clip length, matching the one frame per tick that results from
        // playing at 1.0 ticks per sample.
        auto state =
            stateWith (makeEntry (c.clipStart, c.clipLength, 0, c.clipLength, makeBuffer (1, 2000, rampSignal())));
        state->loopEnabled = true;
        state->loopStartTick = c.loopStart;
        state->loopLengthTicks = c.loopLength;

        Rig rig (2, blocks);
        rig.play (state.get(), c.startTick, 1.0, blocks);

        auto mismatches = 0;

        // Stops after five mismatches, since one wrong offset would otherwise report a failure for
        // thousands of samples.
        for (int sample = 0; sample < blocks * renderBlockSize && mismatches < 5; ++sample)
        {
            const auto expected = c.expected (c.startTick + sample);

            // Exact comparison works because the ramp values are exact in float and the read
            // positions are whole frames.
            if (rig.at (0, sample) != expected)
            {
                ++mismatches;
                ADD_FAILURE() << c.what << ": tick " << c.startTick + sample << " plays "
                              << rig.at (0, sample) * 65536.0f << " instead of " << expected * 65536.0f;
            }
        }

        // No pass is left over from a pass that ended.
        EXPECT_LE (rig.renderer->getActivePlaybackCount(), 1) << c.what;
    }
}

// The step is 44100 / 48000 = 0.91875 source frames per output sample. Positions fall between
// frames, and on a ramp linear interpolation gives exactly the value of the fractional position.
TEST (TimelineAudioRendererTest, AFileAtAnotherRateIsSteppedAtTheRatioOfTheRates)
{
    const auto state = stateWith (makeEntry (0, 1000, 0, 10000, makeBuffer (1, 10000, rampSignal()), 44100.0));

    Rig rig (2, 2);
    rig.block (state.get(), {0.0, 0.25}, 0);
    // One block advances the position by 235.2 frames. The fraction has to survive into the next
    // block, or samples 256 and later would be off.
    EXPECT_NEAR (rig.renderer->getPlayback (0).position, 256 * 0.91875, 1.0e-9);
    rig.block (state.get(), {64.0, 0.25}, 1);

    // Samples 255, 256 and 257 straddle the block boundary, where a lost or repeated step would
    // show.
    for (const auto sample : {0, 1, 2, 3, 255, 256, 257, 511})
        EXPECT_NEAR (rig.at (0, sample), ramp (sample * 0.91875), 1.0e-7f) << sample;
}

// A block starting inside the clip joins at the matching source frame; one starting before it
// waits for the clip's own sample. The source starts at frame 50, not 0, so the first sound is
// non-zero and firstSound() can find it.
TEST (TimelineAudioRendererTest, PlaybackJoinsMidClipOrStartsAtTheClipsSample)
{
    // Clip at ticks 100..500 playing source frames 50..1649 at four samples per tick.
    const auto state = stateWith (makeEntry (100, 400, 50, 1600, makeBuffer (1, 2000, rampSignal())));

    // From tick 200 the frame is 50 + 100 * 4 = 450. From tick 90.1 the clip is 39.6 samples away:
    // it starts at sample 40 and still at frame 50, not at a fraction. Tick 499.9 gives 50 + 399.9
    // * 4 = 1649.6. Tick 500 is silent because the end is exclusive, and a block from tick 0 ends
    // at 64, before the clip.
    struct Case
    {
        double startTicks;
        int expectedFirstSound;
        double expectedFrame;
    };

    const Case cases[] = {
        {100.0, 0, 50.0},   {200.0, 0, 450.0}, {90.0, 40, 50.0}, {90.1, 40, 50.0},
        {499.9, 0, 1649.6}, {500.0, -1, 0.0},  {600.0, -1, 0.0}, {0.0, -1, 0.0},
    };

    for (const auto& c : cases)
    {
        Rig rig (2, 1);
        rig.block (state.get(), {c.startTicks, 0.25});
        EXPECT_EQ (rig.firstSound(), c.expectedFirstSound) << c.startTicks;
        // A block in which the clip does not sound must leave the track unmarked, not mark it with
        // silence.
        EXPECT_EQ (rig.received, c.expectedFirstSound >= 0) << c.startTicks;

        if (c.expectedFirstSound >= 0)
        {
            EXPECT_NEAR (rig.at (0, c.expectedFirstSound), ramp (c.expectedFrame), 1.0e-7f) << c.startTicks;
        }
    }
}

// The first block plays frames 50 to 305, so a continuing pass goes on at 306. A fresh join at
// tick 300 would read 50 + 200 * 4 = 850, which makes the two outcomes easy to tell apart.
TEST (TimelineAudioRendererTest, APassContinuesUnlessItsClipChanged)
{
    // Clip at ticks 100..500 playing source frames 50..1649.
    const auto entry = makeEntry (100, 400, 50, 1600, makeBuffer (1, 2000, rampSignal()));

    struct Case
    {
        const char* what;
        // Gain may change under a running pass, while source start and direction restart it. With
        // the start moved to 60 the join is 60 + 800 = 860; reversed it is 1649 - 800 = 849.
        std::function<void (TimelineAudioClipEntry&)> edit;
        float expected;
    };

    // The second block starts at tick 300 without a locate: a pass that continues keeps its
    // own position (frame 306); a restarted one joins where tick 300 lies in the source.
    const Case cases[] = {
        {"unchanged", [] (TimelineAudioClipEntry&) {}, ramp (306)},
        {"gain only", [] (TimelineAudioClipEntry& e) { e.gain = 0.5f; }, 0.5f * ramp (306)},
        {"source start", [] (TimelineAudioClipEntry& e) { e.sourceStartSample = 60; }, ramp (860)},
        {"reversed", [] (TimelineAudioClipEntry& e) { e.reverse = true; }, ramp (849)},
    };

    for (const auto& c : cases)
    {
        const auto first = stateWith (entry);
        auto edited = entry;
        c.edit (edited);
        const auto second = stateWith (edited);

        Rig rig (2, 2);
        rig.block (first.get(), {100.0, 0.25}, 0);
        // The tick jumps from 164 to 300 with no reset() in between, so the renderer must decide
        // from the clip entry alone whether to continue.
        rig.block (second.get(), {300.0, 0.25}, 1);
        EXPECT_NEAR (rig.at (0, renderBlockSize), c.expected, 1.0e-7f) << c.what;
        EXPECT_EQ (rig.renderer->getActivePlaybackCount(), 1) << c.what;
    }
}

// The second block follows directly on the first, so an unedited state would keep the clip
// sounding; the edit is what ends the pass.
TEST (TimelineAudioRendererTest, AClipWithoutItsTrackOrGoneFromTheStateStopsPlaying)
{
    const auto entry = makeEntry (0, 400, 0, 1600, makeBuffer (1, 2000, rampSignal()));

    struct Case
    {
        const char* what;
        std::function<void (TimelineAudioState&)> edit;
    };

    const Case cases[] = {
        {"clip removed", [] (TimelineAudioState& s) { s.clipCount = 0; }},
        {"clip replaced by another",
         [] (TimelineAudioState& s)
         {
             s.entries[0].audioClipId = clipId + 1;
             s.entries[0].buffer = nullptr;
         }},
        {"route to no track", [] (TimelineAudioState& s) { s.entries[0].outputRouteId = 999; }},
        {"route to a track past the count", [] (TimelineAudioState& s) { s.entries[0].outputRouteId = 555; }},
    };

    for (const auto& c : cases)
    {
        const auto first = stateWith (entry);
        auto second = stateWith (entry);
        c.edit (*second);

        Rig rig (2, 2);
        // Slot 5 holds a real id, but audioTrackCount stays at 2. A route lookup has to stop at
        // the count, or route 555 would find this slot.
        rig.mix->audioTracks[5].trackId = 555;
        rig.mixer->publishMixState (*rig.mix, false);

        rig.block (first.get(), {}, 0);
        ASSERT_EQ (rig.renderer->getActivePlaybackCount(), 1) << c.what;
        rig.block (second.get(), {64.0, 0.25}, 1);
        EXPECT_EQ (rig.renderer->getActivePlaybackCount(), 0) << c.what;
        EXPECT_FALSE (rig.received) << c.what;
        // Checks the second block on all tape channels, not just the first.
        EXPECT_EQ (rig.tape.getMagnitude (renderBlockSize, renderBlockSize), 0.0f) << c.what;
    }
}

// Each case takes away one precondition for rendering. The pass has to be dropped as well as
// silenced, so that it cannot resume later from an old position.
TEST (TimelineAudioRendererTest, ABlockThatCannotPlayClipsResetsEveryPass)
{
    const auto state = stateWith (makeEntry (0, 4000, 0, 16000, makeBuffer (1, 16000, constant (0.5f))));

    struct Case
    {
        const char* what;
        bool withState;
        BlockSettings settings;
    };

    BlockSettings base;
    base.startTicks = 64.0;

    // Copies the base settings and applies one edit, so a case differs from a playable second
    // block in a single field.
    const auto with = [base] (const std::function<void (BlockSettings&)>& edit)
    {
        auto settings = base;
        edit (settings);
        return settings;
    };

    const Case cases[] = {
        {"no published state", false, base},
        {"no mix state", true, with ([] (BlockSettings& s) { s.withMixState = false; })},
        {"timeline audio disabled", true, with ([] (BlockSettings& s) { s.enabled = false; })},
        {"transport not playing", true, with ([] (BlockSettings& s) { s.playing = false; })},
        {"no tick rate", true, with ([] (BlockSettings& s) { s.ticksPerSample = 0.0; })},
        {"no sample rate", true, with ([] (BlockSettings& s) { s.sampleRate = 0.0; })},
        {"no prepared channels", true, with ([] (BlockSettings& s) { s.channels = 0; })},
    };

    for (const auto& c : cases)
    {
        Rig rig (2, 2);
        rig.block (state.get(), {}, 0);
        // Guards the test itself: without a pass running after the first block, the zero count
        // below would prove nothing.
        ASSERT_EQ (rig.renderer->getActivePlaybackCount(), 1) << c.what;

        // Null stands for having no published state. The settings start at tick 64, right where
        // the first block ended.
        rig.block (c.withState ? state.get() : nullptr, c.settings, 1);
        EXPECT_EQ (rig.renderer->getActivePlaybackCount(), 0) << c.what;
        EXPECT_FALSE (rig.received) << c.what;
        EXPECT_EQ (rig.tape.getMagnitude (renderBlockSize, renderBlockSize), 0.0f) << c.what;
    }
}

// Track channels beyond the source's count repeat its last channel, and surplus source channels
// are dropped rather than mixed in.
TEST (TimelineAudioRendererTest, SourceChannelsMapOntoTheTrackChannels)
{
    // A mono track ignores pan: pan 1 would silence a left side, yet source channel 0 arrives at
    // its full 0.125. With four track channels and pan 0.5 just channel 0 is lowered, to 0.125 *
    // 0.5 = 0.0625, while channels 1 to 3 carry the second source channel at 0.25.
    struct Case
    {
        int trackChannels;
        int sourceChannels;
        float pan;
        std::vector<float> expected;
    };

    // Source channel c holds (c + 1) / 8.
    const Case cases[] = {
        {2, 1, 0.0f, {0.125f, 0.125f}},
        {2, 2, 0.0f, {0.125f, 0.25f}},
        {2, 3, 0.0f, {0.125f, 0.25f}},
        {1, 2, 1.0f, {0.125f}},
        {4, 2, 0.5f, {0.0625f, 0.25f, 0.25f, 0.25f}},
    };

    for (const auto& c : cases)
    {
        auto entry = makeEntry (0, 960, 0, 4000,
                                makeBuffer (c.sourceChannels, 4000,
                                            [] (int channel, int) { return static_cast<float> (channel + 1) / 8.0f; }));
        entry.pan = c.pan;
        const auto state = stateWith (entry);

        Rig rig (c.trackChannels, 1);
        rig.block (state.get(), {});

        for (int channel = 0; channel < c.trackChannels; ++channel)
            EXPECT_FLOAT_EQ (rig.at (channel, 10), c.expected[static_cast<std::size_t> (channel)])
                << c.trackChannels << " track channels, " << c.sourceChannels << " source channels, channel "
                << channel;
    }
}

// Shows that reset() makes an unchanged clip join afresh, where it would otherwise have continued
// its pass.
TEST (TimelineAudioRendererTest, ResetForgetsEveryPass)
{
    const auto state = stateWith (makeEntry (0, 400, 0, 1600, makeBuffer (1, 2000, rampSignal())));

    Rig rig (2, 2);
    rig.block (state.get(), {}, 0);
    ASSERT_EQ (rig.renderer->getActivePlaybackCount(), 1);

    // After a locate the engine resets: the clip joins again at the block's own position.
    rig.renderer->reset();
    EXPECT_EQ (rig.renderer->getActivePlaybackCount(), 0);
    rig.block (state.get(), {200.0, 0.25}, 1);
    // Tick 200 is 800 samples into the clip, so frame 800 plays. A pass kept from the first block
    // would have gone on at frame 256.
    EXPECT_FLOAT_EQ (rig.at (0, renderBlockSize), ramp (800));
}

} // namespace qo::audio
