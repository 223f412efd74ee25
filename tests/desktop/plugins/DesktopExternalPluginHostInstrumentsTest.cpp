#include "desktop/plugins/PluginRuntimeLog.h"
#include "tests/desktop/plugins/InProcessPluginHost.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

// Instruments: notes queued for a key, rendered into the engine's buffer, and the layouts an
// instrument may keep.

using namespace qo::desktop;
using namespace qo::desktop::test;

namespace desktop_external_plugin_host_instruments_test
{
constexpr const char* key = "pad-instrument:shared-1";

struct InstrumentHost : ::testing::Test
{
    InstrumentHost() { host->prepareInstrument (key, testPlugin ("Test Synth"), 48000.0, 512, 2); }

    juce::AudioBuffer<float> render (int start = 0, int count = 512)
    {
        auto output = filledBuffer (2, 512, 0.0f);
        host->processInstrument (key, output, start, count);
        return output;
    }

    InProcessPluginHost host;
};
} // namespace desktop_external_plugin_host_instruments_test

using namespace desktop_external_plugin_host_instruments_test;

TEST_F (InstrumentHost, SoundsOnlyAfterANoteOn)
{
    EXPECT_EQ (render().getMagnitude (0, 512), 0.0f);

    host->instrumentNoteOn (key, 60, 127, 7);
    const auto sounding = render();
    EXPECT_FLOAT_EQ (sounding.getSample (0, 0), 1.0f);
    EXPECT_FLOAT_EQ (sounding.getSample (1, 511), 1.0f);

    host->instrumentNoteOff (key, 60, 7);
    EXPECT_EQ (render().getMagnitude (0, 512), 0.0f);
}

TEST_F (InstrumentHost, NotesAreClampedOnTheirWayIn)
{
    host->instrumentNoteOn (key, 200, 0, 1);
    host->instrumentNoteOn (key, -4, 400, 1);
    host->instrumentNoteOff (key, 300, 1);
    render();

    ASSERT_EQ (host.ledger.noteCount.load(), 3);
    EXPECT_EQ (host.ledger.notes[0].note, 127);
    EXPECT_EQ (host.ledger.notes[0].velocity, 1);
    EXPECT_TRUE (host.ledger.notes[0].on);
    EXPECT_EQ (host.ledger.notes[1].note, 0);
    EXPECT_EQ (host.ledger.notes[1].velocity, 127);
    EXPECT_EQ (host.ledger.notes[2].note, 127);
    EXPECT_FALSE (host.ledger.notes[2].on);
}

TEST_F (InstrumentHost, AStartPastTheBufferAddsNothingAndKeepsTheNotes)
{
    host->instrumentNoteOn (key, 60, 127, 1);

    for (const auto start : {512, 900, -1})
        EXPECT_EQ (render (start, 64).getMagnitude (0, 512), 0.0f) << start;

    EXPECT_EQ (render (0, 0).getMagnitude (0, 512), 0.0f);
    EXPECT_EQ (host.ledger.processCalls.load(), 0);

    // The note was kept for the first call that renders; it adds from its first frame on.
    auto output = filledBuffer (2, 512, 0.25f);
    host->processInstrument (key, output, 500, 64);
    EXPECT_FLOAT_EQ (output.getSample (0, 499), 0.25f);
    EXPECT_FLOAT_EQ (output.getSample (0, 500), 1.25f);
    EXPECT_FLOAT_EQ (output.getSample (1, 511), 1.25f);
}

TEST_F (InstrumentHost, ABlockSplitAtEventsRunsThePluginForItsFramesAlone)
{
    // The engine renders a block in pieces between its events: the plug-in's time must advance
    // by the block, not by a prepared block per piece.
    host->instrumentNoteOn (key, 60, 127, 1);
    auto output = filledBuffer (2, 512, 0.0f);

    for (const auto& [start, count] : {std::pair{0, 100}, std::pair{100, 1}, std::pair{101, 411}})
        host->processInstrument (key, output, start, count);

    EXPECT_EQ (host.ledger.processCalls.load(), 3);
    EXPECT_EQ (host.ledger.framesRendered.load(), 512);
    EXPECT_EQ (output.findMinMax (0, 0, 512), juce::Range<float> (1.0f, 1.0f));
    EXPECT_EQ (output.findMinMax (1, 0, 512), juce::Range<float> (1.0f, 1.0f));

    // Into an output known to be silent the piece is copied, and the output is silent no more.
    auto silent = filledBuffer (2, 512, 0.0f);
    silent.clear();
    host->instrumentNoteOn (key, 64, 127, 1);
    host->processInstrument (key, silent, 256, 256);
    EXPECT_FALSE (silent.hasBeenCleared());
    EXPECT_EQ (silent.getSample (1, 255), 0.0f);
    EXPECT_EQ (silent.getSample (1, 256), 1.0f);
}

TEST (DesktopExternalPluginHostInstruments, AnInstrumentMayKeepInputsUpToItsOutputs)
{
    InProcessPluginHost host;
    const qo::test::LogCapture log (qo::desktop::pluginRuntimeLogPrefix);

    host->prepareInstrument ("instrument-track:1", testPlugin ("Test Synth 2 In"), 48000.0, 512, 2);
    EXPECT_EQ (host->getStatus ("instrument-track:1"), (ExternalPluginLoadResult{true, "PLUGIN READY"}));
    EXPECT_TRUE (log.lines().contains (juce::String (qo::desktop::pluginRuntimeLogPrefix) +
                                       "instrument layout accepted context=prepare expected 0/2 got 2/2"));

    host->prepareInstrument ("instrument-track:2", testPlugin ("Test Synth 4 In"), 48000.0, 512, 2);
    EXPECT_EQ (host->getStatus ("instrument-track:2"),
               (ExternalPluginLoadResult{false, "PLUGIN LAYOUT MISMATCH: expected 0/2 got 4/2"}));

    // The refused one holds its slot, unpublished: nothing renders for it.
    auto output = filledBuffer (2, 512, 0.0f);
    host->instrumentNoteOn ("instrument-track:2", 60, 127, 1);
    host->processInstrument ("instrument-track:2", output, 0, 512);
    EXPECT_EQ (output.getMagnitude (0, 512), 0.0f);
}
