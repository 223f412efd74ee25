/*
 * Plays a song timeline through a prepared engine and checks in which block, and for audio at
 * which sample, the result is heard. The fixture constructor publishes a mix with one track; each
 * test then edits the arrangement, rebuilds the timeline schedule, starts from tick 0 and renders
 * block by block. Audio clips need one more publish, with a resolver that maps an asset to a file.
 * Results are read from the rendered outputs and from the note counters of the test host.
 */
#include "audio/engine/PadAuditionEngine.h"

#include "tests/audio/support/PadAuditionEngineTestAccess.h"
#include "tests/audio/support/PadSampleTestFiles.h"
#include "tests/audio/support/PreparedEngineTest.h"

#include <gtest/gtest.h>

namespace qo::audio
{
namespace
{
    constexpr std::uint64_t trackId = 42;

    /** The song timeline with one audio track (id 42) in the mix. */
    class PadAuditionEngineSongTest : public test::PreparedEngineTest
    {
    protected:
        // With the default empty key the track has no instrument plugin; any other key gives it
        // one under that slot key. The mix is published here, so the track is in place before a
        // test adds lanes or clips for its id.
        explicit PadAuditionEngineSongTest (const std::string& instrumentKey = {})
        {
            auto mix = std::make_unique<EngineMixState>();
            mix->audioTrackCount = 1;
            mix->audioTracks[0].trackId = trackId;
            mix->audioTracks[0].instrumentSlotKey = instrumentKey;

            if (! instrumentKey.empty())
                mix->audioTracks[0].instrumentPlugin = test::completeTestPlugin();

            engine->publishMixState (*mix, false);
        }
    };

    TEST_F (PadAuditionEngineSongTest, AnAudioClipPlaysIntoItsTrackFromItsStart)
    {
        const auto file = test::writePadSampleWav ("song-clip.wav", 2, 48000, 48000.0, test::loudConstant());

        auto& arrangement = engine->getArrangement();
        sequencer::ArrangementAudioAsset asset;
        asset.audioAssetId = 7;
        asset.sourceLengthSamples = 48000;
        asset.sourceSampleRate = 48000.0;
        asset.numChannels = 2;
        asset.asset.packageRelativeAssetPath = "assets/song-clip.wav";
        // The clip below refers to this asset by its id 7, so the asset goes in first.
        ASSERT_TRUE (arrangement.addAudioAsset (asset));
        const auto lane = arrangement.addAudioLane (trackId, false);
        // Tick 100 is sample 25000: block 195, offset 40.
        ASSERT_NE (arrangement.addAudioClip (lane, 7, 100, 384, 0, 48000), 0u);

        ASSERT_TRUE (engine->rebuildTimelineSchedule());
        engine->publishTimelineAudioClips ([&file] (const domain::AudioAssetReference&) { return file; });
        ASSERT_NE (PadAuditionEngineTestAccess::getTimelineAudio (*engine).getPublishedState(), nullptr);
        EXPECT_EQ (PadAuditionEngineTestAccess::getTimelineAudio (*engine).getPublishedState()->clipCount, 1);

        engine->playFromTick (0);

        // Tick 100 at sample 25000 makes 250 samples a tick, and a block is 128 samples. 195 * 128
        // = 24960, so blocks 0 to 194 lie wholly before the clip and must be exactly silent.
        for (int n = 0; n < 195; ++n)
        {
            renderBlock();
            ASSERT_EQ (outputs.peak(), 0.0f) << n;
        }

        renderBlock();
        // Samples 39 and 40 of this block are 24999 and 25000 of the song, so a start that is off
        // by one sample fails here.
        EXPECT_EQ (outputs.get (0, 39), 0.0f);
        EXPECT_NE (outputs.get (0, 40), 0.0f);

        // The empty resolver withdraws the clips.
        engine->publishTimelineAudioClips ({});
        EXPECT_EQ (PadAuditionEngineTestAccess::getTimelineAudio (*engine).getPublishedState(), nullptr);
    }

    class PadAuditionEngineInstrumentSongTest : public PadAuditionEngineSongTest
    {
    protected:
        PadAuditionEngineInstrumentSongTest()
            : PadAuditionEngineSongTest ("instrument-42")
        {
        }
    };

    TEST_F (PadAuditionEngineInstrumentSongTest, AMidiClipNotePlaysOnItsInstrumentTrackAndEnds)
    {
        auto& arrangement = engine->getArrangement();
        const auto clip = arrangement.addMidiClip (trackId, 0, 384);
        ASSERT_NE (clip, 0u);
        ASSERT_NE (arrangement.addMidiNote (clip, 10, 20, 64, 100), 0u);

        ASSERT_TRUE (engine->rebuildTimelineSchedule());
        engine->playFromTick (0);

        // The note spans ticks 10..30: blocks 19..58.
        for (int n = 0; n < 20; ++n)
            renderBlock();

        // Tick 10 is sample 2500, and 2500 / 128 = 19.5, so the twentieth render (block 19) starts
        // the note. Tick 30 is sample 7500, in block 58, which the second loop reaches.
        EXPECT_EQ (host.noteOns.load(), 1);
        EXPECT_EQ (host.noteOffs.load(), 0);

        for (int n = 20; n < 60; ++n)
            renderBlock();

        EXPECT_EQ (host.noteOffs.load(), 1);
    }

    // The note lasts 384 ticks, which is 96000 samples or 750 blocks. Within the two blocks
    // rendered here, its note-off can therefore only come from stop().
    TEST_F (PadAuditionEngineInstrumentSongTest, StoppingReleasesTheScheduledInstrumentNote)
    {
        auto& arrangement = engine->getArrangement();
        const auto clip = arrangement.addMidiClip (trackId, 0, 384);
        ASSERT_NE (arrangement.addMidiNote (clip, 0, 384, 64, 100), 0u);

        ASSERT_TRUE (engine->rebuildTimelineSchedule());
        engine->playFromTick (0);
        renderBlock();
        ASSERT_EQ (host.noteOns.load(), 1);

        engine->stop();
        renderBlock();
        EXPECT_EQ (host.noteOffs.load(), 1);
    }
} // namespace
} // namespace qo::audio
