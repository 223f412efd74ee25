/*
 * Runs the mixer page on a real session and compares three things: what the strips show, what the
 * session stores and which steps the host is told of. The fixture connects the page to host
 * callbacks that log texts, and a listener counts the session's mix writes. Value edits are first
 * held by the page and written together about every 33 ms, when a drag ends or when the page goes;
 * many tests depend on whether that moment has passed. Meter tests feed levels through a fake
 * source and call the timer by hand.
 */
#include "desktop/mixer/DesktopMixerWorkspace.h"

#include "tests/desktop/mixer/MixerTestProject.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/UiEvents.h"
#include "ui/theme/ThemeSettings.h"

#include <gtest/gtest.h>

#include <map>

// The mixer page over a session: which strips it shows, how value drags become coalesced
// writes inside one named step, the named insert, automation, rename and MIDI-map operations,
// and its meters. The controller's side of the steps is in the controller's tests.

using qo::desktop::ChannelStripKind;
using qo::desktop::DesktopChannelStripComponent;
using qo::desktop::DesktopMixerWorkspace;
using qo::domain::InsertEffectType;
using qo::domain::PadTrackId;
using qo::runtime::MixerInsertTarget;
using EditKind = qo::desktop::ChannelStripEditKind;

namespace desktop_mixer_workspace_test
{
/** Counts the session's mix writes. */
struct MixWrites final : qo::runtime::ProjectSessionListener
{
    void mixStateChanged (qo::runtime::ProjectSession&) override { ++count; }
    int count = 0;
};

/** Meters a test sets, counting the reads. */
struct FakeMeters final : qo::desktop::MixerMeterSource
{
    // Reading is const for the page, so the counter is mutable. It lets a test prove that a page
    // did not read at all, which unchanged levels alone would not show.
    void readMeters (qo::audio::EngineMeterSnapshot& out) const override
    {
        ++reads;
        out = levels;
    }

    std::optional<std::int64_t> runningPlayheadTick() const override { return playhead; }

    qo::audio::EngineMeterSnapshot levels;
    std::optional<std::int64_t> playhead;
    mutable int reads = 0;
};

/** The mixer test project's session and a page over it whose controller callbacks write down
    what they receive. */
struct MixerPageFixture : ::testing::Test
{
    MixerPageFixture()
    {
        // The pads are loaded before the page is built and before the listener is added, so the
        // page starts with them and loading does not count as a mix write. The result is kept for
        // SetUp because a fatal assertion cannot be used in a constructor.
        loaded = qo::test::loadMixerTestPads (session);
        session.addListener (&writes);
        page = std::make_unique<DesktopMixerWorkspace> (theme, session);
        page->setBounds (0, 0, 1280, 305);
        record.beginProjectEdit = [this] (juce::String name) { log.add ("begin " + name); };
        record.commitProjectEdit = [this] { log.add ("commit"); };
        record.cancelProjectEdit = [this] { log.add ("cancel"); };
        record.focusAutomation = [this] (qo::desktop::DesktopAutomationFocusRequest request)
        { log.add ("focus " + juce::String (request.kind) + " " + juce::String (request.parameterId)); };
        // The record is filled before it is handed over. A test that changes it later connects the
        // page again.
        page->connectToHost (record);
    }

    ~MixerPageFixture() override
    {
        // The page goes first because its end may still write a waiting edit, which needs the log
        // and the listener. The listener is then removed before it dies ahead of the session, and
        // the last messages posted by the page are drained.
        page.reset();
        session.removeListener (&writes);
        qo::test::drainPostedMessages();
    }

    void SetUp() override { ASSERT_TRUE (loaded); }

    // Names of the strips in the scrolling row, from left to right. The sends and the master sit
    // in the output section and are not included.
    juce::String stripNames() const
    {
        juce::StringArray names;

        for (const auto& strip : page->getStrips())
            names.add (strip->getStripName());

        return names.joinIntoString (",");
    }

    // Looks the strip up on each call, because opening a group shifts the indices: strip (1) is
    // "Drums" while group A is closed and "Kick" once it is open.
    DesktopChannelStripComponent& strip (int index) { return *page->getStrips()[static_cast<std::size_t> (index)]; }
    double groupLevel() { return session.findGroup (1)->mix().levelDecibels; }

    qo::ui::ThemeSettings theme;
    qo::runtime::ProjectSession session{qo::test::makeMixerTestProject()};
    bool loaded = false;
    MixWrites writes;
    /** What the page is connected to, as the host's forwarders would be. */
    qo::desktop::DesktopWorkspaceHostCallbacks record;
    std::unique_ptr<DesktopMixerWorkspace> page;
    juce::StringArray log;
};
} // namespace desktop_mixer_workspace_test

using namespace desktop_mixer_workspace_test;

TEST_F (MixerPageFixture, AGroupsNameOpensAndClosesItsPadsAndTheRowKeepsItsScrollPosition)
{
    page->setSize (400, 305); // 3 strips of 88 px no longer fit beside the 218 px section
    EXPECT_EQ (stripNames(), "GROUP A,Drums,AUDIO 2");
    EXPECT_EQ (strip (0).automationMenuTarget(), "GROUP A");
    EXPECT_EQ (strip (2).automationMenuTarget(), "AUDIO TRACK 2");
    // Three strips take at least 264 px and the row has 400 - 218 = 182, so it can scroll by 82 px
    // or more and 50 is a position it can really hold.
    page->getViewport().setViewPosition (50, 0);

    qo::test::clickAt (strip (0), strip (0).getLayout().name.getCentre().toFloat());
    EXPECT_EQ (stripNames(), "GROUP A,Kick,Drums,AUDIO 2");
    // Menus name a channel by its place, so the strip called "Kick" is "GROUP A PAD 1" here.
    EXPECT_EQ (strip (1).automationMenuTarget(), "GROUP A PAD 1");
    EXPECT_TRUE (strip (0).isGroupExpanded());
    EXPECT_EQ (page->getViewport().getViewPositionX(), 50);

    qo::test::clickAt (strip (0), strip (0).getLayout().name.getCentre().toFloat());
    EXPECT_EQ (stripNames(), "GROUP A,Drums,AUDIO 2");
    EXPECT_EQ (page->getViewport().getViewPositionX(), 50);
    // Opening a group changes only what is shown, so it must not make an edit step.
    EXPECT_TRUE (log.isEmpty());

    // X11 wheels are vertical: over a strip they scroll the row sideways.
    qo::test::wheelAt (strip (1), strip (1).getLayout().pan.getCentre().toFloat(), -0.5f);
    EXPECT_GT (page->getViewport().getViewPositionX(), 50);
}

TEST_F (MixerPageFixture, AHundredFaderEventsInASecondAreAtMostOneWritePerIntervalAndOneStep)
{
    auto& group = strip (0);
    const auto fader = group.getLayout().fader;
    const auto from = juce::Point<float> (static_cast<float> (fader.getCentreX()), fader.getY() + 20.0f);
    qo::test::pressAt (group, from);
    const auto began = juce::Time::getMillisecondCounterHiRes();

    // Every event moves half a pixel further, 50 px in all, and the message loop runs for 10 ms
    // after each so that the delayed writes can happen during the drag.
    for (int i = 1; i <= 100; ++i)
    {
        qo::test::dragAt (group, from, from + juce::Point<float> (0.0f, i * 0.5f));
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }

    // A loaded machine stretches the hundred events over more than a second: the bound is
    // one write per interval of the time they really took.
    const auto intervals = static_cast<int> ((juce::Time::getMillisecondCounterHiRes() - began) / 33.0) + 1;
    // Taken before the release, so that the one write the release may add can be told apart from
    // those made during the drag.
    const auto duringDrag = writes.count;
    qo::test::releaseAt (group, from + juce::Point<float> (0.0f, 50.0f), juce::ModifierKeys::leftButtonModifier, from);
    qo::test::drainPostedMessages();
    // Longer than one 33 ms interval: a commit still scheduled at the release has run by now and
    // would show up in the count.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    // At most one write per 33 ms, then at most one at the release.
    EXPECT_GE (duringDrag, 2);
    // A drag of exactly 1000 ms would allow 30 + 1 = 31 writes, well below the hundred events.
    EXPECT_LE (duringDrag, intervals);
    EXPECT_LE (writes.count, duringDrag + 1);
    EXPECT_EQ (log.joinIntoString (","), "begin Change VOLUME for GROUP A,commit");
    EXPECT_FLOAT_EQ (static_cast<float> (groupLevel()), group.getLevel());
    EXPECT_LT (groupLevel(), -1.0);
    EXPECT_FALSE (page->hasPendingMixerEdits());
}

TEST_F (MixerPageFixture, ASendStripCarriesItsIndexAndNamesItsStep)
{
    std::vector<int> sends;
    auto& section = page->getOutputSection();
    // The page's own handler is kept and called by the replacement. Without it the drag would no
    // longer reach the session.
    const auto forward = section.onSendLevelChanged;
    section.onSendLevelChanged = [&sends, forward] (int send, float level)
    {
        sends.push_back (send);
        forward (send, level);
    };

    auto& sendB = section.getSendBStrip();
    const auto fader = sendB.getLayout().fader;
    const auto from = fader.getCentre().toFloat();
    // The drag comes in three moves and each reports its value, hence three entries. With Shift
    // held the fader moves in fine steps.
    qo::test::dragFromTo (sendB, from, from + juce::Point<float> (0.0f, 10.0f), 3,
                          juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);

    EXPECT_EQ (sends, (std::vector<int>{1, 1, 1}));
    EXPECT_EQ (log.joinIntoString (","), "begin Change VOLUME for SEND B,commit");
    EXPECT_NEAR (session.getSendReturnMix (1).levelDecibels, -4.0, 1.0e-4);
    // Index 0 is send A. Its level must stay put while send B, index 1, is moved.
    EXPECT_NEAR (session.getSendReturnMix (0).levelDecibels, -3.0, 1.0e-4);
}

TEST_F (MixerPageFixture, OneIntervalWritesPadsThenGroupsThenTheMaster)
{
    std::vector<juce::String> order;

    // Tells which channel was just written by looking at which values have already left 0. This
    // works because all three start at 0 and each is written once: pad alone means "pad", a group
    // pan with the master still at 0 means "group", and a changed master means "master".
    struct Order final : qo::runtime::ProjectSessionListener
    {
        void mixStateChanged (qo::runtime::ProjectSession& s) override
        {
            const auto pad = s.findPadTrack (qo::test::kickPad)->mix().pan;
            const auto group = s.findGroup (1)->mix().pan;
            const auto master = s.getProject().masterMix().levelDecibels;
            out->push_back (pad != 0.0 && group == 0.0 && master == 0.0 ? "pad"
                            : group != 0.0 && master == 0.0             ? "group"
                                                                        : "master");
        }

        std::vector<juce::String>* out = nullptr;
    } listener;

    listener.out = &order;
    session.addListener (&listener);
    // The edits are handed in as master, group, pad, the reverse of the expected order. The order
    // must therefore come from the commit and not from the queue.
    page->getOutputSection().onMasterLevelChanged (-2.0f);
    page->setPendingMixValue (MixerInsertTarget::forGroup (1), EditKind::pan, 0.5f);
    page->setPendingMixValue (MixerInsertTarget::forPad (qo::test::kickPad), EditKind::pan, -0.5f);
    page->commitPendingMixerEdits();
    // The listener is a local object and must be off the session before it goes out of scope.
    session.removeListener (&listener);

    EXPECT_EQ (order, (std::vector<juce::String>{"pad", "group", "master"}));
    // The delayed commit that fires afterwards finds nothing to do.
    const auto before = writes.count;
    juce::MessageManager::getInstance()->runDispatchLoopUntil (60);
    EXPECT_EQ (writes.count, before);
}

TEST_F (MixerPageFixture, AnEditJustBeforeThePageGoesIsWritten)
{
    page->setPendingMixValue (MixerInsertTarget::forGroup (1), EditKind::volume, -7.0f);
    // 10 ms is less than the 33 ms interval, so the value is still waiting when the page is
    // destroyed and only its destruction can write it.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    page.reset();
    EXPECT_EQ (groupLevel(), -7.0);
    // The scheduled commit finds the page gone.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (60);
    // The callback scheduled by the page outlives it and must neither touch it nor change the
    // stored level.
    EXPECT_EQ (groupLevel(), -7.0);
}

TEST_F (MixerPageFixture, WhileAnEditWaitsANoticeMovesOnlyTheMeters)
{
    page->setPendingMixValue (MixerInsertTarget::forGroup (1), EditKind::volume, -9.0f);
    // Stands for the fader that the user is holding: the strip shows -9 while the session still
    // has the old level.
    strip (0).setLevel (-9.0f);
    auto master = session.getProject().masterMix();
    master.levelDecibels = -1.0;
    // This change raises a notice while the group's edit waits. Refreshing all strips now would
    // throw the fader back to the stored level, so the master strip also keeps its old 0 until
    // after the commit.
    ASSERT_TRUE (session.setMasterMix (master));
    EXPECT_FLOAT_EQ (strip (0).getLevel(), -9.0f);
    EXPECT_FLOAT_EQ (page->getOutputSection().getMasterStrip().getLevel(), 0.0f);

    page->commitPendingMixerEdits();
    page->refreshStripsFromSession();
    EXPECT_FLOAT_EQ (page->getOutputSection().getMasterStrip().getLevel(), -1.0f);
}

TEST_F (MixerPageFixture, RenamesAreTrimmedNamedStepsAndTheShownNameOrBlanksDoNothing)
{
    const auto pad3 = PadTrackId::fromGroupAndPad (1, 3);
    // Pad 3 has no name of its own and shows "PAD 03". Committing that shown text must not store
    // it as a name.
    page->renamePad (pad3, "PAD 03");
    page->renamePad (pad3, "   ");
    EXPECT_TRUE (log.isEmpty());

    page->renamePad (pad3, " Kick ");
    EXPECT_EQ (session.findPadTrack (pad3)->name(), "Kick");
    // The step names the pad by its place and not by its new name, and the spaces around " Kick "
    // are gone from what is stored.
    EXPECT_EQ (log.joinIntoString (","), "begin Rename GROUP A PAD 03,commit");

    log.clear();
    page->renameAudioTrack (1, "Beats");
    // For a track the step uses the name it had before the change, in capitals.
    EXPECT_EQ (log.joinIntoString (","), "begin Rename AUDIO TRACK DRUMS,commit");
    EXPECT_EQ (strip (1).getStripName(), "Beats");
}

TEST_F (MixerPageFixture, InsertStepsNameTheInsertAndBothChannels)
{
    const auto groupA = MixerInsertTarget::forGroup (1);
    const auto padB7 = MixerInsertTarget::forPad (PadTrackId::fromGroupAndPad (2, 7));
    const auto padA3 = MixerInsertTarget::forPad (PadTrackId::fromGroupAndPad (1, 3));

    // Group A's chain is now reverb, delay, comp at the indices 0, 1 and 2, which the calls below
    // refer to.
    for (auto type : {InsertEffectType::reverb, InsertEffectType::delay, InsertEffectType::comp})
        ASSERT_TRUE (session.addInsertEffect (groupA, type));

    ASSERT_TRUE (session.addInsertEffect (padB7, InsertEffectType::delay));
    ASSERT_TRUE (session.addInsertEffect (padA3, InsertEffectType::comp));
    auto& ops = page->getOperations();

    ops.toggleInsertBypass (groupA, 0);
    ops.toggleInsertBypass (groupA, 0);
    ops.removeInsert (padB7, 0);
    ops.reorderInsert (groupA, 1, 1);
    // The target index counts the gaps between inserts. Gap 1 is just before the delay and gap 2
    // just after it, so both calls leave it in place and make no step.
    ops.reorderInsert (groupA, 1, 2);
    const auto delay = session.findInsertChain (groupA)->at (1).id;
    // Gap 0 is before the reverb, so the order becomes delay, reverb, comp. This is the only
    // reorder that appears in the log.
    ops.reorderInsert (groupA, 1, 0);
    EXPECT_EQ (session.findInsertChain (groupA)->front().id, delay);

    // A pad's insert dropped on the master's empty list is a copy.
    auto& master = page->getOutputSection().getMasterStrip();
    const auto list = master.getLayout().insertList;
    // An empty list area would have no usable centre for the drop, so the test stops here if the
    // strip has no room for the list.
    ASSERT_FALSE (list.isEmpty());
    const auto description =
        qo::desktop::makeInsertDragDescription (padA3, {"Comp", false, session.findInsertChain (padA3)->front().id}, 0);
    juce::DragAndDropTarget::SourceDetails details (description, nullptr, list.getCentre());
    ASSERT_TRUE (master.isInterestedInDragSource (details));
    master.itemDropped (details);

    EXPECT_EQ (log.joinIntoString (","),
               "begin Bypass REVERB insert on GROUP A,commit,"
               "begin Enable REVERB insert on GROUP A,commit,"
               "begin Remove DELAY insert from GROUP B PAD 07,commit,"
               "begin Reorder DELAY insert on GROUP A,commit,"
               "begin Duplicate COMP insert from GROUP A PAD 03 to MASTER at position 1,commit");
    EXPECT_EQ (session.getProject().masterInsertChain().size(), 1u);
    // The master strip shows the new insert without a refresh by the test, so the drop itself must
    // have brought the page up to date.
    ASSERT_EQ (master.getInsertSlots().size(), 1u);
    EXPECT_EQ (strip (0).getInsertSlots().front().displayName, "Delay");
}

TEST_F (MixerPageFixture, EditAutomationMakesALaneOnceAtTheCurrentValueThenOnlyFocuses)
{
    auto mix = session.findPadTrack (qo::test::kickPad)->mix();
    mix.levelDecibels = -6.0;
    ASSERT_TRUE (session.setPadTrackMix (qo::test::kickPad, mix));

    page->editPadAutomation (qo::test::kickPad, EditKind::volume);
    EXPECT_EQ (log.joinIntoString (","), "begin Edit automation VOLUME for PAD KICK,commit,focus 2 mix.levelDecibels");
    const auto* lanes = session.findPadTrackAutomation (qo::test::kickPad);
    ASSERT_EQ (lanes->size(), 1u);
    EXPECT_EQ (lanes->front().parameterId, "mix.levelDecibels");
    // Both points carry the current level of -6, so the new lane is flat and holds the value the
    // pad already had.
    EXPECT_EQ (lanes->front().points, (std::vector<qo::domain::AutomationPoint>{{0.0, -6.0}, {384.0, -6.0}}));

    log.clear();
    page->editPadAutomation (qo::test::kickPad, EditKind::volume);
    // The lane exists now, so asking again only moves the focus and opens no step.
    EXPECT_EQ (log.joinIntoString (","), "focus 2 mix.levelDecibels");
    EXPECT_TRUE (page->isPadParameterAutomated (qo::test::kickPad, EditKind::volume));

    auto groupMix = session.findGroup (1)->mix();
    groupMix.muted = true;
    ASSERT_TRUE (session.setGroupMix (1, groupMix));
    page->editGroupAutomation (1, EditKind::mute);
    const auto& mute = session.findGroupAutomation (1)->front();
    // Mute is on or off, so its lane jumps between points instead of sliding, and the muted group
    // starts it at 1.
    EXPECT_EQ (mute.curve, qo::domain::AutomationCurve::step);
    EXPECT_EQ (mute.points.front().value, 1.0);

    log.clear();
    // Track 1 has no pan lane, so there is nothing to remove and no step may appear.
    page->removeAudioTrackAutomation (1, EditKind::pan);
    EXPECT_TRUE (log.isEmpty());
}

TEST_F (MixerPageFixture, MidiLearnNamesTheChannelAndTheParameter)
{
    std::vector<qo::domain::MidiMappedParameter> learned;
    record.beginMidiLearn = [&learned] (qo::domain::MidiMappedParameter p) { learned.push_back (p); };
    page->connectToHost (record);
    page->mapAudioTrackParameterToMidi (1, EditKind::sendA);
    page->mapMasterParameterToMidi (EditKind::volume);
    page->mapSendParameterToMidi (1, EditKind::pan);
    // There is no send with index 2, and no group 9 in the call after it. Both requests are
    // dropped, which leaves three of the five.
    page->mapSendParameterToMidi (2, EditKind::pan);
    page->mapGroupParameterToMidi (9, EditKind::pan);

    ASSERT_EQ (learned.size(), 3u);
    EXPECT_EQ (learned[0].targetKind, qo::domain::MidiMappingTargetKind::audioTrack);
    EXPECT_EQ (learned[0].audioTrackId, 1u);
    EXPECT_EQ (learned[0].parameterId, "mix.sendA");
    EXPECT_EQ (learned[0].targetLabel, "AUDIO TRACK DRUMS");
    EXPECT_EQ (learned[0].parameterLabel, "SEND A");
    EXPECT_EQ (learned[1].targetKind, qo::domain::MidiMappingTargetKind::master);
    EXPECT_EQ (learned[1].targetLabel, "MASTER");
    EXPECT_EQ (learned[2].targetKind, qo::domain::MidiMappingTargetKind::sendB);
}

TEST_F (MixerPageFixture, ControlsWithoutAControllerRequestAreHidden)
{
    EXPECT_TRUE (strip (0).getLayout().addButton.isEmpty());
    EXPECT_TRUE (page->getOutputSection().getMasterStrip().getLayout().addButton.isEmpty());

    // The add button depends on the host offering a chooser. Once the callback is set,
    // reconnecting and refreshing brings the button into the layout of strips that already exist.
    record.showInsertEffectChooser = [] (MixerInsertTarget, juce::String) {};
    page->connectToHost (record);
    page->refreshStripsFromSession();
    EXPECT_FALSE (strip (0).getLayout().addButton.isEmpty());
    EXPECT_FALSE (page->getOutputSection().getMasterStrip().getLayout().addButton.isEmpty());
}

TEST_F (MixerPageFixture, MetersFallByTheBallisticsAndOnlyAnActivePageReadsThem)
{
    FakeMeters meters;
    page->setMeterSource (&meters);
    // The timer function is called by hand, so each call is exactly one meter step and the
    // expected fall does not depend on timing.
    page->timerCallback();
    EXPECT_EQ (meters.reads, 0); // not the shown page yet
    EXPECT_FALSE (page->isMeterTimerRunning());

    page->setVisible (true);
    page->setPageActive (true);
    EXPECT_TRUE (page->isMeterTimerRunning());
    meters.levels.master = {1.0f, 1.0f};
    meters.levels.groups[0] = {0.5f, 0.25f};
    // The entry for track 2 stands at index 0, so the page must match levels to strips by track id
    // and not by position.
    meters.levels.audioTracks[0] = {2, 0.9f, 0.3f};
    meters.levels.audioTrackCount = 1;
    page->timerCallback();
    EXPECT_FLOAT_EQ (page->getOutputSection().getMasterStrip().getMeter().getLeft(), 1.0f);
    EXPECT_FLOAT_EQ (strip (0).getMeter().getLeft(), 0.5f);
    EXPECT_FLOAT_EQ (strip (2).getMeter().getLeft(), 0.9f);
    EXPECT_TRUE (strip (2).getMeter().isMerged()); // track 2 is mono

    meters.levels = {};
    // With silence coming in, each step keeps 0.82 of the shown level: 1.0 falls to 0.82 and then
    // to 0.82 x 0.82 = 0.6724.
    page->timerCallback();
    EXPECT_NEAR (page->getOutputSection().getMasterStrip().getMeter().getLeft(), 0.82f, 1.0e-5f);
    page->timerCallback();
    EXPECT_NEAR (page->getOutputSection().getMasterStrip().getMeter().getLeft(), 0.6724f, 1.0e-5f);
    // A track missing from the snapshot drops to 0 at once. Falling like the master, its 0.9 would
    // still show about 0.61 after two steps.
    EXPECT_FLOAT_EQ (strip (2).getMeter().getLeft(), 0.0f); // the track left the snapshot

    const auto reads = meters.reads;
    page->setPageActive (false);
    EXPECT_FALSE (page->isMeterTimerRunning());
    page->timerCallback();
    EXPECT_EQ (meters.reads, reads);
    // The source is a local object that ends before the page does, so it is taken off first. Doing
    // so also clears the meters without any fall.
    page->setMeterSource (static_cast<qo::desktop::MixerMeterSource*> (nullptr));
    EXPECT_FLOAT_EQ (page->getOutputSection().getMasterStrip().getMeter().getLeft(), 0.0f);
}

TEST_F (MixerPageFixture, AutomationAtThePreviewTickShowsAndTheStoredLevelReturns)
{
    auto lane = qo::desktop::makeMixerAutomationLane (session.findGroup (1)->mix(), EditKind::volume);
    // The same value at both ends makes the lane read -20 at any tick between them, so 96 and 192
    // need no interpolated result.
    lane.points = {{0.0, -20.0}, {384.0, -20.0}};
    ASSERT_TRUE (session.setGroupAutomationLane (1, lane));

    page->setAutomationPreviewPosition (96);
    EXPECT_FLOAT_EQ (strip (0).getLevel(), -20.0f);
    page->setAutomationPreviewPosition (std::nullopt);
    EXPECT_FLOAT_EQ (strip (0).getLevel(), 0.0f);

    FakeMeters playing;
    playing.playhead = 192;
    page->setMeterSource (&playing);
    // No preview position is set any more, so the level can only come from the lane at the
    // source's playhead, tick 192.
    EXPECT_FLOAT_EQ (strip (0).getLevel(), -20.0f);
    page->setMeterSource (static_cast<qo::desktop::MixerMeterSource*> (nullptr));
}

TEST (MixerPageTracks, SeventyTracksShowTheirNamesOnlyTheFirst64MeterAndAStoredMasterSoloNeverShows)
{
    // Tracks 3..70 added to the test project; track 7 has an empty name; every track has a level
    // the engine could publish, but its snapshot holds only 64 of them.
    auto project = qo::test::makeMixerTestProject();

    // The test project already has tracks 1 and 2, so these 68 bring it to 70, six more than the
    // snapshot can hold.
    for (std::uint64_t id = 3; id <= 70; ++id)
        project.audioTracks().push_back (qo::test::makeTrack (id, id == 7 ? "" : "Track " + std::to_string (id),
                                                              qo::domain::AudioTrackChannelMode::stereo));

    auto master = project.masterMix();
    master.soloed = true;
    master.muted = true;
    ASSERT_TRUE (project.setMasterMix (master));
    qo::runtime::ProjectSession session{std::move (project)};
    qo::ui::ThemeSettings theme;
    DesktopMixerWorkspace page (theme, session);
    page.setBounds (0, 0, 1280, 305);

    FakeMeters meters;

    // Fills every place of the snapshot, with the ids 1 to 64 at the indices 0 to 63.
    for (int i = 0; i < qo::audio::EngineMeterSnapshot::audioTrackCapacity; ++i)
        meters.levels.audioTracks[static_cast<std::size_t> (i)] = {static_cast<std::uint64_t> (i + 1), 0.5f, 0.5f};

    meters.levels.audioTrackCount = qo::audio::EngineMeterSnapshot::audioTrackCapacity;
    page.setMeterSource (&meters);
    page.setVisible (true);
    page.setPageActive (true);
    page.timerCallback();

    // Track strips follow the project's track order: ids 1..70.
    std::map<std::uint64_t, const DesktopChannelStripComponent*> tracks;

    // The map's size before each insertion gives the next number, so the strips are keyed 1, 2, 3
    // and so on in the order in which they are shown.
    for (const auto& strip : page.getStrips())
        if (strip->getStripKind() == ChannelStripKind::audioTrack)
            tracks[tracks.size() + 1] = strip.get();

    ASSERT_EQ (tracks.size(), 70u);
    // An empty name falls back to the track's number, so the strip still has something to show.
    EXPECT_EQ (tracks.at (7)->getStripName(), "AUDIO 7");
    EXPECT_EQ (tracks.at (8)->getStripName(), "Track 8");

    for (const auto& [id, strip] : tracks)
        EXPECT_FLOAT_EQ (strip->getMeter().getLeft(), id <= 64 ? 0.5f : 0.0f) << "track " << id;

    const auto& masterStrip = page.getOutputSection().getMasterStrip();
    // The stored mute does show, so the missing solo below is not due to a master mix that was
    // ignored altogether.
    EXPECT_TRUE (masterStrip.isMuted());
    EXPECT_FALSE (masterStrip.isSoloed()) << "the master has no solo to show";
    page.setMeterSource (static_cast<qo::desktop::MixerMeterSource*> (nullptr));
}
