/*
 * Drives the background loading of pad samples against a real engine. Setting a sample source
 * leaves its pad pending, and the result is stored once the message loop has run or finishPending
 * has returned; the tests then read it back from the engine's pad settings. Decode and publication
 * counters show whether work was shared or batched, which the settings alone would not reveal. The
 * last test leaves the engine out and takes a sample cache through preparing, adopting and loading
 * by hand.
 */
#include "audio/engine/PadPlaybackPreparer.h"

#include "audio/engine/PadAuditionEngine.h"
#include "tests/audio/support/PadAuditionEngineTestAccess.h"
#include "tests/audio/support/PadSampleTestFiles.h"
#include "tests/audio/support/PreparedEngineTest.h"
#include "tests/support/MessageLoop.h"

#include <gtest/gtest.h>

namespace qo::audio
{
namespace pad_playback_preparer_test
{
    // Default length for both the written file and the source's metadata, so the two agree unless
    // a test passes its own length to both helpers.
    constexpr int fileFrames = 2000;

    // Calling this again with the same name replaces the earlier file, which the cache test at the
    // end uses to make a preparation stale.
    juce::File sampleFile (const juce::String& name, int frames = fileFrames)
    {
        return test::writePadSampleWav (name, 2, frames, 44100.0, test::loudConstant());
    }

    // The pad argument counts from 0 but the track id counts from 1, so pad 3 becomes pad 4 of
    // group 1. The length is taken from the caller, not read from the file, so it has to match
    // what sampleFile wrote.
    PadPlaybackSource sampleSource (const juce::File& file, int pad, int frames = fileFrames)
    {
        PadPlaybackSource source;
        source.padTrackId = domain::PadTrackId::fromGroupAndPad (1, static_cast<std::uint16_t> (pad + 1));
        source.sampleFile = file;
        source.metadata.lengthInSamples = frames;
        return source;
    }

    class PadPlaybackPreparerTest : public test::PreparedEngineTest
    {
    protected:
        // Looks into the engine's own cache, so the counts show what the preparer's work left
        // there.
        const PadSampleCache& cache() { return PadAuditionEngineTestAccess::getPadSampleCache (*engine); }

        // Initialised while the fixture is being constructed, so the base class must have created
        // its engine by then; creating it in SetUp would be too late for this dereference.
        PadPlaybackPreparer preparer{*engine};
    };
} // namespace pad_playback_preparer_test

using namespace pad_playback_preparer_test;

TEST_F (PadPlaybackPreparerTest, ASampleIsReadOffTheMessageThreadAndItsPadPlaysOnceItArrives)
{
    const auto file = sampleFile ("preparer-read.wav");
    preparer.setSource (3, sampleSource (file, 3));

    // Nothing was read here: the pad waits for its sample.
    EXPECT_EQ (preparer.getPendingCount(), 1);
    EXPECT_FALSE (engine->getPadPlaybackSettings (3).valid);

    // Messages are run until nothing is pending, and the settings are checked only after that. The
    // assertion ends the test on a timeout, since the checks below would mean nothing.
    ASSERT_TRUE (test::runMessagesUntil ([&] { return preparer.getPendingCount() == 0; }));
    ASSERT_TRUE (engine->getPadPlaybackSettings (3).valid);
    EXPECT_EQ (engine->getPadPlaybackSettings (3).regionLengthFrames, fileFrames);
    EXPECT_EQ (cache().getDecodedFileCount(), 1);
}

TEST_F (PadPlaybackPreparerTest, FinishingWaitsForEverySampleBeingReadAndPublishesOnce)
{
    // Taken as a baseline because the engine may already have published settings before the test
    // body starts.
    const auto publications = PadAuditionEngineTestAccess::getPadSettingsPublicationCount (*engine);

    // With false as the last argument the sixteen calls must add no publication of their own: the
    // total expected below is the baseline plus one for the whole batch.
    for (int pad = 0; pad < 16; ++pad)
        preparer.setSource (pad, sampleSource (sampleFile ("preparer-many-" + juce::String (pad) + ".wav"), pad),
                            false);

    // The test runs no messages itself, so this call alone has to bring in all sixteen samples
    // before it returns.
    preparer.finishPending();

    EXPECT_EQ (preparer.getPendingCount(), 0);

    for (int pad = 0; pad < 16; ++pad)
        EXPECT_TRUE (engine->getPadPlaybackSettings (pad).valid) << pad;

    EXPECT_EQ (PadAuditionEngineTestAccess::getPadSettingsPublicationCount (*engine), publications + 1)
        << "the batch is handed to the audio side in one publication";
}

TEST_F (PadPlaybackPreparerTest, PadsOfOneFileShareOneDecodeAndAHeldSampleIsStoredAtOnce)
{
    const auto file = sampleFile ("preparer-shared.wav");

    // All four pads ask for the file before the test waits for any of them, so the requests have
    // to share one read rather than each start its own.
    for (int pad = 0; pad < 4; ++pad)
        preparer.setSource (pad, sampleSource (file, pad));

    preparer.finishPending();
    EXPECT_EQ (cache().getDecodedFileCount(), 1);
    // The number of files held could stay at 1 even if the same file were decoded four times; the
    // decode count rules that out.
    EXPECT_EQ (cache().getDecodeCount(), 1u);

    // The cache holds it now: another pad of the same file is stored without waiting.
    preparer.setSource (9, sampleSource (file, 9));
    EXPECT_EQ (preparer.getPendingCount(), 0);
    EXPECT_TRUE (engine->getPadPlaybackSettings (9).valid);
    EXPECT_EQ (engine->getPadPlaybackSettings (9).sample, engine->getPadPlaybackSettings (0).sample);
}

TEST_F (PadPlaybackPreparerTest, OnlyThePadsLastSourceIsStored)
{
    // The lengths differ so that the stored region length tells which source won: 1000 for the
    // first, 3000 for the second.
    const auto first = sampleFile ("preparer-first.wav", 1000);
    const auto second = sampleFile ("preparer-second.wav", 3000);

    // Pad 5 gets a second source before the first is waited for, and pad 6 is cleared after asking
    // for that same first file. When the first file's result arrives, neither pad may take it.
    preparer.setSource (5, sampleSource (first, 5, 1000));
    preparer.setSource (5, sampleSource (second, 5, 3000));
    preparer.setSource (6, sampleSource (first, 6, 1000));
    preparer.clear (6);
    preparer.finishPending();

    ASSERT_TRUE (engine->getPadPlaybackSettings (5).valid);
    EXPECT_EQ (engine->getPadPlaybackSettings (5).regionLengthFrames, 3000);
    EXPECT_FALSE (engine->getPadPlaybackSettings (6).valid) << "cleared while its sample was read";
}

TEST_F (PadPlaybackPreparerTest, AMissingOrUnreadableSampleLeavesThePadSilent)
{
    const auto text = test::padSampleFolder().getChildFile ("preparer-not-audio.wav");
    ASSERT_TRUE (text.replaceWithText ("not audio"));

    // Two ways to fail: pad 1 names a file that does not exist, pad 2 one that exists but holds no
    // audio.
    preparer.setSource (1, sampleSource (test::padSampleFolder().getChildFile ("preparer-missing.wav"), 1));
    preparer.setSource (2, sampleSource (text, 2));
    preparer.finishPending();

    // A failed read must still leave the pending count, or a caller waiting for zero would never
    // get there.
    EXPECT_EQ (preparer.getPendingCount(), 0);
    EXPECT_FALSE (engine->getPadPlaybackSettings (1).valid);
    EXPECT_FALSE (engine->getPadPlaybackSettings (2).valid);
}

TEST_F (PadPlaybackPreparerTest, APluginPadIsStoredAtOnce)
{
    // No sample file is set, so there is nothing to read and no reason for the pad to wait.
    PadPlaybackSource source;
    source.padTrackId = domain::PadTrackId::fromGroupAndPad (1, 8);
    source.instrumentPlugin = test::completeTestPlugin();
    source.instrumentKey = "pad-instrument:x";

    preparer.setSource (7, source);
    EXPECT_EQ (preparer.getPendingCount(), 0);
    EXPECT_TRUE (engine->getPadPlaybackSettings (7).valid);
}

TEST_F (PadPlaybackPreparerTest, DestroyedWhileReadingItLeavesTheEngineAlone)
{
    // Held by pointer so the test can destroy it in the middle of its work, while the engine lives
    // on to be inspected.
    auto preparerToDrop = std::make_unique<PadPlaybackPreparer> (*engine);

    for (int pad = 0; pad < 8; ++pad)
        preparerToDrop->setSource (pad,
                                   sampleSource (sampleFile ("preparer-drop-" + juce::String (pad) + ".wav"), pad));

    // The test runs no messages before this point, so reads may be unfinished or their results
    // still queued. Draining afterwards gives any queued result the chance to run with its
    // preparer gone; it must neither use the dead object nor fill a pad.
    preparerToDrop.reset();
    ASSERT_TRUE (test::drainPostedMessages());

    for (int pad = 0; pad < 8; ++pad)
        EXPECT_FALSE (engine->getPadPlaybackSettings (pad).valid) << pad;
}

//==============================================================================
TEST (PadSampleCachePrepared, AdoptingIsLoadingWithoutReadingAndAChangedFileIsRefused)
{
    const auto file = sampleFile ("preparer-adopt.wav");
    const auto source = sampleSource (file, 0);
    PadSampleCache cache;

    // Preparing is static and touches no cache, which is why the cache still does not hold the
    // source afterwards. Only adopting puts the sample in.
    const auto prepared = PadSampleCache::prepare (source);
    ASSERT_TRUE (prepared.has_value());
    EXPECT_FALSE (cache.holds (source));

    const auto adopted = cache.adopt (*prepared);
    ASSERT_TRUE (adopted.has_value());
    EXPECT_TRUE (cache.holds (source));
    const auto loaded = cache.load (source);
    ASSERT_TRUE (loaded.has_value());
    EXPECT_EQ (loaded->sample, adopted->sample) << "a lookup, not a second decode";
    EXPECT_EQ (cache.getDecodeCount(), 1u);

    // A file replaced after it was read is not what the preparation holds.
    const auto other = sampleFile ("preparer-adopt-2.wav");
    const auto stale = PadSampleCache::prepare (sampleSource (other, 0));
    ASSERT_TRUE (stale.has_value());
    // The rewrite has 500 frames instead of 2000, so the file differs in size even if both writes
    // get the same modification time.
    ASSERT_TRUE (sampleFile ("preparer-adopt-2.wav", 500).existsAsFile());
    // An empty cache, so the refusal cannot be due to anything adopted or loaded earlier.
    PadSampleCache fresh;
    EXPECT_FALSE (fresh.adopt (*stale).has_value());
}

} // namespace qo::audio
