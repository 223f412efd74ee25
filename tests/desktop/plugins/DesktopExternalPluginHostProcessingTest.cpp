/*
 * Feeds constant-valued buffers through an in-process plug-in host and reads samples back, so the
 * level tells whether the plug-in ran. The tests share one pattern: prepare a slot under an id,
 * change the instance that the ledger recorded last, process some blocks, then compare output,
 * slot status, ledger counts and captured log lines. A block that does not fit or a plug-in that
 * throws disables its slot, and a later preparation can bring it back. Work that allocates, such
 * as preparing slots and making buffers, is kept outside the scope that stands in for the
 * rendering thread.
 */
#include "desktop/plugins/PluginRuntimeLog.h"
#include "tests/desktop/plugins/InProcessPluginHost.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/RealtimeAllocationGuard.h"

#include <gtest/gtest.h>

// Running inserts and instruments on the engine's buffers: sizes the slot was not prepared for,
// channel mismatches, failing plug-ins, statistics, latency, and the rendering side's rule that
// it never allocates or locks, failures included.

using namespace qo::desktop;
using namespace qo::desktop::test;

namespace
{

// Needs a preparation that created an instance beforehand, since the ledger's pointer is
// dereferenced unchecked. The cast is to a reference, so an instance of another type throws
// std::bad_cast instead of giving null. Call it again after each new creation, because the ledger
// moves on to the newest instance.
TestPluginInstance& latest (InProcessPluginHost& host)
{
    return dynamic_cast<TestPluginInstance&> (*host.ledger.latest);
}
} // namespace

TEST (DesktopExternalPluginHostProcessing, ABlockLongerThanPreparedPassesUnchangedAndDisablesTheInsert)
{
    InProcessPluginHost host;
    ASSERT_TRUE (host.prepare ("insert-a", "Test Gain"));
    // With 1.0 going in, 0.5 coming out means the plug-in ran and 1.0 means it was bypassed.
    latest (host).gain = 0.5f;

    auto longBlock = filledBuffer (2, 1024, 1.0f);
    host->processInsert (0, 0, "insert-a", longBlock);
    // Sample 1000 lies past the 512 prepared samples, so this also covers the part of the block
    // the slot had no room for.
    EXPECT_FLOAT_EQ (longBlock.getSample (0, 1000), 1.0f);
    EXPECT_EQ (host.status ("insert-a"),
               (ExternalPluginLoadResult{false, "PLUGIN PROCESS BUFFER LAYOUT MISMATCH: expected 2ch/512 samples got "
                                                "2ch/1024 samples"}));

    // Disabled until prepared again: a fitting block passes unchanged too.
    auto fitting = filledBuffer (2, 512, 1.0f);
    host->processInsert (0, 0, "insert-a", fitting);
    EXPECT_FLOAT_EQ (fitting.getSample (0, 0), 1.0f);
    // Zero calls over both blocks: the long one was turned away before the plug-in was entered,
    // and the fitting one found the slot disabled.
    EXPECT_EQ (host.ledger.processCalls.load(), 0);

    // The arguments are those of the first preparation, yet the call must do real work here
    // because the slot was disabled. The gain is not set again, so the 0.5 below also shows that
    // the earlier setting is still in effect.
    ASSERT_TRUE (host.prepare ("insert-a", "Test Gain"));
    host->processInsert (0, 0, "insert-a", fitting);
    EXPECT_FLOAT_EQ (fitting.getSample (0, 0), 0.5f);
}

TEST (DesktopExternalPluginHostProcessing, AMonoBufferOnAStereoInsertSendsOneChannelAndTakesOneBack)
{
    InProcessPluginHost host;
    ASSERT_TRUE (host.prepare ("insert-a", "Test Gain"));
    latest (host).gain = 0.5f;

    // 256 samples is less than the prepared 512. Shorter blocks are accepted; it is longer ones
    // that disable the slot.
    auto mono = filledBuffer (1, 256, 1.0f);
    host->processInsert (0, 0, "insert-a", mono);
    EXPECT_EQ (mono.getNumChannels(), 1);
    EXPECT_FLOAT_EQ (mono.getSample (0, 255), 0.5f);

    // A stereo buffer on a mono insert: the second channel, which the plug-in does not give
    // back, is silenced.
    ASSERT_TRUE (host.prepare ("insert-m", "Test Gain", 1, 48000.0, 512, 1));
    // The second insert has an instance of its own, so the gain must be set on that one too.
    latest (host).gain = 0.5f;
    auto stereo = filledBuffer (2, 256, 1.0f);
    host->processInsert (0, 1, "insert-m", stereo);
    EXPECT_FLOAT_EQ (stereo.getSample (0, 10), 0.5f);
    EXPECT_FLOAT_EQ (stereo.getSample (1, 10), 0.0f);
}

TEST (DesktopExternalPluginHostProcessing, AThrowingPluginIsHeardDryFromThenOnAndReported)
{
    InProcessPluginHost host;
    std::vector<std::pair<std::string, ExternalPluginLoadResult>> problems;
    host->setOnPluginProblem ([&problems] (std::string id, ExternalPluginLoadResult result)
                              { problems.emplace_back (std::move (id), std::move (result)); });
    const qo::test::LogCapture log (qo::desktop::pluginRuntimeLogPrefix);
    ASSERT_TRUE (host.prepare ("insert-t", "Test Throwing"));

    for (int block = 0; block < 3; ++block)
    {
        // A new buffer for each round keeps the rounds independent. Round 0 is the one in which
        // the plug-in throws, rounds 1 and 2 meet a disabled slot, and all three must return the
        // untouched 0.75.
        auto buffer = filledBuffer (2, 512, 0.75f);
        host->processInsert (0, 0, "insert-t", buffer);
        EXPECT_FLOAT_EQ (buffer.getSample (1, 511), 0.75f) << block;
    }

    EXPECT_EQ (host.ledger.processCalls.load(), 1) << "disabled after the failure";
    const ExternalPluginLoadResult failed{false, "PLUGIN PROCESS FAILED: test plug-in failed"};
    EXPECT_EQ (host.status ("insert-t"), failed);
    EXPECT_TRUE (log.lines().contains (juce::String (qo::desktop::pluginRuntimeLogPrefix) +
                                       "process exception effect=insert-t message=test plug-in failed"));

    // The callback is awaited by running the message loop. Three blocks went in after one failure,
    // so exactly one problem may arrive.
    ASSERT_TRUE (qo::test::runMessagesUntil ([&problems] { return ! problems.empty(); }));
    ASSERT_EQ (problems.size(), 1u);
    EXPECT_EQ (problems[0].first, "insert-t");
    EXPECT_EQ (problems[0].second, failed);
}

TEST (DesktopExternalPluginHostProcessing, StatisticsCountEveryCallPerSlotAndReset)
{
    InProcessPluginHost host;
    ASSERT_TRUE (host.prepare ("insert-a", "Test Gain"));
    ASSERT_TRUE (host.prepare ("insert-b", "Test Gain", 1));

    EXPECT_EQ (host->getProcessStats().processCalls, 0u);
    // Two slots are prepared but neither has processed anything, and a slot without calls does not
    // appear in the list.
    EXPECT_TRUE (host->getProcessStats().slots.empty());

    for (int i = 0; i < 3; ++i)
    {
        // The last of the three blocks has 100 samples instead of 512. It counts as one call like
        // the others, because calls are counted and not samples.
        auto buffer = filledBuffer (2, i == 2 ? 100 : 512, 1.0f);
        host->processInsert (0, 0, "insert-a", buffer);
    }

    auto buffer = filledBuffer (2, 512, 1.0f);
    host->processInsert (0, 1, "insert-b", buffer);

    const auto stats = host->getProcessStats();
    EXPECT_EQ (stats.processCalls, 4u);
    // Stops the test here if the size is wrong, since the lines below index both entries. The
    // total of 4 splits into 3 calls for the first slot and 1 for the second.
    ASSERT_EQ (stats.slots.size(), 2u);
    EXPECT_EQ (stats.slots[0].effectId, "insert-a");
    EXPECT_EQ (stats.slots[0].processCalls, 3u);
    EXPECT_EQ (stats.slots[0].pluginName, "Test Gain");
    EXPECT_EQ (stats.slots[1].processCalls, 1u);
    // Durations vary from run to run, so just the relation is checked: the overall maximum cannot
    // be below the maximum of a single slot.
    EXPECT_GE (stats.maximumProcessMs, stats.slots[0].maximumProcessMs);
    EXPECT_GE (stats.maximumProcessMs, stats.slots[1].maximumProcessMs);

    host->resetProcessStats();
    EXPECT_EQ (host->getProcessStats().processCalls, 0u);
}

TEST (DesktopExternalPluginHostProcessing, ALatencyChangeBumpsTheGenerationAndIsLoggedByPreparation)
{
    InProcessPluginHost host;
    const qo::test::LogCapture log (qo::desktop::pluginRuntimeLogPrefix);
    ASSERT_TRUE (host.prepare ("insert-a", "Test Gain"));
    // Kept as a base because the first preparation may already have moved the counter; the checks
    // below compare against it, not against fixed numbers.
    const auto before = host->getLatencyGeneration();
    EXPECT_EQ (host->getInsertLatencySamples (0, 0, "insert-a"), 0);

    // The plug-in now reports 128 samples; the same preparation again notices and tells.
    latest (host).setLatencySamples (128);
    ASSERT_TRUE (host.prepare ("insert-a", "Test Gain"));
    EXPECT_EQ (host->getLatencyGeneration(), before + 1);
    EXPECT_EQ (host->getInsertLatencySamples (0, 0, "insert-a"), 128);
    EXPECT_TRUE (log.lines().contains (juce::String (qo::desktop::pluginRuntimeLogPrefix) +
                                       "latency effect=insert-a samples=128"));

    // Processing follows a change too, silently; a negative report counts as 0.
    latest (host).setLatencySamples (-5);
    auto buffer = filledBuffer (2, 512, 1.0f);
    host->processInsert (0, 0, "insert-a", buffer);
    EXPECT_EQ (host->getInsertLatencySamples (0, 0, "insert-a"), 0);
    // Going from 128 to 0 is the second change, hence two above the base. A latency of -5 is
    // stored as 0, so later delay sums never see a negative value.
    EXPECT_EQ (host->getLatencyGeneration(), before + 2);
    // The count is still 1, from the preparation that found 128. The change noticed while
    // processing moved the generation without adding a line.
    EXPECT_EQ (log.countStartingWith (juce::String (qo::desktop::pluginRuntimeLogPrefix) + "latency effect="), 1);
}

TEST (DesktopExternalPluginHostProcessing, APausedEditorSkipsTheSlotWithOneLogLineAndBudgetedLinesFollowAnOpening)
{
    InProcessPluginHost host;
    const qo::test::LogCapture log (qo::desktop::pluginRuntimeLogPrefix);
    ASSERT_TRUE (host.prepare ("insert-a", "Test Gain"));
    latest (host).gain = 0.5f;

    // The return value tells whether the id has a slot; the last check of this test gets false for
    // an id that was never prepared.
    ASSERT_TRUE (host.impl().setEditorLifecyclePause ("insert-a", true, "create", true));

    for (int i = 0; i < 3; ++i)
    {
        auto buffer = filledBuffer (2, 512, 1.0f);
        host->processInsert (0, 0, "insert-a", buffer);
        EXPECT_FLOAT_EQ (buffer.getSample (0, 0), 1.0f);
    }

    // Lines from the processing calls are counted after this drain, which hands over what the
    // rendering side reported. The three skipped blocks must have left a single line.
    host.impl().drainRenderingReports();
    EXPECT_EQ (log.countStartingWith (juce::String (qo::desktop::pluginRuntimeLogPrefix) +
                                      "process skipped editor-lifecycle effect=insert-a"),
               1);

    ASSERT_TRUE (host.impl().setEditorLifecyclePause ("insert-a", false, "shown", true));
    host.impl().scheduleProcessLogging ("insert-a");

    // Eight blocks run against a logging budget of six, so blocks 7 and 8 are processed at 0.5
    // without a begin or done line. The budget printed in a line counts down to 0 on the last one
    // logged.
    for (int i = 0; i < 8; ++i)
    {
        auto buffer = filledBuffer (2, 512, 1.0f);
        host->processInsert (0, 0, "insert-a", buffer);
        EXPECT_FLOAT_EQ (buffer.getSample (0, 0), 0.5f);
    }

    host.impl().drainRenderingReports();
    EXPECT_EQ (
        log.countStartingWith (juce::String (qo::desktop::pluginRuntimeLogPrefix) + "process begin effect=insert-a"),
        6);
    EXPECT_EQ (
        log.countStartingWith (juce::String (qo::desktop::pluginRuntimeLogPrefix) + "process done effect=insert-a"), 6);
    EXPECT_TRUE (log.lines().contains (juce::String (qo::desktop::pluginRuntimeLogPrefix) +
                                       "process begin effect=insert-a samples=512 channels=2 budget=0"));
    EXPECT_FALSE (host.impl().setEditorLifecyclePause ("insert-none", true, "create", false));
}

TEST (DesktopExternalPluginHostProcessing, TheRenderingSideNeverAllocatesNorLocksFailuresIncluded)
{
    InProcessPluginHost host;
    ASSERT_TRUE (host.prepare ("insert-a", "Test Gain"));
    ASSERT_TRUE (host.prepare ("insert-t", "Test Throwing", 1));
    host->prepareInstrument ("pad-instrument:s", testPlugin ("Test Synth"), 48000.0, 512, 2);

    // All buffers are made before the guarded scope opens, because creating them allocates.
    auto buffer = filledBuffer (2, 512, 1.0f);
    auto longBlock = filledBuffer (2, 2048, 1.0f);
    auto mono = filledBuffer (1, 512, 1.0f);
    auto output = filledBuffer (2, 512, 0.0f);

    {
        // From here to the end of the block this thread counts as a rendering thread, so the calls
        // inside are held to the no-allocation rule.
        const qo::test::ScopedRealtimeThread rendering;

        for (int block = 0; block < 4; ++block)
        {
            host->processInsert (0, 0, "insert-a", buffer);
            host->processInsert (0, 0, "insert-a", mono);
            // The first pass makes the plug-in throw inside the guarded scope, so the failure path
            // itself is covered. The later passes cover the path of a disabled slot.
            host->processInsert (0, 1, "insert-t", buffer);
            host->processInsert (0, 5, "unknown-insert", buffer);
            host->instrumentNoteOn ("pad-instrument:s", 64, 100, 1);
            host->processInstrument ("pad-instrument:s", output, 0, 512);
            host->instrumentNoteOff ("pad-instrument:s", 64, 1);
            host->processInstrument ("pad-instrument:s", output, 100, 512);
            (void)host->getInsertLatencySamples (0, 0, "insert-a");
            (void)host->getLatencyGeneration();
        }

        // The failures last: a block that does not fit, then nothing more for that slot.
        host->processInsert (0, 0, "insert-a", longBlock);
        host->resetProcessStats();
    }

    // Read after the scope has closed. Both slots must be disabled, one by its exception and one
    // by the 2048-sample block, which proves that the failures really happened under the guard.
    EXPECT_FALSE (host.status ("insert-t")->loaded);
    EXPECT_FALSE (host.status ("insert-a")->loaded);
}
