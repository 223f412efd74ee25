/*
 * Checks the planning that precedes an offline render, with no audio written. A settings request
 * is first split into labelled stems, each a set of pad indices or track ids. The sample rate and
 * tick range then go into a timeline export request, and the collectors fill that request with the
 * clip ids that overlap its range. The first tests build plain request structs by hand, while the
 * later ones put clips on a real engine through the shared render bench.
 */
#include "desktop/render/StemRenderPlanning.h"
#include "desktop/render/RenderFileWriting.h"
#include "tests/runtime/render/TimelineRenderBench.h"

#include <gtest/gtest.h>

using namespace qo::desktop;

namespace qo::test::stem_planning
{

// Builds one pad row of a request. Group 0 gives a default-constructed track id instead of a
// computed one, which is how a test makes a pad that belongs to no real track.
DesktopRenderSetup::Pad pad (int group, int number, const char* name, int muteGroup, bool selected = true)
{
    DesktopRenderSetup::Pad entry;
    entry.padTrackId = group > 0 ? domain::PadTrackId::fromGroupAndPad (static_cast<std::uint16_t> (group),
                                                                        static_cast<std::uint16_t> (number))
                                 : domain::PadTrackId();
    entry.groupNumber = group;
    entry.padNumber = number;
    entry.muteGroup = muteGroup;
    entry.padName = name;
    entry.selected = selected;
    return entry;
}

} // namespace qo::test::stem_planning

using qo::test::stem_planning::pad;

TEST (StemRenderPlanning, AFreshRequestRendersTheLoopAsOneWavAt44100Hz24BitOr320Kbps)
{
    // Deliberately left untouched, so the checks below read the struct's own defaults. The rate,
    // depth and bit rate are stored as indices and only become 44100, 24 and 320 through the
    // lookup functions.
    const SettingsRenderRequest request;

    EXPECT_EQ (request.range, 0) << "LOOP";
    EXPECT_EQ (request.type, 0) << "MASTER";
    EXPECT_EQ (request.fileType, 0) << "WAV";
    EXPECT_EQ (renderFileSampleRate (request.sampleRateIndex), 44100);
    EXPECT_EQ (renderFileBitDepth (request.bitDepthIndex), 24);
    EXPECT_EQ (mp3BitRateKbps (request.mp3BitRateIndex), 320);
    EXPECT_TRUE (request.destinationDirectory.isEmpty() && request.name.isEmpty());
    EXPECT_TRUE (request.groups.empty() && request.audioTracks.empty());
}

TEST (StemRenderPlanning, StemsAreSelectedPadsMuteGroupsAndTracksInOrderWithTheirLabels)
{
    SettingsRenderRequest request;
    DesktopRenderSetup::Group unnamed;
    unnamed.groupNumber = 1;
    unnamed.selected = false; // only the pads' flags count
    // Pads 2 and 3 share mute group 2, so they must merge into one stem. Pad 5 has no name and
    // falls back to its number, the group 0 pad has no valid track, and pad 6 is not selected, so
    // the last two yield nothing.
    unnamed.pads = {pad (1, 1, "Kick", 0), pad (1, 2, "", 2),        pad (1, 3, " ", 2),
                    pad (1, 5, "", 0),     pad (0, 4, "NOWHERE", 0), pad (1, 6, "Off", 0, false)};
    DesktopRenderSetup::Group drums;
    drums.groupNumber = 2;
    drums.groupName = "drums";
    // Listed with mute group 3 before 1 to show that the stems come out by mute group number and
    // not in pad order. A mute group with a single pad still takes the group's label, not the
    // pad's name.
    drums.pads = {pad (2, 16, "hat", 3), pad (2, 1, "", 1)};
    request.groups = {unnamed, drums};
    // Track 0 is dropped although it is selected, Vox because it is not, and the spaces around
    // Bass are trimmed from the label.
    request.audioTracks = {{7, "", true}, {0, "NOBODY", true}, {8, "Vox", false}, {9, " Bass ", true}};

    // Within a group the pads without a mute group come first, then its mute groups; audio tracks
    // follow after all groups. Pad indices are global with 16 pads to a group: group 2 pad 16 is
    // (2 - 1) * 16 + 15 = 31.
    const std::vector<RenderStem> expected = {
        {"Kick", {0}, {}},          {"PAD 05", {4}, {}},        {"GROUP 1 MUTE 2", {1, 2}, {}},
        {"drums MUTE 1", {16}, {}}, {"drums MUTE 3", {31}, {}}, {"AUDIO TRACK 7", {}, {7}},
        {"Bass", {}, {9}},
    };

    const auto stems = makeRenderStems (request);
    // Must stop the test on a mismatch, since the loop below indexes stems by the expected count.
    ASSERT_EQ (stems.size(), expected.size());

    for (std::size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ (stems[i].label, expected[i].label) << i;
        EXPECT_EQ (stems[i].globalPadIndices, expected[i].globalPadIndices) << i;
        EXPECT_EQ (stems[i].audioTrackIds, expected[i].audioTrackIds) << i;
    }
}

TEST (StemRenderPlanning, TheRateIsTheRunningDevicesElseTheChosenOne)
{
    struct Case
    {
        double live;
        int index;
        double rate;
    };

    // A live rate above zero wins whatever the index says. Zero and -1 both count as no running
    // device, and index 7, which is out of range, falls back to 44100.
    const Case cases[] = {{48000.0, 0, 48000.0}, {96000.0, 1, 96000.0}, {0.0, 1, 48000.0},
                          {0.0, 0, 44100.0},     {0.0, 7, 44100.0},     {-1.0, 1, 48000.0}};

    for (const auto& c : cases)
        EXPECT_EQ (renderSampleRate (c.live, c.index), c.rate) << c.live << " " << c.index;
}

TEST (StemRenderPlanning, LoopRendersTheLoopAndAllTheWholeSongWithItsMidiClipsAndTail)
{
    qo::test::TimelineRenderBench bench (44100.0);
    auto& arrangement = bench.engine->getArrangement();

    // The last two arguments are the range, 0 for the loop and 1 for the whole song, and the
    // sample rate index.
    const auto emptyLoop = makeTimelineExportRequest (bench.session, *bench.engine, 0, 0);
    EXPECT_EQ (emptyLoop.startTick, 0);
    EXPECT_EQ (emptyLoop.endTick, 384) << "an empty song's loop is one bar";
    EXPECT_FALSE (emptyLoop.includeTail);
    EXPECT_EQ (emptyLoop.sampleRate, 44100.0);
    EXPECT_FALSE (emptyLoop.sequencerState.empty()) << "what the export reads was captured";
    EXPECT_NE (emptyLoop.project, nullptr);

    const auto emptySong = makeTimelineExportRequest (bench.session, *bench.engine, 1, 1);
    EXPECT_EQ (emptySong.endTick, 0) << "an empty song has nothing to render";
    EXPECT_TRUE (emptySong.includeTail);
    EXPECT_EQ (emptySong.sampleRate, 48000.0) << "no device runs: the chosen rate";

    // The MIDI clip runs from 900 to 900 + 300 = 1200, later than the audio clip's end, so the
    // song's length is right only if MIDI clips are counted.
    bench.addClip (bench.tone ("planned.wav", 1.0, 0.5f), 192);
    ASSERT_NE (arrangement.addMidiClip (bench.engine->getArrangement().audioLanes().front().outputRouteId, 900, 300),
               0u);
    // Takes a start and a length, not an end: 96 + 48 gives the end tick 144 expected below.
    bench.engine->setSongLoopRange (96, 48);

    const auto loop = makeTimelineExportRequest (bench.session, *bench.engine, 0, 0);
    EXPECT_EQ (loop.startTick, 96);
    EXPECT_EQ (loop.endTick, 144);

    const auto song = makeTimelineExportRequest (bench.session, *bench.engine, 1, 0);
    EXPECT_EQ (song.startTick, 0);
    EXPECT_EQ (song.endTick, 1200) << "the MIDI clip ends the song";
    EXPECT_TRUE (song.includeTail);
}

TEST (StemRenderPlanning, MastersAndStemsTakeWhatOverlapsTheRangeStemsOnlyTheirOwn)
{
    qo::test::TimelineRenderBench bench (44100.0);
    auto& arrangement = bench.engine->getArrangement();
    auto& patterns = bench.engine->getPatternEngine();
    const auto pattern = patterns.createPattern (0, "BEAT");
    // The event sits on pad index 4, so the stem holding index 4 finds the pattern's clip and the
    // one holding index 5 finds none.
    ASSERT_NE (patterns.addEvent (pattern, 4, 0, {}), 0u);
    ASSERT_NE (bench.engine->addPatternToArrangement (pattern, 0, 384), 0u);
    // This second block starts exactly at the range's end. The range is half open, so tick 384
    // already lies outside it, as it does for the late audio and MIDI clips below.
    ASSERT_NE (bench.engine->addPatternToArrangement (pattern, 384, 384), 0u);
    const auto insideClip = arrangement.padClips()[0].clipId;

    const auto audio = bench.addClip (bench.tone ("in-range.wav", 1.0, 0.5f), 200);
    const auto late = bench.addClip (bench.tone ("late.wav", 1.0, 0.5f), 384);
    const auto midiClip = arrangement.addMidiClip (55, 100, 200);
    const auto lateMidi = arrangement.addMidiClip (55, 384, 10);
    ASSERT_NE (midiClip, 0u);
    ASSERT_NE (lateMidi, 0u);

    qo::runtime::TimelineExportRenderRequest range;
    range.startTick = 0;
    range.endTick = 384;

    // The collectors write ids into the request they are given, so the master and each stem start
    // from their own copy of the bare range.
    auto master = range;
    collectMasterRenderClips (master, arrangement);
    EXPECT_EQ (master.padClipIds, std::set<std::uint64_t> ({insideClip}));
    EXPECT_EQ (master.audioClipIds, std::set<std::uint64_t> ({audio.clipId}));
    EXPECT_EQ (master.midiClipIds, std::set<std::uint64_t> ({midiClip}));

    struct Case
    {
        const char* what;
        RenderStem stem;
        std::set<std::uint64_t> padClips;
        std::set<std::uint64_t> audioClips;
        std::set<std::uint64_t> midiClips;
    };

    // The audio stem names the tracks of both audio clips, so only the range can keep the late one
    // out. The instrument stem likewise gets one of the two MIDI clips on track 55.
    const Case cases[] = {
        {"the pad", {"PAD 05", {4}, {}}, {insideClip}, {}, {}},
        {"another pad", {"PAD 06", {5}, {}}, {}, {}, {}},
        {"the audio track", {"TRACK", {}, {audio.trackId, late.trackId}}, {}, {audio.clipId}, {}},
        {"the instrument track", {"SYNTH", {}, {55}}, {}, {}, {midiClip}},
    };

    for (const auto& c : cases)
    {
        auto stem = range;
        collectStemRenderClips (stem, c.stem, arrangement);
        EXPECT_EQ (stem.padClipIds, c.padClips) << c.what;
        EXPECT_EQ (stem.audioClipIds, c.audioClips) << c.what;
        EXPECT_EQ (stem.midiClipIds, c.midiClips) << c.what;
        // A stem lists its pad clips singly and leaves whole sequence blocks out of the request.
        EXPECT_TRUE (stem.sequenceBlockIds.empty()) << c.what;
    }
}
