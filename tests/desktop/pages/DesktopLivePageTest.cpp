/*
 * The test puts the player inside a plain parent component, opens the page through the controller
 * and then works it with simulated mouse events. Results are read back from the engine's live
 * effect rack state, so the checks follow a press from the page into the engine. The pad press
 * comes first, and the effect choice then changes the type of the same slot 0.
 */
#include "desktop/pages/DesktopLivePage.h"

#include "desktop/live/EffectSelectionModal.h"
#include "desktop/live/LivePad.h"
#include "tests/desktop/controller/ControllerTestFixture.h"
#include "tests/support/UiEvents.h"

// The LIVE page as the controller installs it in the lower workspace: it gets the controller's
// engine, plays its rack, and its effect chooser covers the whole player.

using qo::audio::live::LiveEffectType;
using qo::desktop::DesktopLivePage;
using qo::desktop::Page;
using LivePageInTheController = qo::desktop::test::ControllerFixture;

TEST_F (LivePageInTheController, PlaysTheEnginesRackAndChoosesOverTheWholePlayer)
{
    open();
    juce::Component window; // stands for the main window, whose content is the player
    window.setBounds (0, 0, 1280, 820);
    // The offset of 20 makes the player's bounds in the window differ from its local bounds, so a
    // chooser placed in window coordinates would fail the bounds check.
    player->setBounds (0, 20, 1280, 800);
    window.addAndMakeVisible (*player);

    auto& host = controller().getLowerWorkspaceHost();
    auto* page = dynamic_cast<DesktopLivePage*> (host.getPage (Page::live));
    ASSERT_NE (page, nullptr);
    ASSERT_TRUE (controller().showWorkspacePage (Page::live));
    EXPECT_TRUE (page->isVisible());
    EXPECT_EQ (page->getName(), "LIVE");

    auto& live = page->getWorkspace();
    EXPECT_EQ (live.getAuditionEngine(), &engine());
    EXPECT_EQ (live.getBounds(), page->getLocalBounds());
    EXPECT_EQ (engine().getLiveEffectRackState().slots[3].type, LiveEffectType::beatRepeat);

    auto& pad = live.getPad (0);
    const auto field = pad.xyArea();
    qo::test::pressAt (pad, field.getCentre().toFloat());
    EXPECT_TRUE (engine().getLiveEffectRackState().slots[0].enabled);
    qo::test::releaseAt (pad, field.getCentre().toFloat());
    EXPECT_FALSE (engine().getLiveEffectRackState().slots[0].enabled);

    live.showEffectSelection (0);
    auto& chooser = live.getEffectSelectionModal();
    EXPECT_EQ (chooser.getParentComponent(), player.get());
    EXPECT_EQ (chooser.getBounds(), player->getLocalBounds());
    qo::test::click (*chooser.getRows()[9]);
    EXPECT_EQ (engine().getLiveEffectRackState().slots[0].type, LiveEffectType::dubDelay);
    EXPECT_EQ (chooser.getParentComponent(), nullptr);

    // The window is local while the player belongs to the fixture, so the player is taken out
    // before the window goes.
    window.removeChildComponent (player.get());
}
