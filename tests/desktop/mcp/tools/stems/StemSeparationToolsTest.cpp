/*
 * Runs the stem separation tools on a bench with real timeline clips, while the separation itself
 * is replaced by hooks that record their arguments and return a preset answer. A start call is
 * resolved into a tick range plus a set of audio clip ids before it reaches the hook; the job
 * calls hand on only an id. Tests therefore compare the recorded request with the clips they
 * placed, or check that a refusal left no request behind. The last test swaps in hooks without
 * these functions.
 */
#include "tests/desktop/mcp/tools/render/RenderToolBench.h"

#include <gtest/gtest.h>

// The stem separation tools over a fake of the controller's hooks: the checks in their order,
// the selection handed on, the hooks' answers passed on unchanged (refusals too), and the
// "unavailable" texts of a host without the hooks.

using namespace qo::desktop;

namespace qo::test::stem_tools
{

// One recorded start call, field for field what the hook was given, in the order of its
// parameters.
struct StemRequest
{
    juce::String stem;
    runtime::TimelineBounceRenderRequest selection;
    bool importBackTrack = false;
    int expectedGeneration = 0;
};

class StemSeparationToolsTest : public qo::test::render_tools::RenderToolBench
{
protected:
    StemSeparationToolsTest()
    {
        // The stem hooks are added to the bench's undo hooks, so steps are still recorded and a
        // test can show that none was opened.
        auto hooks = undoHooks();
        hooks.requestStemSeparation = [this] (const juce::String& stem,
                                              const runtime::TimelineBounceRenderRequest& selection,
                                              bool importBackTrack, int expectedGeneration)
        {
            requests.push_back ({stem, selection, importBackTrack, expectedGeneration});
            return answer;
        };
        hooks.getStemSeparationJob = [this] (const juce::String& jobId)
        {
            // The prefix tells status from cancel in the shared list; an empty id leaves just the
            // prefix with its trailing space.
            jobCalls.add ("status " + jobId);
            return answer;
        };
        hooks.cancelStemSeparationJob = [this] (const juce::String& jobId)
        {
            jobCalls.add ("cancel " + jobId);
            return answer;
        };
        useHooks (std::move (hooks));
    }

    std::vector<StemRequest> requests;
    juce::StringArray jobCalls;
    // The default is a refusal with an additional key. A tool that turned refusals into errors, or
    // copied only known fields, would fail the comparison with it.
    juce::var answer = juce::JSON::parse ("{\"ok\": false, \"error\": \"Unknown LALAL.AI stem id: x\", \"extra\": 1}");
};

} // namespace qo::test::stem_tools

using qo::test::stem_tools::StemSeparationToolsTest;

TEST_F (StemSeparationToolsTest, ASeparationNamesItsClipsOrATracksClipsOverARangeAndPassesTheAnswerOn)
{
    // The 4.0 tone takes up 768 ticks on the timeline, so this clip runs from 384 to 1152.
    const auto first = bench.addClip (bench.tone ("one.wav", 4.0, 0.5f), 384);
    const auto laneOfFirst = clip (first.clipId)->audioLaneId;
    // A second clip on the same lane, touching the first only at its end.
    const auto second = bench.session.addAudioClipFromFile (*bench.engine, bench.tone ("two.wav", 4.0, 0.5f), 1152,
                                                            laneOfFirst, 0, "TWO");
    ASSERT_TRUE (second.ok) << second.message;

    // Both tool names must behave alike, so the same call and checks run for each; clearing the
    // list first makes requests[0] belong to the current name.
    for (const auto* tool : {"qo_separate_timeline_stem", "qo_request_stem_separation"})
    {
        requests.clear();
        const auto result = call (tool, "{\"stem\": \" Bass \", \"audioClipIds\": [" + juce::String (first.clipId) +
                                            "], \"importBackTrack\": false, \"expectedGeneration\": " +
                                            juce::String (bench.session.getModelGeneration()) + "}");
        EXPECT_EQ (qo::test::oneLineJson (result), qo::test::oneLineJson (answer)) << tool << ": passed on unchanged";
        ASSERT_EQ (requests.size(), 1u) << tool;
        // " Bass " was sent: the stem is trimmed and put in lower case before it is handed on.
        EXPECT_EQ (requests[0].stem, "bass");
        // No range was given, so it comes from the named clip: its start 384 and its end 1152. The
        // neighbour on the same lane is not drawn in.
        EXPECT_EQ (requests[0].selection.startTick, 384);
        EXPECT_EQ (requests[0].selection.endTick, 1152);
        EXPECT_EQ (requests[0].selection.audioClipIds, std::set<std::uint64_t> ({first.clipId}));
        EXPECT_FALSE (requests[0].importBackTrack);
        EXPECT_EQ (requests[0].expectedGeneration, bench.session.getModelGeneration());
    }

    requests.clear();
    const auto track = juce::String (first.trackId);
    // The range may be a nested object or two top-level ticks; this call and the next use one form
    // each.
    call ("qo_separate_timeline_stem",
          "{\"stem\": \"drum\", \"audioTrackId\": " + track + ", \"range\": {\"startTick\": 1152, \"endTick\": 1536}}");
    // The end tick is exclusive, so 1153 reaches just one tick into the second clip, which is
    // enough to take it in. With 1152 the range would only touch it.
    call ("qo_separate_timeline_stem",
          "{\"stem\": \"drum\", \"audioTrackId\": " + track + ", \"startTick\": 0, \"endTick\": 1153}");
    ASSERT_EQ (requests.size(), 2u);
    EXPECT_EQ (requests[0].selection.audioClipIds, std::set<std::uint64_t> ({second.audioClipId}))
        << "the clip ending at startTick is not in it";
    EXPECT_EQ (requests[0].selection.startTick, 1152);
    // With a track and a range the requested ticks are kept as they are, not stretched to the
    // clip's own end, which lies beyond 1536.
    EXPECT_EQ (requests[0].selection.endTick, 1536);
    EXPECT_TRUE (requests[0].importBackTrack) << "by default";
    // -1 stands for "no generation to compare", so it cannot be mistaken for a real one such as 0.
    EXPECT_EQ (requests[0].expectedGeneration, -1) << "none given";
    EXPECT_EQ (requests[1].selection.audioClipIds, std::set<std::uint64_t> ({first.clipId, second.audioClipId}));
    EXPECT_TRUE (stepNames().empty()) << "no tool opens a step";
}

TEST_F (StemSeparationToolsTest, TheChecksRefuseInTheirOrderAndStartNothing)
{
    const auto added = bench.addClip (bench.tone ("one.wav", 4.0, 0.5f), 384);
    const auto clipId = juce::String (added.clipId);
    const auto track = juce::String (added.trackId);
    // Starts at tick 0, before the audio clip, so it can show below that it widens the range.
    const auto padClip = addPadClip (0, 0, 384);

    struct Case
    {
        juce::String arguments;
        const char* refusal;
    };

    // The first two rows also lack a clip selection, yet the stem is what gets refused, so it is
    // checked first. "drums" fails because names must match the list exactly. Pad clips alone do
    // not make up for an empty audioClipIds. The range 768 to 768 is empty, and 0 to 384 ends
    // exactly where the clip begins, which does not count as overlap.
    const Case cases[] = {
        {"{}", "Missing required argument: stem"},
        {"{\"stem\": \"drums\"}",
         "stem must be one of: vocals, drum, bass, piano, electric_guitar, acoustic_guitar, synthesizer, strings, "
         "wind"},
        {"{\"stem\": \"bass\"}", "Provide audioClipIds or audioTrackId with range"},
        {"{\"stem\": \"bass\", \"audioClipIds\": [], \"padClipIds\": [" + juce::String (padClip) + "]}",
         "Provide at least one audioClipId"},
        {"{\"stem\": \"bass\", \"audioClipIds\": [999]}", "Unknown audioClipId 999"},
        {"{\"stem\": \"bass\", \"audioTrackId\": 999, \"startTick\": 0, \"endTick\": 10}", "Unknown audioTrackId"},
        {"{\"stem\": \"bass\", \"audioTrackId\": " + track + ", \"range\": {\"startTick\": 768, \"endTick\": 768}}",
         "range endTick must be greater than startTick"},
        {"{\"stem\": \"bass\", \"audioTrackId\": " + track + ", \"range\": 5}",
         "range must be an object with startTick and endTick"},
        {"{\"stem\": \"bass\", \"audioTrackId\": " + track + ", \"startTick\": 0}",
         "Missing required argument: endTick"},
        {"{\"stem\": \"bass\", \"audioTrackId\": " + track + ", \"startTick\": 0, \"endTick\": 384}",
         "No audio clips on audioTrackId overlap the requested range"},
        {"{\"stem\": \"bass\", \"audioClipIds\": [" + clipId + "], \"importBackTrack\": \"yes\"}",
         "importBackTrack must be a boolean"},
        {"{\"stem\": \"bass\", \"audioClipIds\": [" + clipId + "], \"expectedGeneration\": 99999}",
         "Stale expectedGeneration"},
    };

    // Only the start of the text is compared, so a message may go on after the expected part. The
    // second refusal() call runs only when the check fails, to print the actual text.
    for (const auto& c : cases)
        EXPECT_TRUE (juce::String (refusal ("qo_separate_timeline_stem", c.arguments)).startsWith (c.refusal))
            << c.arguments << ": " << refusal ("qo_separate_timeline_stem", c.arguments);

    EXPECT_TRUE (requests.empty());

    // Together with blocks or pad clips the range covers them all; only the audio clips separate.
    call ("qo_separate_timeline_stem", "{\"stem\": \"vocals\", \"audioClipIds\": [" + clipId + "], \"padClipIds\": [" +
                                           juce::String (padClip) + "]}");
    ASSERT_EQ (requests.size(), 1u);
    // The pad clip supplies the start 0 and the audio clip the end 1152, so the range is the union
    // of both.
    EXPECT_EQ (requests[0].selection.startTick, 0);
    EXPECT_EQ (requests[0].selection.endTick, 1152);
}

TEST_F (StemSeparationToolsTest, TheJobToolsReadTheirIdAndTheOlderCancelAddressesTheCurrentJob)
{
    // An accepted answer this time; it too must come back from the status tool unchanged.
    answer = juce::JSON::parse ("{\"ok\": true, \"status\": \"idle\"}");
    EXPECT_EQ (qo::test::oneLineJson (call ("qo_get_stem_separation_job", "{}")), qo::test::oneLineJson (answer));
    call ("qo_get_stem_separation_job", "{\"jobId\": \"stem-job-2\"}");
    call ("qo_cancel_stem_separation_job", "{\"jobId\": \"stem-job-2\"}");
    call ("qo_cancel_stem_separation_job", "{}");
    // This tool is handed an id but must not pass it on: the hook gets an empty one, the same as
    // from the newer cancel tool without arguments.
    call ("qo_cancel_stem_separation", "{\"jobId\": \"stem-job-2\"}");
    EXPECT_EQ (jobCalls,
               juce::StringArray ({"status ", "status stem-job-2", "cancel stem-job-2", "cancel ", "cancel "}));

    // A numeric id is refused rather than turned into the text "2".
    EXPECT_EQ (refusal ("qo_get_stem_separation_job", "{\"jobId\": 2}"), "jobId must be a string");
    EXPECT_EQ (refusal ("qo_cancel_stem_separation_job", "{\"jobId\": 2}"), "jobId must be a string");
}

TEST_F (StemSeparationToolsTest, AHostWithoutTheHooksSaysSoAfterTheStartsArgumentsAndBeforeTheJobTools)
{
    // Drops the three stem hooks the constructor installed and keeps only the undo hooks.
    useHooks (undoHooks());
    const auto added = bench.addClip (bench.tone ("one.wav", 4.0, 0.5f), 384);

    // The wrong stem is reported even though no hook could run, so the start tool checks its
    // arguments first.
    EXPECT_EQ (refusal ("qo_separate_timeline_stem", "{\"stem\": \"drums\"}"),
               "stem must be one of: vocals, drum, bass, piano, electric_guitar, acoustic_guitar, synthesizer, "
               "strings, wind");
    // With valid arguments nothing else is left to refuse, and only now does the missing hook
    // show.
    EXPECT_EQ (refusal ("qo_separate_timeline_stem",
                        "{\"stem\": \"bass\", \"audioClipIds\": [" + juce::String (added.clipId) + "]}"),
               "Stem separation is not available in this host");
    // The job tools go the other way round: the numeric id would be refused as no string, but the
    // missing hook is reported before the id is looked at.
    EXPECT_EQ (refusal ("qo_get_stem_separation_job", "{\"jobId\": 2}"),
               "Stem separation job status is not available in this host");
    EXPECT_EQ (refusal ("qo_cancel_stem_separation_job", "{\"jobId\": 2}"),
               "Stem separation cancellation is not available in this host");
    EXPECT_EQ (refusal ("qo_cancel_stem_separation", "{}"),
               "Stem separation cancellation is not available in this host");
}
