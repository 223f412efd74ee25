/*
 * Opens the MIDI clip editor through the controller and follows a note from a click in the piano
 * roll to the arrangement, through undo and redo and back to the roll. The tests build a track and
 * a clip directly in the engine and commit them before using the controller. Opening the editor
 * hides the lower workspace host and closing it shows the host again, so the two take turns on the
 * same pane. The timeline's requests are made by invoking the track area's callbacks, which the
 * controller must have installed.
 */
#include "desktop/controller/DesktopTimelineListen.h"
#include "desktop/sequencer/DesktopMidiClipEditor.h"
#include "desktop/sequencer/DesktopMidiClipEditorFlow.h"
#include "desktop/timeline/trackarea/TimelineListenRequest.h"
#include "desktop/undo/DesktopUndoSteps.h"
#include "tests/desktop/controller/ControllerTestFixture.h"
#include "ui/sequencer/PianoRollComponent.h"

#include "desktop/controller/DesktopPlayerLayout.h"
#include "desktop/timeline/DesktopTimelineWorkspace.h"
#include "tests/support/UiEvents.h"

#include <cmath>

// The controller's MIDI clip editor on the lower pane (opened by the song timeline, closed by
// Escape or a page choice, its gestures undo steps, reloaded by undo and redo) and its answers to
// the timeline's LISTEN and recorded-note requests.

using qo::desktop::DesktopPlayerComponent;
using qo::desktop::Page;
using qo::desktop::TimelineListenRequest;
using qo::desktop::test::ControllerFixture;

using ControllerMidiClipEditor = ControllerFixture;

namespace
{
/** The middle of a visible key's row, 2 px right of the local tick, in the roll. */
juce::Point<float> rollPoint (const qo::ui::sequencer::PianoRollComponent& roll, qo::sequencer::Tick tick)
{
    const auto grid = roll.getLayout().grid;
    // Two rows below the topmost visible key, so the point stays in view wherever the roll is
    // scrolled. With rows of 18 px, the row starts 36 px below the grid's top and its middle lies
    // at 45 px.
    const auto key = roll.getHighKey() - roll.getScrollRows() - 2;
    const auto x =
        grid.getX() +
        static_cast<int> (std::lround (static_cast<double> (tick - roll.getScrollTick()) * roll.getPixelsPerTick()));
    const auto rowTop = grid.getY() + (roll.getHighKey() - roll.getScrollRows() - key) * 18;
    return {static_cast<float> (x + 2), static_cast<float> (rowTop + 9)};
}
} // namespace

TEST_F (ControllerMidiClipEditor, TheTimelineOpensTheEditorOnTheLowerPaneAndEachGestureIsOneUndoStep)
{
    open();
    auto& c = controller();
    std::uint64_t track = 0;
    ASSERT_TRUE (session().addInstrumentTrack (engine(), track));
    // Starts at tick 384 and lasts 384 ticks. The tick clicked later is local to the clip, so 96
    // there is 480 in the song.
    const auto clip = engine().getArrangement().addMidiClip (track, 384, 384);
    session().commitSequencerEdit (engine(), false);
    // The clip was added behind the history's back, so the baseline is taken again after the
    // commit. The undo below has to return to a song that still contains the clip, because the
    // result of findMidiClip is dereferenced without a check.
    c.getUndoSteps().resetSequencerUndoBaseline();

    auto& editor = c.getMidiClipEditorFlow().getMidiClipEditor();
    EXPECT_FALSE (editor.isVisible());
    // JUCE draws later children in front, so the index just after the host puts the editor
    // directly over it and still below whatever comes later.
    EXPECT_EQ (c.getIndexOfChildComponent (&editor), c.getIndexOfChildComponent (&c.getLowerWorkspaceHost()) + 1)
        << "right above the lower workspace host";

    auto* page = c.findTimelineWorkspace();
    ASSERT_NE (page, nullptr);
    // An unknown id is answered with false, and the editor stays closed.
    EXPECT_FALSE (c.getMidiClipEditorFlow().openMidiClipEditor (clip + 100)) << "no such clip";
    EXPECT_FALSE (editor.isVisible());

    // The track area's request, as its double click on the clip makes it.
    ASSERT_NE (page->getTrackArea().onOpenMidiClipEditor, nullptr);
    page->getTrackArea().onOpenMidiClipEditor (clip);
    ASSERT_TRUE (c.getMidiClipEditorFlow().isMidiClipEditorOpen());
    EXPECT_EQ (editor.getMidiClipId(), clip);
    EXPECT_FALSE (c.getLowerWorkspaceHost().isVisible());
    // The expected bounds come from the layout function with the current split ratio, so the check
    // does not depend on fixed pixel values.
    const auto window = qo::desktop::computeDesktopPlayerLayout (c.getLocalBounds(), c.getSplitRatio(), false, false);
    EXPECT_EQ (editor.getBounds(), window.window.lowerPaneArea);

    // Counted relative to this point, so steps that the setup may have left do not matter.
    const auto stepsBefore = c.getUndoHistory().getUndoStepNames().size();
    qo::test::clickAt (editor.getPianoRoll(), rollPoint (editor.getPianoRoll(), 96));
    ASSERT_EQ (engine().getArrangement().findMidiClip (clip)->notes.size(), 1u);
    EXPECT_EQ (c.getUndoHistory().getUndoStepNames().size(), stepsBefore + 1);
    EXPECT_EQ (c.getUndoHistory().getUndoStepNames().back(), "Edit MIDI clip notes");

    ASSERT_TRUE (c.getUndoSteps().undo());
    EXPECT_TRUE (engine().getArrangement().findMidiClip (clip)->notes.empty());
    EXPECT_TRUE (editor.getPianoRoll().getNotes().empty()) << "reloaded after the undo";
    ASSERT_TRUE (c.getUndoSteps().redo());
    EXPECT_EQ (editor.getPianoRoll().getNotes().size(), 1u) << "and after the redo";

    EXPECT_TRUE (qo::test::pressKey (editor, juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (c.getMidiClipEditorFlow().isMidiClipEditorOpen());
    EXPECT_FALSE (editor.isVisible());
    // Closing also lets go of the clip: id 0 stands for no clip.
    EXPECT_EQ (editor.getMidiClipId(), 0u);
    EXPECT_TRUE (c.getLowerWorkspaceHost().isVisible());
}

TEST_F (ControllerMidiClipEditor, AHiddenWorkspaceComesBackForTheEditorAndAPageChoiceClosesIt)
{
    open();
    auto& c = controller();
    std::uint64_t track = 0;
    ASSERT_TRUE (session().addInstrumentTrack (engine(), track));
    const auto clip = engine().getArrangement().addMidiClip (track, 0, 384);
    session().commitSequencerEdit (engine(), false);

    c.getWorkspaceWindow().toggleWorkspaceVisibility();
    ASSERT_TRUE (c.getWorkspaceWindow().isLowerWorkspaceHidden());
    // Taken after the workspace has been hidden, so the comparison covers just the opening of the
    // editor and the return of the workspace.
    const auto steps = c.getUndoHistory().getUndoStepNames().size();

    ASSERT_TRUE (c.getMidiClipEditorFlow().openMidiClipEditor (clip));
    EXPECT_FALSE (c.getWorkspaceWindow().isLowerWorkspaceHidden());
    EXPECT_TRUE (c.getMidiClipEditorFlow().getMidiClipEditor().isVisible());
    EXPECT_EQ (c.getUndoHistory().getUndoStepNames().size(), steps) << "no undo step";

    // Choosing a page has to close the editor as well, since the page's host shares the pane with
    // it.
    c.handleModeBarPageChoice (Page::steps);
    EXPECT_FALSE (c.getMidiClipEditorFlow().isMidiClipEditorOpen());
    EXPECT_TRUE (c.getLowerWorkspaceHost().isVisible());
}

TEST_F (ControllerMidiClipEditor, TheTrackAreasListenAndPreviewRequestsReachTheController)
{
    open();
    auto& c = controller();
    std::uint64_t track = 0;
    ASSERT_TRUE (session().addInstrumentTrack (engine(), track));
    const auto clip = engine().getArrangement().addMidiClip (track, 96, 96);
    session().commitSequencerEdit (engine(), false);
    auto& area = c.findTimelineWorkspace()->getTrackArea();
    ASSERT_NE (area.onListenRequest, nullptr);
    ASSERT_NE (area.onListenStop, nullptr);

    TimelineListenRequest request;
    request.mode = TimelineListenRequest::midiClip;
    request.midiClipId = clip;
    // A position in the song and not within the clip: 96 is where this clip begins.
    request.startTick = 96;
    area.onListenRequest (request);
    EXPECT_TRUE (c.getTimelineListen().isListening());
    area.onListenStop();
    EXPECT_FALSE (c.getTimelineListen().isListening());

    // The callback has to be installed even when idle. With no recording in progress it answers
    // with an empty list.
    ASSERT_NE (area.getMidiNotePreviews, nullptr);
    EXPECT_TRUE (area.getMidiNotePreviews().empty()) << "nothing records";
}
