#include "desktop/overlays/CrashRecoveryOverlayLayout.h"
#include "tests/desktop/app/RealApplicationTest.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <csignal>

// A run killed outright leaves its session marker "running"; the next start of the real
// application finds it and shows the crash recovery prompt over the whole player, once, naming
// the killed run.

using namespace qo::test;

using RealApplicationCrashRecovery = RealApplicationTest;

TEST_F (RealApplicationCrashRecovery, AfterSigkillTheNextStartShowsThePromptForTheKilledRun)
{
    const auto product = application->productFolder();
    const auto marker = product.getChildFile ("Diagnostics/sessions/current-session.json");
    ASSERT_TRUE (application->waitForFileContaining (marker, "\"status\": \"running\""))
        << "the first run never wrote its session marker";

    const auto killedId = juce::JSON::parse (marker.loadFileAsString())["sessionId"].toString();
    ASSERT_TRUE (killedId.isNotEmpty());

    ASSERT_EQ (::kill (application->pid, SIGKILL), 0);
    ASSERT_TRUE (application->waitForExit().has_value());

    // The next start in a home holding what the killed run left behind.
    const auto executable = findApplicationExecutable();
    application = std::make_unique<RunningApplication> (
        executable, std::vector<std::string>{}, scoped->display.name.toStdString(),
        [&product] (const juce::File& home)
        { ASSERT_TRUE (product.copyDirectoryTo (RunningApplication::productFolderIn (home))); });
    ASSERT_GT (application->pid, 0);
    windowId = waitForMainWindow (*application);
    ASSERT_TRUE (windowId.isNotEmpty()) << "after the restart, " << whyTheMainWindowNeverAppeared (*application);

    // The prompt's panel and its report box where their layout puts them in the player.
    const auto panelFill = themeColour (qo::ui::ThemeColourRole::modalBackground);
    const auto boxFill =
        panelFill.overlaidWith (theme.getColour (qo::ui::ThemeColourRole::appBackground).withAlpha (0.34f));

    const auto promptLacks = [&] (juce::Rectangle<int> shown, const Screenshot& shot) -> juce::String
    {
        const auto player = shown.withTrimmedTop (menuBarHeight);
        const auto layout = qo::desktop::computeCrashRecoveryOverlayLayout (player.withZeroOrigin());
        const auto panelProbe = layout.panel.getTopLeft() + juce::Point<int> (12, 12) + player.getPosition();
        const auto boxProbe =
            juce::Point<int> (layout.reportBox.getX() + 8, layout.reportBox.getCentreY()) + player.getPosition();
        const auto panel = shot.at (panelProbe.x, panelProbe.y);
        const auto box = shot.at (boxProbe.x, boxProbe.y);

        if (nearColour (panel, panelFill) && nearColour (box, boxFill))
            return {};

        return "panel " + panel.toString() + " box " + box.toString() + " (expected " + panelFill.toString() + " and " +
               boxFill.toString() + ")";
    };

    const auto shown = waitForWindowShowing (promptLacks);
    ASSERT_TRUE (shown.has_value()) << "the crash recovery prompt never showed: " << lastSeen;

    // The new run reported the killed one, once, by its id.
    const auto log = application->logFile().loadFileAsString();
    EXPECT_TRUE (log.contains ("  previousSessionId=" + killedId)) << log;
    int reports = 0;
    for (const auto& line : juce::StringArray::fromLines (log))
        reports += line == "QO Studio diagnostics: previous session did not exit cleanly" ? 1 : 0;
    EXPECT_EQ (reports, 1) << log;

    ASSERT_EQ (::kill (application->pid, SIGTERM), 0);
    const auto exitCode = application->waitForExit();
    ASSERT_TRUE (exitCode.has_value());
    EXPECT_EQ (*exitCode, 0);
}
