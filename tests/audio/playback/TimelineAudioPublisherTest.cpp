/*
 * Checks how the clips of an arrangement become a state that a rendering thread can claim while
 * newer states are being published. A full publication resolves each clip's file, loads it through
 * a cache and writes a new state; quick edits for gain, fades, solo and loop build on the
 * published state without reading files. Small real audio files and a resolver that maps stored
 * paths back to files drive this. The tests follow the path from clip to published entry, then the
 * lifetime of cached buffers, and end with a claim held across publications and a reader running
 * beside the writer.
 */
#include "audio/playback/TimelineAudioPublisher.h"

#include "domain/ThreadContract.h"
#include "sequencer/SequencerArrangement.h"
#include "tests/audio/support/PadSampleTestFiles.h"
#include "tests/support/RealtimeAllocationGuard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace qo::audio
{
namespace
{
    // Output ids used as lane routes. They are non-zero because a lane with route 0 has no output
    // and its clips are left out.
    constexpr std::uint64_t trackA = 501;
    constexpr std::uint64_t trackB = 502;

    // Writes a real audio file whose samples come from test::staircase(), so a test can compute
    // the value expected at a channel and frame. The prefix keeps these files apart from others in
    // the shared folder.
    juce::File writeClipWav (const juce::String& name, int channels, int frames, double rate)
    {
        return test::writePadSampleWav ("timeline-" + name, channels, frames, rate, test::staircase());
    }

    /**
        An arrangement whose assets name their files by full path, and the resolver
        that maps them back; a path that is empty or names nothing resolves to nothing.
    */
    struct Song
    {
        /** A new asset for the file (claiming `assetFrames`, or the file's own frame count). */
        std::uint64_t addAsset (const juce::File& file, std::int64_t assetFrames, double assetRate = 48000.0)
        {
            sequencer::ArrangementAudioAsset asset;
            // Counts up from 1, so two assets for the same file still get different ids.
            asset.audioAssetId = nextAssetId++;
            // The claimed length may differ from the file. Tests use this to check range limits
            // and to make one file count as two cache entries.
            asset.sourceLengthSamples = assetFrames;
            asset.sourceSampleRate = assetRate;
            // Claimed even for mono files, so a published buffer with one channel must have got
            // its count from the file.
            asset.numChannels = 2;
            asset.asset.packageRelativeAssetPath = file.getFullPathName().toStdString();
            EXPECT_TRUE (arrangement.addAudioAsset (asset));
            return asset.audioAssetId;
        }

        // Returns the lane that feeds this output and creates it on first use. Clips for the same
        // output therefore share a lane, and a test can call it again later to look up the lane
        // id.
        std::uint64_t laneFor (std::uint64_t outputTrackId)
        {
            for (const auto& lane : arrangement.audioLanes())
                if (lane.outputRouteId == outputTrackId)
                    return lane.audioLaneId;

            return arrangement.addAudioLane (outputTrackId, false);
        }

        // Adds a clip on the output's lane. Id 0 means the arrangement refused it, which is
        // reported here so that a later mismatch is not mistaken for a publishing error.
        std::uint64_t addClip (std::uint64_t outputTrackId, std::uint64_t assetId, sequencer::Tick start,
                               sequencer::Tick length, std::int64_t sourceStart, std::int64_t sourceLength)
        {
            const auto id =
                arrangement.addAudioClip (laneFor (outputTrackId), assetId, start, length, sourceStart, sourceLength);
            EXPECT_NE (id, 0u);
            return id;
        }

        // The returned function captures nothing, so it does not depend on the Song staying alive.
        TimelineAudioPublisher::Resolver resolver() const
        {
            return [] (const domain::AudioAssetReference& reference)
            {
                const auto path = juce::String (reference.packageRelativeAssetPath);
                // An empty path yields an empty File instead of being handed to the path
                // constructor, which expects an absolute path.
                return path.isEmpty() ? juce::File() : juce::File (path);
            };
        }

        sequencer::SequencerArrangement arrangement;
        std::uint64_t nextAssetId = 1;
    };

    // Values in order: loop active, loop start, loop length, song end. With the loop inactive the
    // published length is the song end, so a different songEnd gives each publication a
    // recognisable length.
    TimelineLoopValues noLoop (sequencer::Tick songEnd = 3840)
    {
        return {false, 0, 0, songEnd};
    }

    // Lists the ids in entry order. The result is also empty when no state is published, so tests
    // that care about the difference check getPublishedState() as well.
    std::vector<std::uint64_t> publishedClipIds (const TimelineAudioPublisher& publisher)
    {
        std::vector<std::uint64_t> ids;

        if (const auto* state = publisher.getPublishedState())
            for (int index = 0; index < state->clipCount; ++index)
                ids.push_back (state->entries[static_cast<std::size_t> (index)].audioClipId);

        return ids;
    }

    // Looks through every entry, not just the count, because an entry beyond clipCount that still
    // held a buffer would keep its samples in memory.
    bool isEmpty (const TimelineAudioState& state)
    {
        for (const auto& entry : state.entries)
            if (entry.audioClipId != 0 || entry.buffer != nullptr || entry.filePath.isNotEmpty())
                return false;

        return state.clipCount == 0;
    }

    // The rendering side's claim, taken and given back on the test's own thread
    // between publications.
    const TimelineAudioState* takeAsRenderer (TimelineAudioPublisher& publisher)
    {
        // The rendering role lasts until this function returns, so the test can go on publishing
        // from the same thread. The returned pointer is to be used only until releaseAsRenderer()
        // is called.
        const qo::domain::ScopedRenderingThread rendering;
        return publisher.take();
    }

    // Ends the claim. It is also called after a take that returned null, so each take has its
    // release.
    void releaseAsRenderer (TimelineAudioPublisher& publisher)
    {
        const qo::domain::ScopedRenderingThread rendering;
        publisher.release();
    }
} // namespace

//==============================================================================
TEST (TimelineAudioPublisherTest, PublishesEachPlayableClipWithItsRouteRangeAndLoadedFile)
{
    const auto stereo = writeClipWav ("publish-stereo.wav", 2, 4000, 44100.0);
    const auto mono = writeClipWav ("publish-mono.wav", 1, 2000, 48000.0);
    Song song;
    // The stated rate matches the file; the mono asset below relies on the default of 48000.
    const auto stereoAsset = song.addAsset (stereo, 4000, 44100.0);
    const auto monoAsset = song.addAsset (mono, 2000);

    const auto first = song.addClip (trackA, stereoAsset, 0, 384, 100, 3000);
    const auto second = song.addClip (trackB, monoAsset, 96, 192, 0, 2000);
    // Uses the same asset as the first clip but on the other track, so sharing of buffers is
    // tested across lanes.
    const auto third = song.addClip (trackB, stereoAsset, 768, 96, 0, 500);
    ASSERT_TRUE (song.arrangement.setAudioClipFades (first, 24, 48));
    ASSERT_TRUE (song.arrangement.setAudioClipReverse (second, true));

    TimelineAudioPublisher publisher;
    publisher.publish (song.arrangement, song.resolver(), noLoop());

    const auto* state = publisher.getPublishedState();
    ASSERT_NE (state, nullptr);
    ASSERT_EQ (state->clipCount, 3);
    // Track A's clip comes first, followed by track B's clips at ticks 96 and 768.
    EXPECT_EQ (publishedClipIds (publisher), (std::vector<std::uint64_t>{first, second, third}));

    const auto& a = state->entries[0];
    EXPECT_EQ (a.audioLaneId, song.laneFor (trackA));
    EXPECT_EQ (a.outputRouteId, trackA);
    EXPECT_EQ (a.timelineStartTick, 0);
    EXPECT_EQ (a.timelineLengthTicks, 384);
    EXPECT_EQ (a.sourceStartSample, 100);
    EXPECT_EQ (a.sourceLengthSamples, 3000);
    EXPECT_EQ (a.fadeInTicks, 24);
    EXPECT_EQ (a.fadeOutTicks, 48);
    // The clip was given no level or pan, so its gain is 1 and its pan is centred.
    EXPECT_FLOAT_EQ (a.gain, 1.0f);
    EXPECT_FLOAT_EQ (a.pan, 0.0f);
    EXPECT_FALSE (a.reverse);
    EXPECT_EQ (a.filePath, stereo.getFullPathName());
    EXPECT_DOUBLE_EQ (a.fileSampleRate, 44100.0);
    ASSERT_NE (a.buffer, nullptr);
    EXPECT_EQ (a.buffer->getNumChannels(), 2);
    EXPECT_EQ (a.buffer->getNumSamples(), 4000);
    // Compares one sample of the second channel with the function that generated the file, which
    // would reveal swapped channels or shifted frames.
    EXPECT_EQ (a.buffer->getSample (1, 7), test::staircase() (1, 7));

    const auto& b = state->entries[1];
    EXPECT_EQ (b.outputRouteId, trackB);
    // The reverse flag is passed on as a flag.
    EXPECT_TRUE (b.reverse);
    EXPECT_DOUBLE_EQ (b.fileSampleRate, 48000.0);
    ASSERT_NE (b.buffer, nullptr);
    EXPECT_EQ (b.buffer->getNumChannels(), 1);

    // One file, one load, one buffer, whatever number of clips play it.
    EXPECT_EQ (state->entries[2].buffer, a.buffer);
    EXPECT_EQ (publisher.getCacheSize(), 2);
    EXPECT_EQ (publisher.getFileLoadCount(), 2u);

    // Entries after the last one in use are empty, with the neutral gain.
    EXPECT_EQ (state->entries[3].audioClipId, 0u);
    EXPECT_EQ (state->entries[3].buffer, nullptr);
    EXPECT_FLOAT_EQ (state->entries[3].gain, 1.0f);
}

// Gain is 10 to the power of dB / 20, so -6 dB gives 0.501187 and 24 dB gives 15.848932. The
// lowest level, -96 dB, is treated as silence and gives 0 instead of a tiny factor. Pan percent is
// divided by 100.
TEST (TimelineAudioPublisherTest, ClipLevelAndPanBecomeLinearGainAndBalance)
{
    const auto file = writeClipWav ("publish-levels.wav", 2, 1000, 48000.0);

    struct Case
    {
        float gainDb;
        int panPercent;
        float expectedGain;
        float expectedPan;
    };

    const Case cases[] = {
        {-96.0f, 0, 0.0f, 0.0f},
        {-6.0f, 50, 0.501187f, 0.5f},
        {0.0f, -100, 1.0f, -1.0f},
        {24.0f, 100, 15.848932f, 1.0f},
    };

    for (const auto& c : cases)
    {
        Song song;
        const auto clip = song.addClip (trackA, song.addAsset (file, 1000), 0, 96, 0, 1000);
        ASSERT_TRUE (song.arrangement.setAudioClipGainDb (clip, c.gainDb));

        // Pan is only ever set by loading a song, so it goes through the song's own format.
        auto section = song.arrangement.writeJson();
        // Changes the section in place: the var returned by getProperty refers to the same
        // reference-counted object as the one inside section. The song holds a single clip, so
        // index 0 is that clip.
        section.getProperty ("AudioClips", {})[0].getDynamicObject()->setProperty ("panPercent", c.panPercent);
        ASSERT_TRUE (song.arrangement.readJson (section));

        TimelineAudioPublisher publisher;
        publisher.publish (song.arrangement, song.resolver(), noLoop());
        ASSERT_NE (publisher.getPublishedState(), nullptr);
        const auto& entry = publisher.getPublishedState()->entries[0];
        EXPECT_NEAR (entry.gain, c.expectedGain, 1.0e-5f) << c.gainDb;
        EXPECT_FLOAT_EQ (entry.pan, c.expectedPan) << c.panPercent;
    }
}

// The start is limited to the last frame of the loaded file and the length to what remains, with
// at least one frame left. A start of 600 in 500 frames becomes 499 with length 1, and 100 plus
// 900 becomes 100 plus 400.
TEST (TimelineAudioPublisherTest, SourceRangeIsBoundedByTheFileActuallyLoaded)
{
    // The asset says 1000 frames; the file on disk holds 500.
    const auto file = writeClipWav ("publish-shorter.wav", 1, 500, 48000.0);

    struct Case
    {
        std::int64_t sourceStart;
        std::int64_t sourceLength;
        std::int64_t expectedStart;
        std::int64_t expectedLength;
    };

    const Case cases[] = {
        {0, 1000, 0, 500},
        {100, 900, 100, 400},
        {600, 400, 499, 1},
        {20, 30, 20, 30},
    };

    for (const auto& c : cases)
    {
        Song song;
        // The asset claims 1000 frames, so the arrangement accepts ranges that the shorter file
        // cannot fill.
        song.addClip (trackA, song.addAsset (file, 1000), 0, 96, c.sourceStart, c.sourceLength);

        TimelineAudioPublisher publisher;
        publisher.publish (song.arrangement, song.resolver(), noLoop());
        ASSERT_EQ (publisher.getPublishedState()->clipCount, 1);
        const auto& entry = publisher.getPublishedState()->entries[0];
        EXPECT_EQ (entry.sourceStartSample, c.expectedStart) << c.sourceStart;
        EXPECT_EQ (entry.sourceLengthSamples, c.expectedLength) << c.sourceStart;
    }
}

// An active loop publishes its own start and length, with the length raised to at least 6 ticks.
// An inactive one keeps its start but publishes the song end as length, so {false, 384, 768, 3000}
// gives start 384 and length 3000.
TEST (TimelineAudioPublisherTest, LoopValuesFollowTheSongLoopOrTheSongEnd)
{
    const auto file = writeClipWav ("publish-loop.wav", 1, 1000, 48000.0);

    struct Case
    {
        const char* what;
        TimelineLoopValues loop;
        std::int64_t expectedStart;
        std::int64_t expectedLength;
        bool expectedEnabled;
    };

    const Case cases[] = {
        {"active loop", {true, 0, 768, 3000}, 0, 768, true},
        {"active custom loop", {true, 384, 1536, 3000}, 384, 1536, true},
        {"active loop shorter than six ticks", {true, 0, 2, 3000}, 0, 6, true},
        {"inactive loop plays to the song end", {false, 384, 768, 3000}, 384, 3000, false},
        {"inactive loop of an empty song", {false, 0, 768, 0}, 0, 0, false},
    };

    Song song;
    // One arrangement serves every case, since the loop is passed in separately and publishing
    // leaves the song as it is.
    const auto clip = song.addClip (trackA, song.addAsset (file, 1000), 0, 96, 0, 1000);

    for (const auto& c : cases)
    {
        TimelineAudioPublisher publisher;
        publisher.publish (song.arrangement, song.resolver(), c.loop);
        const auto* state = publisher.getPublishedState();
        ASSERT_NE (state, nullptr) << c.what;
        EXPECT_EQ (state->loopStartTick, c.expectedStart) << c.what;
        EXPECT_EQ (state->loopLengthTicks, c.expectedLength) << c.what;
        EXPECT_EQ (state->loopEnabled, c.expectedEnabled) << c.what;

        // Republishing the loop alone computes the same values and keeps the clips, without a file read.
        TimelineAudioPublisher edited;
        // A song end of 999 matches none of the expected lengths, so the checks below pass only if
        // the loop values were really replaced.
        edited.publish (song.arrangement, song.resolver(), noLoop (999));
        const auto loads = edited.getFileLoadCount();
        // Taken before the edit, because a republished state must go into another slot than the
        // one a reader may already be using.
        const auto previousIndex = edited.getPublishedIndex();
        edited.publishLoopState (c.loop);
        const auto* republished = edited.getPublishedState();
        ASSERT_NE (republished, nullptr) << c.what;
        EXPECT_NE (edited.getPublishedIndex(), previousIndex) << c.what;
        EXPECT_EQ (republished->loopStartTick, c.expectedStart) << c.what;
        EXPECT_EQ (republished->loopLengthTicks, c.expectedLength) << c.what;
        EXPECT_EQ (republished->loopEnabled, c.expectedEnabled) << c.what;
        EXPECT_EQ (publishedClipIds (edited), std::vector<std::uint64_t>{clip}) << c.what;
        // The loop edit must carry the buffers over too, otherwise the clips would keep their ids
        // but have nothing to play.
        EXPECT_NE (republished->entries[0].buffer, nullptr) << c.what;
        EXPECT_EQ (edited.getFileLoadCount(), loads) << c.what;
    }

    TimelineAudioPublisher nothingPublished;
    // A loop edit starts from the published state. With none there it publishes nothing, and does
    // not create a state without clips.
    nothingPublished.publishLoopState ({true, 0, 768, 3000});
    EXPECT_EQ (nothingPublished.getPublishedState(), nullptr);
}

// Covers the reasons for leaving out a clip: muted, no output, missing file, unreadable file,
// empty path and a folder in place of a file. Playable clips stand before and after them, so one
// bad clip must not end the pass over the song.
TEST (TimelineAudioPublisherTest, ClipsThatCannotPlayAreLeftOutSilently)
{
    const auto good = writeClipWav ("publish-good.wav", 2, 1000, 48000.0);
    const auto unreadable = test::padSampleFolder().getChildFile ("timeline-publish-unreadable.wav");
    // The file exists and can be opened, but its content is text, so the failure comes when it is
    // read as audio.
    ASSERT_TRUE (unreadable.replaceWithText ("not audio at all"));
    const auto missing = test::padSampleFolder().getChildFile ("timeline-publish-missing.wav");
    // Removes any copy left by an earlier run, since the folder is not private to this test.
    missing.deleteFile();

    Song song;
    const auto goodAsset = song.addAsset (good, 1000);
    const auto before = song.addClip (trackA, goodAsset, 0, 96, 0, 1000);

    const auto muted = song.addClip (trackA, goodAsset, 10, 96, 0, 1000);
    ASSERT_TRUE (song.arrangement.setAudioClipMuted (muted, true));

    // Added directly and not through laneFor(), to get a lane whose output is 0.
    const auto unrouted = song.arrangement.addAudioLane (0, false);
    ASSERT_NE (song.arrangement.addAudioClip (unrouted, goodAsset, 20, 96, 0, 1000), 0u);

    song.addClip (trackA, song.addAsset (missing, 1000), 30, 96, 0, 1000);
    song.addClip (trackA, song.addAsset (unreadable, 1000), 40, 96, 0, 1000);
    song.addClip (trackA, song.addAsset (juce::File(), 1000), 50, 96, 0, 1000);
    song.addClip (trackA, song.addAsset (test::padSampleFolder(), 1000), 60, 96, 0, 1000);

    const auto after = song.addClip (trackB, goodAsset, 70, 96, 0, 1000);

    TimelineAudioPublisher publisher;
    publisher.publish (song.arrangement, song.resolver(), noLoop());

    EXPECT_EQ (publishedClipIds (publisher), (std::vector<std::uint64_t>{before, after}));
    // Just the good file is cached; files that failed to load leave no entry behind.
    EXPECT_EQ (publisher.getCacheSize(), 1);

    // A song with nothing playable still publishes: an empty state replaces the old one.
    Song silent;
    silent.addClip (trackA, silent.addAsset (missing, 1000), 0, 96, 0, 1000);
    publisher.publish (silent.arrangement, silent.resolver(), noLoop());
    ASSERT_NE (publisher.getPublishedState(), nullptr);
    EXPECT_EQ (publisher.getPublishedState()->clipCount, 0);
    // The cache follows the song just published, so the good file from the first song is dropped
    // along with its clips.
    EXPECT_EQ (publisher.getCacheSize(), 0);
}

// The limit counts playable clips. Of the 520 added, the first 3 are muted, which leaves 517; the
// first 512 of those are published and the last 5 are left out.
TEST (TimelineAudioPublisherTest, OnlyTheFirst512PlayableClipsArePublished)
{
    const auto file = writeClipWav ("publish-many.wav", 1, 1000, 48000.0);
    Song song;
    const auto asset = song.addAsset (file, 1000);
    std::vector<std::uint64_t> playable;

    for (int index = 0; index < 520; ++index)
    {
        // Start ticks rise with the index, so the order of adding is also the order on the
        // timeline.
        const auto clip = song.addClip (trackA, asset, index * 10, 96, 0, 1000);

        // Unplayable clips early on do not use up places.
        if (index < 3)
        {
            ASSERT_TRUE (song.arrangement.setAudioClipMuted (clip, true));
        }
        else
        {
            playable.push_back (clip);
        }
    }

    TimelineAudioPublisher publisher;
    publisher.publish (song.arrangement, song.resolver(), noLoop());

    const auto ids = publishedClipIds (publisher);
    ASSERT_EQ (ids.size(), 512u);
    EXPECT_EQ (ids, std::vector<std::uint64_t> (playable.begin(), playable.begin() + 512));
    // All clips share one asset, so the file is read once however many entries refer to it.
    EXPECT_EQ (publisher.getFileLoadCount(), 1u);
}

// Follows a buffer through its life: loaded once, reused, dropped with its last clip and finally
// freed. A cache entry depends on the file, its version on disk and the asset's length, and each
// of these is changed or removed in turn.
TEST (TimelineAudioPublisherTest, CachedFilesAreReusedAndDroppedWhenNoClipPlaysThem)
{
    const auto one = writeClipWav ("cache-one.wav", 1, 1000, 48000.0);
    const auto two = writeClipWav ("cache-two.wav", 1, 800, 48000.0);
    Song song;
    const auto assetOne = song.addAsset (one, 1000);
    const auto assetTwo = song.addAsset (two, 800);
    song.addClip (trackA, assetOne, 0, 96, 0, 1000);
    const auto clipTwo = song.addClip (trackA, assetTwo, 96, 96, 0, 800);

    TimelineAudioPublisher publisher;
    publisher.publish (song.arrangement, song.resolver(), noLoop());
    ASSERT_EQ (publisher.getCacheSize(), 2);
    ASSERT_EQ (publisher.getFileLoadCount(), 2u);
    // A weak pointer lets the test see when the buffer is freed without keeping it alive. Entry 1
    // belongs to the second file, because entries follow the order in which clips first use them.
    const std::weak_ptr<const juce::AudioBuffer<float>> bufferTwo = publisher.getCache()[1].buffer;

    // A second publication of the same song loads nothing and plays the same buffers.
    publisher.publish (song.arrangement, song.resolver(), noLoop());
    EXPECT_EQ (publisher.getFileLoadCount(), 2u);
    EXPECT_EQ (publisher.getPublishedState()->entries[1].buffer, bufferTwo.lock());

    // The cache key holds the asset's length: the same file under another asset length loads again.
    const auto assetOneLonger = song.addAsset (one, 1001);
    // The clip plays the same 1000 frames; only the asset length of 1001 is new, and that alone
    // causes the third load.
    song.addClip (trackB, assetOneLonger, 0, 96, 0, 1000);
    publisher.publish (song.arrangement, song.resolver(), noLoop());
    EXPECT_EQ (publisher.getFileLoadCount(), 3u);
    EXPECT_EQ (publisher.getCacheSize(), 3);

    // Removing the only clip of a file drops its entry; the others keep their order.
    ASSERT_TRUE (song.arrangement.removeAudioClip (clipTwo));
    publisher.publish (song.arrangement, song.resolver(), noLoop());
    // Down from three entries to two without a load: the two remaining ones both refer to the
    // first file, under lengths 1000 and 1001.
    ASSERT_EQ (publisher.getCacheSize(), 2);
    EXPECT_EQ (publisher.getCache()[0].assetLengthSamples, 1000);
    EXPECT_EQ (publisher.getCache()[1].assetLengthSamples, 1001);
    EXPECT_EQ (publisher.getFileLoadCount(), 3u);

    // Once no slot holds it any more either, the buffer is freed (here, on this thread).
    publisher.publish (song.arrangement, song.resolver(), noLoop());
    // Removing the cache entry is not enough, since states published earlier share ownership of
    // the buffer. This holds only once those slots have been rewritten or cleared too.
    EXPECT_TRUE (bufferTwo.expired());

    // A file that changed on disk is a new version and is read again (once per asset length).
    writeClipWav ("cache-one.wav", 1, 1200, 48000.0);
    publisher.publish (song.arrangement, song.resolver(), noLoop());
    // Three loads so far plus one for each of the two asset lengths. The entries for the old
    // version are replaced, so the cache size stays at 2.
    EXPECT_EQ (publisher.getFileLoadCount(), 5u);
    EXPECT_EQ (publisher.getCacheSize(), 2);
    // The asset still claims 1000 frames, yet the whole new file of 1200 frames is loaded.
    EXPECT_EQ (publisher.getPublishedState()->entries[0].buffer->getNumSamples(), 1200);
}

// Runs the same checks for both ways of withdrawing: publishing with an empty resolver, and
// withdrawAndClear(). Either must leave no published state, no cached files and no clips in the
// slots except possibly one.
TEST (TimelineAudioPublisherTest, AnEmptyResolverOrAResetWithdrawsTheStateAndEmptiesTheCache)
{
    const auto file = writeClipWav ("withdraw.wav", 1, 1000, 48000.0);
    Song song;
    song.addClip (trackA, song.addAsset (file, 1000), 0, 96, 0, 1000);

    for (const auto withdrawByReset : {false, true})
    {
        TimelineAudioPublisher publisher;
        publisher.publish (song.arrangement, song.resolver(), noLoop());
        // Publishing twice puts clips into more than one slot, so the check for emptied slots has
        // something to find.
        publisher.publish (song.arrangement, song.resolver(), noLoop());
        // Must be read before the withdrawal, which leaves no published state to ask for.
        const auto lastPublished = publisher.getPublishedIndex();
        ASSERT_EQ (publisher.getCacheSize(), 1);

        if (withdrawByReset)
            publisher.withdrawAndClear();
        else
            publisher.publish (song.arrangement, {}, noLoop());

        EXPECT_EQ (publisher.getPublishedState(), nullptr);
        EXPECT_EQ (publisher.getCacheSize(), 0);

        // Only the slot that was published last may still hold its clips.
        for (int slot = 0; slot < 3; ++slot)
        {
            // The slot published last is exempt because a reader may have claimed it; clearing it
            // then would change a state in use.
            if (slot != lastPublished)
            {
                EXPECT_TRUE (isEmpty (publisher.getSlot (slot))) << slot;
            }
        }

        // The next full publication loads again.
        publisher.publish (song.arrangement, song.resolver(), noLoop());
        // The two publications at the start share one load, and the emptied cache forces the
        // second one here.
        EXPECT_EQ (publisher.getFileLoadCount(), 2u);
        EXPECT_EQ (publisher.getPublishedState()->clipCount, 1);
    }
}

// Discarding takes back the state but not the loaded files, unlike a withdrawal, so the next full
// publication can reuse them.
TEST (TimelineAudioPublisherTest, DiscardingThePendingStateKeepsTheCache)
{
    const auto file = writeClipWav ("discard.wav", 1, 1000, 48000.0);
    Song song;
    const auto clip = song.addClip (trackA, song.addAsset (file, 1000), 0, 96, 0, 1000);

    TimelineAudioPublisher publisher;
    publisher.publish (song.arrangement, song.resolver(), noLoop());
    publisher.discardPending();

    EXPECT_EQ (publisher.getPublishedState(), nullptr);
    // The rendering side must see the same as the publishing side: nothing to take.
    EXPECT_EQ (takeAsRenderer (publisher), nullptr);
    releaseAsRenderer (publisher);
    EXPECT_EQ (publisher.getCacheSize(), 1);

    // With nothing published the quick edits have nothing to change.
    publisher.publishLoopState ({true, 0, 768, 3000});
    EXPECT_EQ (publisher.getPublishedState(), nullptr);
    // The clip id is valid and still in the song, so the refusal comes from the missing published
    // state.
    EXPECT_FALSE (publisher.setClipGain (clip, -6.0f));
    EXPECT_FALSE (publisher.setClipFades (clip, 0, 0));
    EXPECT_FALSE (publisher.soloClip (clip));
    EXPECT_EQ (publisher.getPublishedState(), nullptr);
}

//==============================================================================
TEST (TimelineAudioPublisherTest, QuickEditsRepublishTheChangedClipWithoutReadingFiles)
{
    const auto file = writeClipWav ("edits.wav", 1, 4000, 48000.0);
    Song song;
    const auto asset = song.addAsset (file, 4000);
    // The three clips have different lengths, starts and source offsets, so an edit applied to the
    // wrong entry is noticed.
    const auto first = song.addClip (trackA, asset, 0, 192, 0, 1000);
    const auto second = song.addClip (trackA, asset, 384, 96, 1000, 1000);
    const auto third = song.addClip (trackB, asset, 768, 288, 2000, 1000);

    TimelineAudioPublisher publisher;
    // Starts with an active loop, which the solo case must replace by its own range.
    publisher.publish (song.arrangement, song.resolver(), {true, 0, 1536, 3000});
    const auto loads = publisher.getFileLoadCount();

    // The cases share one publisher and run in order, so accepted edits add up: the gain given to
    // the third clip is still there when it is soloed. Moving or removing a case can change what
    // later ones expect.
    struct Case
    {
        const char* what;
        std::function<bool()> edit;
        bool accepted;
        // Left empty for refused edits, where the loop below compares the state with its values
        // from before and does not call it.
        std::function<void (const TimelineAudioState&)> check;
    };

    const auto entry = [] (const TimelineAudioState& state, int index) -> const TimelineAudioClipEntry&
    { return state.entries[static_cast<std::size_t> (index)]; };

    // Fades may fill a clip but not exceed it: 40 + 56 is exactly the 96 ticks of the second clip,
    // and 40 + 57 is one too many. Two fades of INT64_MAX would overflow a plain sum, and NaN
    // fails every ordered comparison, so both need a check that allows for them.
    const Case cases[] = {
        {"fades", [&] { return publisher.setClipFades (second, 32, 64); }, true,
         [&] (const TimelineAudioState& s)
         {
             EXPECT_EQ (entry (s, 1).fadeInTicks, 32);
             EXPECT_EQ (entry (s, 1).fadeOutTicks, 64);
             // A neighbouring clip is looked at too, to show that the edit changed one entry and
             // copied the others.
             EXPECT_EQ (entry (s, 0).fadeInTicks, 0);
         }},
        {"fades filling the whole clip", [&] { return publisher.setClipFades (second, 40, 56); }, true,
         [&] (const TimelineAudioState& s) { EXPECT_EQ (entry (s, 1).fadeOutTicks, 56); }},
        {"fades longer than the clip", [&] { return publisher.setClipFades (second, 40, 57); }, false, {}},
        {"huge fades", [&] { return publisher.setClipFades (second, INT64_MAX, INT64_MAX); }, false, {}},
        {"negative fade", [&] { return publisher.setClipFades (second, -1, 0); }, false, {}},
        {"fades of clip 0", [&] { return publisher.setClipFades (0, 0, 0); }, false, {}},
        {"fades of an unknown clip", [&] { return publisher.setClipFades (9999, 0, 0); }, false, {}},
        {"gain -6 dB", [&] { return publisher.setClipGain (third, -6.0f); }, true,
         [&] (const TimelineAudioState& s)
         {
             EXPECT_NEAR (entry (s, 2).gain, 0.501187f, 1.0e-6f);
             EXPECT_FLOAT_EQ (entry (s, 0).gain, 1.0f);
         }},
        {"gain -96 dB", [&] { return publisher.setClipGain (first, -96.0f); }, true,
         [&] (const TimelineAudioState& s) { EXPECT_EQ (entry (s, 0).gain, 0.0f); }},
        {"gain 24 dB", [&] { return publisher.setClipGain (first, 24.0f); }, true,
         [&] (const TimelineAudioState& s) { EXPECT_NEAR (entry (s, 0).gain, 15.848932f, 1.0e-4f); }},
        {"gain below -96 dB", [&] { return publisher.setClipGain (first, -96.5f); }, false, {}},
        {"gain above 24 dB", [&] { return publisher.setClipGain (first, 24.5f); }, false, {}},
        {"gain not a number", [&] { return publisher.setClipGain (first, std::nanf ("")); }, false, {}},
        {"gain infinite", [&] { return publisher.setClipGain (first, -INFINITY); }, false, {}},
        {"gain of clip 0", [&] { return publisher.setClipGain (0, 0.0f); }, false, {}},
        {"gain of an unknown clip", [&] { return publisher.setClipGain (9999, 0.0f); }, false, {}},
        {"solo of clip 0", [&] { return publisher.soloClip (0); }, false, {}},
        {"solo of an unknown clip", [&] { return publisher.soloClip (9999); }, false, {}},
        {"solo", [&] { return publisher.soloClip (third); }, true,
         [&] (const TimelineAudioState& s)
         {
             // Solo moves the clip to the first entry and makes it the only one; the checks show
             // that its source range, edited gain and buffer move with it.
             ASSERT_EQ (s.clipCount, 1);
             EXPECT_EQ (entry (s, 0).audioClipId, third);
             EXPECT_EQ (entry (s, 0).sourceStartSample, 2000);
             EXPECT_NEAR (entry (s, 0).gain, 0.501187f, 1.0e-6f);
             EXPECT_NE (entry (s, 0).buffer, nullptr);
             // The places of the other clips must be emptied, or their buffers would stay
             // referenced by a state that no longer plays them.
             EXPECT_EQ (entry (s, 1).audioClipId, 0u);
             EXPECT_EQ (entry (s, 1).buffer, nullptr);
             EXPECT_EQ (s.loopStartTick, 0);
             // The song now ends with the soloed clip, at 768 + 288 = 1056. The start is 0 and the
             // loop is off, so the clip keeps its place on the timeline.
             EXPECT_EQ (s.loopLengthTicks, 768 + 288);
             EXPECT_FALSE (s.loopEnabled);
         }},
        {"solo of a clip no longer in the soloed state", [&] { return publisher.soloClip (first); }, false, {}},
    };

    for (const auto& c : cases)
    {
        // Taken before each edit, since the expected outcome is relative: an accepted edit moves
        // to another slot, a refused one changes nothing.
        const auto indexBefore = publisher.getPublishedIndex();
        const auto idsBefore = publishedClipIds (publisher);
        const auto loopBefore = publisher.getPublishedState()->loopLengthTicks;

        EXPECT_EQ (c.edit(), c.accepted) << c.what;

        if (c.accepted)
        {
            EXPECT_NE (publisher.getPublishedIndex(), indexBefore) << c.what;
            c.check (*publisher.getPublishedState());
        }
        else
        {
            EXPECT_EQ (publisher.getPublishedIndex(), indexBefore) << c.what;
            EXPECT_EQ (publishedClipIds (publisher), idsBefore) << c.what;
            EXPECT_EQ (publisher.getPublishedState()->loopLengthTicks, loopBefore) << c.what;
        }
    }

    // The whole series, refused edits included, runs on the buffer loaded by the first
    // publication.
    EXPECT_EQ (publisher.getFileLoadCount(), loads);
    EXPECT_EQ (publisher.getCacheSize(), 1);
}

//==============================================================================
TEST (TimelineAudioPublisherTest, AClaimedStateIsNeverRewrittenByLaterPublications)
{
    const auto file = writeClipWav ("claim.wav", 1, 1000, 48000.0);
    Song song;
    const auto asset = song.addAsset (file, 1000);
    const auto first = song.addClip (trackA, asset, 0, 96, 0, 1000);

    TimelineAudioPublisher publisher;
    // Each publication in this test passes a different loop or song end, so the loop length tells
    // which state is being looked at.
    publisher.publish (song.arrangement, song.resolver(), noLoop (1000));

    const auto* claimed = takeAsRenderer (publisher);
    ASSERT_NE (claimed, nullptr);
    // A raw pointer takes no share in the buffer, so the test itself does not keep it alive while
    // the claim is held.
    const auto claimedBuffer = claimed->entries[0].buffer.get();

    // Two full publications and two quick edits while the reader holds its claim.
    const auto second = song.addClip (trackB, asset, 96, 96, 0, 1000);
    // Several publications in a row, so a publisher that merely alternated between two slots would
    // come back to the claimed one.
    publisher.publish (song.arrangement, song.resolver(), noLoop (2000));
    publisher.publish (song.arrangement, song.resolver(), noLoop (3000));
    ASSERT_TRUE (publisher.setClipGain (first, -96.0f));
    publisher.publishLoopState ({true, 0, 768, 4000});

    // The claimed state must still be the first publication in every respect: one clip, the
    // original gain and a length of 1000.
    EXPECT_EQ (claimed->clipCount, 1);
    EXPECT_EQ (claimed->entries[0].audioClipId, first);
    EXPECT_EQ (claimed->entries[0].buffer.get(), claimedBuffer);
    EXPECT_FLOAT_EQ (claimed->entries[0].gain, 1.0f);
    EXPECT_EQ (claimed->loopLengthTicks, 1000);
    EXPECT_FALSE (claimed->loopEnabled);
    releaseAsRenderer (publisher);

    // The next claim goes straight to the newest state and skips those in between. It combines the
    // second clip, the gain edit and the loop edit, since each quick edit started from the state
    // before it.
    const auto* newest = takeAsRenderer (publisher);
    ASSERT_NE (newest, nullptr);
    EXPECT_NE (newest, claimed);
    EXPECT_EQ (newest->clipCount, 2);
    EXPECT_EQ (newest->entries[1].audioClipId, second);
    // -96 dB counts as silence, so the gain is exactly zero.
    EXPECT_EQ (newest->entries[0].gain, 0.0f);
    EXPECT_EQ (newest->loopLengthTicks, 768);
    EXPECT_TRUE (newest->loopEnabled);
    releaseAsRenderer (publisher);
}

// A writer publishes 400 times while a reader claims and checks states. Each state satisfies a
// relation between its loop values and holds the same four clips, so a mix of two publications
// would break the relation or the list.
TEST (TimelineAudioPublisherTest, AConcurrentReaderAlwaysSeesACompleteState)
{
    const auto file = writeClipWav ("concurrent.wav", 1, 1000, 48000.0);
    Song song;
    const auto asset = song.addAsset (file, 1000);
    std::vector<std::uint64_t> ids;

    for (int index = 0; index < 4; ++index)
        ids.push_back (song.addClip (trackA, asset, index * 96, 96, 0, 1000));

    TimelineAudioPublisher publisher;
    // Published before the reader starts, so there is a state to claim from its first turn. Start
    // 0 and length 1000 already satisfy the relation checked below.
    publisher.publish (song.arrangement, song.resolver(), {false, 0, 0, 1000});

    std::atomic<bool> writing{true};
    // Failures are counted here and reported after the join, which keeps the test framework's own
    // work out of the reader's realtime scope.
    std::atomic<int> torn{0};
    std::atomic<int> reads{0};

    // Every state published here has its loop start 1000 ticks before its song end and all four clips.
    std::thread reader (
        [&]
        {
            qo::test::ScopedRealtimeThread rendering;

            // The second condition makes the reader go on until it has seen a state, even if the
            // writer finishes before this thread gets to run.
            while (writing.load() || reads.load() == 0)
            {
                if (const auto* state = publisher.take())
                {
                    // The two loop values are written separately, so start and length from
                    // different rounds would not differ by 1000.
                    auto complete = state->clipCount == 4 && state->loopLengthTicks == state->loopStartTick + 1000;

                    for (int index = 0; index < 4 && complete; ++index)
                    {
                        const auto& entry = state->entries[static_cast<std::size_t> (index)];
                        // Going through the buffer pointer also checks that the samples are still
                        // there while the state is claimed.
                        complete = entry.audioClipId == ids[static_cast<std::size_t> (index)] &&
                                   entry.buffer != nullptr && entry.buffer->getNumSamples() == 1000;
                    }

                    if (! complete)
                        ++torn;

                    ++reads;
                }

                // Called on every turn, also when nothing was taken, so no claim is carried into
                // the next one.
                publisher.release();
            }
        });

    for (int round = 1; round <= 400; ++round)
    {
        // An inactive loop publishes its start and the song end, so round 7 gives start 7 and
        // length 1007.
        const TimelineLoopValues loop{false, round, 0, round + 1000};

        // Every fourth round is a full publication and the rest are loop edits, so 100 full ones
        // and 300 copies of the previous state compete with the reader.
        if (round % 4 == 0)
            publisher.publish (song.arrangement, song.resolver(), loop);
        else
            publisher.publishLoopState (loop);
    }

    // Must come before the join, because the reader leaves its loop only after seeing this flag
    // cleared.
    writing = false;
    // The reader uses the publisher, the id list and the counters by reference, so it has to end
    // before they go out of scope.
    reader.join();

    EXPECT_GT (reads.load(), 0);
    EXPECT_EQ (torn.load(), 0);
}

} // namespace qo::audio
