/*
 * Runs the host's processing calls on separate threads while the test's own thread prepares,
 * releases and replaces plug-ins and pumps the message loop. Live inserts use a chain number of 0
 * or more; offline renders pass -1 and get private instances, even under an id that is also live.
 * The gain is carried in each plug-in's saved state, so the level heard identifies the instance
 * that produced it. The threads share the host and a few atomics, and are stopped and joined
 * before the final results are read. Waiting must pump messages, because private instances are
 * created on the message thread.
 */
#include "desktop/plugins/PluginRuntimeLog.h"
#include "tests/audio/support/AudioFileContents.h"
#include "tests/desktop/plugins/InProcessPluginHost.h"
#include "tests/runtime/render/TimelineRenderBench.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MessageLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

// The host under several threads: the rendering calls running while the message thread
// prepares, releases and replaces plug-ins (meant for ThreadSanitizer as much as for the
// assertions), and the private instances of offline renders beside the live ones.

using namespace qo::desktop;
using namespace qo::desktop::test;

namespace
{

// Packs the raw bytes of the float as the plug-in state. JUCE's MemoryBlock text form puts the
// byte count in front and differs from standard Base64, so it has to be read back with the
// matching JUCE call.
std::string desktopExternalPluginHostThreadsGainState (float gain)
{
    return juce::MemoryBlock (&gain, sizeof (gain)).toBase64Encoding().toStdString();
}

// Carrying the gain in the state means a re-created instance has it from the start. Setting it
// afterwards, as the single-threaded tests do, would leave a moment in which another thread could
// hear a different gain.
qo::domain::ExternalPluginInsertState gainAt (float gain)
{
    auto plugin = testPlugin ("Test Gain");
    plugin.stateBase64 = desktopExternalPluginHostThreadsGainState (gain);
    return plugin;
}
} // namespace

TEST (DesktopExternalPluginHostThreads, RenderingCallsRunWhileTheMessageThreadPreparesAndReleases)
{
    InProcessPluginHost host;
    const qo::test::SilencedProcessLog quiet;
    ASSERT_TRUE (host->prepareInsert (0, 0, "insert-a", gainAt (0.5f), 1, 48000.0, 512, 2));
    host->prepareInstrument ("pad-instrument:s", testPlugin ("Test Synth"), 48000.0, 512, 2);

    std::atomic<bool> stop{false};
    std::atomic<int> wrongOutputs{0};
    std::atomic<int> insertBlocks{0};
    std::atomic<int> instrumentBlocks{0};

    // The insert is only ever 0.5 or absent: a block is 0.5 or passes unchanged at 1.
    std::thread inserts (
        [&]
        {
            auto buffer = filledBuffer (2, 512, 1.0f);

            while (! stop.load())
            {
                // processInsert writes in place, so the buffer must be refilled each time. Without
                // this, a block of 0.5 would go in again, come out as 0.25 and be counted as
                // wrong.
                juce::FloatVectorOperations::fill (buffer.getWritePointer (0), 1.0f, 512);
                juce::FloatVectorOperations::fill (buffer.getWritePointer (1), 1.0f, 512);
                host->processInsert (0, 0, "insert-a", buffer);
                const auto value = buffer.getSample (1, 300);

                // Exact comparison works because 1.0 times 0.5 has no rounding. 1.0 is allowed
                // since the insert may be released at that moment, or be prepared for 256 samples
                // and so not take a 512-sample block.
                if (value != 0.5f && value != 1.0f)
                    wrongOutputs.fetch_add (1);

                (void)host->getInsertLatencySamples (0, 0, "insert-a");
                insertBlocks.fetch_add (1);
            }
        });

    std::thread instruments (
        [&]
        {
            auto output = filledBuffer (2, 512, 0.0f);

            while (! stop.load())
            {
                host->instrumentNoteOn ("pad-instrument:s", 60, 127, 1);
                host->processInstrument ("pad-instrument:s", output, 0, 512);
                host->instrumentNoteOff ("pad-instrument:s", 60, 1);
                host->processInstrument ("pad-instrument:s", output, 0, 512);
                instrumentBlocks.fetch_add (1);
            }
        });

    for (int round = 0; round < 60; ++round)
    {
        // Switching between 512 and 256 makes every round differ from the one before, so the host
        // cannot answer it as an unchanged preparation.
        const auto block = round % 2 == 0 ? 512 : 256;
        host->prepareInsert (0, 0, "insert-a", gainAt (0.5f), 1, 48000.0, block, 2);
        host->prepareInstrument ("pad-instrument:s", testPlugin ("Test Synth"), 48000.0, block, 2);

        // Happens in rounds 3, 13 and so on up to 53. The instrument is on the keep list, so just
        // the insert goes away and the next round has to load it again.
        if (round % 10 == 3)
            host->releaseUnusedInserts ({"pad-instrument:s"});

        // Rounds 7, 17 and so on up to 57 drop the instrument as well, while its thread is still
        // sending notes and blocks.
        if (round % 10 == 7)
            host->releaseAll();

        (void)host->getProcessStats();
        // Collects reports while the other threads may be producing new ones, so this side of the
        // exchange runs under contention too.
        host.impl().drainRenderingReports();
    }

    // Both rendering threads ran while the table changed under them.
    ASSERT_TRUE (qo::test::runMessagesUntil ([&] { return insertBlocks.load() > 10 && instrumentBlocks.load() > 10; }));
    stop.store (true);
    inserts.join();
    instruments.join();

    EXPECT_EQ (wrongOutputs.load(), 0);
}

TEST (DesktopExternalPluginHostThreads, AnOfflineRenderGetsAPrivateInstanceAndTheLiveSlotKeepsItsRateAndState)
{
    InProcessPluginHost host;
    const qo::test::LogCapture log (qo::desktop::pluginRuntimeLogPrefix);
    ASSERT_TRUE (host->prepareInsert (0, 0, "insert-a", gainAt (0.5f), 1, 48000.0, 512, 2));
    const auto liveEvents = host.ledger.events;

    // A 44.1 kHz render with another saved state, on a thread of its own, while the live
    // insert keeps running at 48 kHz on another.
    std::atomic<bool> stop{false};
    std::atomic<int> liveWrong{0};
    std::atomic<int> liveBlocks{0};
    std::thread live (
        [&]
        {
            auto buffer = filledBuffer (2, 512, 1.0f);

            while (! stop.load())
            {
                // Refills just the first channel, since that is the only one compared below.
                juce::FloatVectorOperations::fill (buffer.getWritePointer (0), 1.0f, 512);
                host->processInsert (0, 0, "insert-a", buffer);

                // Stricter than the test before: nothing releases or re-prepares the live slot
                // here, so even an unchanged 1.0 counts as wrong.
                if (buffer.getSample (0, 0) != 0.5f)
                    liveWrong.fetch_add (1);

                liveBlocks.fetch_add (1);
            }
        });

    std::atomic<bool> offlinePrepared{false};
    std::atomic<bool> offlineDone{false};
    std::atomic<float> offlineHeard{0.0f};
    std::thread offline (
        [&]
        {
            // Chain -1 marks an offline render. The id is that of the live insert, but the rate
            // and state differ, so sharing the live instance would show up as a wrong gain or as a
            // second preparation of it.
            offlinePrepared = host->prepareInsert (-1, 0, "insert-a", gainAt (0.25f), 1, 44100.0, 512, 2);

            for (int block = 0; block < 100; ++block)
            {
                auto buffer = filledBuffer (2, 512, 1.0f);
                host->processInsert (-1, 0, "insert-a", buffer);
                offlineHeard = buffer.getSample (0, 0);
            }

            // Stored last, so once the waiting thread sees it, the preparation result and the
            // heard level are already in place.
            offlineDone = true;
        });

    // The offline thread waits for its instance, which the message thread makes.
    ASSERT_TRUE (qo::test::runMessagesUntil ([&] { return offlineDone.load() && liveBlocks.load() > 10; }));
    stop.store (true);
    live.join();
    offline.join();

    EXPECT_TRUE (offlinePrepared.load());
    EXPECT_FLOAT_EQ (offlineHeard.load(), 0.25f);
    EXPECT_EQ (liveWrong.load(), 0) << "the live output changed";
    // One creation for the live slot and one for the render, although both use the same id and
    // plug-in.
    EXPECT_EQ (host.ledger.countEvents ("create Test Gain"), 2);
    EXPECT_EQ (host.ledger.countEvents ("prepare Test Gain 44100.0 512 2/2"), 1);
    EXPECT_EQ (host.ledger.countEvents ("prepare Test Gain 48000.0 512 2/2"), 1)
        << "the live slot was not prepared again";

    // The private instance goes two seconds after its last use, on the host's timer; the live
    // one stays. Every use so far happened while the host's clock stood at `now`.
    const auto lastUse = host.now;
    // No time has passed on the host's clock yet, so this first sweep must free nothing.
    host.impl().freeIdlePrivateSlots();
    // The clock counts milliseconds. 1999 after the last use the instance must still be there; at
    // exactly 2000 it goes, so the limit itself already counts as idle.
    host.now = lastUse + 1999.0;
    host.impl().freeIdlePrivateSlots();
    EXPECT_EQ (host.ledger.countEvents ("destroy"), 0);
    host.now = lastUse + 2000.0;
    host.impl().freeIdlePrivateSlots();
    EXPECT_EQ (host.ledger.countEvents ("destroy"), 1);
    EXPECT_EQ (log.countStartingWith (juce::String (qo::desktop::pluginRuntimeLogPrefix) +
                                      "private instance released effect=insert-a"),
               1);

    // The sweep must not have touched the live slot, which shares its id with the released
    // instance.
    auto buffer = filledBuffer (2, 512, 1.0f);
    host->processInsert (0, 0, "insert-a", buffer);
    EXPECT_FLOAT_EQ (buffer.getSample (0, 0), 0.5f);
}

TEST (DesktopExternalPluginHostThreads, AReplacedInsertThatFailsToPrepareNeverRunsTheOldPlugin)
{
    InProcessPluginHost host;
    ASSERT_TRUE (host->prepareInsert (1, 0, "insert-old", gainAt (0.5f), 1, 48000.0, 512, 2));

    std::atomic<bool> stop{false};
    std::atomic<bool> replaced{false};
    std::atomic<int> oldHeardAfterReplace{0};
    std::atomic<int> blocksAfterReplace{0};

    std::thread rendering (
        [&]
        {
            auto buffer = filledBuffer (2, 512, 1.0f);

            while (! stop.load())
            {
                // Read once per pass and used for both the id and the check. Reading it again
                // after processing could count a block sent under the old id as one sent after the
                // replacement.
                const auto after = replaced.load();
                juce::FloatVectorOperations::fill (buffer.getWritePointer (0), 1.0f, 512);
                host->processInsert (1, 0, after ? "insert-new" : "insert-old", buffer);

                if (after)
                {
                    blocksAfterReplace.fetch_add (1);

                    // insert-new has no working plug-in, so its blocks must come back at 1.0. A
                    // value of 0.5 would mean that the old plug-in ran through the place it used
                    // to hold.
                    if (buffer.getSample (0, 0) != 1.0f)
                        oldHeardAfterReplace.fetch_add (1);
                }
            }
        });

    // Position 0 of chain 1 now holds an insert whose plug-in refuses the layout.
    EXPECT_FALSE (host->prepareInsert (1, 0, "insert-new", testPlugin ("Test Synth 4 In"), 2, 48000.0, 512, 2));
    // Set after the failed preparation has returned, so the blocks counted from here on meet the
    // final state of the slot table.
    replaced.store (true);

    // More than 50 blocks give a wrong lookup a fair chance to show before the thread is stopped.
    ASSERT_TRUE (qo::test::runMessagesUntil ([&] { return blocksAfterReplace.load() > 50; }));
    stop.store (true);
    rendering.join();

    EXPECT_EQ (oldHeardAfterReplace.load(), 0);
}

TEST (DesktopExternalPluginHostThreads, ARendersInstancesStayWhileItPreparesItsNextPlugin)
{
    InProcessPluginHost host;
    std::atomic<bool> probingSecond{false};
    std::atomic<bool> resume{false};

    // The second plug-in's probe takes long: the render's first instance must still be there
    // when the render runs.
    const auto second = gainAt (0.5f);
    // Installed before the offline thread starts. Both inserts use the same plug-in, so the saved
    // state is what singles out the second one.
    host.beforeProbe = [&] (const qo::domain::ExternalPluginInsertState& plugin)
    {
        if (plugin.stateBase64 != second.stateBase64)
            return;

        // Tells the test that the render is now held between its two preparations. The wait has to
        // run off the message thread: that thread sets the flag that ends it, and does so after
        // seeing this signal.
        probingSecond = true;

        while (! resume.load())
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    };

    std::atomic<bool> done{false};
    std::atomic<float> heard{0.0f};
    std::thread offline (
        [&]
        {
            const auto first = host->prepareInsert (-1, 0, "insert-a", gainAt (0.25f), 1, 44100.0, 512, 2);
            const auto next = host->prepareInsert (-1, 1, "insert-b", second, 2, 44100.0, 512, 2);
            auto buffer = filledBuffer (2, 512, 1.0f);
            host->processInsert (-1, 0, "insert-a", buffer);
            host->processInsert (-1, 1, "insert-b", buffer);
            // -1 reports a failed preparation. Otherwise the buffer went through both inserts in
            // turn: 1.0 times 0.25 times 0.5 gives 0.125.
            heard = first && next ? buffer.getSample (0, 0) : -1.0f;
            done = true;
        });

    ASSERT_TRUE (qo::test::runMessagesUntil ([&] { return probingSecond.load(); }));
    // 5000 ms is well beyond the two-second idle limit, so time alone would free the first
    // instance. It must stay because its render is still preparing.
    host.now += 5000.0;
    host.impl().freeIdlePrivateSlots();
    resume = true;

    ASSERT_TRUE (qo::test::runMessagesUntil ([&] { return done.load(); }));
    offline.join();

    EXPECT_FLOAT_EQ (heard.load(), 0.125f) << "both plug-ins ran";
    // Would be 1 if the sweep had taken the first instance while the second was being probed.
    EXPECT_EQ (host.ledger.countEvents ("destroy"), 0);
}

TEST (DesktopExternalPluginHostThreads, ABounceOnTheMessageThreadPlaysInstancesOfItsOwnWhileTheLiveOnePlaysOn)
{
    InProcessPluginHost host;
    const qo::test::SilencedProcessLog quiet;

    // A 44.1 kHz song whose pad 1 plays through the live insert, saved at another gain.
    qo::test::TimelineRenderBench bench (44100.0, host.host.get());
    // The bench was given this same host, so the bounces and the live insert share one slot table.
    ASSERT_TRUE (host->prepareInsert (0, 0, "insert-a", gainAt (0.5f), 1, 48000.0, 512, 2));

    // The live insert runs on its own thread the whole time, as the device thread plays it.
    std::atomic<bool> stop{false};
    std::atomic<int> liveWrong{0};
    std::atomic<int> liveBlocks{0};
    std::thread live (
        [&]
        {
            auto buffer = filledBuffer (2, 512, 1.0f);

            while (! stop.load())
            {
                juce::FloatVectorOperations::fill (buffer.getWritePointer (0), 1.0f, 512);
                host->processInsert (0, 0, "insert-a", buffer);
                liveWrong.fetch_add (buffer.getSample (0, 0) != 0.5f ? 1 : 0);
                liveBlocks.fetch_add (1);
            }
        });

    const auto pad = qo::domain::PadTrackId::fromGroupAndPad (1, 1);
    ASSERT_TRUE (
        bench.session
            .loadAudioFileIntoPad (pad, bench.tone ("bounced-pad.wav", 0.5, 0.5f), bench.engine.get(), "PAD", false)
            .ok);
    // Stores the gain in the project, renders the song to a file and returns its peak, or 0 when
    // the file cannot be read. It is called after the pattern is in the arrangement, since the
    // request is built from the clips found there.
    const auto bounceAtGain = [&] (float gain)
    {
        auto project = bench.session.getProject();
        qo::domain::InsertEffectState insert;
        // The same id as the live insert on purpose: a lookup that mixed the two up would play the
        // bounce at the live gain of 0.5, or disturb the live thread.
        insert.id = "insert-a";
        insert.kind = qo::domain::InsertEffectKind::externalPlugin;
        insert.plugin = gainAt (gain);
        qo::runtime::test::padOf (project, pad).setInsertChain ({insert});
        // Puts the edited project back into the session, which is where the render takes the
        // insert's saved state from.
        EXPECT_TRUE (
            bench.session.restoreProjectSnapshot (project, bench.engine->serializeSequencerState(), *bench.engine));

        qo::runtime::TimelineBounceRenderRequest request;
        // Ticks 0 to 384 cover the full length of the pattern clip placed below.
        request.startTick = 0;
        request.endTick = 384;

        // The clips to render are named by id, so all pad clips of the arrangement are added.
        for (const auto& clip : bench.engine->getArrangement().padClips())
            request.padClipIds.insert (clip.clipId);

        const auto result = bench.session.renderTimelineBounceToTemporaryFile (*bench.engine, request);
        EXPECT_TRUE (result.success) << result.error;
        const auto wav = qo::test::readAudioFileContents (result.file);
        return wav.has_value() ? qo::test::peakBetween (wav->audio, 0, wav->audio.getNumSamples()) : 0.0f;
    };

    auto& patterns = bench.engine->getPatternEngine();
    const auto pattern = patterns.createPattern (0, "HIT");
    ASSERT_NE (patterns.addEvent (pattern, 0, 0, {}), 0u);
    ASSERT_NE (bench.engine->addPatternToArrangement (pattern, 0, 384), 0u);

    const auto quarter = bounceAtGain (0.25f);
    const auto whole = bounceAtGain (1.0f);

    // Makes sure the live thread really played before its count of wrong blocks is trusted.
    ASSERT_TRUE (qo::test::runMessagesUntil ([&] { return liveBlocks.load() > 10; }));
    stop.store (true);
    live.join();

    // A silent render would make the ratio below meaningless, so the louder bounce is checked
    // first.
    EXPECT_GT (whole, 0.1f);
    // Dividing the two peaks cancels the pad's own level, leaving 0.25 over 1.0. Had both bounces
    // used the live instance, the ratio would be 1.
    EXPECT_NEAR (quarter / whole, 0.25f, 0.01f) << "each bounce played the gain it was saved with";
    EXPECT_EQ (liveWrong.load(), 0) << "the live output changed";
    // The text stops after the sample rate, so a preparation at 48 kHz with any block size would
    // be counted.
    EXPECT_EQ (host.ledger.countEvents ("prepare Test Gain 48000.0"), 1) << "the live instance was prepared again";
    EXPECT_EQ (host.ledger.countEvents ("create Test Gain"), 3) << "the live one and one for each bounce";
    // The host's clock is not moved in this test, so the two instances went with the end of their
    // bounces and not through the idle limit.
    EXPECT_EQ (host.ledger.countEvents ("destroy Test Gain"), 2) << "each bounce freed its own when it ended";

    auto buffer = filledBuffer (2, 512, 1.0f);
    host->processInsert (0, 0, "insert-a", buffer);
    EXPECT_FLOAT_EQ (buffer.getSample (0, 0), 0.5f);
}
