/*
 * Both tests put a new pattern into the engine's store, tell the session about it, and drag its
 * palette tile onto the lane of its group. The first checks the drop and its undo. The second goes
 * on to remove the dropped block by a press sent through the native window. Slots are counted in
 * the engine's sequence and steps in the undo history, so an edit has to show up in both places.
 */
#include "desktop/pages/DesktopSequencePage.h"

#include "desktop/undo/DesktopUndoSteps.h"
#include "tests/desktop/support/EditorPageFixture.h"
#include "tests/support/UiEvents.h"

// The SEQUENCE page as the controller installs it in the lower workspace: its edits reach the
// controller's sequencer brackets and become undo steps.

using SequencePageInTheController = qo::desktop::test::EditorPageFixture<qo::desktop::DesktopSequencePage>;

TEST_F (SequencePageInTheController, ADropIsOneUndoStepThatUndoRemoves)
{
    open();
    ASSERT_NO_FATAL_FAILURE (showInstalledPage (Page::sequence));

    auto& workspace = page->getWorkspace();
    EXPECT_EQ (workspace.getAuditionEngine(), &engine());
    ASSERT_TRUE (workspace.ensureActiveSequence (false));
    const auto number = workspace.getCurrentSequenceNumber();
    // Straight into the store: the session's own creation would already place it.
    const auto pattern = engine().getPatternEngine().createPattern (0, "");
    // The pattern went in behind the session's back, so this notice comes before the tile is
    // looked up in the palette.
    session().notifySequencerStateChanged();
    // Both counts are taken after the setup, which leaves the drop as the only change they can
    // show.
    const auto before = engine().getSequenceEngine().findSequence (number)->patternSlots.size();
    const auto stepsBefore = undoStepNames().size();

    const auto tile = std::find_if (workspace.getPaletteItems().begin(), workspace.getPaletteItems().end(),
                                    [pattern] (const auto& item) { return item.patternId == pattern; });
    ASSERT_NE (tile, workspace.getPaletteItems().end());
    const auto row = workspace.laneRowBounds (tile->group);
    // The drop lands 4 px inside the left edge of the lane that belongs to the tile's group,
    // halfway down its height.
    qo::test::dragFromTo (workspace, tile->bounds.getCentre().toFloat(),
                          {static_cast<float> (row.getX() + 4), static_cast<float> (row.getCentreY())});

    EXPECT_EQ (engine().getSequenceEngine().findSequence (number)->patternSlots.size(), before + 1);
    EXPECT_EQ (undoStepNames().size(), stepsBefore + 1);

    ASSERT_TRUE (controller().getUndoSteps().undo());
    EXPECT_EQ (engine().getSequenceEngine().findSequence (number)->patternSlots.size(), before);
}

TEST_F (SequencePageInTheController, ARealPressOnABlocksBinRemovesItsSlotAsOneUndoStep)
{
    open();
    player->setBounds (0, 0, 1280, 800);
    // A JUCE component has a peer of its own only while it is on the desktop, and the press below
    // is delivered through that peer.
    player->addToDesktop (0);
    player->setVisible (true);
    ASSERT_NO_FATAL_FAILURE (showInstalledPage (Page::sequence));

    auto& workspace = page->getWorkspace();
    ASSERT_TRUE (workspace.ensureActiveSequence (false));
    const auto number = workspace.getCurrentSequenceNumber();
    const auto pattern = engine().getPatternEngine().createPattern (0, "");
    session().notifySequencerStateChanged();
    const auto tile = std::find_if (workspace.getPaletteItems().begin(), workspace.getPaletteItems().end(),
                                    [pattern] (const auto& item) { return item.patternId == pattern; });
    ASSERT_NE (tile, workspace.getPaletteItems().end());
    const auto row = workspace.laneRowBounds (tile->group);
    qo::test::dragFromTo (workspace, tile->bounds.getCentre().toFloat(),
                          {static_cast<float> (row.getX() + 4), static_cast<float> (row.getCentreY())});
    // Counted after the drop, so the removal is measured alone: one slot fewer and one undo step
    // more.
    const auto slots = engine().getSequenceEngine().findSequence (number)->patternSlots.size();
    ASSERT_FALSE (workspace.getSlotItems().empty());
    const auto steps = undoStepNames().size();

    // The press comes through the window's peer, as the display delivers it, to whatever
    // component lies over the bin.
    const auto bin = player->getLocalPoint (&workspace, workspace.getSlotItems().back().removeButton.getCentre());
    auto* peer = player->getPeer();
    ASSERT_NE (peer, nullptr);
    const auto time = juce::Time::currentTimeMillis();
    // The first event holds the left button down. The second, 1 ms later at the same place, has no
    // modifiers, which JUCE reads as the release that completes the click.
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, bin.toFloat(),
                            juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                            juce::MouseInputSource::defaultPressure, 0.0f, time);
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, bin.toFloat(), juce::ModifierKeys(),
                            juce::MouseInputSource::defaultPressure, 0.0f, time + 1);

    // On failure the message names the component found at that point, which tells a covered bin
    // from one that ignored the press.
    EXPECT_EQ (engine().getSequenceEngine().findSequence (number)->patternSlots.size(), slots - 1)
        << "the bin removed nothing; the press reached "
        << (player->getComponentAt (bin) != nullptr ? player->getComponentAt (bin)->getName()
                                                    : juce::String ("nothing"));
    EXPECT_EQ (undoStepNames().size(), steps + 1);
    // The native window is closed here, before the fixture takes the player down.
    player->removeFromDesktop();
}
