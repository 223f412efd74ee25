/*
 * Runs the flow against a real session and engine, with callbacks that only record what they were
 * told. The render works off the message thread and hands its end back through posted messages, so
 * a test has to pump messages before it looks at the results. The default export writes real
 * files, while the failure and shutdown tests pass in an export of their own to control how the
 * render ends. The shared renderInProgress flag tells when a render is over.
 */
#include "desktop/render/SongRenderFlow.h"

#include "desktop/render/RenderProgressOverlay.h"
#include "tests/runtime/SampleJobTestSupport.h"
#include "tests/runtime/render/TimelineRenderBench.h"
#include "tests/support/MessageLoop.h"
#include "ui/theme/ThemeSettings.h"

#include <gtest/gtest.h>

#include <thread>

// The song render from RENDER to the revealed folder: one render at a time, its progress on
// the card, its end on the message thread, and a render stopped when the flow goes.

using namespace qo::desktop;

namespace qo::test::song_render_flow
{

struct FlowBench
{
    // An empty renderExport leaves the flow with its real renderer. A test passes its own to make
    // a render fail or last.
    explicit FlowBench (SongRenderExport renderExport = {})
    {
        // Half a second of tone at the start of the song gives the master something to render and
        // keeps the real export short.
        bench.addClip (bench.tone ("flow.wav", 0.5, 0.5f), 0);
        flow = std::make_unique<SongRenderFlow> (SongRenderFlow::Context{
            bench.session, *bench.engine, renderInProgress, [this] { return library; },
            [this] (const juce::String& message) { failures.add (message); },
            [this] (const juce::File& folder) { revealed.push_back (folder); },
            [this] (bool enabled) { controlsEnabled = enabled; }, [this] { ++menusDismissed; },
            [this] { ++settingsClosed; }, [this] { ++diagnosticsPublished; }, std::move (renderExport)});
        flow->setProgressOverlay (&card);
        card.setBounds (0, 0, 760, 684);
        // Range 1 takes the whole song, so the loop does not matter unless a test sets the range
        // to 0.
        request.range = 1;
        request.name = "Song";
    }

    bool waitForTheEnd()
    {
        // Waiting has to run the message loop: blocking this thread would hold back the very
        // messages that finish the render.
        return runMessagesUntil ([this] { return ! renderInProgress.load(); });
    }

    TimelineRenderBench bench{44100.0};
    juce::File library = runtime::test::makeTestFolder ("flow-library");
    std::atomic<bool> renderInProgress{false};
    ui::ThemeSettings theme;
    RenderProgressOverlay card{theme};
    juce::StringArray failures;
    std::vector<juce::File> revealed;
    bool controlsEnabled = true;
    int menusDismissed = 0, settingsClosed = 0, diagnosticsPublished = 0;
    SettingsRenderRequest request;
    // Declared last so that it is destroyed first. Its context refers to the engine, the flag and
    // the counters above, which must outlive it and any render it still has running.
    std::unique_ptr<SongRenderFlow> flow;
};

} // namespace qo::test::song_render_flow

using qo::test::song_render_flow::FlowBench;

TEST (SongRenderFlow, TwoQuickRendersStartOneWhichWritesTheSongAndRevealsItsFolder)
{
    FlowBench bench;
    bench.flow->render (bench.request);
    EXPECT_TRUE (bench.flow->isRendering());
    EXPECT_TRUE (bench.card.isVisible());
    EXPECT_FALSE (bench.controlsEnabled) << "the project controls wait for the render";
    EXPECT_EQ (bench.menusDismissed, 1);
    bench.flow->render (bench.request); // a second click while the first runs is dropped

    ASSERT_TRUE (bench.waitForTheEnd());
    EXPECT_TRUE (bench.failures.isEmpty()) << bench.failures.joinIntoString ("; ");
    const auto renders = bench.library.getChildFile ("Renders");
    EXPECT_EQ (renders.findChildFiles (juce::File::findFiles, false).size(), 1) << "one render, one file";
    EXPECT_TRUE (renders.getChildFile ("Song.wav").existsAsFile());
    EXPECT_EQ (bench.revealed, std::vector<juce::File> ({renders}));
    EXPECT_EQ (bench.settingsClosed, 1);
    EXPECT_FALSE (bench.card.isVisible());
    EXPECT_TRUE (bench.controlsEnabled);
    // The card is hidden by now but keeps its last report, so the final step can still be read.
    EXPECT_EQ (bench.card.getDoneCount(), 1);
    EXPECT_EQ (bench.card.getStatusText(), "Rendered master");
    EXPECT_GE (bench.diagnosticsPublished, 2) << "at the start and at the end";

    // The flow must have cleared its busy state to accept this. The same name is taken already, so
    // the second file gets a number and the first is not overwritten.
    bench.flow->render (bench.request);
    ASSERT_TRUE (bench.waitForTheEnd());
    EXPECT_TRUE (renders.getChildFile ("Song(2).wav").existsAsFile()) << "a render after the last one starts";
}

TEST (SongRenderFlow, ARefusedPlanOrAFailedRenderShowsItsReasonAndKeepsTheSettingsOpen)
{
    FlowBench bench (
        [] (const qo::runtime::TimelineExportRenderRequest&) {
            return qo::runtime::TimelineExportRenderResult{false, {}, "The disk is full."};
        });
    auto nothing = bench.request;
    nothing.range = 0;
    // The only clip sits at tick 0 and the loop is set at tick 3840, so with range 0 the plan
    // finds no items and refuses before any export is called.
    bench.bench.engine->setSongLoopRange (3840, 384);
    bench.flow->render (nothing);
    EXPECT_FALSE (bench.flow->isRendering()) << "refused at once, without a thread";
    EXPECT_FALSE (bench.card.isVisible());
    EXPECT_EQ (bench.failures, juce::StringArray ({"There is no song timeline audio to render."}));

    bench.flow->render (bench.request);
    ASSERT_TRUE (bench.waitForTheEnd());
    // Index 1, because the refused plan above already left its message at index 0.
    EXPECT_EQ (bench.failures[1], "The disk is full.");
    EXPECT_EQ (bench.settingsClosed, 0);
    EXPECT_TRUE (bench.revealed.empty());
    EXPECT_TRUE (bench.controlsEnabled);
}

TEST (SongRenderFlow, AFlowDestroyedMidRenderStopsItWithoutAFileAndDropsWhatItPosted)
{
    // Atomic because the render thread sets it while this one reads it. It is declared before the
    // bench, so it is still there for as long as the bench's export may use it.
    std::atomic<bool> started{false};
    FlowBench bench (
        [&started] (const qo::runtime::TimelineExportRenderRequest& request)
        {
            started.store (true);

            // A long render: it ends only when asked to stop, as the export does at its next block.
            while (request.stopRequested == nullptr || ! request.stopRequested->load())
                std::this_thread::yield();

            return qo::runtime::TimelineExportRenderResult{false, {}, "stopped"};
        });

    bench.flow->render (bench.request);
    // Without this wait the flow might be destroyed before the export had begun, and the test
    // would not cover a stop in mid render.
    ASSERT_TRUE (qo::test::runMessagesUntil ([&started] { return started.load(); }));
    bench.flow.reset();
    // Checked before any message runs: the flag must be cleared by the destruction itself, not by
    // a posted end that may no longer be delivered.
    EXPECT_FALSE (bench.renderInProgress.load());
    // Delivers whatever the render had posted. A message that still used the flow would report its
    // "stopped" error here and fail the next check.
    ASSERT_TRUE (qo::test::drainPostedMessages());
    EXPECT_TRUE (bench.failures.isEmpty()) << "nothing of the render reaches a flow that is gone";
    EXPECT_FALSE (bench.library.getChildFile ("Renders/Song.wav").exists());
}
