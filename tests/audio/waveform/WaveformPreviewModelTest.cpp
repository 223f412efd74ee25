/*
 * Drives the waveform preview model through loading, cancelling, caching, decoder fallback and
 * zooming, and checks the published statuses, the peaks and the log lines. A load publishes
 * Loading inside the call, works on a pool thread and reaches the model again through a posted
 * message, so the tests have to run the message loop before they can see Ready or Failed. Waiting
 * for a pool and delivering its messages are kept as separate steps, which lets a test stop in
 * between, with a result posted but not yet received. Tests that control the timing use a pool of
 * their own and block its thread with a job. Cache files go to a scratch folder per test, while
 * the log capture is shared and is cleared before the part being checked.
 */
#include "audio/waveform/WaveformPreviewModel.h"
#include "audio/files/SharedAudioFormatManager.h"
#include "audio/waveform/PeakCache.h"
#include "audio/waveform/WaveformJobPool.h"
#include "tests/audio/support/WaveformTestFixtures.h"
#include "tests/support/MessageLoop.h"

#include <gtest/gtest.h>

#include <thread>

using namespace qo::audio;
using Status = WaveformPreviewModel::Status;

namespace
{
// Records every status a model publishes, in order.
struct StatusRecorder
{
    explicit StatusRecorder (WaveformPreviewModel& m)
        : model (m)
    {
        // The callback captures this recorder and asks the model for its status at the moment of
        // the call. The recorder has to stay where it is and be alive whenever the model
        // publishes.
        model.setOnStateChanged ([this] { seen.push_back (model.getStatus()); });
    }

    // Also true before the first load, when the status is Empty. It works as a wait condition only
    // because loadFromFileAsync has already published Loading by the time it returns.
    bool settled() const { return model.getStatus() != Status::Loading; }

    WaveformPreviewModel& model;
    std::vector<Status> seen;
};

WaveformPreviewModel::LoadOptions cacheIn (const juce::File& folder)
{
    WaveformPreviewModel::LoadOptions options;
    options.cacheDirectory = folder.getFullPathName();
    return options;
}

// A second format claiming ".wav" (listed once), ".WAV" (case counts) and an extension without a dot.
struct SecondWavFormat final : juce::AudioFormat
{
    // ".wav" repeats an extension of JUCE's own WAV format, ".WAV" differs from it only in case,
    // and "*raw" has no dot, so each one tries a different rule of the wildcard builder.
    SecondWavFormat()
        : juce::AudioFormat ("Second WAV", juce::StringArray{".wav", ".WAV", "*raw"})
    {
    }

    juce::Array<int> getPossibleSampleRates() override { return {48000}; }
    juce::Array<int> getPossibleBitDepths() override { return {16}; }
    bool canDoStereo() override { return true; }
    bool canDoMono() override { return true; }
    // No reader or writer is needed, because the test asks this format only for its extensions.
    juce::AudioFormatReader* createReaderFor (juce::InputStream*, bool) override { return nullptr; }

    juce::AudioFormatWriter* createWriterFor (juce::OutputStream*, double, unsigned int, int,
                                              const juce::StringPairArray&, int) override
    {
        return nullptr;
    }

    using juce::AudioFormat::createWriterFor;
};

/** Until every load given to `pool` has ended (a job posts its result before it ends). */
void waitUntilIdle (WaveformJobPool& pool)
{
    // Running jobs count as well as queued ones. The loop yields without dispatching messages, so
    // results posted by the finished jobs are still undelivered when it returns.
    while (pool.getNumJobs() > 0)
        std::this_thread::yield();
}

/** Every load has ended and everything the loads posted has been delivered (or dropped):
    nothing can reach a model any more.
*/
void settle (WaveformJobPool& pool)
{
    // The order matters: a job that is still running could post after the drain, so the pool has
    // to be idle first.
    waitUntilIdle (pool);
    // A failed ASSERT leaves only this helper; the calling test carries on with its next line.
    ASSERT_TRUE (qo::test::drainPostedMessages());
}

/** Occupies a pool thread until released, so that jobs given afterwards wait in the queue. */
class BlockingJob final : public juce::ThreadPoolJob
{
public:
    BlockingJob()
        : juce::ThreadPoolJob ("Blocking")
    {
    }

    JobStatus runJob() override
    {
        // Tells the test that the thread is now taken. Until then a job added later could not be
        // relied on to wait in the queue.
        running.signal();
        release.wait();
        return jobHasFinished;
    }

    // Both events remember a signal that comes before the wait, so neither side has to arrive
    // first, and signalling the release of a job that was never queued does no harm.
    juce::WaitableEvent running;
    juce::WaitableEvent release;
};

// Counts lines and not occurrences: a line holding the text twice adds one.
int countLinesContaining (const juce::String& text)
{
    int count = 0;

    for (const auto& line : qo::test::WaveformLogCapture::get().lines())
        if (line.contains (text))
            ++count;

    return count;
}
} // namespace

TEST (WaveformPreviewModel, StartsEmptyWithAnEmptyBaseLevel)
{
    WaveformPreviewModel model (2048);
    EXPECT_EQ (model.getStatus(), Status::Empty);
    EXPECT_TRUE (model.getStatusMessage().isEmpty());
    // The peaks pointer is valid even before a load, so callers can test for empty peaks without a
    // null check.
    ASSERT_NE (model.getPeaks(), nullptr);
    EXPECT_TRUE (model.getPeaks()->empty());
    EXPECT_EQ (model.getLevelCount(), 0);
    EXPECT_EQ (model.getTotalFrames(), 0);
    EXPECT_EQ (model.getTargetPeakCount(), 2048);
}

TEST (WaveformPreviewModel, StatusTexts)
{
    // The value 9 matches none of the named statuses and checks the fallback text.
    const std::pair<Status, const char*> cases[] = {{Status::Empty, "Empty"},     {Status::Loading, "Loading"},
                                                    {Status::Ready, "Ready"},     {Status::Failed, "Failed"},
                                                    {Status::Missing, "Missing"}, {static_cast<Status> (9), "Unknown"}};

    for (const auto& [status, text] : cases)
        EXPECT_EQ (WaveformPreviewModel::getStatusText (status), text);
}

TEST (WaveformPreviewModel, LoadPublishesLoadingThenReadyWithTheExactLogLines)
{
    auto& log = qo::test::WaveformLogCapture::get();
    const auto folder = qo::test::makeScratchFolder ("model-ready");
    const auto file = qo::test::writeMonoFloatWav (folder.getChildFile ("a.wav"), 10000,
                                                   [] (int i) { return i == 5000 ? 0.5f : 0.0f; });
    log.clear();

    WaveformPreviewModel model (2048);
    StatusRecorder recorder (model);
    model.loadFromFileAsync (file, cacheIn (folder.getChildFile ("cache")));
    // No message has been dispatched yet, so this holds only if Loading is published within the
    // call itself.
    EXPECT_EQ (model.getStatus(), Status::Loading);
    ASSERT_TRUE (qo::test::runMessagesUntil ([&] { return recorder.settled(); }));

    EXPECT_EQ (recorder.seen, (std::vector<Status>{Status::Loading, Status::Ready}));
    EXPECT_TRUE (model.getStatusMessage().isEmpty());
    EXPECT_EQ (model.getPeaks()->size(), 2048u);
    // Each level halves the one before: 2048, 1024, 512 and so on down to 1 makes 12 levels.
    EXPECT_EQ (model.getLevelCount(), 12);
    EXPECT_EQ (model.getTotalFrames(), 10000);
    EXPECT_EQ (model.copyPeaks().size(), 2048u);
    // The single loud frame finds its peak by proportion: 5000 * 2048 / 10000 = 1024, with no
    // remainder, so frame 5000 opens peak 1024.
    EXPECT_FLOAT_EQ ((*model.getPeaks())[5000 * 2048 / 10000].max, 0.5f);

    EXPECT_TRUE (log.contains ("QO Studio waveform: loadFromFileAsync path=\"" + file.getFullPathName() +
                               "\" exists=yes generation=1"));
    EXPECT_TRUE (log.contains ("QO Studio waveform: publish state=Loading peaks=0 levels=0 error=\"\" generation=1"));
    EXPECT_TRUE (log.contains ("QO Studio waveform: publish state=Ready peaks=2048 levels=12 error=\"\" generation=1"));
}

TEST (WaveformPreviewModel, MissingFileOrFolderIsMissingWithoutAJob)
{
    auto& log = qo::test::WaveformLogCapture::get();
    const auto folder = qo::test::makeScratchFolder ("model-missing");

    WaveformJobPool pool (1, "Test loads");

    // The folder does exist on disk, but it is not a file, so it has to be reported just like the
    // absent path, including exists=no in the log.
    for (const auto& file : {folder, folder.getChildFile ("absent.wav")})
    {
        log.clear();
        WaveformPreviewModel model (2048, pool);
        StatusRecorder recorder (model);
        model.loadFromFileAsync (file);

        EXPECT_EQ (model.getStatus(), Status::Missing);
        EXPECT_EQ (model.getStatusMessage(), "file missing");
        EXPECT_EQ (recorder.seen, (std::vector<Status>{Status::Missing}));
        EXPECT_TRUE (log.contains ("QO Studio waveform: loadFromFileAsync path=\"" + file.getFullPathName() +
                                   "\" exists=no generation=1"));
        EXPECT_TRUE (log.contains ("QO Studio waveform: file missing path=\"" + file.getFullPathName() + "\""));
        EXPECT_TRUE (log.contains (
            "QO Studio waveform: publish state=Missing peaks=0 levels=0 error=\"file missing\" generation=1"));

        // Checked before settling, since a job that had been queued could already be gone
        // afterwards. Settling then shows that no later message adds a second status.
        EXPECT_EQ (pool.getNumJobs(), 0);
        settle (pool);
        EXPECT_EQ (recorder.seen.size(), 1u);
        EXPECT_FALSE (log.contains ("createPeakPyramid"));
    }
}

TEST (WaveformPreviewModel, TwoQuickLoadsPublishOnlyTheSecond)
{
    auto& log = qo::test::WaveformLogCapture::get();
    const auto folder = qo::test::makeScratchFolder ("model-two");
    // The two files differ in length and in level, 300000 frames at 0.25 against 20000 at 0.5, so
    // the frame count and the first peak tell which load was published.
    const auto first =
        qo::test::writeMonoFloatWav (folder.getChildFile ("first.wav"), 300000, [] (int) { return 0.25f; });
    const auto second =
        qo::test::writeMonoFloatWav (folder.getChildFile ("second.wav"), 20000, [] (int) { return 0.5f; });
    log.clear();

    // With two threads neither load has to wait for the other, so the longer first one may still
    // be decoding when the second is done.
    WaveformJobPool pool (2, "Test loads");
    WaveformPreviewModel model (2048, pool);
    StatusRecorder recorder (model);
    model.loadFromFileAsync (first, cacheIn (folder.getChildFile ("cache")));
    model.loadFromFileAsync (second, cacheIn (folder.getChildFile ("cache")));
    ASSERT_TRUE (qo::test::runMessagesUntil ([&] { return recorder.settled(); }));
    // The wait above ends at the second load's result. Settling gives the first load the chance to
    // deliver a late one, which would show up in the checks below.
    settle (pool);

    // Each call publishes its own Loading, even while a load is under way; only the outdated
    // result is dropped.
    EXPECT_EQ (recorder.seen, (std::vector<Status>{Status::Loading, Status::Loading, Status::Ready}));
    EXPECT_EQ (model.getTotalFrames(), 20000);
    EXPECT_FLOAT_EQ (model.getPeaks()->front().max, 0.5f);
    EXPECT_EQ (countLinesContaining ("publish state=Ready"), 1);
    EXPECT_TRUE (log.contains ("publish state=Ready peaks=2048 levels=12 error=\"\" generation=2"));
}

TEST (WaveformPreviewModel, ResetAndMissingMarkCancelTheRunningLoad)
{
    const auto folder = qo::test::makeScratchFolder ("model-reset");
    const auto file = qo::test::writeMonoFloatWav (folder.getChildFile ("r.wav"), 200000, [] (int) { return 0.5f; });

    // One way of giving up a load, with the status and message the model must hold afterwards.
    struct Case
    {
        std::function<void (WaveformPreviewModel&)> interrupt;
        Status expected;
        const char* message;
    };

    const Case cases[] = {
        {[] (WaveformPreviewModel& m) { m.reset(); }, Status::Empty, ""},
        {[] (WaveformPreviewModel& m) { m.markAssetMissing(); }, Status::Missing, "asset file missing"}};

    WaveformJobPool pool (1, "Test loads");

    for (const auto& c : cases)
    {
        WaveformPreviewModel model (2048, pool);
        StatusRecorder recorder (model);
        model.loadFromFileAsync (file, cacheIn (folder.getChildFile ("cache")));
        // The message loop has not run since the load began, so even a finished decode cannot have
        // been delivered yet. The interruption therefore comes before the result in both cases.
        c.interrupt (model);
        settle (pool);

        // Exactly two entries: a Ready after the interruption would mean that the cancelled load
        // still reached the model.
        EXPECT_EQ (recorder.seen, (std::vector<Status>{Status::Loading, c.expected}));
        EXPECT_EQ (model.getStatusMessage(), c.message);
        EXPECT_TRUE (model.getPeaks()->empty());
        EXPECT_EQ (model.getLevelCount(), 0);
    }
}

TEST (WaveformPreviewModel, DestroyedWhileLoadingCallsNothing)
{
    const auto folder = qo::test::makeScratchFolder ("model-destroy");
    const auto longFile = qo::test::writeMonoFloatWav (folder.getChildFile ("long.wav"), 2000000,
                                                       [] (int i) { return (i % 100) / 100.0f; });
    const auto shortFile =
        qo::test::writeMonoFloatWav (folder.getChildFile ("short.wav"), 1000, [] (int) { return 0.5f; });
    WaveformJobPool pool (1, "Test loads");

    // How far the load has come when the model is destroyed.
    enum class Moment
    {
        atOnce,
        whileQueued,
        withItsResultPosted
    };

    struct Case
    {
        const char* name;
        const juce::File& file;
        Moment moment;
    };

    const Case cases[] = {
        // Whatever the job is doing at that moment: queued, decoding or done.
        {"destroyed at once", longFile, Moment::atOnce},
        // Queued behind another job: it starts only after the model has gone.
        {"destroyed while queued", shortFile, Moment::whileQueued},
        // Its result is already posted and not yet delivered when the model goes:
        // the posted result finds the alive flag false and never reaches the model.
        {"destroyed with its result posted", shortFile, Moment::withItsResultPosted},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The callback holds its own share of the counter, so a call arriving after the model has
        // gone would still be counted in valid memory.
        auto calls = std::make_shared<int> (0);
        // The job lives on the stack and is added with false, so the pool does not delete it. It
        // has to finish before this scope ends, which the settle below ensures.
        BlockingJob blocker;

        if (c.moment == Moment::whileQueued)
        {
            pool.addJob (&blocker, false);
            // Once the blocker runs, the pool's one thread is taken, so the load added next has to
            // stay in the queue.
            blocker.running.wait();
        }

        auto model = std::make_unique<WaveformPreviewModel> (2048, pool);
        model->setOnStateChanged ([calls] { ++*calls; });
        model->loadFromFileAsync (c.file, cacheIn (folder.getChildFile ("cache")));
        EXPECT_EQ (*calls, 1) << "Loading is published at once";

        // Ends with the result posted but undelivered, because waiting for the pool dispatches no
        // messages.
        if (c.moment == Moment::withItsResultPosted)
            waitUntilIdle (pool);

        model.reset();
        // Comes after the model has been destroyed, so a queued load first starts without its
        // model. In the other cases nobody waits for this event.
        blocker.release.signal();

        settle (pool);
        EXPECT_EQ (*calls, 1);
    }
}

// The cache write runs in a pool of its own after the decode. Holding that pool back opens a gap
// between Ready and the write, in which the model is either destroyed or reset.
TEST (WaveformPreviewModel, AModelGoneAfterItsDecodeStillWritesTheCacheAndAResetOneDoesNot)
{
    const auto folder = qo::test::makeScratchFolder ("model-gone-write");
    const auto file = qo::test::writeMonoFloatWav (folder.getChildFile ("g.wav"), 20000, [] (int) { return 0.5f; });
    const auto options = cacheIn (folder.getChildFile ("cache"));
    const auto location = resolvePeakCacheLocation (options.cacheDirectory, options.maxCacheBytes);
    // Built from the same folder, size limit and target of 2048 as the model's load, so that it
    // names the file the model would write.
    const auto cacheFile = peakCacheFileFor (location, makePeakCacheKey (file, 2048, {}, {}, 0, 0.0, 0));

    struct Case
    {
        const char* name;
        // What the view does once the peaks are shown, while the write still waits for its thread.
        std::function<void (std::unique_ptr<WaveformPreviewModel>&)> then;
        // Whether a valid cache file must exist once the write pool has run dry.
        bool written;
    };

    const Case cases[] = {
        // The view closes: the peaks are as good for its next opening.
        {"destroyed", [] (std::unique_ptr<WaveformPreviewModel>& m) { m.reset(); }, true},
        // The view is cleared: the load is given up, its write with it.
        {"reset", [] (std::unique_ptr<WaveformPreviewModel>& m) { m->reset(); }, false},
    };

    WaveformJobPool pool (1, "Test loads");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Removes what an earlier case wrote. Otherwise the reset case would find that file and
        // count it as its own write.
        cacheFile.deleteFile();
        BlockingJob writesHeld;
        // The write stays queued for as long as this job holds the thread that would run it. The
        // job belongs to this scope and not to the pool.
        getPeakCacheWritePool().addJob (&writesHeld, false);
        writesHeld.running.wait();

        auto model = std::make_unique<WaveformPreviewModel> (2048, pool);
        model->loadFromFileAsync (file, options);
        ASSERT_TRUE (qo::test::runMessagesUntil ([&] { return model->getStatus() != Status::Loading; }));
        EXPECT_EQ (model->getStatus(), Status::Ready);
        // A load posts its result before it ends, so Ready can arrive while its job is still
        // running. This wait lets the job finish before the model is destroyed or reset.
        waitUntilIdle (pool);
        c.then (model);

        writesHeld.release.signal();
        // Lets the held write run or be skipped before the file is read, and also keeps the
        // blocking job alive until the pool has finished with it.
        waitUntilIdle (getPeakCacheWritePool());
        EXPECT_EQ (readPeakCache (location, makePeakCacheKey (file, 2048, {}, {}, 0, 0.0, 0), {}).status ==
                       PeakCacheReadStatus::hit,
                   c.written);
        settle (pool);
    }
}

// Follows one cache file through its life: written, read back, outdated by a newer source,
// rejected for its version and finally joined by a second file for another target.
TEST (WaveformPreviewModel, SecondLoadReadsTheCacheAndATouchedSourceIsDecodedAgain)
{
    auto& log = qo::test::WaveformLogCapture::get();
    const auto folder = qo::test::makeScratchFolder ("model-cache");
    const auto file = qo::test::writeMonoFloatWav (folder.getChildFile ("c.wav"), 50000,
                                                   [] (int i) { return i < 25000 ? 0.5f : -0.5f; });
    const auto options = cacheIn (folder.getChildFile ("cache"));
    const auto location = resolvePeakCacheLocation (options.cacheDirectory, options.maxCacheBytes);
    const auto cacheFile = peakCacheFileFor (location, makePeakCacheKey (file, 2048, {}, {}, 0, 0.0, 0));
    // Builds the key anew on each call, so it compares the cache file with the source as it is now
    // and notices a changed modification time.
    const auto freshHit = [&]
    {
        return readPeakCache (location, makePeakCacheKey (file, 2048, {}, {}, 0, 0.0, 0), {}).status ==
               PeakCacheReadStatus::hit;
    };

    // Uses a new model each time, so only the file on disk can carry peaks from one load to the
    // next. It checks with EXPECT because ASSERT cannot be used in a function that returns a
    // value.
    const auto loadOnce = [&]
    {
        WaveformPreviewModel model (2048);
        model.loadFromFileAsync (file, options);
        EXPECT_TRUE (qo::test::runMessagesUntil ([&] { return model.getStatus() != Status::Loading; }));
        EXPECT_EQ (model.getStatus(), Status::Ready);
        EXPECT_EQ (model.getTotalFrames(), 50000);
        EXPECT_EQ (model.getLevelCount(), 12);
        return model.copyPeaks();
    };

    log.clear();
    const auto decoded = loadOnce();
    EXPECT_TRUE (log.contains ("createPeakPyramid path=\"" + file.getFullPathName()));
    // The write goes on after Ready has been published, so the file is polled for instead of being
    // expected at once.
    ASSERT_TRUE (qo::test::runMessagesUntil (freshHit));
    const auto readBack = readPeakCache (location, makePeakCacheKey (file, 2048, {}, {}, 0, 0.0, 0), {});
    EXPECT_EQ (readBack.totalFrames, 50000);
    EXPECT_EQ (readBack.sampleRate, 48000.0);
    EXPECT_EQ (readBack.numChannels, 1);

    log.clear();
    const auto cached = loadOnce();
    // The log line of the decoder is what separates a cache hit from a second decode; both end in
    // Ready with the same counts.
    EXPECT_FALSE (log.contains ("createPeakPyramid"));
    ASSERT_EQ (cached.size(), decoded.size());
    // Peaks read from the cache need not equal the decoded ones exactly; a difference of up to
    // about 0.00003 is accepted.
    EXPECT_NEAR (cached.front().max, 0.5f, 1.0 / 32767.0);
    EXPECT_NEAR (cached.back().min, -0.5f, 1.0 / 32767.0);

    file.setLastModificationTime (file.getLastModificationTime() + juce::RelativeTime::seconds (10));
    EXPECT_FALSE (freshHit());
    log.clear();
    loadOnce();
    EXPECT_TRUE (log.contains ("createPeakPyramid path=\"" + file.getFullPathName()));
    EXPECT_TRUE (qo::test::runMessagesUntil (freshHit));
    // Still a single file: the modification time decides whether the cache is valid but does not
    // change its name, so the new peaks have replaced the old ones.
    EXPECT_EQ (location.directory.findChildFiles (juce::File::findFiles, false, "*.qopk"),
               juce::Array<juce::File>{cacheFile});

    // A file of another format version is decoded again and replaced.
    auto bytes = qo::test::readBytes (cacheFile);
    // Only this one byte changes and the size stays the same, so the miss that follows is due to
    // it alone.
    bytes[4] = 2;
    cacheFile.replaceWithData (bytes.data(), bytes.size());
    EXPECT_FALSE (freshHit());
    log.clear();
    loadOnce();
    EXPECT_TRUE (log.contains ("createPeakPyramid path=\"" + file.getFullPathName()));
    EXPECT_TRUE (qo::test::runMessagesUntil (freshHit));

    // Another target is another cache file beside the first.
    WaveformPreviewModel timeline (512000);
    timeline.loadFromFileAsync (file, options);
    ASSERT_TRUE (qo::test::runMessagesUntil ([&] { return timeline.getStatus() != Status::Loading; }));
    // The target of 512000 exceeds the 50000 frames, so the peak count stops at one per frame.
    EXPECT_EQ (timeline.getPeaks()->size(), 50000u);
    EXPECT_TRUE (qo::test::runMessagesUntil (
        [&] { return location.directory.findChildFiles (juce::File::findFiles, false, "*.qopk").size() == 2; }));
}

// Ready alone would not show which decoder produced the peaks; the two log lines prove that FFmpeg
// was tried and delivered them.
TEST (WaveformPreviewModel, AacM4aIsReadyThroughTheFfmpegFallback)
{
    auto& log = qo::test::WaveformLogCapture::get();
    const auto folder = qo::test::makeScratchFolder ("model-aac");
    const auto file = folder.getChildFile ("tone.m4a");
    ASSERT_TRUE (qo::test::writeAacM4a (file, 1.0));
    log.clear();

    WaveformPreviewModel model (2048);
    model.loadFromFileAsync (file, cacheIn (folder.getChildFile ("cache")));
    ASSERT_TRUE (qo::test::runMessagesUntil ([&] { return model.getStatus() != Status::Loading; }));

    EXPECT_EQ (model.getStatus(), Status::Ready) << model.getStatusMessage();
    // Only a lower bound, so the test does not depend on the exact number of frames the AAC
    // decoder returns.
    EXPECT_GT (model.getPeaks()->size(), 80u);
    EXPECT_TRUE (log.contains ("\"; trying FFmpeg"));
    EXPECT_TRUE (log.contains ("QO Studio waveform: FFmpeg peaks ready path=\"" + file.getFullPathName()));
}

TEST (WaveformPreviewModel, UndecodableFileFailsWithBothDecodersErrors)
{
    const auto folder = qo::test::makeScratchFolder ("model-failed");
    const auto file = folder.getChildFile ("text.wav");
    // The name claims WAV but the content is plain text, so the file exists and gets past the
    // missing check, and the failure has to come from the decoders.
    file.replaceWithText ("not audio");

    WaveformPreviewModel model (2048);
    StatusRecorder recorder (model);
    model.loadFromFileAsync (file, cacheIn (folder.getChildFile ("cache")));
    ASSERT_TRUE (qo::test::runMessagesUntil ([&] { return recorder.settled(); }));

    EXPECT_EQ (recorder.seen, (std::vector<Status>{Status::Loading, Status::Failed}));
    // Only the start is compared, which leaves the wording of FFmpeg's own error open.
    EXPECT_TRUE (model.getStatusMessage().startsWith ("shared=shared JUCE registry reader failed | FFmpeg="))
        << model.getStatusMessage();
    EXPECT_TRUE (model.getPeaks()->empty());
    EXPECT_EQ (model.getLevelCount(), 0);
}

TEST (WaveformPreviewModel, FramesPerPixelPicksTheCoarsestLevelThatStillFillsThePixels)
{
    const auto folder = qo::test::makeScratchFolder ("model-zoom");
    const auto file = qo::test::writeMonoFloatWav (folder.getChildFile ("z.wav"), 8192, [] (int) { return 0.5f; });

    WaveformPreviewModel model (2048);
    // Asking before any load gives empty peaks and not a null pointer.
    EXPECT_TRUE (model.getPeaksForFramesPerPixel (100.0)->empty());
    model.loadFromFileAsync (file, cacheIn (folder.getChildFile ("cache")));
    ASSERT_TRUE (qo::test::runMessagesUntil ([&] { return model.getStatus() == Status::Ready; }));

    // 8192 frames: level k holds 2048 >> k peaks of 4 << k frames each.
    const std::pair<double, size_t> cases[] = {{0.0, 2048}, {-5.0, 2048}, {4.0, 2048}, {7.99, 2048}, {8.0, 1024},
                                               {16.0, 512}, {31.0, 512},  {8192.0, 1}, {1.0e9, 1}};

    // A level fits if its peaks cover no more frames than a pixel. At 7.99 the 8-frame level is
    // too coarse, so all 2048 peaks are used; at 8.0 it fits and gives 1024. At 31.0 the 16-frame
    // level is the last to fit, giving 512. Zero and negative values fall back to the finest
    // level, and huge ones stop at the single peak.
    for (const auto& [framesPerPixel, peaks] : cases)
        EXPECT_EQ (model.getPeaksForFramesPerPixel (framesPerPixel)->size(), peaks) << framesPerPixel;

    // Compares the pointers: the finest level is handed out as the same object, not as an equal
    // copy.
    EXPECT_EQ (model.getPeaksForFramesPerPixel (0.0), model.getPeaks());
}

TEST (SharedAudioFormatManager, RegistersBasicFormatsAndListsEachExtensionOnce)
{
    auto& shared = getSharedAudioFormatManager();
    EXPECT_EQ (&shared, &getSharedAudioFormatManager());

    const auto wildcard = supportedAudioFileWildcard();

    for (const auto* extension : {"*.wav", "*.aiff", "*.flac", "*.ogg", "*.mp3", "*.m4a"})
        EXPECT_TRUE (juce::StringArray::fromTokens (wildcard, ";", {}).contains (extension)) << wildcard;

    juce::AudioFormatManager twice;
    // The manager takes ownership of both formats. Their order of registration sets the order of
    // the wildcard below.
    twice.registerFormat (new juce::WavAudioFormat(), true);
    twice.registerFormat (new SecondWavFormat(), false);
    // The second ".wav" is dropped, ".WAV" stays because case counts, and "*raw" keeps its form
    // without gaining a dot.
    const auto expected = juce::StringArray{"*.wav", "*.bwf", "*.WAV", "*raw"}.joinIntoString (";");
    EXPECT_EQ (buildWildcardForFormats (twice), expected);

    const auto folder = qo::test::makeScratchFolder ("manager");
    // A folder and an absent file both give a null reader, so callers have to check the result
    // before using it.
    EXPECT_EQ (createReaderForFile (shared, folder), nullptr);
    EXPECT_EQ (createReaderForFile (shared, folder.getChildFile ("absent.wav")), nullptr);
    const auto file = qo::test::writeMonoFloatWav (folder.getChildFile ("m.wav"), 100, [] (int) { return 0.0f; });
    const auto reader = createReaderForFile (shared, file);
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->lengthInSamples, 100);
}
