/*
 * Follows a render through its two stages. Planning turns the dialog's request and a timeline
 * export request into a folder and a list of files, or into a refusal with a reason. Running then
 * goes through that list, calls an export function for each file, moves the result to a free name
 * and reports progress. Most tests plan against a real engine, but the runs use small fake
 * exports, so what is checked is the naming, the order and the handling of errors, not the sound.
 */
#include "desktop/render/SongRenderPlan.h"
#include "desktop/render/StemRenderPlanning.h"
#include "tests/audio/support/AudioFileContents.h"
#include "tests/runtime/SampleJobTestSupport.h"
#include "tests/runtime/render/TimelineRenderBench.h"

#include <gtest/gtest.h>

using namespace qo::desktop;

namespace qo::test::song_render_plan
{

// The selected flag is left at its default, which counts as selected: the tests that plan stems
// rely on that, and one clears it by hand.
DesktopRenderSetup::Pad padOf (int group, int number, const char* name)
{
    DesktopRenderSetup::Pad pad;
    pad.padTrackId =
        domain::PadTrackId::fromGroupAndPad (static_cast<std::uint16_t> (group), static_cast<std::uint16_t> (number));
    pad.groupNumber = group;
    pad.padNumber = number;
    pad.padName = name;
    return pad;
}

/** A request for stems of pads 1..n of group 1, named after `labels`. */
SettingsRenderRequest stemsOf (const juce::String& name, const std::vector<const char*>& labels)
{
    SettingsRenderRequest request;
    request.type = 1;
    request.name = name;
    DesktopRenderSetup::Group group;
    group.groupNumber = 1;

    // Pad numbers start at 1, so the first label belongs to pad 1 and the second to pad 2.
    for (std::size_t index = 0; index < labels.size(); ++index)
        group.pads.push_back (padOf (1, static_cast<int> (index) + 1, labels[index]));

    request.groups = {group};
    return request;
}

/** A renderer that writes a short float WAV per file, or fails the files whose label is in
    `failing` with their own reason. */
SongRenderExport fakeExport (juce::File folder, std::set<juce::String> failing = {})
{
    // Folder and labels are captured by value, because the returned function is used after the
    // arguments of this call are gone.
    return [folder, failing] (const runtime::TimelineExportRenderRequest& request)
    {
        runtime::TimelineExportRenderResult result;

        if (failing.contains (request.label))
        {
            result.error = request.label + " could not be rendered";
            return result;
        }

        // Each call writes the same temporary name. That works only because a run takes the file
        // away before it renders the next one.
        result.file = runtime::test::writeTestWavTo (folder.getChildFile ("timeline-render.wav"), 2, 4410, 44100.0,
                                                     [] (int, int) { return 0.25f; });
        result.success = result.file.existsAsFile();
        return result;
    };
}

} // namespace qo::test::song_render_plan

using namespace qo::test::song_render_plan;
namespace runtime = qo::runtime;

TEST (SongRenderPlan, TheFolderIsTheLibrarysRendersUnlessAnotherIsChosenAndNamesFollowTheProjectRule)
{
    const auto library = juce::File ("/home/someone/QO Studio Projects");
    struct Case
    {
        const char* destination;
        juce::File folder;
    };

    // The library folder itself counts as no choice, so renders do not land among the projects,
    // and a relative path is not used. Only another absolute path is taken as it is, without a
    // Renders folder below it.
    const Case cases[] = {{"", library.getChildFile ("Renders")},
                          {"/home/someone/QO Studio Projects", library.getChildFile ("Renders")},
                          {"relative/path", library.getChildFile ("Renders")},
                          {"/music/out", juce::File ("/music/out")}};

    for (const auto& c : cases)
    {
        SettingsRenderRequest request;
        request.destinationDirectory = c.destination;
        EXPECT_EQ (resolveRenderDirectory (request, library), c.folder) << c.destination;
    }

    // A name with nothing usable in it falls back to the project default. Otherwise the outer
    // blanks go, and the colon and the slash each become a hyphen.
    EXPECT_EQ (sanitizeRenderFileName ("???"), "NEW PROJECT");
    EXPECT_EQ (sanitizeRenderFileName ("  Mix: A/B  "), "Mix- A-B");
}

TEST (SongRenderPlan, RefusesWhatHasNothingToRenderWithItsReason)
{
    qo::test::TimelineRenderBench bench (44100.0);
    auto& engine = *bench.engine;
    const auto library = runtime::test::makeTestFolder ("plan-library");
    // The clip starts at tick 768, outside the loop set next, so the loop has a range but no items
    // while the whole song has both.
    bench.addClip (bench.tone ("late.wav", 0.5, 0.5f), 768);
    engine.setSongLoopRange (0, 384);

    SettingsRenderRequest master;
    master.name = "Song";
    const auto loopWithoutItems = makeSongRenderPlan (master, makeTimelineExportRequest (bench.session, engine, 0, 0),
                                                      engine.getArrangement(), library);
    EXPECT_FALSE (loopWithoutItems.ok);
    EXPECT_EQ (loopWithoutItems.error, "There is no song timeline audio to render.");

    // A default request spans no ticks. It gets a message of its own, distinct from a range that
    // exists but holds no audio.
    runtime::TimelineExportRenderRequest empty;
    EXPECT_EQ (makeSongRenderPlan (master, empty, engine.getArrangement(), library).error,
               "There is no song timeline range to render.");

    auto none = stemsOf ("Mix", {"Kick"});
    none.groups[0].pads[0].selected = false;
    // Range 1 covers the whole song including the clip, so the refusals that follow come from the
    // stems and not from the range.
    const auto all = makeTimelineExportRequest (bench.session, engine, 1, 0);
    EXPECT_EQ (makeSongRenderPlan (none, all, engine.getArrangement(), library).error,
               "No stems are selected for render.");
    // The pad is selected, but the song holds only an audio track's clip, and that does not count
    // for a pad's stem.
    EXPECT_EQ (makeSongRenderPlan (stemsOf ("Mix", {"Kick"}), all, engine.getArrangement(), library).error,
               "Selected stems do not contain clips in the selected range.");

    // The same request that was refused for the loop succeeds for the whole song, as one export
    // labelled master.
    const auto song = makeSongRenderPlan (master, all, engine.getArrangement(), library);
    ASSERT_TRUE (song.ok) << song.error;
    ASSERT_EQ (song.exports.size(), 1u);
    EXPECT_EQ (song.exports[0].fileBaseName, "Song");
    EXPECT_EQ (song.exports[0].label, "master");
    EXPECT_EQ (song.outputDirectory, library.getChildFile ("Renders"));
}

// A song of instrument tracks alone is heard, so it is rendered: its MIDI clips give the song
// its range and the master its items (the range would otherwise be empty and the song refused).
TEST (SongRenderPlan, ASongOfOnlyMidiClipsIsRenderedWhole)
{
    qo::test::TimelineRenderBench bench (44100.0);
    auto& engine = *bench.engine;
    const auto library = runtime::test::makeTestFolder ("plan-midi-library");
    std::uint64_t instrument = 0;
    ASSERT_TRUE (bench.session.addInstrumentTrack (engine, instrument));
    // The clip starts at 192 and lasts 576 ticks, so it ends at 768. The range still begins at 0,
    // which keeps the silence before the first note in the render.
    const auto clip = engine.getArrangement().addMidiClip (instrument, 192, 576);
    ASSERT_NE (clip, 0u);

    SettingsRenderRequest master;
    master.name = "Keys";
    const auto all = makeTimelineExportRequest (bench.session, engine, 1, 0);
    EXPECT_EQ (all.startTick, 0);
    EXPECT_EQ (all.endTick, 768);
    const auto plan = makeSongRenderPlan (master, all, engine.getArrangement(), library);
    ASSERT_TRUE (plan.ok) << plan.error;
    ASSERT_EQ (plan.exports.size(), 1u);
    EXPECT_EQ (plan.exports[0].midiClipIds, std::set<std::uint64_t> ({clip}));
}

TEST (SongRenderPlan, StemsWithClipsGoIntoTheRendersSubFolderUnderFreeNames)
{
    qo::test::TimelineRenderBench bench (44100.0);
    auto& engine = *bench.engine;
    auto& patterns = engine.getPatternEngine();
    const auto pattern = patterns.createPattern (0, "BEAT");
    ASSERT_NE (patterns.addEvent (pattern, 0, 0, {}), 0u); // pad 1 only: pad 2 has nothing
    // Placing the pattern in the song is what gives pad 1 a clip. The event alone would leave both
    // stems without any.
    ASSERT_NE (engine.addPatternToArrangement (pattern, 0, 384), 0u);

    const auto destination = runtime::test::makeTestFolder ("plan-destination");
    auto request = stemsOf ("Mix", {"KICK", "SNARE"});
    request.destinationDirectory = destination.getFullPathName();
    // The library path is one that must not be used: the destination in the request has to win
    // over it.
    const auto plan = makeSongRenderPlan (request, makeTimelineExportRequest (bench.session, engine, 1, 0),
                                          engine.getArrangement(), juce::File ("/elsewhere"));
    ASSERT_TRUE (plan.ok) << plan.error;
    // The two folders differ for stems: renderDirectory is the chosen one and outputDirectory the
    // subfolder named after the render, where the files go.
    EXPECT_EQ (plan.renderDirectory, destination);
    EXPECT_EQ (plan.outputDirectory, destination.getChildFile ("Mix"));
    ASSERT_EQ (plan.exports.size(), 1u) << "SNARE has no clips and is left out";
    EXPECT_EQ (plan.exports[0].fileBaseName, "Mix - KICK");

    // The song's state is held once by the plan and reaches each file only when it renders.
    ASSERT_NE (plan.sequencerState, nullptr);
    EXPECT_EQ (*plan.sequencerState, engine.serializeSequencerState());
    EXPECT_TRUE (plan.exports[0].sequencerState.empty());
    std::vector<std::string> statesRendered;
    // Notes the state it is handed and returns a default result, which counts as a failure. The
    // run therefore ends after this one file, and exactly one state is recorded.
    const auto recordState = [&statesRendered] (const runtime::TimelineExportRenderRequest& file)
    {
        statesRendered.push_back (file.sequencerState);
        return runtime::TimelineExportRenderResult{};
    };
    // The progress function is empty here, and a run has to manage without one.
    EXPECT_FALSE (runSongRender (request, plan, recordState, {}).success);
    EXPECT_EQ (statesRendered, std::vector<std::string> ({*plan.sequencerState}));

    const auto temporary = runtime::test::makeTestFolder ("plan-temporary");
    std::vector<juce::String> reports;
    const auto progress = [&reports] (int done, int total, const juce::String& text)
    { reports.push_back (juce::String (done) + "/" + juce::String (total) + " " + text); };

    // The same plan runs twice. Its base name does not change, so the free name must be looked up
    // during the run: the second finds the first file and adds (2).
    for (int run = 0; run < 2; ++run)
    {
        const auto result = runSongRender (request, plan, fakeExport (temporary), progress);
        EXPECT_TRUE (result.success) << result.message;
        // The result names the chosen folder, not the Mix subfolder that holds the files.
        EXPECT_EQ (result.directory, destination);
    }

    EXPECT_TRUE (destination.getChildFile ("Mix/Mix - KICK.wav").existsAsFile());
    EXPECT_TRUE (destination.getChildFile ("Mix/Mix - KICK(2).wav").existsAsFile());
    EXPECT_FALSE (temporary.getChildFile ("timeline-render.wav").exists()) << "the temporary render is deleted";
    // Each file reports twice, before it starts with the count of files finished so far and after
    // it with one more.
    EXPECT_EQ (reports, std::vector<juce::String> (
                            {"0/1 Rendering KICK", "1/1 Rendered KICK", "0/1 Rendering KICK", "1/1 Rendered KICK"}));
}

TEST (SongRenderPlan, AFailingStemEndsTheRenderWithItsReasonAndKeepsTheFilesBeforeIt)
{
    const auto destination = runtime::test::makeTestFolder ("plan-failing");
    SettingsRenderRequest request;
    request.type = 1;
    // The plan is filled in by hand, without an engine or a sequencer state, so only the run
    // itself is tested.
    SongRenderPlan plan;
    plan.ok = true;
    plan.renderDirectory = destination;
    plan.outputDirectory = destination.getChildFile ("Five");

    for (const auto* label : {"ONE", "TWO", "THREE", "FOUR", "FIVE"})
    {
        runtime::TimelineExportRenderRequest file;
        file.label = label;
        file.fileBaseName = juce::String ("Five - ") + label;
        plan.exports.push_back (file);
    }

    // ONE and TWO are written, THREE fails, and FOUR and FIVE must not be tried. Had the run gone
    // on, their files would appear in the listing below.
    const auto result =
        runSongRender (request, plan, fakeExport (runtime::test::makeTestFolder ("plan-failing-temp"), {"THREE"}), {});
    EXPECT_FALSE (result.success);
    EXPECT_EQ (result.message, "THREE could not be rendered");

    juce::StringArray written;

    for (const auto& file : plan.outputDirectory.findChildFiles (juce::File::findFiles, false))
        written.add (file.getFileName());

    // A folder listing comes in no guaranteed order, so the names are sorted before they are
    // compared.
    written.sort (false);
    EXPECT_EQ (written, juce::StringArray ({"Five - ONE.wav", "Five - TWO.wav"}));

    // One export is enough here: it fails without giving an error text, and the run has to supply
    // a general message.
    auto silent = plan;
    silent.exports.resize (1);
    const auto noReason = runSongRender (
        request, silent,
        [] (const runtime::TimelineExportRenderRequest&) { return runtime::TimelineExportRenderResult{}; }, {});
    EXPECT_EQ (noReason.message, "Render failed.");

    auto blocked = silent;
    // A plain file where a parent folder is needed makes creating the output folder fail on any
    // platform, without touching permissions.
    const auto file = destination.getChildFile ("a-file");
    ASSERT_TRUE (file.replaceWithText ("x"));
    blocked.outputDirectory = file.getChildFile ("below");
    // The export would succeed here, so the message can only come from the folder that could not
    // be made.
    EXPECT_EQ (runSongRender (request, blocked, fakeExport (destination), {}).message,
               "Could not create the render destination folder.");
}
