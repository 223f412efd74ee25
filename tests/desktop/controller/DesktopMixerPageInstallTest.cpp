#include "desktop/controller/DesktopMixerPageInstall.h"
#include "desktop/mixer/DesktopMixerWorkspace.h"
#include "desktop/undo/DesktopUndoSteps.h"
#include "tests/desktop/controller/ControllerTestFixture.h"
#include "tests/desktop/mixer/MixerTestProject.h"
#include "tests/support/UiEvents.h"

// The MIXER page as the controller installs it: a fader drag is one undo step that one undo
// takes back whole, and a rebuild in the middle of a drag closes that drag's step so that the
// next gesture is a step of its own.

namespace qo::desktop::test
{

namespace desktop_mixer_page_install_test
{
    struct ControllerMixerPage : ControllerFixture
    {
        DesktopMixerWorkspace* showMixer()
        {
            open();
            auto& c = controller();
            EXPECT_TRUE (session().setPadSource (
                qo::test::kickPad, domain::PadTrackSource::fromAudioSample (qo::test::sampleNamed ("Kick"))));
            loadSteps = steps().size();
            auto* page = dynamic_cast<DesktopMixerWorkspace*> (c.getLowerWorkspaceHost().getPage (Page::mixer));
            EXPECT_NE (page, nullptr) << "the controller installs the page";
            EXPECT_TRUE (c.showWorkspacePage (Page::mixer));
            return page;
        }

        std::vector<juce::String> steps() { return controller().getUndoHistory().getUndoStepNames(); }

        /** The steps after loading the pad. */
        std::vector<juce::String> mixerSteps()
        {
            const auto all = steps();
            return {all.begin() + static_cast<std::ptrdiff_t> (std::min (loadSteps, all.size())), all.end()};
        }

        std::size_t loadSteps = 0;
    };
} // namespace desktop_mixer_page_install_test

using namespace desktop_mixer_page_install_test;

TEST_F (ControllerMixerPage, AFaderDragIsOneStepThatOneUndoTakesBack)
{
    auto* page = showMixer();
    ASSERT_NE (page, nullptr);
    ASSERT_TRUE (page->isVisible());
    ASSERT_FALSE (page->getStrips().empty());
    auto& group = *page->getStrips().front();
    EXPECT_EQ (group.getStripName(), "GROUP A");

    // 0.1 dB per pixel with Shift: 60 px down is -6 dB.
    const auto from = group.getLayout().fader.getCentre().toFloat();
    qo::test::dragFromTo (group, from, from + juce::Point<float> (0.0f, 60.0f), 12,
                          juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);
    qo::test::drainPostedMessages();

    EXPECT_NEAR (groupLevel(), -6.0, 1.0e-4);
    EXPECT_EQ (mixerSteps(), std::vector<juce::String> ({"Change VOLUME for GROUP A"}));
    ASSERT_TRUE (controller().getUndoSteps().undo());
    EXPECT_EQ (groupLevel(), 0.0);
}

TEST_F (ControllerMixerPage, ARebuildDuringADragClosesItsStepSoTheNextGestureIsItsOwn)
{
    auto* page = showMixer();
    ASSERT_NE (page, nullptr);
    juce::Component::SafePointer<DesktopChannelStripComponent> group (page->getStrips().front().get());
    const auto from = group->getLayout().fader.getCentre().toFloat();
    const auto shift = juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier;
    qo::test::pressAt (*group, from, shift);
    qo::test::dragAt (*group, from, from + juce::Point<float> (0.0f, 30.0f), shift);

    // A tool call (or an undo) changes the selection in the middle of the drag: every strip is
    // rebuilt, the dragged one with them.
    ASSERT_TRUE (session().selectPadTrack (domain::PadTrackId::fromGroupAndPad (2, 4)));
    ASSERT_TRUE (group == nullptr);
    EXPECT_NEAR (groupLevel(), -3.0, 1.0e-4);
    EXPECT_EQ (mixerSteps(), std::vector<juce::String> ({"Change VOLUME for GROUP A"}));

    auto& rebuilt = *page->getStrips().front();
    const auto pan = rebuilt.getLayout().pan.getCentre().toFloat();
    qo::test::dragFromTo (rebuilt, pan, pan + juce::Point<float> (20.0f, 0.0f), 4);
    qo::test::drainPostedMessages();

    EXPECT_EQ (mixerSteps(), std::vector<juce::String> ({"Change VOLUME for GROUP A", "Change PAN for GROUP A"}));
    ASSERT_TRUE (controller().getUndoSteps().undo());
    EXPECT_EQ (session().findGroup (1)->mix().pan, 0.0);
    EXPECT_NEAR (groupLevel(), -3.0, 1.0e-4);
}

} // namespace qo::desktop::test
