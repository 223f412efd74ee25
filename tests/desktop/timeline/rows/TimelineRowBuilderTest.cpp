/*
 * Builds rows from a fresh eight-group project and compares them field by field with expected
 * values. The local build helper supplies what buildTimelineRows takes besides the project: the
 * shown pads as global indices, the expanded groups as ids, a scale, and two callbacks for track
 * heights and lane ids. Each test changes only the inputs it is about, either the pad set or the
 * project's audio tracks, so the row order can be checked by index. Heights and labels are also
 * checked directly through the free functions that compute them.
 */
#include "desktop/timeline/rows/TimelineRowBuilder.h"

#include "domain/Project.h"
#include "domain/ProjectFactory.h"

#include <gtest/gtest.h>

// The rows of the song timeline from a project: which groups and pads show, their order,
// titles, subtitles and heights at every vertical zoom.

using qo::desktop::TimelineRowKind;

namespace
{
// Leaves mix, inserts and colour at their defaults, so only id, name, kind, mode and plugin can
// influence a row. Without a plugin argument the track has no instrument state, which is what the
// audio tracks here use.
qo::domain::AudioTrack makeTrack (std::uint64_t id, const std::string& name, qo::domain::AudioTrackKind kind,
                                  qo::domain::AudioTrackChannelMode mode,
                                  std::optional<qo::domain::ExternalPluginInsertState> plugin = std::nullopt)
{
    // The braces follow the member order of AudioTrack, which has mode before kind, the reverse of
    // this function's parameters.
    return {id,
            name,
            qo::domain::MixState{},
            qo::domain::InsertChain{},
            qo::domain::TrackColour{},
            mode,
            kind,
            std::move (plugin),
            {}};
}

// The defaults give collapsed groups at scale 1, so a test names an expanded group only when it
// wants pad rows.
qo::desktop::TimelineRowBuild build (const qo::domain::Project& project, const std::set<int>& shownPads,
                                     const std::set<std::uint16_t>& expanded = {}, float scale = 1.0f)
{
    // The height callback ignores the track id and passes no custom height, so every track has the
    // default height for the scale. The lane callback returns ten times the track id, so a lane id
    // in a row shows which track it was asked for: track 4 gives 40.
    return qo::desktop::buildTimelineRows (
        project, shownPads, expanded, scale,
        [scale] (std::uint64_t) { return qo::desktop::trackRowHeight (nullptr, scale); },
        [] (std::uint64_t trackId) { return trackId * 10; });
}
} // namespace

TEST (TimelineRowBuilder, GroupsWithShownPadsGetAHeaderCountingThemAndTheirPadsWhenExpanded)
{
    auto project = qo::domain::makeNewProjectWithEightGroups();
    // Pads 1, 3 and 4 of group A (global 0, 2, 3), pad 5 of group C (global 36).
    const std::set<int> shown{0, 2, 3, 36};

    const auto collapsed = build (project, shown);
    // ASSERT rather than EXPECT, because the lines below index the rows and must not run on a
    // shorter list.
    ASSERT_EQ (collapsed.rows.size(), 2u);
    EXPECT_EQ (collapsed.rows[0].kind, TimelineRowKind::groupHeader);
    EXPECT_EQ (collapsed.rows[0].title, "GROUP A");
    EXPECT_EQ (collapsed.rows[0].subtitle, "3 PAD TRACKS");
    // The header carries a pad track id too, here that of pad 1 in group 1, although the row
    // stands for the whole group.
    EXPECT_EQ (collapsed.rows[0].padTrackId.text(), "pad-track-1-1");
    EXPECT_EQ (collapsed.rows[1].title, "GROUP C");
    EXPECT_EQ (collapsed.rows[1].subtitle, "1 PAD TRACKS") << "no singular form";

    // Group ids count from 1, while global pad indices count from 0. Only group A is expanded, so
    // its three shown pads add three rows to the two headers, and pad 5 of group C stays hidden
    // behind its header.
    const auto expanded = build (project, shown, {1});
    ASSERT_EQ (expanded.rows.size(), 5u);
    const char* titles[] = {"GROUP A", "01  EMPTY", "03  EMPTY", "04  EMPTY", "GROUP C"};

    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ (expanded.rows[i].title, titles[i]) << i;

    EXPECT_EQ (expanded.rows[2].kind, TimelineRowKind::padTrack);
    // Row 2 is the second pad row: row 0 is the header and row 1 is pad 1. Its title says 03
    // because titles count from 1, while its global index is 2.
    EXPECT_EQ (expanded.rows[2].padTrackId.toGlobalPadIndex(), 2);
    EXPECT_EQ (expanded.rows[2].groupId, 1);
    EXPECT_TRUE (expanded.rows[2].subtitle.isEmpty());
}

TEST (TimelineRowBuilder, WithoutPadClipsOnlyTheTracksShowInProjectOrder)
{
    auto project = qo::domain::makeNewProjectWithEightGroups();
    qo::domain::ExternalPluginInsertState complete;
    complete.name = "Synth";
    complete.descriptiveName = "Big Synth";
    complete.formatName = "VST3";
    complete.identifier = "synth-id";
    // Three plugin states for the title of an instrument row: a complete one gives the descriptive
    // name, one without an identifier gives the track's own name, and one without a descriptive
    // name gives the plugin's short name.
    auto incomplete = complete;
    incomplete.identifier.clear();
    auto undescribed = complete;
    undescribed.descriptiveName.clear();

    // The ids are pushed out of numeric order, 4 before 2, so sorting by id would be noticed.
    auto& tracks = project.audioTracks();
    tracks.push_back (
        makeTrack (4, "Drums", qo::domain::AudioTrackKind::audio, qo::domain::AudioTrackChannelMode::mono));
    tracks.push_back (
        makeTrack (2, "Vox", qo::domain::AudioTrackKind::audio, qo::domain::AudioTrackChannelMode::stereo));
    tracks.push_back (makeTrack (7, "keys", qo::domain::AudioTrackKind::instrument,
                                 qo::domain::AudioTrackChannelMode::stereo, complete));
    tracks.push_back (makeTrack (8, "pad", qo::domain::AudioTrackKind::instrument,
                                 qo::domain::AudioTrackChannelMode::stereo, incomplete));
    tracks.push_back (makeTrack (9, "lead", qo::domain::AudioTrackKind::instrument,
                                 qo::domain::AudioTrackChannelMode::stereo, undescribed));

    const auto rows = build (project, {});
    ASSERT_EQ (rows.rows.size(), 5u);
    // The id collection is a set and therefore sorted, unlike the rows, which keep the order of
    // the project.
    EXPECT_EQ (rows.trackIds, (std::set<std::uint64_t>{2, 4, 7, 8, 9}));

    struct Expected
    {
        TimelineRowKind kind;
        const char* title;
        const char* subtitle;
        std::uint64_t trackId, laneId;
    };
    // Titles are upper-cased whatever their source. The instrument rows expect lane 0 although the
    // callback would return 70, 80 and 90 for them.
    const Expected expected[] = {
        {TimelineRowKind::audioTrack, "DRUMS", "MONO TRACK", 4, 40},
        {TimelineRowKind::audioTrack, "VOX", "STEREO TRACK", 2, 20},
        {TimelineRowKind::instrumentTrack, "BIG SYNTH", "MIDI TRACK", 7, 0},
        {TimelineRowKind::instrumentTrack, "PAD", "MIDI TRACK", 8, 0},
        {TimelineRowKind::instrumentTrack, "SYNTH", "MIDI TRACK", 9, 0},
    };

    for (std::size_t i = 0; i < 5; ++i)
    {
        SCOPED_TRACE (i);
        const auto& row = rows.rows[i];
        EXPECT_EQ (row.kind, expected[i].kind);
        EXPECT_EQ (row.title, expected[i].title);
        EXPECT_EQ (row.subtitle, expected[i].subtitle);
        EXPECT_EQ (row.trackId, expected[i].trackId);
        EXPECT_EQ (row.audioLaneId, expected[i].laneId) << "only audio tracks play a lane";
        EXPECT_EQ (row.groupId, 0);
        // Track rows belong to no group and no pad: group 0 and pad index -1 mark that.
        EXPECT_EQ (row.padTrackId.toGlobalPadIndex(), -1);
    }
}

TEST (TimelineRowBuilder, RowHeightsFollowTheScaleWithinTheirLimits)
{
    struct Case
    {
        float scale;
        int group, pad, track;
    };
    // Heights round to the nearest pixel and then meet a minimum. At 0.72 a pad row is 26 * 0.72 =
    // 18.72, so 19. At 0.5 it would be 13 but stays at 16, and a track row would be 22 but stays
    // at 26.
    const Case cases[] = {{1.0f, 32, 26, 44}, {0.5f, 16, 16, 26}, {3.4f, 109, 88, 150}, {0.72f, 23, 19, 32}};

    for (const auto& test : cases)
    {
        SCOPED_TRACE (test.scale);
        EXPECT_EQ (qo::desktop::scaledRowHeight (qo::desktop::groupHeaderBaseHeight, test.scale), test.group);
        EXPECT_EQ (qo::desktop::scaledRowHeight (qo::desktop::padRowBaseHeight, test.scale), test.pad);
        EXPECT_EQ (qo::desktop::trackRowHeight (nullptr, test.scale), test.track);
    }

    // A custom track height is held between 26 and 250, so 300 and 10 land on the limits and 120
    // passes unchanged.
    for (const auto& [custom, shown] : {std::pair (300, 250), std::pair (10, 26), std::pair (120, 120)})
        EXPECT_EQ (qo::desktop::trackRowHeight (&custom, 1.0f), shown) << custom;
}

TEST (TimelineRowBuilder, RowsAreLabelledAsUndoStepsNameThem)
{
    auto project = qo::domain::makeNewProjectWithEightGroups();
    project.audioTracks().push_back (
        makeTrack (3, "Bass", qo::domain::AudioTrackKind::audio, qo::domain::AudioTrackChannelMode::stereo));
    // Global pad 16 is the first pad of group B, whose id is 2, so the rows are one header, one
    // pad and the track.
    const auto rows = build (project, {16}, {2}).rows;

    ASSERT_EQ (rows.size(), 3u);
    // The label puts the kind before the title, and a group's title already starts with GROUP,
    // hence the doubled word.
    EXPECT_EQ (qo::desktop::getRowLabel (rows[0]), "GROUP GROUP B");
    EXPECT_EQ (qo::desktop::getRowLabel (rows[1]), "PAD 01  EMPTY");
    EXPECT_EQ (qo::desktop::getRowLabel (rows[2]), "AUDIO TRACK BASS");
    EXPECT_EQ (qo::desktop::getTrackDisplayName (project, 3), "AUDIO TRACK BASS");
    // An id that the project does not hold still gets a name, made from the number itself.
    EXPECT_EQ (qo::desktop::getTrackDisplayName (project, 99), "AUDIO TRACK 99");
}
