/*
 * Opens real main windows on the desktop with settings kept in a temporary folder, and checks how
 * bounds travel between the window and the stored text, how the menu bar follows the player, and
 * how keys reach the controller. The settings must be configured before a window is built, because
 * the window reads its bounds from them; the fixture's constructor sees to that. Tests that need a
 * certain display size skip themselves on a smaller one.
 */
#include "desktop/app/MainWindow.h"

#include "desktop/app/MainWindowBounds.h"
#include "desktop/controller/DesktopPlayerComponent.h"
#include "desktop/controller/DesktopPlayerComponentImpl.h"
#include "desktop/diagnostics/DesktopDiagnosticsService.h"
#include "desktop/settings/DesktopSettingsStore.h"
#include "ui/theme/ThemeSettings.h"

#include <gtest/gtest.h>

namespace main_window_test
{
struct WindowFixture : ::testing::Test
{
    // The members are built in this order and depend on it: `productFolder` comes from `root`, and
    // `diagnostics` is given `productFolder`.
    juce::File root = juce::File::createTempFile ("main-window");
    juce::File productFolder = root.getChildFile ("QO Studio");
    juce::ApplicationProperties properties;
    qo::desktop::DesktopDiagnosticsService diagnostics{qo::desktop::DesktopDiagnosticsEnvironment{productFolder, {}}};

    WindowFixture() { qo::desktop::DesktopSettingsStore::configure (properties, productFolder); }
    ~WindowFixture() override
    {
        // The settings files are closed first, so that anything still to be saved is written
        // before the folder is deleted.
        properties.closeFiles();
        root.deleteRecursively();
    }

    juce::String storedBounds() { return properties.getUserSettings()->getValue (qo::desktop::MainWindow::boundsKey); }

    juce::Rectangle<int> primaryArea() const { return qo::ui::collectDisplayUserAreas().getFirst(); }

    // A rectangle inside the primary display's user area, at least 900 x 600.
    juce::Rectangle<int> insidePrimary() const
    {
        const auto area = primaryArea();
        // On an area of 1920 x 1040 this gives 1880 x 980, ending 30 px before the right edge and
        // 40 px before the bottom. The lower limits match the window's minimum size, so on a small
        // display the result can stick out; the caller checks for that.
        return {area.getX() + 10, area.getY() + 20, juce::jmax (900, area.getWidth() - 40),
                juce::jmax (600, area.getHeight() - 60)};
    }
};
} // namespace main_window_test

using namespace main_window_test;

TEST_F (WindowFixture, OpensVisibleWithTheProductTitleLimitsAndThePlayerAsContent)
{
    qo::desktop::MainWindow window (properties, diagnostics);

    EXPECT_EQ (window.getName(), "QO Studio");
    EXPECT_TRUE (window.isUsingNativeTitleBar());
    EXPECT_TRUE (window.isResizable());
    EXPECT_TRUE (window.isVisible());
    EXPECT_TRUE (window.isOnDesktop());

    auto* constrainer = window.getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_EQ (constrainer->getMinimumWidth(), 900);
    EXPECT_EQ (constrainer->getMinimumHeight(), 600);
    EXPECT_EQ (constrainer->getMaximumWidth(), 8192);
    EXPECT_EQ (constrainer->getMaximumHeight(), 8192);

    ASSERT_NE (window.getPlayer(), nullptr);
    EXPECT_EQ (window.getContentComponent(), window.getPlayer());
    // The colour comes from the player's theme, so the window and its content agree.
    EXPECT_EQ (window.getBackgroundColour(),
               window.getPlayer()->getTheme().getColour (qo::ui::ThemeColourRole::appBackground));
}

TEST_F (WindowFixture, FittingStoredBoundsAreRestoredExactly)
{
    const auto stored = insidePrimary();
    if (! primaryArea().contains (stored))
        GTEST_SKIP() << "display too small";

    // The added space is accepted when the text is read, so the bounds must still be restored.
    properties.getUserSettings()->setValue ("desktop.window.bounds", qo::ui::formatWindowBounds (stored) + " ");

    qo::desktop::MainWindow window (properties, diagnostics);
    EXPECT_EQ (window.getBounds(), stored);
}

TEST_F (WindowFixture, UnusableStoredBoundsOpenOnThePrimaryAreaAndStayStoredUntilTheWindowMoves)
{
    // The first four cannot be parsed or are too small; the last is well formed but lies far from
    // where a display is expected.
    for (const juce::String text :
         {"10,20,1200", "10,20,1200,abc", "10,20,239,800", "+,20,1200,800", "-100000,0,1280,720"})
    {
        properties.getUserSettings()->setValue ("desktop.window.bounds", text);
        {
            qo::desktop::MainWindow window (properties, diagnostics);
            EXPECT_EQ (window.getBounds(), primaryArea()) << text;
            // Opening at the fallback position must not overwrite the stored text, which is why it
            // is compared while the window is still open.
            EXPECT_EQ (storedBounds(), text);
        }
    }
}

TEST_F (WindowFixture, MovesStoreFittingBoundsOnlyAndTheFileAtOnce)
{
    const auto area = primaryArea();
    qo::desktop::MainWindow window (properties, diagnostics);

    // Exactly the minimum size of the window, so the size limits leave it unchanged.
    const juce::Rectangle<int> inside (area.getX() + 5, area.getY() + 5, 900, 600);
    if (! area.contains (inside))
        GTEST_SKIP() << "display too small";

    window.setBounds (inside);
    EXPECT_EQ (storedBounds(), qo::ui::formatWindowBounds (inside));
    // The file is read while the window is still open, which shows that a move is saved right away
    // and not only on closing.
    const auto file = productFolder.getChildFile ("QO Studio.settings");
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_TRUE (file.loadFileAsString().contains (qo::ui::formatWindowBounds (inside)));

    // With a width of 900 the window now reaches 800 px past the right edge of the area, so the
    // earlier bounds stay stored.
    window.setBounds (inside.withX (area.getRight() - 100));
    EXPECT_EQ (storedBounds(), qo::ui::formatWindowBounds (inside)) << "a window partly off the display is not stored";
}

TEST_F (WindowFixture, ClosingStoresTheFinalFittingBounds)
{
    properties.getUserSettings()->setValue ("desktop.window.bounds", "garbage");
    {
        // The window is never moved, so the new text can only be stored when it is destroyed;
        // until then the unusable one stays.
        qo::desktop::MainWindow window (properties, diagnostics);
    }
    EXPECT_EQ (storedBounds(), qo::ui::formatWindowBounds (primaryArea()));
}

TEST_F (WindowFixture, CarriesTheMenuBarAndRebuildsItWhenTheCommandStateChanges)
{
    qo::desktop::MainWindow window (properties, diagnostics);
    auto* menuBar = window.getMenuBar();
    ASSERT_NE (menuBar, nullptr);
    ASSERT_NE (window.getMenuBarComponent(), nullptr);
    EXPECT_TRUE (window.getMenuBarComponent()->isVisible());
    EXPECT_TRUE (menuBar->getRecentProjects().empty());

    auto* player = window.getPlayer();
    // Replaced after the window was built, so the menu bar learns of the project only through the
    // notification below.
    player->getMenuCommands().getRecentProjects = [] {
        return std::vector<qo::desktop::DesktopRecentProjectEntry>{{"/p/a.qostudio", juce::File ("/p/a.qostudio")}};
    };
    ASSERT_TRUE (player->onCommandStateChanged != nullptr);
    player->onCommandStateChanged();
    EXPECT_EQ (menuBar->getRecentProjects().size(), 1u);
}

TEST_F (WindowFixture, AKeyWhileNoControlHoldsTheFocusStillReachesThePlayersShortcuts)
{
    qo::desktop::MainWindow window (properties, diagnostics);
    auto& controller = window.getPlayer()->getController();
    juce::StringArray keys;
    // Stands in for the player's own shortcut handling: it records each key and claims only the
    // command key with S.
    controller.handleShortcutKey = [&] (const juce::KeyPress& key)
    {
        keys.add (key.getTextDescription());
        return key == juce::KeyPress ('s', juce::ModifierKeys::commandModifier, 0);
    };
    auto* peer = window.getPeer();
    ASSERT_NE (peer, nullptr);

    // As after a drag whose image took the focus away with it: the window's peer hands the key
    // to the window itself.
    juce::Component::unfocusAllComponents();
    ASSERT_EQ (juce::Component::getCurrentlyFocusedComponent(), nullptr);
    // The answer of the controller comes back through the peer: true for the claimed key and false
    // for the other.
    EXPECT_TRUE (peer->handleKeyPress (juce::KeyPress ('s', juce::ModifierKeys::commandModifier, 0)));
    EXPECT_FALSE (peer->handleKeyPress (juce::KeyPress ('q')));
    // Each key arrived exactly once, also the one that was not claimed.
    EXPECT_EQ (keys, juce::StringArray ({"ctrl + S", "Q"}));
}
