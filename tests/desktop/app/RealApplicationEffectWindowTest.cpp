#include "desktop/mixer/DesktopInsertEffectEditorModal.h"
#include "desktop/mixer/MixerPageLayout.h"
#include "desktop/undo/DesktopUndoHistoryModal.h"
#include "desktop/undo/UndoHistoryModalLayout.h"
#include "runtime/MixerInsertTarget.h"
#include "tests/desktop/app/ApplicationOnJack.h"
#include "tests/support/ColourMatch.h"

#include <gtest/gtest.h>

// The real application with a Comp insert on group A: on the MIXER page a click on the insert
// row of GROUP A's strip opens the internal effect's own window, centred, 560 x 372. Dragged by
// its header out of the history's way, its THRESHOLD knob turned 60 px up is one undo step that
// View > History lists by name; Edit > Undo sets the knob back; Close hides the window.

using namespace qo::test;

namespace
{
using EffectWindow = qo::desktop::DesktopInsertEffectEditorModal::InternalEffectEditorWindow;

/** The visible top-level window of that exact name, or empty. */
juce::String findVisibleWindowNamed (const juce::String& name)
{
    return runTool (commandLine ("xdotool", "search", "--onlyvisible", "--name", "^" + name + "$"))
        .value_or ("")
        .trim()
        .upToFirstOccurrenceOf ("\n", false, false);
}

bool waitUntil (const std::function<bool()>& done)
{
    return waitFor (done, std::chrono::seconds (60));
}

/** Two screenshots of the area alike, different from `unlike` when given; the last one. */
std::optional<Screenshot> settledShot (juce::Rectangle<int> area, const Screenshot* unlike = nullptr)
{
    std::optional<Screenshot> previous;
    return waitForScreen (area,
                          [&] (const Screenshot& shot)
                          {
                              const auto settled = previous.has_value() && shot.sameAs (*previous) &&
                                                   (unlike == nullptr || ! shot.sameAs (*unlike));
                              previous = shot;
                              return settled;
                          });
}
} // namespace

TEST (RealApplicationEffectWindow, AMixerInsertRowOpensTheCompWindowWhoseKnobDragIsOneNamedStep)
{
    if (const auto why = whySoundCannotBeTested (findApplicationExecutable()); why.isNotEmpty())
        GTEST_SKIP() << why;

    ApplicationOnJack application (ApplicationOnJack::sampleRate / 4);
    application.editProject = [] (qo::runtime::ProjectSession& session, const juce::File&) {
        return session.addInsertEffect (qo::runtime::MixerInsertTarget::forGroup (1),
                                        qo::domain::InsertEffectType::comp);
    };
    ASSERT_EQ (application.start(), "");
    ASSERT_TRUE (application.loadRecentProject()) << "the project never loaded";

    // MIXER (the mode bar's sixth button); GROUP A is the row's first strip.
    const auto& places = application.places;
    const auto& windowId = application.windowId;
    const auto pane = places.inWindow (places.playerLayout().lowerPaneArea);
    const auto paneShot = takeScreenshot (pane + places.window.getPosition());
    ASSERT_TRUE (paneShot.has_value());
    ASSERT_TRUE (clickAt (windowId, places.inWindow (places.playerLayout().footerButtonAreas[5]).getCentre()));
    ASSERT_TRUE (settledShot (pane + places.window.getPosition(), &*paneShot).has_value())
        << "the mixer page did not show";

    const auto page = qo::desktop::layoutMixerPage (pane.withZeroOrigin(), 1);
    const auto stripArea = page.strip (0) + page.viewport.getPosition() + pane.getPosition();
    const auto insertList =
        qo::desktop::layoutChannelStrip (stripArea.withZeroOrigin(), qo::desktop::ChannelStripKind::group, false)
            .insertList +
        stripArea.getPosition();
    ASSERT_FALSE (insertList.isEmpty());
    ASSERT_TRUE (clickAt (windowId, insertList.getTopLeft() + juce::Point<int> (10, 7)));

    // The window of the group's insert: centred on the 1280 x 1024 screen (no window manager
    // moves it).
    juce::String effectId;
    ASSERT_TRUE (waitUntil ([&] { return (effectId = findVisibleWindowNamed ("GROUP")).isNotEmpty(); }))
        << application.application->logFile().loadFileAsString();
    const auto centred =
        juce::Rectangle<int> (EffectWindow::windowWidth, EffectWindow::windowHeight).withCentre ({640, 512});
    juce::Rectangle<int> effectWindow;
    ASSERT_TRUE (waitUntil ([&] { return (effectWindow = windowGeometry (effectId)) == centred; }))
        << effectWindow.toString();

    // Dragged by its header down to just below where the history lists its steps.
    const auto player = places.player() + places.window.getPosition();
    const auto listOnScreen =
        qo::desktop::computeUndoHistoryModalLayout (player.getWidth(), player.getHeight()).list + player.getPosition();
    const juce::Point<int> offset (0, listOnScreen.getBottom() + 4 - centred.getY());
    ASSERT_LE (listOnScreen.getBottom() + 4 + 261, 1024) << "the knobs would leave the screen";
    ASSERT_TRUE (dragOnScreen (effectWindow.getPosition() + juce::Point<int> (200, 22),
                               effectWindow.getPosition() + juce::Point<int> (200, 22) + offset, 6));
    ASSERT_TRUE (waitUntil ([&] { return (effectWindow = windowGeometry (effectId)) == centred + offset; }))
        << effectWindow.toString();

    // THRESHOLD, the Comp's first knob, 96 px square at (18, 165) of the window; at 0.0 dB it
    // sits at its lowest, and 60 px up take it half way.
    const auto knob = juce::Rectangle<int> (18, 165, 96, 96) + effectWindow.getPosition();
    const auto before = settledShot (knob);
    ASSERT_TRUE (before.has_value());
    ASSERT_TRUE (dragOnScreen (knob.getCentre(), knob.getCentre() - juce::Point<int> (0, 60), 6));
    // The pointer leaves the knob before the turned knob is taken: no hover changes the picture.
    ASSERT_TRUE (runTool (commandLine ("xdotool", "mousemove", "1000", "5")));
    const auto turned = settledShot (knob, &*before);
    ASSERT_TRUE (turned.has_value()) << "the knob did not turn";

    // View > History lists the one step by name, as the modal draws it in-process.
    auto walked = walkMenuBar (windowId, places.window, places.menuBarHeight, keysChoosingViewItem ("History"));
    ASSERT_TRUE (walked.isEmpty()) << walked;
    // The list drawn in-process with that one step, and with a wrong name in its place: the
    // screen must match the first far closer than the two differ from each other.
    qo::ui::ThemeSettings modalTheme;
    qo::desktop::DesktopUndoHistoryModal modal (modalTheme);
    modal.setBounds (player.withZeroOrigin());
    const auto drawHistory = [&] (const juce::String& step)
    {
        modal.showSteps ({step});
        juce::Image image (juce::Image::RGB, player.getWidth(), player.getHeight(), true);
        juce::Graphics g (image);
        modal.paintEntireComponent (g, false);
        return image;
    };
    const auto wrong = drawHistory ("Change RATIO for Comp insert");
    const auto expected = drawHistory ("Change THRESHOLD for Comp insert");

    const auto list = modal.getLayout().list;
    ASSERT_LT (list.getBottom() + player.getY(), effectWindow.getY()) << "the effect window hides the list";
    const auto differingFrom = [&] (const auto& colourAt)
    {
        auto count = 0;

        for (int y = list.getY(); y < list.getBottom(); ++y)
            for (int x = list.getX(); x < list.getRight(); ++x)
                count += nearColour (colourAt (x, y), expected.getPixelAt (x, y)) ? 0 : 1;

        return count;
    };
    const auto nameDifference = differingFrom ([&] (int x, int y) { return wrong.getPixelAt (x, y); });
    ASSERT_GT (nameDifference, 40) << "the two names draw alike";
    auto lastDiffering = -1;
    const auto listed =
        waitForScreen (player,
                       [&] (const Screenshot& shot)
                       {
                           lastDiffering = differingFrom ([&] (int x, int y)
                                                          { return shot.at (player.getX() + x, player.getY() + y); });
                           return lastDiffering * 4 < nameDifference;
                       });
    EXPECT_TRUE (listed.has_value())
        << "the history list differs from one step \"Change THRESHOLD for Comp insert\" in " << lastDiffering
        << " pixels (a wrong name: " << nameDifference << ")";

    // Close the history, then Edit > Undo (its first item): the knob is drawn as before.
    const auto closeHistory = places.inWindow (modal.getLayout().closeButton).getCentre();
    ASSERT_TRUE (clickAt (windowId, closeHistory));
    walked = walkMenuBar (windowId, places.window, places.menuBarHeight, {"Right", "Down", "Return"});
    ASSERT_TRUE (walked.isEmpty()) << walked;
    // Far nearer its first drawing than the turned one (a few edge pixels may differ).
    const auto turnedPixels = before->differingPixelsIn (*turned, knob);
    EXPECT_TRUE (waitForScreen (knob, [&] (const Screenshot& shot)
                                { return shot.differingPixelsIn (*before, knob) * 20 < turnedPixels; })
                     .has_value())
        << "Edit > Undo did not set the knob back";

    // Close, the header's first button: the window is hidden.
    ASSERT_TRUE (clickAt (effectId, {24, 22}));
    EXPECT_TRUE (waitUntil ([] { return findVisibleWindowNamed ("GROUP").isEmpty(); }));
    // The project changed, so a termination signal would ask the quit question (the project
    // flows' tests answer it); the running application is ended with the test.
}
