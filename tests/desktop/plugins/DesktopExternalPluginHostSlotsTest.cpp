/*
 * Checks how the host assigns its 32 plug-in slots and how a processing call finds the right one.
 * Most tests prepare inserts by id and position, then judge the result by the ledger's ordered
 * create, prepare and destroy events and by the level of a processed block. The lookup has two
 * ways in, a routing cell for the position and a search by id, and a cell may be used just for the
 * id it belongs to. Refused, incomplete or released ids leave the buffer as it was.
 */
#include "desktop/plugins/PluginRuntimeLog.h"
#include "tests/desktop/plugins/InProcessPluginHost.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

// The slot table: loading into slots, re-preparation, the limit of 32, channel clamping,
// replacement under an id, release, and finding an insert's slot from the rendering side.

using namespace qo::desktop;
using namespace qo::desktop::test;

namespace
{

// Sends a constant block through chain 0 and returns one sample of the second channel. Getting the
// input value back means no plug-in ran, provided the plug-in's gain is not 1.
float processed (InProcessPluginHost& host, const std::string& id, int position = 0, float value = 1.0f)
{
    auto buffer = filledBuffer (2, 512, value);
    host->processInsert (0, position, id, buffer);
    return buffer.getSample (1, 100);
}

/** Sets the gain of the instance made last. */
void setLatestGain (InProcessPluginHost& host, float gain)
{
    dynamic_cast<TestPluginInstance&> (*host.ledger.latest).gain = gain;
}
} // namespace

TEST (DesktopExternalPluginHostSlots, TheSamePreparationTwiceLoadsAndPreparesOnce)
{
    InProcessPluginHost host;
    const qo::test::LogCapture log (qo::desktop::pluginRuntimeLogPrefix);

    EXPECT_TRUE (host.prepare ("insert-a", "Test Gain"));
    EXPECT_TRUE (host.prepare ("insert-a", "Test Gain"));

    // Two calls but one begin line: the repeated preparation returns before it logs or touches the
    // instance.
    EXPECT_EQ (
        log.countStartingWith (juce::String (qo::desktop::pluginRuntimeLogPrefix) + "prepare begin effect=insert-a"),
        1);
    EXPECT_EQ (
        log.countStartingWith (juce::String (qo::desktop::pluginRuntimeLogPrefix) + "create begin effect=insert-a"), 1);
    EXPECT_EQ (host.ledger.countEvents ("prepare Test Gain"), 1);
    EXPECT_EQ (host->getStatus ("insert-a"), (ExternalPluginLoadResult{true, "PLUGIN READY"}));
    EXPECT_EQ (host.probes.load(), 1) << "the passed verdict is remembered";

    // Another block size prepares again, the same instance.
    EXPECT_TRUE (host.prepare ("insert-a", "Test Gain", 0, 48000.0, 256));
    // The count covers the whole test, so 2 means one more than before. The create count stays at
    // 1, which shows that a new block size reuses the instance.
    EXPECT_EQ (
        log.countStartingWith (juce::String (qo::desktop::pluginRuntimeLogPrefix) + "prepare begin effect=insert-a"),
        2);
    EXPECT_EQ (host.ledger.countEvents ("create"), 1);
}

TEST (DesktopExternalPluginHostSlots, A33rdPluginFindsNoSlotWhileThe32KeepProcessing)
{
    InProcessPluginHost host;

    for (int i = 0; i < 32; ++i)
    {
        ASSERT_TRUE (host.prepare ("insert-" + std::to_string (i), "Test Gain", i)) << i;
        // Must follow each preparation directly, because the next one replaces the latest
        // instance.
        setLatestGain (host, 0.5f);
    }

    EXPECT_FALSE (host.prepare ("insert-32", "Test Gain", 0));
    EXPECT_EQ (host->getStatus ("insert-32"), (ExternalPluginLoadResult{false, "NO FREE EXTERNAL PLUGIN SLOT"}));
    // Still 32 creations: the host looks for a free slot before it makes an instance, so the
    // refused plug-in never came to exist.
    EXPECT_EQ (host.ledger.countEvents ("create"), 32);

    for (int i = 0; i < 32; ++i)
        EXPECT_FLOAT_EQ (processed (host, "insert-" + std::to_string (i), i), 0.5f) << i;

    // The 33rd id at a taken place runs nothing: the place's cell serves only its own id.
    EXPECT_FLOAT_EQ (processed (host, "insert-32", 0), 1.0f);
}

TEST (DesktopExternalPluginHostSlots, ChannelCountsAreClampedToOneToEightOutputs)
{
    struct Case
    {
        int channels;
        const char* expected;
    };

    // The two numbers after the block size both follow the limit: 12 becomes 8/8, 0 and -3 become
    // 1/1, and 5 lies within the range and stays 5/5.
    const Case cases[] = {{12, "prepare Test Gain 48000.0 512 8/8"},
                          {0, "prepare Test Gain 48000.0 512 1/1"},
                          {-3, "prepare Test Gain 48000.0 512 1/1"},
                          {5, "prepare Test Gain 48000.0 512 5/5"}};

    for (const auto& c : cases)
    {
        // A new host for each case; otherwise the second preparation under the same id would add
        // to the events of the first.
        InProcessPluginHost host;
        const qo::test::LogCapture log (qo::desktop::pluginRuntimeLogPrefix);
        ASSERT_TRUE (host.prepare ("insert-a", "Test Gain", 0, 48000.0, 512, c.channels)) << c.channels;
        EXPECT_EQ (host.ledger.events.back(), c.expected) << c.channels;
        EXPECT_TRUE (log.lines().joinIntoString ("\n").contains (
            "outputs=" + juce::String (std::clamp (c.channels, 1, 8)) + " thread=message"))
            << c.channels;
    }
}

TEST (DesktopExternalPluginHostSlots, ANewPluginUnderAnIdDestroysTheOldInstanceFirst)
{
    InProcessPluginHost host;
    ASSERT_TRUE (host.prepare ("insert-a", "Test Gain"));
    ASSERT_TRUE (host.prepare ("insert-a", "Test Synth 2 In"));

    const std::vector<std::string> expected{"create Test Gain", "prepare Test Gain 48000.0 512 2/2",
                                            "destroy Test Gain", "create Test Synth 2 In",
                                            "prepare Test Synth 2 In 48000.0 512 2/2"};
    // Comparing the complete list fixes the order as well as the number of events: the old
    // instance is gone before the new one is created, so the two never exist side by side.
    EXPECT_EQ (host.ledger.events, expected);

    // The same id with another plug-in file also starts over.
    auto moved = testPlugin ("Test Synth 2 In");
    moved.fileOrIdentifier = "/test/Moved.vst3";
    // Calls the host directly because the preparation helper takes a plug-in name and could not
    // pass on the changed file.
    ASSERT_TRUE (host->prepareInsert (0, 0, "insert-a", moved, 1, 48000.0, 512, 2));
    EXPECT_EQ (host.ledger.countEvents ("destroy Test Synth 2 In"), 1);
}

TEST (DesktopExternalPluginHostSlots, ReleasingUnusedInsertsFreesInstrumentSlotsTooAndKeepsLiveOnes)
{
    InProcessPluginHost host;
    ASSERT_TRUE (host.prepare ("insert-a", "Test Gain"));
    ASSERT_TRUE (host.prepare ("insert-b", "Test Gain", 1));
    host->prepareInstrument ("pad-instrument:x", testPlugin ("Test Synth"), 48000.0, 512, 2);
    ASSERT_EQ (host.ledger.countEvents ("create"), 3);

    // The list names what to keep. insert-a and the instrument are missing from it, which gives 2
    // destroyed instances; the empty list further down takes the remaining one and makes it 3.
    host->releaseUnusedInserts ({"insert-b"});
    EXPECT_EQ (host.ledger.countEvents ("destroy"), 2);
    EXPECT_FLOAT_EQ (processed (host, "insert-a"), 1.0f);

    host->releaseUnusedInserts ({});
    EXPECT_EQ (host.ledger.countEvents ("destroy"), 3);

    // Starts silent, so a sound from the released instrument would show as a magnitude above 0.
    // The note and the block for a missing slot must simply do nothing.
    auto output = filledBuffer (2, 512, 0.0f);
    host->instrumentNoteOn ("pad-instrument:x", 60, 127, 0);
    host->processInstrument ("pad-instrument:x", output, 0, 512);
    EXPECT_EQ (output.getMagnitude (0, 512), 0.0f);
}

TEST (DesktopExternalPluginHostSlots, AfterReleaseAllEverySlotIsFreeAndProcessingLeavesTheBufferAlone)
{
    InProcessPluginHost host;

    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE (host.prepare ("insert-" + std::to_string (i), "Test Gain", i));

    // Reaches just insert-3, the one made last, which is also the one processed below. If it still
    // ran, the result would be 0.25 instead of 1.0.
    setLatestGain (host, 0.25f);
    host->releaseAll();
    EXPECT_EQ (host.ledger.countEvents ("destroy"), 4);
    EXPECT_FLOAT_EQ (processed (host, "insert-3", 3), 1.0f);

    // Every slot is free again: 32 new plug-ins fit.
    for (int i = 0; i < 32; ++i)
        EXPECT_TRUE (host.prepare ("other-" + std::to_string (i), "Test Gain", i)) << i;
}

TEST (DesktopExternalPluginHostSlots, AStaleRoutingCellNeverRunsAnotherIdsPlugin)
{
    // Position 0 held insert-a; insert-b replaces it there but fails to prepare (its plug-in
    // cannot take the layout). The cell still names insert-a's slot, which must not run for b.
    InProcessPluginHost host;
    ASSERT_TRUE (host.prepare ("insert-a", "Test Gain"));
    setLatestGain (host, 0.5f);

    // Uses the helper's default position 0, the place insert-a was prepared at.
    EXPECT_FALSE (host.prepare ("insert-b", "Test Synth 4 In"));
    EXPECT_FLOAT_EQ (processed (host, "insert-b", 0), 1.0f);
    EXPECT_EQ (host.ledger.processCalls.load(), 0);

    // Another channel's chain moved: b now lives at position 3, a's cell at 0 is stale for it.
    ASSERT_TRUE (host.prepare ("insert-c", "Test Gain", 3));
    setLatestGain (host, 0.25f);
    // insert-c was prepared at position 3 but is asked for at 0, where the cell belongs to
    // insert-a. The gains differ on purpose: 0.25 proves that c ran, while 0.5 would mean a's
    // plug-in was used.
    EXPECT_FLOAT_EQ (processed (host, "insert-c", 0), 0.25f) << "found by its id, not through a's cell";
    EXPECT_EQ (host.ledger.processCalls.load(), 1);

    // Without a row the id alone finds the slot.
    auto buffer = filledBuffer (2, 512, 1.0f);
    // Position 7 was never prepared, so nothing but the id can lead to insert-a and its gain of
    // 0.5.
    host->processInsert (-1, 7, "insert-a", buffer);
    EXPECT_FLOAT_EQ (buffer.getSample (0, 0), 0.5f);
    EXPECT_EQ (host->getInsertLatencySamples (0, 0, ""), 0);
}

TEST (DesktopExternalPluginHostSlots, RefusedAndIncompleteLoadsTouchNoSlot)
{
    InProcessPluginHost host;
    const qo::test::LogCapture log (qo::desktop::pluginRuntimeLogPrefix);
    host.refusedKinds.add ("Test Gain");

    EXPECT_FALSE (host.prepare ("insert-a", "Test Gain"));
    EXPECT_EQ (host->getStatus ("insert-a"), (ExternalPluginLoadResult{false, "PLUGIN PROBE FAILED: TEST"}));
    EXPECT_TRUE (log.lines().contains (juce::String (qo::desktop::pluginRuntimeLogPrefix) +
                                       "prepare skipped probe-failed effect=insert-a plugin=Test Gain "
                                       "message=PLUGIN PROBE FAILED: TEST"));

    // A refusal is not remembered: the next load asks again.
    EXPECT_FALSE (host.prepare ("insert-a", "Test Gain"));
    // Two loads ask the probe twice, whereas a passed verdict is asked for once. A plug-in refused
    // now can therefore be accepted on a later attempt without a new host.
    EXPECT_EQ (host.probes.load(), 2);

    auto incomplete = testPlugin ("Test Gain");
    // A plug-in description without an identifier is rejected as invalid, with a status different
    // from that of a failed probe.
    incomplete.identifier.clear();
    EXPECT_FALSE (host->prepareInsert (0, 0, "insert-b", incomplete, 1, 48000.0, 512, 2));
    EXPECT_EQ (host->getStatus ("insert-b"), (ExternalPluginLoadResult{false, "INVALID PLUGIN INSERT"}));
    EXPECT_FALSE (host->prepareInsert (0, 0, "", testPlugin ("Test Synth"), 1, 48000.0, 512, 2));

    // This one gets as far as creation and fails there, so it has its own status text.
    EXPECT_FALSE (host.prepare ("insert-c", "Test Missing"));
    EXPECT_EQ (host->getStatus ("insert-c"), (ExternalPluginLoadResult{false, "PLUGIN INSTANCE CREATE FAILED"}));
    // None of the failures above produced an instance, whichever step stopped them.
    EXPECT_EQ (host.ledger.countEvents ("create"), 0);
}
