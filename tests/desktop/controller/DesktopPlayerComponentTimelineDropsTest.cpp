/*
 * Calls the SONG page's drag-target methods directly, with paths and a point as the window system
 * would deliver them, and compares the project, the engine's arrangement, the rows on screen and
 * the undo history afterwards. One test goes through a failed drop, a successful one, its undo and
 * a pad drag on the same open controller, so each stage starts from what the previous one left
 * behind.
 */
#include "desktop/undo/DesktopUndoSteps.h"
#include "tests/desktop/controller/ControllerTestFixture.h"

#include "desktop/timeline/DesktopTimelineWorkspace.h"
#include "tests/audio/support/SineBurst.h"
#include "ui/pads/PadTimelineRenderDrag.h"

// The SONG page's drops as the program wires them: a multi-file drop that fails halfway is put
// back through the controller's open project step, one that succeeds is one undo step, and
// rendered pads are refused while the program has no offline pad render.

using qo::desktop::test::ControllerFixture;
using ControllerTimelineDrops = ControllerFixture;

TEST_F (ControllerTimelineDrops, FilesDroppedOnTheSongPageAreOneStepAndAHalfFailedDropLeavesNothing)
{
    open();
    auto& c = controller();
    auto& area = c.findTimelineWorkspace()->getTrackArea();
    const auto lanes = area.getLanesViewport();
    ASSERT_FALSE (lanes.isEmpty());
    // A point inside the lanes, 100 pixels right of and 20 below their corner.
    const auto point = lanes.getPosition() + juce::Point<int> (100, 20);
    const auto a = qo::test::writeSineBurstWav ("drop-a.wav", 4800, 48000.0);
    const auto b = qo::test::writeSineBurstWav ("drop-b.wav", 4800, 48000.0);
    const auto notAudio = a.getSiblingFile ("drop-notes.txt");
    ASSERT_TRUE (notAudio.replaceWithText ("text"));

    // The order matters: the good file comes first, so something has already been added when the
    // text file fails. The area accepts this mixed list as a drag, which means the failure happens
    // during the drop itself.
    juce::StringArray halfBad;
    halfBad.add (a.getFullPathName());
    halfBad.add (notAudio.getFullPathName());
    ASSERT_TRUE (area.isInterestedInFileDrag (halfBad));
    area.filesDropped (halfBad, point.x, point.y);
    EXPECT_TRUE (session().getProject().audioTracks().empty()) << "the first file went with the step";
    EXPECT_TRUE (engine().getArrangement().audioClips().empty());
    EXPECT_TRUE (area.getRows().empty());
    EXPECT_TRUE (c.getUndoHistory().getUndoStepNames().empty());
    // A project step left open here would also take in the next drop, and its history entry would
    // not come out as expected.
    EXPECT_FALSE (c.getEditTransactions().isProjectEditOpen());

    juce::StringArray good;
    good.add (a.getFullPathName());
    good.add (b.getFullPathName());
    // Two files give two tracks, but the step names the count and a single undo removes both.
    area.filesDropped (good, point.x, point.y);
    EXPECT_EQ (session().getProject().audioTracks().size(), 2u);
    EXPECT_EQ (c.getUndoHistory().getUndoStepNames(), std::vector<juce::String>{"Drop 2 audio files on SONG timeline"});
    EXPECT_TRUE (session().getActivePlaybackTarget().isSong());

    ASSERT_TRUE (c.getUndoSteps().undo());
    EXPECT_TRUE (session().getProject().audioTracks().empty());
    EXPECT_TRUE (area.getRows().empty()) << "the refresh after the undo rebuilt the rows";

    // Asks only whether the area would take the drag; nothing is dropped, so no render is
    // requested.
    const auto padDrag =
        qo::ui::makePadTimelineRenderDescription (qo::domain::PadTrackId::fromGroupAndPad (1, 1), "KICK");
    EXPECT_TRUE (area.isInterestedInDragSource ({padDrag, nullptr, point})) << "a pad arrives as its render";
}
