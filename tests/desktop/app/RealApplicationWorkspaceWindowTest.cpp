/*
 * Seeds a fresh home with workspace settings, starts the real application on it and judges the
 * result from the screen. Each fixture supplies only its key and value pairs through
 * storedLayout(), and the shared prepareHome() writes them to the settings file before the program
 * starts. The tests then poll screenshots of the main window until the expected parts show, and
 * the detached case also looks up the second window by its title and checks its size.
 */
#include "desktop/controller/DesktopPlayerLayout.h"
#include "desktop/settings/DesktopSettingsStore.h"
#include "desktop/workspace/WorkspaceLayoutPersistence.h"
#include "tests/desktop/app/RealApplicationTest.h"

#include <gtest/gtest.h>

#include <map>

// The stored workspace layout in the real application: a detached layout reopens the window
// "QO Studio Workspace" beside the main window, whose header shows above a timeline without a
// lower pane; a stored embedded page of "live" or "piano" starts with that page in the lower
// pane.

using namespace qo::test;
using qo::ui::ThemeColourRole;
namespace keys = qo::desktop::workspaceLayoutKeys;

namespace real_application_workspace_window_test
{
/** The application starting with the given settings in its fresh home. */
class RealApplicationWithLayout : public RealApplicationTest
{
protected:
    virtual std::map<juce::String, juce::String> storedLayout() const = 0;

    // The application runs in another process and sees these values only through the file, so they
    // must be on disk when this returns. ASSERT_TRUE needs a function returning void, as this one
    // does.
    void prepareHome (const juce::File& home) override
    {
        const auto productFolder = home.getChildFile (".config").getChildFile ("QO Studio");
        juce::PropertiesFile settings (qo::desktop::DesktopSettingsStore::makeOptions (productFolder));

        for (const auto& [key, value] : storedLayout())
            settings.setValue (key, value);

        ASSERT_TRUE (settings.save()) << settings.getFile().getFullPathName();
    }
};

class RealApplicationDetachedWorkspace : public RealApplicationWithLayout
{
    std::map<juce::String, juce::String> storedLayout() const override
    {
        // The last two numbers of the bounds are the width and height the test expects of the
        // window, 1000 by 640; a change here must be made there too.
        return {{keys::detached, "1"}, {keys::detachedBounds, "40,60,1000,640"}, {keys::leftPage, "live"}};
    }
};

class RealApplicationEmbeddedLivePage : public RealApplicationWithLayout
{
    std::map<juce::String, juce::String> storedLayout() const override { return {{keys::embeddedPage, "live"}}; }
};

class RealApplicationEmbeddedPianoPage : public RealApplicationWithLayout
{
    std::map<juce::String, juce::String> storedLayout() const override { return {{keys::embeddedPage, "piano"}}; }
};

// The id of the first window with exactly this title, or empty when the tool gives no result. The
// search prints one id a line, so only the text before the first line break is kept; the anchors
// keep longer titles from matching.
juce::String findWorkspaceWindow()
{
    return runTool ({"xdotool", "search", "--name", "^QO Studio Workspace$"})
        .value_or ("")
        .trim()
        .upToFirstOccurrenceOf ("\n", false, false);
}
} // namespace real_application_workspace_window_test

using namespace real_application_workspace_window_test;

TEST_F (RealApplicationDetachedWorkspace, AStoredDetachedLayoutOpensTheWorkspaceWindowBesideTheHeader)
{
    const auto headerBackground = themeColour (ThemeColourRole::headerBackground);
    const auto headerBorder = themeColour (ThemeColourRole::headerBorder);

    // The callback returns an empty string once the picture is right, otherwise what it saw
    // instead.
    const auto shown = waitForWindowShowing (
        [&] (juce::Rectangle<int> shownWindow, const Screenshot& shot) -> juce::String
        {
            const auto player = shownWindow.withTrimmedTop (menuBarHeight);
            // The layout is computed for a player at the origin, then moved by the player's
            // position to match the screenshot's coordinates.
            const auto header =
                qo::desktop::computeDesktopPlayerLayout (player.withZeroOrigin(), 0.5f, true, false).window.headerArea +
                player.getPosition();
            const juce::Point<int> probe (header.getX() + 30, header.getY() + 3);

            if (shot.at (probe.x, probe.y) != headerBackground)
                return "header background " + shot.at (probe.x, probe.y).toString();

            // getBottom() is one past the last row: a header at y 30 with height 40 ends at 70, so
            // its line is read at 69.
            return shot.at (probe.x, header.getBottom() - 1) == headerBorder
                       ? juce::String()
                       : "header line " + shot.at (probe.x, header.getBottom() - 1).toString();
        });
    ASSERT_TRUE (shown.has_value()) << "the header never showed: " << lastSeen;

    juce::String workspaceWindow;

    // The second window may appear later than the header, so it is looked for up to 600 times with
    // 50 ms between, about 30 seconds of sleep at most; a found id ends the loop without another
    // sleep.
    for (int attempt = 0; attempt < 600 && workspaceWindow.isEmpty(); ++attempt)
        if ((workspaceWindow = findWorkspaceWindow()).isEmpty())
            juce::Thread::sleep (50);

    ASSERT_TRUE (workspaceWindow.isNotEmpty()) << "no window \"QO Studio Workspace\"";
    EXPECT_EQ (windowGeometry (workspaceWindow).getWidth(), 1000);
    EXPECT_EQ (windowGeometry (workspaceWindow).getHeight(), 640);
}

TEST_F (RealApplicationEmbeddedLivePage, AStoredEmbeddedPageStartsOnThatPage)
{
    const auto shown = waitForWindowShowing ([this] (juce::Rectangle<int> shownWindow, const Screenshot& shot)
                                             { return whatTheLivePageLacks (shot, shownWindow); });
    EXPECT_TRUE (shown.has_value()) << "the lower pane never showed the live page: " << lastSeen;
}

TEST_F (RealApplicationEmbeddedPianoPage, AStoredEmbeddedPianoPageStartsOnThePianoRoll)
{
    const auto shown = waitForWindowShowing ([this] (juce::Rectangle<int> shownWindow, const Screenshot& shot)
                                             { return whatThePianoPageLacks (shot, shownWindow); });
    EXPECT_TRUE (shown.has_value()) << "the lower pane never showed the piano page: " << lastSeen;
}
