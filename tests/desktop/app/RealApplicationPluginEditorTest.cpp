#include "desktop/plugins/PluginEditorWindow.h"
#include "desktop/undo/UndoHistoryModalLayout.h"
#include "tests/desktop/app/ApplicationOnJack.h"
#include "tests/desktop/plugins/PluginFixtures.h"

#include <gtest/gtest.h>

// The real application with the gain fixture on group A: a click on the insert row of the pads
// page's group strip opens the plug-in's own editor in a window of its own, centred, the
// editor's size plus the title strip (at least the window's minimum), its title shown. A drag
// on the fixture's knob (real X events reach the plug-in's embedded window) becomes one undo
// step the history lists; Edit > Undo sets the knob back and Redo forward, as its pixels show;
// Close takes the window away.

using namespace qo::test;
using namespace qo::desktop::test;

namespace
{
using qo::desktop::PluginEditorWindow;

constexpr int fixtureEditorWidth = 240;
constexpr int fixtureEditorHeight = 200;

/** The visible top-level window of that exact name, or empty. */
juce::String findVisibleWindowNamed (const juce::String& name)
{
    return runTool (commandLine ("xdotool", "search", "--onlyvisible", "--name", "^" + name + "$"))
        .value_or ("")
        .trim()
        .upToFirstOccurrenceOf ("\n", false, false);
}

/** Waits within a generous bound until `done` holds. */
bool waitUntil (const std::function<bool()>& done)
{
    return waitFor (done, std::chrono::seconds (60));
}

/** True when some pixel of `area` of the shot is not `background`. */
bool drawsSomethingIn (const Screenshot& shot, juce::Rectangle<int> area, juce::Colour background)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (shot.at (x, y) != background)
                return true;

    return false;
}
} // namespace

TEST (RealApplicationPluginEditor, AnInsertRowOpensTheEditorWhoseKnobDragIsOneUndoStep)
{
    if (const auto why = whySoundCannotBeTested (findApplicationExecutable()); why.isNotEmpty())
        GTEST_SKIP() << why;

    if (const auto why = whyPluginFixturesAreMissing(); why.isNotEmpty())
        GTEST_SKIP() << why;

    ApplicationOnJack application (ApplicationOnJack::sampleRate / 4);
    application.prepareHome = [] (const juce::File& home)
    { installFixture (gainFixtureBundle, "QoGainFixture", home.getChildFile (".vst3")); };
    application.editProject = [] (qo::runtime::ProjectSession& session, const juce::File& home)
    {
        auto plugin = scanFixture (home.getChildFile (".vst3/QoGainFixture.vst3"));
        plugin.stateBase64 = gainFixtureStateAt (plugin, 0.5f);
        return plugin.isValid() && ! plugin.stateBase64.empty() &&
               session.addExternalPluginInsert (qo::runtime::MixerInsertTarget::forGroup (1), plugin);
    };
    ASSERT_EQ (application.start(), "");
    ASSERT_TRUE (application.loadRecentProject()) << "the project never loaded";

    auto& places = application.places;
    const auto& windowId = application.windowId;
    const auto insertList = qo::desktop::layoutChannelStrip (places.padsStrip (false).withZeroOrigin(),
                                                             qo::desktop::ChannelStripKind::group, false)
                                .insertList +
                            places.padsStrip (false).getPosition();
    ASSERT_FALSE (insertList.isEmpty());

    // The first row of the list, left of its remove button.
    ASSERT_TRUE (clickAt (windowId, insertList.getTopLeft() + juce::Point<int> (10, 7)));
    juce::String editorId;
    ASSERT_TRUE (waitUntil ([&] { return (editorId = findVisibleWindowNamed ("QoGainFixture")).isNotEmpty(); }))
        << application.application->logFile().loadFileAsString();

    // Centred on the 1280 x 1024 screen (no window manager moves it): the editor's size plus
    // the strip, here the window's minimum, as the fixture's editor is smaller.
    juce::Rectangle<int> editorWindow;
    ASSERT_TRUE (waitUntil (
        [&]
        {
            editorWindow = windowGeometry (editorId);
            return editorWindow.getHeight() == PluginEditorWindow::minimumHeight;
        }))
        << editorWindow.toString();
    EXPECT_EQ (editorWindow, juce::Rectangle<int> (PluginEditorWindow::minimumWidth, PluginEditorWindow::minimumHeight)
                                 .withCentre ({640, 512}));

    // The strip names the plug-in between Close and BYPASS (inside the strip's outline).
    const auto title = juce::Rectangle<int> (54, 6, PluginEditorWindow::minimumWidth - 54 - 206,
                                             PluginEditorWindow::stripHeight - 12) +
                       editorWindow.getPosition();
    const auto strip = themeColour (qo::ui::ThemeColourRole::desktopTransportFooterBackground);
    ASSERT_TRUE (waitUntil (
        [&]
        {
            const auto shot = takeScreenshot (title);
            return shot.has_value() && drawsSomethingIn (*shot, title, strip);
        }))
        << "the editor window shows no title";

    // The fixture's knob fills its editor less 20 pixels all round.
    const auto knob = juce::Rectangle<int> (fixtureEditorWidth, fixtureEditorHeight).reduced (20) +
                      editorWindow.getPosition() + juce::Point<int> (0, PluginEditorWindow::stripHeight);
    std::optional<Screenshot> before;
    ASSERT_TRUE (waitUntil (
        [&]
        {
            auto shot = takeScreenshot (knob);
            const auto settled = shot.has_value() && before.has_value() && shot->sameAs (*before);
            before = std::move (shot);
            return settled && drawsSomethingIn (*before, knob, before->at (knob.getX(), knob.getY()));
        }))
        << "the fixture's editor never drew its knob";

    const auto centre = knob.getCentre();
    ASSERT_TRUE (runTool (commandLine ("xdotool", "mousemove", centre.x, centre.y, "mousedown", "1")));

    for (int step = 0; step < 6; ++step)
        ASSERT_TRUE (runTool (commandLine ("xdotool", "mousemove_relative", "--", "0", "-10")));

    // The pointer leaves the knob before the turned knob is taken: no hover changes the picture.
    ASSERT_TRUE (runTool (commandLine ("xdotool", "mouseup", "1", "mousemove", "1000", "5")));
    std::optional<Screenshot> dragged;
    ASSERT_TRUE (waitUntil (
        [&]
        {
            auto shot = takeScreenshot (knob);
            const auto settled = shot.has_value() && dragged.has_value() && shot->sameAs (*dragged);
            dragged = std::move (shot);
            return settled && ! dragged->sameAs (*before);
        }));

    // View > History lists the drag as one step (the history shows it as soon as it is recorded).
    auto walked = walkMenuBar (windowId, places.window, places.menuBarHeight, keysChoosingViewItem ("History"));
    ASSERT_TRUE (walked.isEmpty()) << walked;
    const auto player = places.window.withTrimmedTop (places.menuBarHeight);
    const auto list =
        qo::desktop::computeUndoHistoryModalLayout (player.getWidth(), player.getHeight()).list + player.getPosition();
    const auto rowHeight = qo::desktop::UndoHistoryModalLayout::rowHeight;
    const auto listBackground = themeColour (qo::ui::ThemeColourRole::appBackground);
    const auto listed = waitForScreen (places.window,
                                       [&] (const Screenshot& shot)
                                       {
                                           const auto first = list.withHeight (rowHeight).reduced (4);
                                           // Left of the editor's window, which lies over the list.
                                           auto second = first.translated (0, rowHeight);
                                           second.setRight (std::min (second.getRight(), editorWindow.getX()));
                                           return drawsSomethingIn (shot, first, listBackground) &&
                                                  ! drawsSomethingIn (shot, second, listBackground);
                                       });
    ASSERT_TRUE (listed.has_value()) << "the history never listed exactly one step";

    // Edit > Undo (the first item), then Edit > Redo (the first one enabled then).
    walked = walkMenuBar (windowId, places.window, places.menuBarHeight, {"Right", "Down", "Return"});
    ASSERT_TRUE (walked.isEmpty()) << walked;
    // The knob set back by the plug-in's own parameter path may differ from its first drawing
    // in a few edge pixels; it must be far nearer the first drawing than the turned one.
    const auto drawnLike = [&] (const Screenshot& shot, const Screenshot& target)
    {
        const auto turned = before->differingPixelsIn (*dragged, knob);
        return shot.differingPixelsIn (target, knob) * 20 < turned;
    };
    EXPECT_TRUE (waitForScreen (knob, [&] (const Screenshot& shot) { return drawnLike (shot, *before); }).has_value())
        << "Edit > Undo did not set the knob back";

    walked = walkMenuBar (windowId, places.window, places.menuBarHeight, {"Right", "Down", "Return"});
    ASSERT_TRUE (walked.isEmpty()) << walked;
    EXPECT_TRUE (waitForScreen (knob, [&] (const Screenshot& shot) { return drawnLike (shot, *dragged); }).has_value())
        << "Edit > Redo did not turn the knob again";

    // Close, in the strip's top left: hidden at once, destroyed on the host's next tick.
    ASSERT_TRUE (clickAt (editorId, {24, 22}));
    EXPECT_TRUE (waitUntil ([] { return findVisibleWindowNamed ("QoGainFixture").isEmpty(); }));
    auto& running = *application.application;
    EXPECT_TRUE (running.waitForFileContaining (running.logFile(), "editor window close destroy done effect="));

    const auto log = running.logFile().loadFileAsString();
    EXPECT_TRUE (log.contains ("external editor result effect=")) << log;
    EXPECT_FALSE (log.contains ("editor window create exception")) << log;

    EXPECT_EQ (whyItDidNotEndCleanly (running), "");
}
