/*
 * Feeds hand-made drag descriptions and file lists straight into the track area's drag-target
 * methods, so no mouse or window takes part. A drop passes through the area's edit callbacks into
 * real transactions, and its result is read back from three places: the engine's arrangement for
 * clips, the session's project for audio tracks, and the undo history for steps. `opened` lists
 * each edit that was begun, while `steps()` lists those that reached the history, so comparing the
 * two tells a refused drop from one that began and was rolled back. Row positions are looked up
 * from the area's current rows, because expanding a group or hovering a pattern changes them.
 */
#include "tests/desktop/timeline/trackarea/TimelineTrackAreaEditingFixture.h"

#include "desktop/sequencer/SequenceDragDescription.h"
#include "desktop/timeline/rows/TimelineRowStack.h"
#include "ui/pads/BrowserAudioFileDrag.h"
#include "ui/pads/PadTimelineRenderDrag.h"

// Drops onto the song timeline on a real engine and session with the controller's undo
// machinery: audio files, patterns, sequences and rendered pads, where they land, their undo
// steps and messages, and the drag-over previews until the drop or the exit.
//
// Geometry of the fixture: lanes from x 220, y 42 (766 x 344 px), the band above them; 88 px a
// bar of 384 ticks on the 1/16 grid. Group headers are 32 px, track rows 44 px.

using qo::desktop::TimelineRowKind;
using qo::sequencer::Tick;

namespace timeline_track_area_drops_test
{
// Adds the project edit callbacks to the sequencer ones of the base fixture. Audio drops need them
// because an import can add a track to the project as well as a clip to the arrangement, and both
// have to go back together when it fails.
struct TimelineTrackAreaDrops : qo::test::TimelineTrackAreaEditingFixture
{
    // The base constructor has already wired the sequencer callbacks, and both kinds of edit push
    // their names into the same `opened`. Project commits do not count in `closed`, so the two
    // sizes cannot be compared here as the editing tests do.
    TimelineTrackAreaDrops()
    {
        area.onBeginProjectEdit = [this] (const juce::String& name)
        {
            // Noted before the transaction begins, so a step that is later cancelled or reverted
            // still shows here although it is missing from `steps()`.
            opened.push_back (name);
            transactions.beginProjectEdit (name);
        };
        area.onCommitProjectEdit = [this] { transactions.commitProjectEdit(); };
        area.onCancelProjectEdit = [this]
        {
            // Counts cancels apart from reverts, which go through their own callback and leave
            // this number alone.
            ++cancelled;
            transactions.cancelProjectEdit();
        };
        area.onRevertProjectEdit = [this] { transactions.revertProjectEdit(); };
        area.onAudioImportFailed = [this] (const juce::String& message) { messages.add (message); };
    }

    // The source component is null, so the area has to decide from the description and the
    // position alone. The position is in the area's own coordinates, the same ones the file drag
    // methods take.
    juce::DragAndDropTarget::SourceDetails over (const juce::var& description, int x, int y)
    {
        return {description, nullptr, {x, y}};
    }

    // Asks the engine again on each call, so a count taken after a drop or a rollback is the
    // current one.
    std::size_t audioClipCount() const { return engine.getArrangement().audioClips().size(); }

    // Tracks live in the session's project and clips in the engine's arrangement. A rollback has
    // to restore both, which is why the tests count them separately.
    std::size_t audioTrackCount() const { return session.getProject().audioTracks().size(); }

    /** Row `index`'s bounds in the lanes now. */
    juce::Rectangle<int> rowBounds (int index) const
    {
        // Dereferenced without a check, so `index` must be a row that has bounds in the lanes.
        // Tests get it from rowIndexOf and assert that it is not negative first.
        return *qo::desktop::rowBoundsInLanes (area.getRows(), index, area.getLanesViewport(), 0);
    }

    // The first row of `kind`, from the top. Group ids count from 1, which leaves 0 free to mean
    // any group. Gives -1 when there is no such row, so callers assert before using it as an
    // index.
    int rowIndexOf (TimelineRowKind kind, std::uint16_t groupId = 0) const
    {
        const auto& rows = area.getRows();

        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i].kind == kind && (groupId == 0 || rows[i].groupId == groupId))
                return static_cast<int> (i);

        return -1;
    }

    // What the area told the user, oldest first; the tests index into it to tell the first failure
    // from the second.
    juce::StringArray messages;
    int cancelled = 0;
};
} // namespace timeline_track_area_drops_test

using namespace timeline_track_area_drops_test;

// Takes one file through the cases in turn on the same song, so each count builds on the drops
// before it: one clip, then two, and still two after the refused and failed drops.
TEST_F (TimelineTrackAreaDrops, AFileLandsOnTheAudioTrackUnderItOrOnANewTrackAtTheSnappedTick)
{
    placePattern (0, {0}, 0);
    // Pad rows exist only while their group is expanded, and the pad row lookup below needs one.
    area.setGroupExpanded (1, true);
    addAudioTrack();
    const auto trackRow = rowIndexOf (TimelineRowKind::audioTrack);
    const auto padRow = rowIndexOf (TimelineRowKind::padTrack);
    ASSERT_GE (trackRow, 0);
    ASSERT_GE (padRow, 0);
    // A copy of the row, not a reference: the drops below change the rows, and the lane id has to
    // outlive that.
    const auto track = area.getRows()[static_cast<std::size_t> (trackRow)];
    const auto wav = qo::test::writeSineBurstWav ("dropped.wav", 4800, 48000.0);
    const juce::StringArray files (wav.getFullPathName());

    // Over the track row: the preview is that row and one file goes onto its lane.
    const auto onTrack = rowBounds (trackRow).getCentre().withX (320);
    // Only x is replaced by 320, which is 100 px into the lanes; y stays at the row's centre so
    // that the row under the pointer is certain.
    ASSERT_TRUE (area.isInterestedInFileDrag (files));
    area.fileDragMove (files, onTrack.x, onTrack.y);
    ASSERT_TRUE (area.getAudioDropPreview().has_value());
    EXPECT_TRUE (area.getAudioDropPreview()->ontoAudioTrack);
    EXPECT_EQ (area.getAudioDropPreview()->startTick, 432);
    // The highlighted rectangle is the whole row, in the same coordinates as rowBounds, and not
    // just the span the clip would take.
    EXPECT_EQ (area.getAudioDropPreview()->targetRects.front(), rowBounds (trackRow));
    area.filesDropped (files, onTrack.x, onTrack.y);
    EXPECT_FALSE (area.getAudioDropPreview().has_value()) << "the drop clears the preview";
    ASSERT_EQ (audioClipCount(), 1u);
    const auto& clip = engine.getArrangement().audioClips().front();
    EXPECT_EQ (clip.timelineStartTick, 432) << "384 x 100 / 88 = 436, down to the 1/16 grid";
    // The lane is the one the row had before the drop, which together with the unchanged track
    // count shows that the track was reused.
    EXPECT_EQ (clip.audioLaneId, track.audioLaneId);
    EXPECT_EQ (audioTrackCount(), 1u);
    EXPECT_TRUE (session.getActivePlaybackTarget().isSong());

    // Over a pad row: a new track.
    const auto onPad = rowBounds (padRow).getCentre().withX (220);
    // A pad row cannot hold audio, so the file gets a track of its own instead of being refused. x
    // 220 is the left edge of the lanes, the start of the song.
    area.filesDropped (files, onPad.x, onPad.y);
    EXPECT_EQ (audioClipCount(), 2u);
    EXPECT_EQ (audioTrackCount(), 2u);

    // On the band and on the track list nothing.
    area.filesDropped (files, 400, 20);
    // x 100 is left of the lanes, which begin at 220, although y is that of a row that accepts
    // files. The drop before it fails on the other axis, with y 20 above the lanes' top at 42.
    area.filesDropped (files, 100, onTrack.y);
    EXPECT_EQ (audioClipCount(), 2u);
    // Both drops carry the same name whether or not a track had to be made, and the two ignored
    // ones left nothing in the history.
    EXPECT_EQ (steps(),
               (std::vector<juce::String>{"Drop audio file on SONG timeline", "Drop audio file on SONG timeline"}));

    // A file the session cannot import: its message, the step cancelled.
    const auto text = wav.getSiblingFile ("notes.txt");
    ASSERT_TRUE (text.replaceWithText ("not audio"));
    area.filesDropped (juce::StringArray (text.getFullPathName()), onTrack.x, onTrack.y);
    EXPECT_EQ (audioClipCount(), 2u);
    // The edit was begun before the import failed, so it has to be cancelled rather than left
    // open; the history still holds two steps below.
    EXPECT_EQ (cancelled, 1);
    ASSERT_EQ (messages.size(), 1);
    EXPECT_TRUE (messages[0].isNotEmpty());
    EXPECT_EQ (steps().size(), 2u);
}

// The song starts without rows, so y 100 is empty lane space and each file needs a new track. The
// later parts reuse the list with its second entry replaced, which puts a good file before and
// after the bad one.
TEST_F (TimelineTrackAreaDrops, SeveralFilesMakeOneTrackEachAtOneTickAndAFailureRevertsThemAll)
{
    const auto a = qo::test::writeSineBurstWav ("first.wav", 4800, 48000.0);
    const auto b = qo::test::writeSineBurstWav ("second.wav", 4800, 48000.0);
    const auto c = qo::test::writeSineBurstWav ("third.wav", 4800, 48000.0);
    juce::StringArray three;
    three.add (a.getFullPathName());
    three.add (b.getFullPathName());
    three.add (c.getFullPathName());

    area.fileDragMove (three, 320, 100);
    ASSERT_TRUE (area.getAudioDropPreview().has_value());
    // One rectangle for each file, since each will get its own track.
    EXPECT_EQ (area.getAudioDropPreview()->targetRects.size(), 3u);
    area.fileDragExit (three);
    EXPECT_FALSE (area.getAudioDropPreview().has_value());

    area.filesDropped (three, 320, 100);
    ASSERT_EQ (audioClipCount(), 3u);
    EXPECT_EQ (audioTrackCount(), 3u);
    // A set drops duplicates, so three entries at the end mean that no two clips share a lane.
    std::set<std::uint64_t> lanes;

    for (const auto& clip : engine.getArrangement().audioClips())
    {
        EXPECT_EQ (clip.timelineStartTick, 432);
        lanes.insert (clip.audioLaneId);
    }

    EXPECT_EQ (lanes.size(), 3u);
    EXPECT_EQ (steps(), std::vector<juce::String>{"Drop 3 audio files on SONG timeline"});

    // The second of three cannot be imported: the first goes too, one message names the second.
    const auto bad = b.getSiblingFile ("second.txt");
    ASSERT_TRUE (bad.replaceWithText ("not audio"));
    // Index 1 is the middle file: the first has been imported by the time this one fails, so there
    // is something to take back.
    three.set (1, bad.getFullPathName());
    area.filesDropped (three, 320, 100);
    EXPECT_EQ (audioClipCount(), 3u);
    EXPECT_EQ (audioTrackCount(), 3u);
    // The rows are counted too, so a track that was removed from the project but left on screen
    // would be caught.
    EXPECT_EQ (area.getRows().size(), 3u);
    ASSERT_EQ (messages.size(), 1);
    EXPECT_TRUE (messages[0].endsWith (" (second.txt)")) << messages[0];
    EXPECT_EQ (steps().size(), 1u);

    // A missing file: named, nothing imported, no step opened.
    three.set (1, b.getSiblingFile ("gone.wav").getFullPathName());
    // Compared with a count taken now because `opened` already holds the good drop and the
    // reverted one. `steps()` alone could not tell an edit that was never begun from one that was
    // rolled back.
    const auto openedBefore = opened.size();
    area.filesDropped (three, 320, 100);
    EXPECT_EQ (messages[1], "Dropped file is not available: gone.wav");
    EXPECT_EQ (opened.size(), openedBefore);
    EXPECT_EQ (audioClipCount(), 3u);
}

// Patterns belong to one group, so the drop is tested over a foreign group's row first and over
// the free space below the rows second, with the same description.
TEST_F (TimelineTrackAreaDrops, APatternLandsOnItsOwnGroupOrBelowTheRowsAndNowhereElse)
{
    placePattern (2, {32}, 0, "THIRD");
    auto& patterns = engine.getPatternEngine();
    // Groups are counted from 0 here and pads run through all groups at 16 each: group index 1 is
    // group id 2 in the rows, and its pads are 16 to 31. The pattern placed above uses pad 32, the
    // first of group id 3.
    const auto pattern = patterns.createPattern (1, "SECOND");
    patterns.addEvent (pattern, 16 + 3, 0, {});
    const auto description = qo::desktop::createPagePatternDragDescription (&engine, pattern);
    // Taken after THIRD is placed, whose own pad clip is part of the count.
    const auto clipsBefore = engine.getArrangement().padClips().size();
    ASSERT_TRUE (area.isInterestedInDragSource (over (description, 300, 60)));

    // While it hovers, its own pads show as rows.
    area.itemDragEnter (over (description, 300, 200));
    EXPECT_EQ (area.getDragPreviewPads(), std::set<int>{16 + 3});
    ASSERT_TRUE (area.getPatternDropPreview().has_value());
    // Looked up after the drag has entered, because the pads shown for the hover add rows and can
    // move this header down.
    const auto thirdGroup = rowIndexOf (TimelineRowKind::groupHeader, 3);
    ASSERT_GE (thirdGroup, 0);
    const auto onThird = rowBounds (thirdGroup).getCentre();

    area.itemDragMove (over (description, onThird.x, onThird.y));
    EXPECT_FALSE (area.getPatternDropPreview().has_value()) << "a group 3 row refuses a group 2 pattern";
    area.itemDropped (over (description, onThird.x, onThird.y));
    // The drop is refused by the row itself, not just by the preview: no clip is made and no step
    // reaches the history.
    EXPECT_EQ (engine.getArrangement().padClips().size(), clipsBefore);
    EXPECT_TRUE (area.getDragPreviewPads().empty()) << "the drop ends the shown pads";
    EXPECT_TRUE (steps().empty());

    // Below the rows it lands on the snapped tick: 384 x 760 / 88 = 3316, down to 3312.
    area.itemDragMove (over (description, 980, 360));
    // The preview comes back from a move alone, without a second enter, although the refused drop
    // ended the earlier hover.
    ASSERT_TRUE (area.getPatternDropPreview().has_value());
    EXPECT_EQ (area.getPatternDropPreview()->dropTick, 3312);
    area.itemDropped (over (description, 980, 360));
    // One clip more because the pattern has events on one pad; a pattern makes a pad clip for each
    // pad it uses.
    EXPECT_EQ (engine.getArrangement().padClips().size(), clipsBefore + 1);
    EXPECT_EQ (engine.getArrangement().padClips().back().timelineStartTick, 3312);
    EXPECT_EQ (steps(), std::vector<juce::String>{"Drop pattern on SONG timeline"});
    EXPECT_FALSE (area.getPatternDropPreview().has_value());
}

// The same x is used in the lanes and in the band, so the different outcomes come from y alone:
// 100 is inside the lanes, 20 is above their top at 42.
TEST_F (TimelineTrackAreaDrops, ASequenceDroppedOnTheBandMakesABlockAndOpensItsGroups)
{
    auto& patterns = engine.getPatternEngine();
    auto& sequences = engine.getSequenceEngine();
    const auto pattern = patterns.createPattern (1, "VERSE");
    patterns.addEvent (pattern, 16 + 2, 0, {});
    const auto number = sequences.createSequence ("PART");
    // The 1 is the group index the pattern was created in, which has to agree with the slot.
    ASSERT_TRUE (sequences.addPatternSlot (patterns, number, 1, pattern, 0));
    const auto description = qo::desktop::createSequenceDragDescription (&engine, number);

    area.itemDragMove (over (description, 320, 100));
    EXPECT_FALSE (area.getSequenceDropPreview().has_value()) << "the lanes show nothing";
    area.itemDropped (over (description, 320, 100));
    EXPECT_TRUE (engine.getArrangement().sequenceBlocks().empty());
    EXPECT_TRUE (steps().empty());

    area.itemDragMove (over (description, 320, 20));
    ASSERT_TRUE (area.getSequenceDropPreview().has_value());
    EXPECT_EQ (area.getSequenceDropPreview()->startTick, 432);
    area.itemDropped (over (description, 320, 20));
    ASSERT_EQ (engine.getArrangement().sequenceBlocks().size(), 1u);
    EXPECT_EQ (engine.getArrangement().sequenceBlocks().front().timelineStartTick, 432);
    // Pad 16 + 2 lies in the second group, id 2. Group 1 has no pad in the sequence and stays
    // closed.
    EXPECT_TRUE (area.isGroupExpanded (2)) << "the group its pads are in opens";
    EXPECT_FALSE (area.isGroupExpanded (1));
    EXPECT_FALSE (area.getSequenceDropPreview().has_value());
    EXPECT_EQ (steps(), std::vector<juce::String>{"Drop sequence on SONG timeline"});
}

// Checks interest only; nothing is dropped. Each refusal is paired with an earlier acceptance of
// the same drag, so it can be put down to the one setting that changed in between.
TEST_F (TimelineTrackAreaDrops, AutomationModeAndTheTimelinesOwnDragsAreRefused)
{
    const auto pattern = engine.getPatternEngine().createPattern (0, "A");
    engine.getPatternEngine().addEvent (pattern, 0, 0, {});
    const auto patternDrag = qo::desktop::createPagePatternDragDescription (&engine, pattern);
    // The test writes no such file: interest is decided while the drag is still moving and does
    // not wait for the file to be found.
    const juce::StringArray files ("/tmp/any.wav");
    // An empty result will do, since what counts here is that a render callback is set at all.
    area.renderPadToTemporaryFile = [] (const qo::domain::PadTrackId&)
    { return qo::desktop::TimelinePadRenderResult{}; };
    const auto padDrag =
        qo::ui::makePadTimelineRenderDescription (qo::domain::PadTrackId::fromGroupAndPad (1, 1), "KICK");

    EXPECT_TRUE (area.isInterestedInFileDrag (files));
    EXPECT_TRUE (area.isInterestedInDragSource (over (patternDrag, 300, 60)));
    EXPECT_TRUE (area.isInterestedInDragSource (over (padDrag, 300, 60)));
    EXPECT_FALSE (
        area.isInterestedInDragSource (over (qo::desktop::makeTimelineAudioClipDragDescription (4, "TAKE"), 300, 60)));
    // A drag without files has nothing to import.
    EXPECT_FALSE (area.isInterestedInFileDrag ({}));

    area.setAutomationMode (true);
    EXPECT_FALSE (area.isInterestedInFileDrag (files));
    EXPECT_FALSE (area.isInterestedInDragSource (over (patternDrag, 300, 60)));
    EXPECT_FALSE (area.isInterestedInDragSource (over (padDrag, 300, 60)));
    // Switched back so that the last refusal below comes from the missing render and not from
    // automation mode.
    area.setAutomationMode (false);

    area.renderPadToTemporaryFile = nullptr;
    EXPECT_FALSE (area.isInterestedInDragSource (over (padDrag, 300, 60))) << "rendered pads need the render";
}

// The render comes first and the undo step second, so a render that fails leaves the transactions
// untouched. The three drops share one position and differ in what the callbacks answer.
TEST_F (TimelineTrackAreaDrops, ARenderedPadIsImportedAndItsFileDeletedAFailedRenderOpensNoStep)
{
    const auto pad = qo::domain::PadTrackId::fromGroupAndPad (1, 3);
    const auto description = qo::ui::makePadTimelineRenderDescription (pad, "KICK");
    std::vector<std::string> rendered;
    // The callback captures this by reference and returns whatever it holds at the time, so
    // assigning to it changes the outcome of later drops.
    qo::desktop::TimelinePadRenderResult next{false, {}, {}, "Pad 3 has no sample."};
    area.renderPadToTemporaryFile = [&] (const qo::domain::PadTrackId& id)
    {
        rendered.push_back (id.text());
        return next;
    };

    area.itemDragMove (over (description, 320, 100));
    ASSERT_TRUE (area.getAudioDropPreview().has_value()) << "a rendered pad previews like one file";
    area.itemDropped (over (description, 320, 100));
    // Exactly one entry after a hover and a drop, so hovering does not render.
    EXPECT_EQ (rendered, std::vector<std::string>{pad.text()});
    EXPECT_EQ (messages, juce::StringArray ("Pad 3 has no sample."));
    EXPECT_TRUE (opened.empty()) << "a failed render opens no step";
    EXPECT_FALSE (area.getAudioDropPreview().has_value());

    next = {true, qo::test::writeSineBurstWav ("pad-render.wav", 4800, 48000.0), "KICK RENDER", {}};
    // Without this the check that the file is gone after the drop would pass even if it had never
    // been written.
    ASSERT_TRUE (next.file.existsAsFile());
    bool allowed = false;
    area.isAudioDropAllowed = [&allowed] { return allowed; };
    area.itemDropped (over (description, 320, 100));
    // Still the one render of the failed drop: permission is asked before the render, which may
    // take time and leaves a file behind.
    EXPECT_EQ (rendered.size(), 1u) << "a refused drop renders nothing";

    allowed = true;
    area.itemDropped (over (description, 320, 100));
    ASSERT_EQ (audioClipCount(), 1u);
    EXPECT_EQ (engine.getArrangement().audioClips().front().timelineStartTick, 432);
    EXPECT_FALSE (next.file.existsAsFile()) << "the temporary render is deleted";
    EXPECT_EQ (steps(), std::vector<juce::String>{"Drop rendered pad on SONG timeline"});
    // The new track takes the name that came with the render result, not the label in the drag
    // description.
    EXPECT_EQ (session.getProject().audioTracks().front().name(), "KICK RENDER");
}

// A drag inside the application arrives through the item methods instead of the file ones, and
// must end in the same tick, track and step name as the first test's drop on a track row.
TEST_F (TimelineTrackAreaDrops, AnAudioFileDraggedFromTheBrowserLandsAsTheSameFileDroppedFromTheSystem)
{
    addAudioTrack();
    const auto trackRow = rowIndexOf (TimelineRowKind::audioTrack);
    ASSERT_GE (trackRow, 0);
    const auto wav = qo::test::writeSineBurstWav ("browsed.wav", 4800, 48000.0);
    const auto onTrack = rowBounds (trackRow).getCentre().withX (320);
    const auto description = qo::ui::makeBrowserAudioFileDragDescription (wav);

    ASSERT_TRUE (area.isInterestedInDragSource (over (description, onTrack.x, onTrack.y)));
    area.itemDragMove (over (description, onTrack.x, onTrack.y));
    ASSERT_TRUE (area.getAudioDropPreview().has_value());
    EXPECT_TRUE (area.getAudioDropPreview()->ontoAudioTrack);

    area.itemDropped (over (description, onTrack.x, onTrack.y));
    EXPECT_FALSE (area.getAudioDropPreview().has_value());
    ASSERT_EQ (audioClipCount(), 1u);
    EXPECT_EQ (engine.getArrangement().audioClips().front().timelineStartTick, 432);
    EXPECT_EQ (steps(), (std::vector<juce::String>{"Drop audio file on SONG timeline"}));
}
