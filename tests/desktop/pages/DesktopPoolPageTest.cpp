/*
 * The test shows the page, changes the engine's pattern and sequence stores directly, and shows
 * the page again to see the new entries. It then drags the new pattern's card with a replaced drag
 * starter, which records the container and the description where a real drag would begin. The
 * description is parsed back to check that it carries the pattern's id and group.
 */
#include "desktop/pages/DesktopPoolPage.h"

#include "desktop/sequencer/PatternDragDescription.h"
#include "tests/desktop/controller/ControllerTestFixture.h"
#include "tests/support/UiEvents.h"

// The POOL page as the controller installs it in the lower workspace: it gets the live engine,
// lists what the stores hold each time it is shown again, and drags in the controller's own
// drag container.

using qo::desktop::DesktopPoolPage;
using qo::desktop::Page;
using PoolPageInTheController = qo::desktop::test::ControllerFixture;

TEST_F (PoolPageInTheController, ShownAgainItListsWhatTheStoresHoldAndDragsInTheWindow)
{
    open();
    auto& host = controller().getLowerWorkspaceHost();
    auto* page = dynamic_cast<DesktopPoolPage*> (host.getPage (Page::pool));
    ASSERT_NE (page, nullptr);
    EXPECT_EQ (page->getName(), "POOL");
    EXPECT_TRUE (controller().canShowWorkspacePage (Page::pool));
    ASSERT_TRUE (controller().showWorkspacePage (Page::pool));
    EXPECT_TRUE (page->isVisible());

    auto& workspace = page->getWorkspace();
    EXPECT_EQ (workspace.getAuditionEngine(), &engine());
    EXPECT_EQ (workspace.getBounds(), page->getLocalBounds());
    const auto before = workspace.getSequenceRows().size();

    // Straight into the stores, without a notice: showing the page again lists them.
    auto& patterns = engine().getPatternEngine();
    // Group index 1 comes back at the end as the drag's groupIndex, where a description that left
    // the group at 0 would be noticed.
    const auto id = patterns.createPattern (1, "");
    patterns.addEvent (id, 20, 0, {});
    auto& sequences = engine().getSequenceEngine();
    const auto number = sequences.createSequence ("bridge");
    // The page is already showing, so this second call is what has to make it read the stores
    // again.
    ASSERT_TRUE (controller().showWorkspacePage (Page::pool));
    EXPECT_EQ (workspace.getSequenceRows().size(), before + 1);
    EXPECT_EQ (workspace.getSequenceRows().back().sequenceNumber, number);

    // The iterator points into the workspace's own list of cards, so its bounds must be read
    // before anything lists them anew.
    const auto card = std::find_if (workspace.getPatternCards().begin(), workspace.getPatternCards().end(),
                                    [id] (const auto& c) { return c.patternId == id; });
    ASSERT_NE (card, workspace.getPatternCards().end());

    std::vector<juce::var> started;
    juce::DragAndDropContainer* container = nullptr;
    // The lambda holds references to locals of this test, so no drag may start once the test body
    // has ended.
    workspace.setDragStarter (
        [&] (juce::DragAndDropContainer& c, const juce::var& description, const juce::Image&, juce::Point<int>,
             const juce::MouseEvent&)
        {
            container = &c;
            started.push_back (description);
        });
    const auto from = card->bounds.getCentre().toFloat();
    // The 40 px of travel has to count as one drag, and the starter must run once for the whole
    // gesture.
    qo::test::dragFromTo (workspace, from, from + juce::Point<float> (0.0f, 40.0f));

    ASSERT_EQ (started.size(), 1u);
    EXPECT_EQ (container, static_cast<juce::DragAndDropContainer*> (&controller()));
    const auto drag = qo::desktop::patternDragFromDescription (started[0]);
    ASSERT_TRUE (drag.has_value());
    EXPECT_EQ (drag->patternId, id);
    EXPECT_EQ (drag->groupIndex, 1);
}
