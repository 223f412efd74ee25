/*
 * Drives a real SONG page over a real session and sequencer engine, without a desktop window. The
 * tests lay the page out as its controller would, then click the ruler or call the track area, and
 * read the outcome from three places: snapshot pixels, callbacks that record what they were given,
 * and the project in the session. The fixture lays out the track area but not the ruler, so a test
 * that clicks the ruler has to call layoutRuler first.
 */
#include "desktop/timeline/DesktopTimelineWorkspace.h"

#include "audio/engine/PadAuditionEngine.h"
#include "domain/ProjectFactory.h"
#include "runtime/ProjectSession.h"
#include "tests/desktop/sequencer/SequencerTestEngine.h"
#include "tests/desktop/timeline/support/TimelineImageProbes.h"
#include "tests/support/ColourMatch.h"
#include "tests/support/RepaintRecorder.h"
#include "tests/support/UiEvents.h"
#include "tests/ui/support/DropdownMenuItemTexts.h"
#include "ui/widgets/DropdownMenuOverlay.h"

#include <gtest/gtest.h>

// The SONG page: its fill, its ruler and track area where the controller's layout puts them,
// and the requests it relays.

using qo::ui::ThemeColourRole;

namespace desktop_timeline_workspace_test
{
// The member order matters: the page is built from the theme and the session and is given a
// pointer to the engine in stores, so it is declared last and destroyed first.
struct TimelineWorkspace : ::testing::Test
{
    TimelineWorkspace()
    {
        page.setBounds (0, 0, 1280, 305);
        page.setAuditionEngine (&stores.engine);
        // The heights add up to the page: a 42 px bar, a 26 px strip and 237 px of tracks make
        // 305. The ruler's strip is left without a layout on purpose, as the first test looks at
        // it bare.
        page.layoutTrackArea ({0, 68, 1280, 237}, 256);
    }

    qo::ui::ThemeSettings theme;
    qo::runtime::ProjectSession session{qo::domain::makeNewProjectWithEightGroups()};
    qo::test::SequencerTestEngine stores;
    qo::desktop::DesktopTimelineWorkspace page{theme, session};
};
} // namespace desktop_timeline_workspace_test

using namespace desktop_timeline_workspace_test;

TEST_F (TimelineWorkspace, TheBarAndStripShowThePagesFillAboveTheTrackArea)
{
    EXPECT_EQ (page.getTrackArea().getBounds(), juce::Rectangle<int> (0, 68, 1280, 237));
    EXPECT_EQ (page.getTrackArea().getTrackHeaderWidth(), 256);
    EXPECT_EQ (page.getTrackArea().getAuditionEngine(), &stores.engine);
    EXPECT_EQ (&page.getTrackArea().getViewState(), &page.getViewState()) << "one view state, the page's";

    const auto image = page.createComponentSnapshot (page.getLocalBounds(), true, 1.0f);
    const auto fill = theme.getColour (ThemeColourRole::timelineBackground);
    EXPECT_TRUE (qo::test::nearColour (image.getPixelAt (640, 21), fill)) << "the 42 px bar";
    EXPECT_TRUE (qo::test::nearColour (image.getPixelAt (640, 55), fill))
        << "the 26 px strip before the ruler's layout";

    // Laying out the ruler changes the strip from y 42 to 68, so it needs a second snapshot; the
    // checks on the border and the track list go on using the first one.
    page.layoutRuler ({0, 42, 1280, 26}, 256);
    const auto withRuler = page.createComponentSnapshot (page.getLocalBounds(), true, 1.0f);
    EXPECT_TRUE (qo::test::nearColour (withRuler.getPixelAt (640, 50),
                                       theme.getColour (ThemeColourRole::timelineRulerBackground)))
        << "the ruler in the strip";
    EXPECT_TRUE (qo::test::nearColour (image.getPixelAt (0, 30), theme.getColour (ThemeColourRole::timelineBorder)));
    EXPECT_TRUE (qo::test::nearColour (image.getPixelAt (100, 200),
                                       theme.getColour (ThemeColourRole::timelineTrackListBackground)))
        << "the track list below them";
}

TEST_F (TimelineWorkspace, TheTrackAreasRequestsReachThePageMembersOrNowhere)
{
    auto& area = page.getTrackArea();
    // Selected before the page has any callbacks, which must do no harm, and which leaves the
    // clearing below as the one change that is counted.
    area.selectItems ({qo::desktop::SelectedTimelineItem::makeAudioClip (0, 1)});

    auto selections = 0;
    juce::StringArray steps;
    auto commits = 0;
    page.onSelectionChanged = [&] { ++selections; };
    page.onBeginProjectEdit = [&] (const juce::String& name) { steps.add (name); };
    page.onCommitProjectEdit = [&] { ++commits; };

    area.clearSelection();
    EXPECT_EQ (selections, 1);

    // The track is appended through the session directly, so the single step and commit expected
    // below belong to arming it.
    std::uint64_t track = 0;
    ASSERT_TRUE (session.appendAudioTrack (stores.engine, track, qo::domain::AudioTrackChannelMode::mono));
    area.setAudioTrackArmed (track, true);
    ASSERT_EQ (steps.size(), 1);
    EXPECT_EQ (commits, 1);
}

TEST_F (TimelineWorkspace, ALayoutPassRepaintsTheTrackAreaOnlyWhenItsPlaceOrTrackListChanged)
{
    // Installed after the fixture's own layout pass, so the first call below repeats known values
    // and must record nothing.
    auto& recorder = qo::test::RepaintRecorder::installOn (page.getTrackArea());

    page.layoutTrackArea ({0, 68, 1280, 237}, 256);
    EXPECT_TRUE (recorder.areas.empty()) << "the controller lays the page out on every pass";

    page.layoutTrackArea ({0, 68, 1280, 237}, 240);
    EXPECT_FALSE (recorder.areas.empty()) << "a new track list width";
    // The 36 px meter column ends at the track list's right edge, 240 - 36 = 204. It starts at y
    // 42 and stops 14 px above the area's bottom: 237 - 42 - 14 = 181.
    EXPECT_EQ (page.getTrackArea().getSidebarMeterOverlay().getBounds(), juce::Rectangle<int> (204, 42, 36, 181));

    // Without clearing, the repaints of the width change would satisfy the next check by
    // themselves.
    recorder.areas.clear();
    page.layoutTrackArea ({0, 68, 1280, 200}, 240);
    EXPECT_FALSE (recorder.areas.empty()) << "a new size";
    // The same sum for the lower area: 200 - 42 - 14 = 144.
    EXPECT_EQ (page.getTrackArea().getSidebarMeterOverlay().getBounds(), juce::Rectangle<int> (204, 42, 36, 144));
}

TEST_F (TimelineWorkspace, TheRulersPlusMenuAddsATrackAndItsButtonsClearMutesAsOneStep)
{
    juce::Component window;
    window.setBounds (0, 0, 1280, 600);
    window.addAndMakeVisible (page);
    // The overlay is a sibling added after the page, so it lies above it, and it covers the whole
    // window to leave the menu room beyond the 26 px ruler.
    qo::ui::DropdownMenuOverlay overlay{theme};
    window.addChildComponent (overlay);
    overlay.setBounds (window.getLocalBounds());
    page.setDropdownMenuOverlay (&overlay);
    page.layoutRuler ({0, 42, 1280, 26}, 256);

    juce::StringArray steps;
    auto commits = 0;
    page.onBeginProjectEdit = [&] (const juce::String& name) { steps.add (name); };
    page.onCommitProjectEdit = [&] { ++commits; };

    qo::test::clickAt (page.getRuler(), {20.0f, 10.0f});
    ASSERT_TRUE (qo::test::clickDropdownMenuItem (overlay, "ADD STEREO TRACK"));
    qo::test::clickAt (page.getRuler(), {20.0f, 10.0f});
    ASSERT_TRUE (qo::test::clickDropdownMenuItem (overlay, "ADD MIDI TRACK"));

    // The undo step names differ from the menu's texts, and each menu choice is one begin and one
    // commit.
    EXPECT_EQ (steps, juce::StringArray ("Add stereo audio track", "Add instrument track"));
    EXPECT_EQ (commits, 2);
    const auto& tracks = session.getProject().audioTracks();
    ASSERT_EQ (tracks.size(), 2u);
    EXPECT_EQ (tracks[0].channelMode(), qo::domain::AudioTrackChannelMode::stereo);
    EXPECT_TRUE (tracks[1].isInstrument());

    // "M" clears every mute as one step, and nothing when none is set.
    auto mix = tracks[0].mix();
    mix.muted = true;
    ASSERT_TRUE (session.setAudioTrackMix (tracks[0].id(), mix));
    ASSERT_TRUE (page.getRuler().isAnyTrackMuted());
    // Drops the two steps of adding tracks, so that the list below holds what the "M" clicks add
    // and nothing else.
    steps.clear();
    // The first click clears the mute; the second finds none set and must not add a step, which is
    // why one name is expected after two clicks.
    qo::test::clickAt (page.getRuler(), {85.0f, 10.0f});
    qo::test::clickAt (page.getRuler(), {85.0f, 10.0f});
    EXPECT_EQ (steps, juce::StringArray ("Change MUTE to OFF for all timeline tracks"));
    EXPECT_FALSE (page.getRuler().isAnyTrackMuted());
    // The page belongs to the fixture and outlives this local overlay, so its pointer is taken
    // back while the overlay still exists.
    page.setDropdownMenuOverlay (nullptr);
}

TEST_F (TimelineWorkspace, ASeekFromTheRulerReleasesThePlayheadAndTellsThePage)
{
    page.layoutRuler ({0, 42, 1280, 26}, 256);
    page.setPlayheadHeldAtStart (true);
    std::vector<qo::sequencer::Tick> seeks;
    page.onSeek = [&] (qo::sequencer::Tick tick) { seeks.push_back (tick); };

    // The first 256 px are the track list's width, and 88 px further is one bar at the default
    // zoom, hence tick 384.
    qo::test::clickAt (page.getRuler(), {256.0f + 88.0f, 13.0f});
    EXPECT_EQ (seeks, std::vector<qo::sequencer::Tick>{384});
    EXPECT_FALSE (page.getTrackArea().isPlayheadHeldAtStart());
}

TEST_F (TimelineWorkspace, TheBounceCommandsHandTheSelectionAndThePrimaryClipsLaneToThePagesRequests)
{
    auto& area = page.getTrackArea();
    std::vector<qo::desktop::TimelineBounceSelection> toNewTrack;
    std::vector<std::pair<qo::desktop::TimelineBounceSelection, std::uint64_t>> here;
    // The recorders sit on the track area while the commands are called on the page, so a recorded
    // call shows that the page passed it on.
    area.onBounceToNewTrack = [&] (const qo::desktop::TimelineBounceSelection& selection)
    { toNewTrack.push_back (selection); };
    area.onBounceHere = [&] (const qo::desktop::TimelineBounceSelection& selection, std::uint64_t lane)
    { here.emplace_back (selection, lane); };

    EXPECT_FALSE (page.canBounceSelectionToNewTrack() || page.canBounceSelectionInPlace());
    // With || the second command runs only when the first returned false, so a false result covers
    // both; the same holds for the last check of this test.
    EXPECT_FALSE (page.bounceSelectionToNewTrack() || page.bounceSelectionInPlace()) << "nothing selected";

    // One bar-long clip on each of two tracks, at bars 3 and 4.
    auto& arrangement = stores.engine.getArrangement();
    qo::sequencer::ArrangementAudioAsset asset;
    asset.audioAssetId = 1;
    asset.sourceLengthSamples = 96000;
    asset.sourceSampleRate = 48000.0;
    asset.numChannels = 2;
    asset.asset.assetId = "bounce-take";
    asset.asset.packageRelativeAssetPath = "assets/bounce-take.wav";
    ASSERT_TRUE (arrangement.addAudioAsset (asset));
    std::vector<std::uint64_t> lanes, clips;

    // With 384 ticks to a bar, 768 is the start of bar 3 and 1152 the start of bar 4.
    for (const qo::sequencer::Tick start : {768, 1152})
    {
        std::uint64_t track = 0;
        ASSERT_TRUE (session.appendAudioTrack (stores.engine, track, qo::domain::AudioTrackChannelMode::stereo));
        // A newly appended track is the last row, so its lane is read from there. The order of
        // lanes and clips therefore matches, and one index serves both.
        lanes.push_back (area.getRows().back().audioLaneId);
        ASSERT_NE (lanes.back(), 0u);
        clips.push_back (arrangement.addAudioClip (lanes.back(), 1, start, 384, 0, 96000));
        ASSERT_NE (clips.back(), 0u);
    }

    session.commitSequencerEdit (stores.engine, false);
    using Item = qo::desktop::SelectedTimelineItem;
    const std::vector<Item> both{Item::makeAudioClip (768, clips[0]), Item::makeAudioClip (1152, clips[1])};

    // Bounce Here lands on the primary clip's lane, whichever of the two that is.
    for (const auto primary : {1, 0})
    {
        area.setSelection (both, both[static_cast<size_t> (primary)]);
        EXPECT_TRUE (page.canBounceSelectionToNewTrack() && page.canBounceSelectionInPlace());
        EXPECT_TRUE (page.bounceSelectionToNewTrack());
        EXPECT_TRUE (page.bounceSelectionInPlace());
        // Stops the test before back() is called on an empty vector.
        ASSERT_FALSE (here.empty());
        EXPECT_EQ (here.back().second, lanes[static_cast<size_t> (primary)]);
    }

    ASSERT_EQ (toNewTrack.size(), 2u);
    // This request was made with the clip at 1152 as primary, yet the range runs from the earliest
    // start to the latest end: 768 to 1152 + 384 = 1536.
    EXPECT_EQ (toNewTrack[0].startTick, 768);
    EXPECT_EQ (toNewTrack[0].endTick, 1536);
    EXPECT_EQ (toNewTrack[0].audioClipIds.size(), 2u) << "both clips, not only the primary one";
    EXPECT_EQ (here[0].first.audioClipIds, toNewTrack[0].audioClipIds);

    // Without the page's requests there is nothing to hand the selection to.
    area.onBounceToNewTrack = nullptr;
    area.onBounceHere = nullptr;
    EXPECT_FALSE (page.bounceSelectionToNewTrack() || page.bounceSelectionInPlace());
}
