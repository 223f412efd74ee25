#include "desktop/undo/DesktopUndoSteps.h"
#include "tests/desktop/controller/ControllerTestFixture.h"

#include "desktop/controller/DesktopPlayerLayout.h"
#include "desktop/settings/TimelineWaveformLodSettings.h"
#include "desktop/timeline/DesktopTimelineWorkspace.h"
#include "desktop/timeline/selection/SelectedTimelineItem.h"
#include "tests/support/RepaintRecorder.h"
#include "tests/support/UiEvents.h"

// The controller's SONG page: built after the header into the timeline slot with the engine,
// its track area on the upper pane's body, the waveform detail switches reaching it, and the
// refresh after undo and redo repainting it.

using qo::desktop::DesktopPlayerComponent;
using qo::desktop::DesktopTimelineWorkspace;
using qo::desktop::test::ControllerFixture;
using Rect = juce::Rectangle<int>;
using Slot = DesktopPlayerComponent::Impl::ChromeSlot;

using ControllerTimeline = ControllerFixture;

TEST_F (ControllerTimeline, TheSongPageHasTheEngineAndItsTrackAreaLiesOnTheUpperPanesBody)
{
    open();
    auto& c = controller();
    auto* page = c.findTimelineWorkspace();
    ASSERT_NE (page, nullptr);
    EXPECT_EQ (c.getChromeComponent (Slot::timelineWorkspace), page);
    EXPECT_EQ (page->getAuditionEngine(), &engine());
    EXPECT_EQ (page->getTrackArea().getAuditionEngine(), &engine());
    EXPECT_GT (c.getIndexOfChildComponent (page), c.getIndexOfChildComponent (c.getChromeComponent (Slot::header)))
        << "built after the header";

    // The numbers below hold for this split of 0.5 with both flags off.
    const auto window = qo::desktop::computeDesktopPlayerLayout (c.getLocalBounds(), 0.5f, false, false).window;
    EXPECT_EQ (page->getBounds(), window.upperPaneArea);
    // The layout counts from the controller's corner but a child's bounds count from its parent,
    // so the page's position is subtracted.
    EXPECT_EQ (page->getTrackArea().getBounds(), window.upperBodyArea - window.upperPaneArea.getPosition());
    // The literal numbers catch a change in the layout function itself, which the comparison above
    // would follow without notice.
    EXPECT_EQ (page->getTrackArea().getBounds(), Rect (0, 68, 1280, 237));
    EXPECT_EQ (page->getTrackArea().getTrackHeaderWidth(), window.upperLeftColumnArea.getWidth());

    // A fifth of 1600 is 320, so the limit of 260 applies.
    player->setSize (1600, 900);
    EXPECT_EQ (page->getTrackArea().getTrackHeaderWidth(), 260) << "a fifth of the width, at most 260";
}

TEST_F (ControllerTimeline, TheWaveformDetailSwitchesReachTheTrackAreaAndUndoRepaintsIt)
{
    open();
    auto& c = controller();
    auto& area = c.findTimelineWorkspace()->getTrackArea();
    ASSERT_EQ (area.getWaveformLodSwitches(), qo::desktop::TimelineWaveformLodSwitches{});

    c.getSettingChanges().recordTimelineWaveformLodOnPlayChange (true);
    EXPECT_TRUE (area.getWaveformLodSwitches().onPlay);
    EXPECT_EQ (c.getSettingChanges().getTimelineSettingsStandIn().getWaveformLodRefreshCount(), 0)
        << "the page took over";

    // Undo has to set the switch back on the page too, not just in the stored settings.
    ASSERT_TRUE (c.getUndoSteps().undo());
    EXPECT_FALSE (area.getWaveformLodSwitches().onPlay);

    auto& recorder = qo::test::RepaintRecorder::installOn (area);
    c.getUndoSteps().refreshAfterUndoRedo();
    // The rectangle, 1,048,576 on each side, is far larger than the area and stands for a repaint
    // of everything. Counting lets smaller repaints pass but fails on a second full one.
    EXPECT_EQ (std::count (recorder.areas.begin(), recorder.areas.end(), Rect (0, 0, 1 << 20, 1 << 20)), 1);

    // Another component in the slot: the stand-in answers again.
    c.setChromeComponent (Slot::timelineWorkspace, std::make_unique<juce::Component>());
    // A plain component in the slot is not a workspace, so the lookup answers null and callers
    // have to check for it.
    EXPECT_EQ (c.findTimelineWorkspace(), nullptr);
    c.getSettingChanges().recordTimelineWaveformLodOnMovementChange (false);
    EXPECT_FALSE (c.getSettingChanges().getTimelineSettingsStandIn().getWaveformLodSwitches().onMovement);
}

TEST_F (ControllerTimeline, ASequencerEditOfTheSessionShowsOnTheTimeline)
{
    open();
    auto& c = controller();
    auto& area = c.findTimelineWorkspace()->getTrackArea();
    ASSERT_TRUE (area.getRows().empty());

    auto& patterns = engine().getPatternEngine();
    const auto pattern = patterns.createPattern (0, "INTRO");
    // A single event on a single pad, which is what the subtitle "1 PAD TRACKS" below counts.
    patterns.addEvent (pattern, 3, 0, {});
    ASSERT_NE (engine().addPatternToArrangement (pattern, 768, 384), 0u);
    // The calls above change only the engine; this hands the edit to the session, and the rows are
    // read after it.
    session().commitSequencerEdit (engine(), false);

    ASSERT_EQ (area.getRows().size(), 1u);
    // The row is named after the pattern's group, where index 0 is A, and not after the pattern's
    // own name.
    EXPECT_EQ (area.getRows()[0].title, "GROUP A");
    EXPECT_EQ (area.getRows()[0].subtitle, "1 PAD TRACKS");
}

TEST_F (ControllerTimeline, TheToolbarStepsTheGridAndTheEditMenuCopiesAndPastesAsNamedSteps)
{
    open();
    auto& c = controller();
    auto* page = c.findTimelineWorkspace();
    ASSERT_NE (page, nullptr);
    const auto window = qo::desktop::computeDesktopPlayerLayout (c.getLocalBounds(), 0.5f, false, false).window;
    auto& strip = page->getToolbarStrip();
    EXPECT_EQ (strip.getBounds(), window.upperBarArea - window.upperPaneArea.getPosition());

    // The grid "-" from 1/2 steps to BAR as one project step.
    ASSERT_TRUE (engine().getArrangement().setSongTimelineGrid (2));
    ASSERT_NE (strip.getSongGridLabel, nullptr);
    EXPECT_EQ (strip.getSongGridLabel(), "1/2");
    // The click aims at the centre of the button's rectangle in the strip's own layout, so it
    // keeps working when the layout moves.
    qo::test::clickAt (strip, strip.getLayout().gridDown.getCentre().toFloat());
    EXPECT_EQ (engine().getArrangement().songTimelineGrid(), 1);
    ASSERT_FALSE (c.getUndoHistory().getUndoStepNames().empty());
    EXPECT_EQ (c.getUndoHistory().getUndoStepNames().back(), "Change SONG GRID to BAR");

    // Copy and Paste of the Edit menu follow the selection and the clipboard; the paste is a
    // sequencer step of the controller's history.
    auto& commands = player->getMenuCommands();
    ASSERT_NE (commands.canCopyTimelineSelection, nullptr);
    // With nothing selected and nothing copied, both commands have to be off.
    EXPECT_FALSE (commands.canCopyTimelineSelection());
    EXPECT_FALSE (commands.canPasteTimelineClipboard());
    const auto clip = engine().getArrangement().addMidiClip (999, 768, 384);
    session().commitSequencerEdit (engine(), false);
    // The selection is what turns Copy and Duplicate on; Paste waits for the clipboard, which the
    // copy below fills.
    page->getTrackArea().selectItems ({qo::desktop::SelectedTimelineItem::makeMidiClip (768, clip)});
    EXPECT_TRUE (commands.canCopyTimelineSelection());
    EXPECT_TRUE (commands.canDuplicateTimelineSelection());
    commands.copyTimelineSelection();
    EXPECT_TRUE (commands.canPasteTimelineClipboard());
    commands.pasteTimelineClipboard();
    // The clip added above and its pasted copy.
    EXPECT_EQ (engine().getArrangement().midiClipCount(), 2);
    EXPECT_EQ (c.getUndoHistory().getUndoStepNames().back(), "Paste timeline clip");
}
