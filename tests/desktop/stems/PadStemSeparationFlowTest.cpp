/*
 * Runs the pad flow from request to finish with a real session, engine and undo history. A request
 * is either refused at once or handed to a worker, whose results come back through the message
 * loop, so the tests wait with runUntil for the finish callback. They then compare the pads, the
 * undo steps, the files left behind and the requests the service received.
 */
#include "desktop/stems/PadStemSeparationFlow.h"

#include "tests/desktop/stems/StemSeparationFlowBench.h"

#include <gtest/gtest.h>

// SEPARATE STEMS on a pad against the loopback service: the stem and the remainder loaded into
// the group's next two empty pads as one undo step, the refusals before anything is sent, and a
// target pad filled meanwhile.

using namespace qo::desktop;
using qo::domain::PadTrackId;
using qo::ui::StemSeparationTarget;

namespace qo::test::stem_flows
{
// Adds to the shared bench the pads of the first group, a sample on the first pad, and callbacks
// that record what the flow reports about a pad.
struct PadFlowBench : StemFlowBench
{
    PadFlowBench()
    {
        const auto& group = bench.session.getProject().groups().front();

        for (const auto& pad : group.padTracks())
            pads.push_back (pad.id());

        load (pads[0], "Kick Loop");
    }

    void load (const PadTrackId& pad, const juce::String& name)
    {
        const auto result = bench.session.loadAudioFileIntoPad (pad, bench.tone (name + ".wav", 0.25, 0.5f),
                                                                bench.engine.get(), name, false);
        // A failed ASSERT leaves only this function, so the calling test is marked as failed but
        // carries on.
        ASSERT_TRUE (result.ok) << result.message;
    }

    juce::String sampleName (const PadTrackId& pad) const
    {
        const auto sample = bench.session.findPadTrack (pad)->audioSampleSource();
        // A pad without a sample gives an empty name, which the tests use to tell that a pad is
        // still empty.
        return sample ? juce::String (sample->asset.displayName) : juce::String();
    }

    PadStemSeparationFlow::PadStatus padStatus()
    {
        PadStemSeparationFlow::PadStatus made;
        // A fixed token, so a test can see whether finish gets back the one that begin handed out.
        made.begin = [this] (const PadTrackId&) { return std::optional<std::uint64_t> (41); };
        made.finish = [this] (const PadTrackId& pad, std::optional<std::uint64_t> token, int state,
                              const juce::String& text) {
            finished.push_back ({pad, token, state, text});
        };
        made.refreshPlaybackSource = [this] (const PadTrackId& pad) { refreshed.push_back (pad); };
        return made;
    }

    struct Finished
    {
        PadTrackId pad;
        std::optional<std::uint64_t> token;
        int state;
        juce::String text;
    };

    std::vector<PadTrackId> pads;
    std::vector<Finished> finished;
    std::vector<PadTrackId> refreshed;
    // Declared after the lists its callbacks write to, so it is destroyed before them.
    PadStemSeparationFlow flow{context(), padStatus()};
};
} // namespace qo::test::stem_flows

using qo::test::stem_flows::PadFlowBench;

TEST (PadStemSeparationFlow, StemAndRemainderFillTheNextTwoEmptyPadsAsOneStep)
{
    PadFlowBench bench;
    // The remainder is listed first, so the stem reaches the first target pad only if the flow
    // goes by the track's type and not by its order.
    bench.scriptTracks ({{"back", "back.wav"}, {"stem", "stem.wav"}});
    bench.load (bench.pads[1], "Snare"); // the first empty pads are 3 and 4
    // Gives the selection a known value, which the flow has to restore after loading into other
    // pads.
    bench.bench.session.selectPadTrack (bench.pads[0]);
    const auto stepsBefore = bench.history.getUndoStepNames().size();

    bench.flow.request (bench.pads[0], StemSeparationTarget::vocal);
    // Checked before the message loop runs, so the status and the disabled controls must be set
    // within request itself.
    EXPECT_EQ (bench.lastStatus(), std::make_pair (juce::String ("Separating VOCAL from Kick Loop..."), false));
    EXPECT_FALSE (bench.controlsEnabled);
    ASSERT_TRUE (bench.runUntil ([&] { return ! bench.finished.empty(); }));

    ASSERT_EQ (bench.finished.size(), 1u);
    EXPECT_EQ (bench.finished[0].text, "STEMS LOADED TO TWO PADS");
    EXPECT_EQ (bench.finished[0].state, PadStemSeparationFlow::statusDone);
    EXPECT_EQ (bench.finished[0].token, std::optional<std::uint64_t> (41));
    EXPECT_EQ (bench.lastStatus(), std::make_pair (juce::String ("STEMS LOADED TO TWO PADS"), false));
    EXPECT_EQ (bench.sampleName (bench.pads[2]), "Kick Loop VOCAL");
    EXPECT_EQ (bench.sampleName (bench.pads[3]), "Kick Loop NO VOCAL");
    EXPECT_EQ (bench.refreshed, (std::vector<PadTrackId>{bench.pads[2], bench.pads[3]}));
    EXPECT_EQ (bench.bench.session.getSelectedPadTrackId(), bench.pads[0]) << "the source is selected again";
    EXPECT_TRUE (bench.controlsEnabled);
    EXPECT_FALSE (bench.busy.load());
    EXPECT_EQ (bench.leftovers ("bounces"), 0);
    // The upload is deleted by a separate worker and may still be there when the flow reports its
    // end, so this waits instead of checking once.
    ASSERT_TRUE (bench.runUntil ([&] { return bench.paths().contains ("/api/v1/delete/"); }));

    // Both pads are loaded in a single step, so the one undo below has to empty them together.
    ASSERT_EQ (bench.history.getUndoStepNames().size(), stepsBefore + 1);
    EXPECT_EQ (bench.history.getUndoStepNames().back(), "Separate VOCAL for KICK LOOP");
    ASSERT_TRUE (bench.history.undo());
    EXPECT_EQ (bench.sampleName (bench.pads[2]), "");
    EXPECT_EQ (bench.sampleName (bench.pads[3]), "");
}

TEST (PadStemSeparationFlow, RefusalsComeBeforeAnythingIsSent)
{
    PadFlowBench bench;

    struct Case
    {
        const char* what;
        std::function<void()> arrange;
        PadTrackId pad;
        const char* text;
    };

    // The cases share one bench and build on each other, so their order matters. The third sets a
    // key again so that the busy flag is what refuses it, and the last clears that flag before it
    // fills the pads.
    const Case cases[] = {
        {"an empty pad", [] {}, bench.pads[5], "LOAD SAMPLE FIRST"},
        {"no key", [&] { bench.key = {}; }, bench.pads[0], "ENTER LALAL.AI KEY BEFORE DRUMS"},
        {"a key check running",
         [&]
         {
             bench.key = "k";
             bench.busy.store (true);
         },
         bench.pads[0], "LALAL.AI ALREADY RUNNING"},
        {"one empty pad left",
         [&]
         {
             bench.busy.store (false);

             // Fills indices 1 to 14 beside the source pad at index 0, leaving one pad free where
             // the flow needs two.
             for (std::size_t index = 1; index < 15; ++index)
                 bench.load (bench.pads[index], "Filler " + juce::String (index));
         },
         bench.pads[0], "FREE TWO PADS TO SEPARATE STEMS"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        bench.finished.clear();
        c.arrange();
        bench.flow.request (c.pad, StemSeparationTarget::drums);
        EXPECT_EQ (bench.lastStatus(), std::make_pair (juce::String (c.text), true));
        ASSERT_EQ (bench.finished.size(), 1u);
        EXPECT_EQ (bench.finished[0].state, PadStemSeparationFlow::statusFailed);
        // The bench's begin would have given 41, so a missing token shows that the refusal came
        // before the pad was marked as started.
        EXPECT_FALSE (bench.finished[0].token.has_value());
    }

    EXPECT_TRUE (bench.paths().isEmpty());
    EXPECT_EQ (bench.flow.sourceName (bench.pads[0]), "Kick Loop");
}

TEST (PadStemSeparationFlow, ATargetPadFilledMeanwhileLeavesTheProjectAndTheServiceClean)
{
    PadFlowBench bench;
    bench.scriptTracks ({{"stem", "stem.wav"}, {"back", "back.wav"}});
    const auto stepsBefore = bench.history.getUndoStepNames().size();
    bench.flow.request (bench.pads[0], StemSeparationTarget::vocal);
    // Runs right after the request and before the message loop, so the pad is taken before any
    // result can be loaded. Index 2 is the second of the two target pads, 1 and 2.
    bench.load (bench.pads[2], "Late Arrival");

    ASSERT_TRUE (bench.runUntil ([&] { return ! bench.finished.empty(); }));
    // Other pads of the group are still empty, yet the flow fails: it does not look for new
    // targets once the chosen ones are taken.
    EXPECT_EQ (bench.finished[0].text, "FREE TWO PADS TO SEPARATE STEMS");
    EXPECT_EQ (bench.finished[0].state, PadStemSeparationFlow::statusFailed);
    // The first target was still free, but it must stay empty too: the stem and the remainder are
    // loaded together or not at all.
    EXPECT_EQ (bench.sampleName (bench.pads[1]), "");
    EXPECT_EQ (bench.sampleName (bench.pads[2]), "Late Arrival");
    EXPECT_EQ (bench.history.getUndoStepNames().size(), stepsBefore);
    EXPECT_EQ (bench.leftovers ("bounces"), 0) << "downloads and render deleted";
    EXPECT_FALSE (bench.busy.load());
    EXPECT_TRUE (bench.runUntil ([&] { return bench.paths().contains ("/api/v1/delete/"); }))
        << "the upload is not left at the service";
}
