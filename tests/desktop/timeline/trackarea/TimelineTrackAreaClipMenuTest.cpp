/*
 * Right-clicks clips on a timeline, reads the dropdown that hangs in the overlay and picks entries
 * from it, then compares the arrangement, the undo step names and the recorded handler calls with
 * what is expected. Two tests are tables whose set-ups build a song and answer the item to press,
 * with a fixture of its own for each case; the others play a short sequence on one fixture. Direct
 * edits of the arrangement are followed by commit(), and added MIDI clips also by rebuildRows(),
 * before their position is asked for.
 */
#include "tests/desktop/timeline/trackarea/TimelineTrackAreaClipMenuFixture.h"

#include "tests/support/MessageLoop.h"

#include <algorithm>
#include <functional>

// The clip context menu of the song timeline through real right presses and the window's menu
// layer: which entries each item and selection gets, in which order, and what each entry does
// as one named undo step (none when nothing changed).

using TimelineClipMenu = qo::test::TimelineTrackAreaClipMenuFixture;
using Item = qo::desktop::SelectedTimelineItem;
using Texts = std::vector<std::string>;
using qo::domain::AudioTrackChannelMode;

namespace
{
/** A fixture of its own for each case of a table. */
struct Fresh : TimelineClipMenu
{
    // Google Test declares TestBody() pure virtual, so a fixture built by hand needs a body,
    // though nothing runs it. The runner's SetUp() and TearDown() are not called on such an object
    // either: what a case needs has to come from the constructor or from the case itself.
    void TestBody() override {}
};
} // namespace

// Compares the whole list of texts, so a missing entry, an extra one or a changed order fails. A
// text is the entry's number and its label; the number stays with the entry when the label flips,
// as in "6 MUTE" and "6 UNMUTE" or "4 HOLD TEMPO" and "4 RELEASE TEMPO".
TEST_F (TimelineClipMenu, EntriesFollowThePressedItemAndTheSelection)
{
    struct Case
    {
        const char* what;
        /** Builds the song and answers the item to press. */
        std::function<Item (TimelineClipMenu&)> setUp;
        Texts entries;
    };

    const Case cases[] = {
        {"an idle stereo clip on a stereo track",
         [] (TimelineClipMenu& t) { return t.audioItem (t.addClip (t.addTrackLane(), 384)); },
         {"8 DUPLICATE", "9 DELETE", "6 MUTE", "1 BOUNCE TO NEW TRACK", "2 BOUNCE HERE", "3 REVERSE", "4 HOLD TEMPO",
          "5 SEPARATE L/R", "50 SEPARATE STEMS", "52 EXTRACT"}},
        {"a clip whose stretch runs keeps MUTE, the bounces and the stems",
         [] (TimelineClipMenu& t)
         {
             const auto clip = t.addClip (t.addTrackLane(), 384);
             // The running stretch takes away DUPLICATE, DELETE, REVERSE, HOLD TEMPO, SEPARATE L/R
             // and EXTRACT; the four entries left keep their usual order.
             t.startSessionStretch (clip);
             return t.audioItem (clip);
         },
         {"6 MUTE", "1 BOUNCE TO NEW TRACK", "2 BOUNCE HERE", "50 SEPARATE STEMS"}},
        {"three muted clips, one pressed",
         [] (TimelineClipMenu& t) { return t.selectThreeMutedClips()[1]; },
         {"8 DUPLICATE", "9 DELETE", "6 UNMUTE", "1 BOUNCE TO NEW TRACK", "2 BOUNCE HERE", "3 REVERSE", "4 HOLD TEMPO",
          "5 SEPARATE L/R", "50 SEPARATE STEMS", "52 EXTRACT"}},
        {"a pad clip",
         [] (TimelineClipMenu& t)
         {
             t.placePattern (0, {0}, 0);
             // Pad clips can be pressed only on pad rows, which the group has while expanded; the
             // rows are rebuilt before the item's centre is asked for.
             t.area.setGroupExpanded (1, true);
             t.area.rebuildRows();
             // The ids are given out when the pattern is placed, so the item is put together from
             // the clip the arrangement now holds.
             const auto& clip = t.engine.getArrangement().padClips().front();
             return Item::makePadClip (clip.sequenceBlockId, clip.sourcePatternId, clip.timelineStartTick, clip.clipId);
         },
         {"8 DUPLICATE", "9 DELETE", "1 BOUNCE TO NEW TRACK"}},
        {"a MIDI clip: EDIT first",
         [] (TimelineClipMenu& t)
         {
             const auto track = t.addInstrumentTrack();
             const auto clip = t.engine.getArrangement().addMidiClip (track, 384, 384);
             t.commit();
             t.area.rebuildRows();
             return Item::makeMidiClip (384, clip);
         },
         {"10 EDIT", "8 DUPLICATE", "9 DELETE", "6 MUTE", "1 BOUNCE TO NEW TRACK"}},
        {"RELEASE TEMPO when the pressed clip holds its tempo, whatever the other",
         [] (TimelineClipMenu& t)
         {
             // The held clip is pressed but stands second in the selection. Going by the first
             // selected clip, or asking that both hold their tempo, would give HOLD TEMPO here.
             const auto lane = t.addTrackLane();
             const auto held = t.addClip (lane, 0);
             const auto free = t.addClip (lane, 384);
             EXPECT_TRUE (t.engine.getArrangement().setAudioClipHoldTempo (held, true));
             t.commit();
             t.area.selectItems ({t.audioItem (free), t.audioItem (held)});
             return t.audioItem (held);
         },
         {"8 DUPLICATE", "9 DELETE", "6 MUTE", "1 BOUNCE TO NEW TRACK", "2 BOUNCE HERE", "3 REVERSE", "4 RELEASE TEMPO",
          "5 SEPARATE L/R", "50 SEPARATE STEMS", "52 EXTRACT"}},
        {"HOLD TEMPO when the pressed clip does not, though the other does",
         [] (TimelineClipMenu& t)
         {
             // The mirror of the case above: the held clip stands first and the free one is
             // pressed. Going by the first selected clip, or by whether one of them holds its
             // tempo, would give RELEASE TEMPO.
             const auto lane = t.addTrackLane();
             const auto held = t.addClip (lane, 0);
             const auto free = t.addClip (lane, 384);
             EXPECT_TRUE (t.engine.getArrangement().setAudioClipHoldTempo (held, true));
             t.commit();
             t.area.selectItems ({t.audioItem (held), t.audioItem (free)});
             return t.audioItem (free);
         },
         {"8 DUPLICATE", "9 DELETE", "6 MUTE", "1 BOUNCE TO NEW TRACK", "2 BOUNCE HERE", "3 REVERSE", "4 HOLD TEMPO",
          "5 SEPARATE L/R", "50 SEPARATE STEMS", "52 EXTRACT"}},
        {"no SEPARATE L/R on a mono track",
         [] (TimelineClipMenu& t) { return t.audioItem (t.addClip (t.addTrackLane (AudioTrackChannelMode::mono), 0)); },
         {"8 DUPLICATE", "9 DELETE", "6 MUTE", "1 BOUNCE TO NEW TRACK", "2 BOUNCE HERE", "3 REVERSE", "4 HOLD TEMPO",
          "50 SEPARATE STEMS", "52 EXTRACT"}},
        {"no SEPARATE L/R for a mono asset",
         [] (TimelineClipMenu& t) { return t.audioItem (t.addClip (t.addTrackLane(), 0, 1)); },
         {"8 DUPLICATE", "9 DELETE", "6 MUTE", "1 BOUNCE TO NEW TRACK", "2 BOUNCE HERE", "3 REVERSE", "4 HOLD TEMPO",
          "50 SEPARATE STEMS", "52 EXTRACT"}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Songs, selection and open menu stay behind with the old fixture, so a case can't lean on
        // the one before it and the table can be reordered.
        auto fresh = std::make_unique<Fresh>();
        const auto item = c.setUp (*fresh);
        EXPECT_EQ (fresh->menuOf (item), c.entries);

        // The menu hangs below the press, left edges aligned, 176..240 px wide.
        const auto list = fresh->overlay.getMainList().getBounds();
        // The item's centre is worked out again after the press, so it must not have moved since.
        // The list's bounds are compared with it unconverted: both have to be in the same
        // coordinates.
        const auto press = fresh->centreOf (item).toInt();
        EXPECT_GE (list.getWidth(), 176);
        EXPECT_LE (list.getWidth(), 240);
        EXPECT_EQ (list.getX(), press.x);
        EXPECT_GT (list.getY(), press.y);
        EXPECT_TRUE (fresh->area.getSelection().contains (item));
    }
}

TEST_F (TimelineClipMenu, ARightPressOnAnUnselectedClipMakesItTheWholeSelection)
{
    const auto lane = addTrackLane();
    const auto a = addClip (lane, 0);
    const auto b = addClip (lane, 384);
    const auto c = addClip (lane, 768);
    area.selectItems ({audioItem (a), audioItem (b)});

    rightClickAt (centreOf (audioItem (c)));
    ASSERT_TRUE (qo::test::clickDropdownMenuItem (overlay, "MUTE"));
    // The singular name shows that the step took c alone. Had a and b stayed selected, the name
    // would carry a count, as "for 3 timeline audio clips" does in the table below.
    EXPECT_EQ (steps(), std::vector<juce::String>{"Change MUTE to ON for timeline audio clip"});
    EXPECT_TRUE (engine.getArrangement().findAudioClip (c)->muted);
    EXPECT_FALSE (engine.getArrangement().findAudioClip (a)->muted);
    EXPECT_EQ (area.getSelection().getItems().size(), 1u);
}

TEST_F (TimelineClipMenu, EachEntryIsOneNamedStepThatUndoPutsBack)
{
    struct Case
    {
        const char* entry;
        std::function<Item (TimelineClipMenu&)> setUp;
        // The exact name in the undo history, with the new state and, for several clips, their
        // number.
        juce::String step;
        /** Holds after the entry, and no longer after undo. */
        std::function<bool (TimelineClipMenu&)> done;
    };

    // The checks below copy these two lambdas into their captures. clipCount also works on an
    // empty song, which is why DELETE uses it; firstClip needs at least one clip, as front() has
    // no result without one.
    const auto clipCount = [] (TimelineClipMenu& t) { return t.engine.getArrangement().audioClips().size(); };
    const auto firstClip = [] (TimelineClipMenu& t) { return t.engine.getArrangement().audioClips().front(); };

    const Case cases[] = {
        {"UNMUTE", [] (TimelineClipMenu& t) { return t.selectThreeMutedClips()[2]; },
         "Change MUTE to OFF for 3 timeline audio clips",
         [] (TimelineClipMenu& t)
         {
             // One clip was pressed and three must change, so a single clip still muted is enough
             // to fail. After undo the first clip is muted again and the answer turns false.
             for (const auto& clip : t.engine.getArrangement().audioClips())
                 if (clip.muted)
                     return false;

             return true;
         }},
        {"DUPLICATE", [] (TimelineClipMenu& t) { return t.audioItem (t.addClip (t.addTrackLane(), 0)); },
         "Duplicate timeline clip", [clipCount] (TimelineClipMenu& t) { return clipCount (t) == 2; }},
        {"DELETE", [] (TimelineClipMenu& t) { return t.audioItem (t.addClip (t.addTrackLane(), 0)); },
         "Delete timeline clip", [clipCount] (TimelineClipMenu& t) { return clipCount (t) == 0; }},
        {"REVERSE", [] (TimelineClipMenu& t) { return t.audioItem (t.addClip (t.addTrackLane(), 0)); },
         "Change REVERSE to ON for timeline audio clip",
         [firstClip] (TimelineClipMenu& t) { return firstClip (t).reverse; }},
        {"HOLD TEMPO", [] (TimelineClipMenu& t) { return t.audioItem (t.addClip (t.addTrackLane(), 0)); },
         "Change HOLD TEMPO to ON for timeline audio clip",
         [firstClip] (TimelineClipMenu& t) { return firstClip (t).holdTempo; }},
        {"MUTE",
         [] (TimelineClipMenu& t)
         {
             const auto track = t.addInstrumentTrack();
             const auto clip = t.engine.getArrangement().addMidiClip (track, 384, 384);
             t.commit();
             t.area.rebuildRows();
             return Item::makeMidiClip (384, clip);
         },
         "Change MUTE to ON for timeline MIDI clip",
         [] (TimelineClipMenu& t) { return t.engine.getArrangement().midiClips().front().muted; }},
        {"SEPARATE L/R", [] (TimelineClipMenu& t) { return t.audioItem (t.addClip (t.addTrackLane(), 0)); },
         "Separate L/R for timeline audio clip",
         [] (TimelineClipMenu& t) { return t.session.getProject().audioTracks().size() == 3; }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.entry);
        Fresh t;
        const auto item = c.setUp (t);
        t.rightClickAt (t.centreOf (item));
        ASSERT_TRUE (qo::test::clickDropdownMenuItem (t.overlay, c.entry));
        // Equality with a one-element list also proves that the set-up left no undo step of its
        // own behind.
        EXPECT_EQ (t.history.getUndoStepNames(), std::vector<juce::String>{c.step});
        EXPECT_TRUE (c.done (t));
        // Both kinds of edit have to be closed again before undo is tried; an entry that left one
        // open would fail here and not in some later edit.
        EXPECT_FALSE (t.transactions.isSequencerEditOpen());
        EXPECT_FALSE (t.transactions.isProjectEditOpen());

        ASSERT_TRUE (t.history.undo());
        // The same check must now fail, so a new case needs a condition that is false for the song
        // its set-up builds. DUPLICATE counts 1, 2, then 1 clip; DELETE counts 1, 0, then 1.
        EXPECT_FALSE (c.done (t));
    }
}

TEST_F (TimelineClipMenu, EditOpensTheMidiClipEditorAndExtractHandsOverTheTargets)
{
    const auto track = addInstrumentTrack();
    const auto midi = engine.getArrangement().addMidiClip (track, 384, 384);
    commit();
    area.rebuildRows();
    std::vector<std::uint64_t> editorsOpened;
    area.onOpenMidiClipEditor = [&] (std::uint64_t id) { editorsOpened.push_back (id); };

    rightClickAt (centreOf (Item::makeMidiClip (384, midi)));
    ASSERT_TRUE (qo::test::clickDropdownMenuItem (overlay, "EDIT"));
    EXPECT_EQ (editorsOpened, std::vector<std::uint64_t>{midi});
    // EDIT only passes the clip's id to the handler; opening an editor changes nothing in the song
    // and so records no step.
    EXPECT_TRUE (steps().empty());

    const auto lane = addTrackLane();
    const auto a = addClip (lane, 0);
    const auto b = addClip (lane, 384);
    area.selectItems ({audioItem (a), audioItem (b)});

    rightClickAt (centreOf (audioItem (b)));
    ASSERT_TRUE (clickSubmenuItem ("EXTRACT", "CHORDS"));
    ASSERT_EQ (extractions.size(), 1u);
    // b was pressed while a and b were selected. Pressing a selected clip keeps the selection, so
    // both ids are handed over; the set leaves their order open.
    EXPECT_EQ (extractions[0].ids, (std::set<std::uint64_t>{a, b}));
    EXPECT_EQ (extractions[0].mode, 1);

    // A clip whose extraction runs is no target; without the host's extraction no EXTRACT.
    area.isAudioClipExtractionRunning = [a] (std::uint64_t id) { return id == a; };
    rightClickAt (centreOf (audioItem (b)));
    ASSERT_TRUE (clickSubmenuItem ("EXTRACT", "MELODY"));
    // The selection is still a and b; leaving out a, whose extraction is reported as running,
    // leaves b. The press was on b, so the entry still has a target.
    EXPECT_EQ (extractions[1].ids, (std::set<std::uint64_t>{b}));
    EXPECT_EQ (extractions[1].mode, 2);

    area.onStartAudioClipToMidiExtraction = nullptr;
    // EXTRACT normally closes the list, so without it the entry before it comes last.
    EXPECT_EQ (menuOf (audioItem (b)).back(), "50 SEPARATE STEMS");
}

TEST_F (TimelineClipMenu, AnEntryForAClipThatVanishedMeanwhileRecordsNothing)
{
    const auto clip = addClip (addTrackLane(), 0);
    rightClickAt (centreOf (audioItem (clip)));
    // The menu is already open and its entry still refers to the clip; removing the clip
    // underneath leaves that id pointing at nothing when MUTE is chosen.
    ASSERT_TRUE (engine.getArrangement().removeAudioClip (clip));
    commit();

    ASSERT_TRUE (qo::test::clickDropdownMenuItem (overlay, "MUTE"));
    EXPECT_TRUE (steps().empty());
    // The two tallies have to balance although the entry found no clip: choosing it still closes
    // the menu.
    EXPECT_EQ (opened.size(), static_cast<std::size_t> (closed));
}

TEST_F (TimelineClipMenu, RefreshingTheSongScheduleLeavesAnotherPlaybackTargetAlone)
{
    const auto clip = addClip (addTrackLane(), 0);
    ASSERT_TRUE (session.setActivePlaybackTarget (qo::domain::PlaybackTarget::pattern()));
    // Read after the switch to the pattern, so the comparison below is with the pattern's target
    // and not with the one the fixture started on.
    const auto before = engine.getPlaybackTarget();

    ASSERT_TRUE (area.setAudioClipsMuted ({clip}, true));
    EXPECT_EQ (engine.getPlaybackTarget(), before) << "the pattern stays what the transport plays";

    // Muting must leave the target alone; this call is the explicit way to the song, and it moves
    // the session's target there.
    area.ensureSongPlaybackTarget();
    EXPECT_TRUE (session.getActivePlaybackTarget().isSong());
}

TEST_F (TimelineClipMenu, BouncesTakeTheSelectionWhenChosenAndStemsTheClipsWhenOpened)
{
    const auto lane = addTrackLane();
    const auto a = addClip (lane, 0);
    const auto b = addClip (lane, 768);
    area.selectItems ({audioItem (a), audioItem (b)});

    // The stems cover both selected clips from the first start to the last end.
    rightClickAt (centreOf (audioItem (a)));
    ASSERT_TRUE (clickSubmenuItem ("SEPARATE STEMS", "BASS"));
    ASSERT_EQ (bounces.size(), 1u);
    EXPECT_EQ (bounces[0].selection.audioClipIds, (std::set<std::uint64_t>{a, b}));
    EXPECT_EQ (bounces[0].selection.startTick, 0);
    // Clips are 384 ticks long, so b, starting at 768, ends at 1152. The empty stretch from 384 to
    // 768 between the clips belongs to the range as well.
    EXPECT_EQ (bounces[0].selection.endTick, 768 + 384);
    EXPECT_EQ (bounces[0].stem, static_cast<int> (qo::ui::StemSeparationTarget::bass));

    // BOUNCE HERE reads the selection when chosen: b alone by then.
    rightClickAt (centreOf (audioItem (a)));
    // Changes the selection under the open menu. The pressed clip a is no longer in it, so a list
    // of ids taken at the press would show up as {a, b} below.
    area.selectItems ({audioItem (b)});
    ASSERT_TRUE (qo::test::clickDropdownMenuItem (overlay, "BOUNCE HERE"));
    ASSERT_EQ (bounces.size(), 2u);
    EXPECT_EQ (bounces[1].selection.audioClipIds, (std::set<std::uint64_t>{b}));
    EXPECT_EQ (bounces[1].lane, lane);

    rightClickAt (centreOf (audioItem (a)));
    ASSERT_TRUE (qo::test::clickDropdownMenuItem (overlay, "BOUNCE TO NEW TRACK"));
    ASSERT_EQ (bounces.size(), 3u);
    // Only b was selected before this press, so pressing a made a the whole selection, and the
    // bounce takes a alone.
    EXPECT_EQ (bounces[2].selection.audioClipIds, (std::set<std::uint64_t>{a}));
    // A bounce to a new track has no existing lane to name, so 0 is recorded, where BOUNCE HERE
    // gave the clip's own lane.
    EXPECT_EQ (bounces[2].lane, 0u);
    EXPECT_TRUE (steps().empty()) << "the host records what it makes";

    // Without their handlers the entries are left out.
    area.onBounceToNewTrack = nullptr;
    area.onBounceHere = nullptr;
    area.onSeparateStems = nullptr;
    const auto entries = menuOf (audioItem (a));

    // std::count compares whole texts, number included, so these three have to be kept in step
    // with the table at the top.
    for (const auto* gone : {"1 BOUNCE TO NEW TRACK", "2 BOUNCE HERE", "50 SEPARATE STEMS"})
        EXPECT_EQ (std::count (entries.begin(), entries.end(), gone), 0) << gone;
}
