/*
 * Opens plug-in editor windows on an in-process host and checks their size, reuse, closing, title
 * strip, keys, drags and pin. Most tests go through show(), which loads a named test plug-in under
 * an insert id; the window is then looked up by that id in host.impl(). Closing and the end of a
 * temporary raise take effect on a timer tick, which the tests run by hand, so a step that depends
 * on either must come after runTimerTick(). Log lines captured by prefix and the call counts in
 * host.ledger show what the host did behind the window.
 */
#include "tests/desktop/plugins/InProcessPluginHost.h"
#include "tests/support/LogCapture.h"
#include "tests/support/UiEvents.h"
#include "ui/text/UiText.h"

#include <gtest/gtest.h>

namespace qo::desktop::test
{
namespace
{
    using qo::test::LogCapture;

    // The kind names the test plug-in and so picks its editor's behaviour. The default onBypass
    // accepts each change; a test that passes one returning false makes the host refuse it. The
    // last callback answers the space key.
    ExternalPluginLoadResult show (
        InProcessPluginHost& host, const std::string& id, const juce::String& kind,
        std::function<bool (bool)> onBypass = [] (bool) { return true; })
    {
        return host->showEditorForInsert (id, testPlugin (kind), false, std::move (onBypass), [] { return true; });
    }

    // The strip adds 44 to the editor's height, so 640 x 400 opens at 640 x 444. A second show of
    // the same id must return the same window object without preparing the plug-in again.
    TEST (DesktopExternalPluginHostEditors, AWindowOpensAtTheEditorsSizePlusTheStripAndIsReused)
    {
        InProcessPluginHost host;
        LogCapture log ("QO Studio VST runtime: ");

        EXPECT_EQ (show (host, "a", "Test Editor 640x400"), (ExternalPluginLoadResult{true, "PLUGIN WINDOW READY"}));
        auto* window = host.impl().findEditorWindow ("a");
        ASSERT_NE (window, nullptr);
        EXPECT_EQ (window->getWidth(), 640);
        EXPECT_EQ (window->getHeight(), 444);
        EXPECT_TRUE (window->isVisible());

        // Drops the lines of the first opening, which did prepare the plug-in, so that the counts
        // below cover the second show alone.
        log.clear();
        EXPECT_TRUE (show (host, "a", "Test Editor 640x400").loaded);
        EXPECT_EQ (host.impl().findEditorWindow ("a"), window);
        EXPECT_EQ (log.countStartingWith ("QO Studio VST runtime: editor reuse effect=a"), 1);
        EXPECT_EQ (log.countStartingWith ("QO Studio VST runtime: prepare begin"), 0);

        // A smaller editor's window starts at the window's minimum, 360 x 264.
        ASSERT_TRUE (show (host, "b", "Test Editor 240x200").loaded);
        // Both sides are raised to the minimum here: 240 becomes 360, and 200 plus the strip's 44
        // gives 244, which becomes 264.
        EXPECT_EQ (host.impl().findEditorWindow ("b")->getBounds().getWidth(), 360);
        EXPECT_EQ (host.impl().findEditorWindow ("b")->getHeight(), 264);
    }

    TEST (DesktopExternalPluginHostEditors, EditorsOfNoSizeOrNoneGetTheFallbacks)
    {
        InProcessPluginHost host;

        // Each kind also serves as the insert id, so every round opens a window of its own instead
        // of reusing the one before.
        for (const auto* kind : {"Test Editor 0x0", "Test Editor Throws", "Test Gain"})
        {
            ASSERT_TRUE (show (host, kind, kind).loaded) << kind;
            auto* window = host.impl().findEditorWindow (kind);
            ASSERT_NE (window, nullptr) << kind;
            ASSERT_NE (window->getContent()->getEditor(), nullptr) << kind; // the generic editor

            if (juce::String (kind) == "Test Editor 0x0")
            {
                // Packs width and height into one number so that a single check covers both: 720 x
                // 464 gives 720464. The height is a fallback of 420 plus the strip's 44.
                EXPECT_EQ (window->getBounds().getWidth() * 1000 + window->getHeight(), 720 * 1000 + 464);
            }
        }
    }

    TEST (DesktopExternalPluginHostEditors, AThrowEscapingTheWindowsConstructionLeavesNoWindowAndNoPause)
    {
        InProcessPluginHost host;
        LogCapture log ("QO Studio VST runtime: ");
        // The same result is expected from the call itself, from getStatus() and from the second
        // attempt, so the failure has to be stored as well as returned.
        const ExternalPluginLoadResult failed{false, "PLUGIN EDITOR CREATE FAILED: test editor refused its window"};

        // The plug-in's editor is made (no guard sees a throw there), then throws as the window's
        // content takes it in.
        EXPECT_EQ (show (host, "a", "Test Editor Refuses Parent"), failed);
        EXPECT_EQ (host.impl().findEditorWindow ("a"), nullptr);
        EXPECT_EQ (host.impl().getEditorWindowCount(), 0);
        EXPECT_EQ (host->getStatus ("a"), failed);
        EXPECT_EQ (log.countStartingWith (
                       "QO Studio VST runtime: editor window create exception effect=a message=test editor refused"),
                   1);
        // The done line must be missing: the throw leaves the construction before that point is
        // reached.
        EXPECT_EQ (log.countStartingWith ("QO Studio VST runtime: editor window create done"), 0);

        // The creation's pause ended with the call: the plug-in processes again.
        const auto calls = host.ledger.processCalls.load();
        auto buffer = filledBuffer (2, 64, 0.5f);
        // While a creation pause lasts, the plug-in is skipped, so one more counted call proves
        // that the pause was lifted although the construction threw.
        host->processInsert (0, 0, "a", buffer);
        EXPECT_EQ (host.ledger.processCalls.load(), calls + 1);

        // The half-built window left no listener behind: a theme change reaches only live
        // components (a left one would be called on freed memory here).
        host.theme.applyPreset (qo::ui::ThemePalettePreset::light);

        // The failed one is tried afresh and fails alike; another editor still opens.
        EXPECT_EQ (show (host, "a", "Test Editor Refuses Parent"), failed);
        EXPECT_EQ (show (host, "b", "Test Editor 240x200"), (ExternalPluginLoadResult{true, "PLUGIN WINDOW READY"}));
        EXPECT_EQ (host.impl().getEditorWindowCount(), 1);
    }

    // Opening a window closes the others unless they are pinned or raised. By the end b has stayed
    // because it is pinned, c and d have gone once the raise ran out, and the new a makes the
    // count 2.
    TEST (DesktopExternalPluginHostEditors, OpeningAnotherClosesTheUnpinnedWindowsUnlessHeld)
    {
        InProcessPluginHost host;
        ASSERT_TRUE (show (host, "a", "Test Editor 240x200").loaded);
        ASSERT_TRUE (show (host, "b", "Test Editor 240x200").loaded);
        EXPECT_EQ (host.impl().findEditorWindow ("a"), nullptr);

        host.impl().findEditorWindow ("b")->setPinned (true);
        ASSERT_TRUE (show (host, "c", "Test Editor 240x200").loaded);
        EXPECT_NE (host.impl().findEditorWindow ("b"), nullptr);

        // Raises the windows open at this moment, b and c. That is what keeps the unpinned c alive
        // when d opens next.
        host->raiseEditorWindowsTemporarily();
        ASSERT_TRUE (show (host, "d", "Test Editor 240x200").loaded);
        EXPECT_NE (host.impl().findEditorWindow ("c"), nullptr);

        // Moving the clock alone changes nothing in the windows; the tick that follows finds the
        // raise expired and lowers them, after which c can be closed again.
        host.now += 8001.0;
        host.impl().runTimerTick();
        EXPECT_FALSE (host.impl().findEditorWindow ("c")->isRaised());
        ASSERT_TRUE (show (host, "a", "Test Editor 240x200").loaded);
        EXPECT_EQ (host.impl().findEditorWindow ("c"), nullptr);
        EXPECT_EQ (host.impl().findEditorWindow ("d"), nullptr);
        EXPECT_EQ (host.impl().getEditorWindowCount(), 2);
    }

    // Closing has two stages. The button hides the window and marks it, and the next timer tick
    // destroys it; in between the insert passes its audio through untouched.
    TEST (DesktopExternalPluginHostEditors, CloseHidesAtOnceAndDestroysOnTheNextTick)
    {
        InProcessPluginHost host;
        LogCapture log ("QO Studio VST runtime: ");
        ASSERT_TRUE (show (host, "a", "Test Editor 240x200").loaded);
        auto* window = host.impl().findEditorWindow ("a");

        // The pointer is still good after this call because destruction waits for the tick. After
        // runTimerTick() it dangles, so the test looks the window up by id again.
        window->closeButtonPressed();
        EXPECT_FALSE (window->isVisible());
        EXPECT_EQ (log.countStartingWith ("QO Studio VST runtime: editor window close pending-destroy effect=a"), 1);

        auto buffer = filledBuffer (2, 64, 0.5f);
        // This block has to run before the tick, while the close is pending: it is the one counted
        // by the skipped line checked further down.
        host->processInsert (0, 0, "a", buffer);
        EXPECT_EQ (buffer.getSample (0, 0), 0.5f); // passed through while the window waits

        host.impl().runTimerTick();
        EXPECT_EQ (log.countStartingWith ("QO Studio VST runtime: process skipped editor-lifecycle effect=a"), 1);
        EXPECT_EQ (host.impl().findEditorWindow ("a"), nullptr);
        EXPECT_EQ (log.countStartingWith ("QO Studio VST runtime: editor window close destroy begin effect=a"), 1);
        EXPECT_EQ (log.countStartingWith ("QO Studio VST runtime: editor window close destroy done effect=a"), 1);
    }

    // An instrument's strip leaves out BYPASS and gives its room to the title: 150 is taken from
    // the width instead of an insert's 260.
    TEST (PluginEditorWindow, InstrumentWindowsHaveNoBypassAndARefusedBypassKeepsTheToggle)
    {
        InProcessPluginHost host;
        ASSERT_TRUE (
            host->showEditorForInstrument ("pad-instrument:x", testPlugin ("Test Editor 240x200"), [] { return true; })
                .loaded);
        auto* instrument = host.impl().findEditorWindow ("pad-instrument:x")->getContent();
        EXPECT_FALSE (instrument->getBypassToggle().isVisible());
        EXPECT_EQ (instrument->getWidth() - instrument->getTitleArea().getWidth(), 150.0f);

        // A window wide enough for the title beside BYPASS and PIN (720, the fallback width).
        ASSERT_TRUE (show (host, "a", "Test Editor 0x0", [] (bool) { return false; }).loaded);
        auto* content = host.impl().findEditorWindow ("a")->getContent();
        // With BYPASS and PIN shown the title loses 260, 54 on the left and 206 on the right, so a
        // 720 wide window leaves it 460.
        EXPECT_EQ (content->getWidth() - content->getTitleArea().getWidth(), 260.0f);
        // The click asks the callback, which returns false, and the toggle must then stay off
        // instead of showing a bypass that the host did not take.
        qo::test::click (content->getBypassToggle());
        EXPECT_FALSE (content->getBypassToggle().isOn());
    }

    // Looks at the drawn pixels instead of the text. The title must leave some ink in its area but
    // none in the first or last column, where a cut letter would show.
    TEST (PluginEditorWindow, ANameTooLongForTheStripIsFittedInsteadOfCutAtItsEdges)
    {
        InProcessPluginHost host;
        ASSERT_TRUE (show (host, "a", "Test Editor 240x200").loaded);
        auto* content = host.impl().findEditorWindow ("a")->getContent();
        const auto title = content->getTitleArea().toNearestInt();
        ASSERT_EQ (title.getWidth(), 100); // 360 less 54 and 206
        // Guards the test's own premise: if the name fitted in 100 pixels, clean edges would prove
        // nothing about fitting.
        ASSERT_GT (ui::spacedTextWidth (PluginEditorWindow::titleFont(), "Test Editor 240x200", 1.0f), 100.0f)
            << "the name would fit whole";

        // Between Close and the title only the strip is drawn.
        const auto image = content->createComponentSnapshot (content->getLocalBounds(), false);
        // A pixel 4 to the left of the title gives the plain strip colour. Anything that differs
        // from it counts as ink below, so nothing else may be drawn at this spot.
        const auto strip = image.getPixelAt (title.getX() - 4, title.getCentreY());
        const auto inkIn = [&] (juce::Rectangle<int> area)
        {
            for (int y = area.getY(); y < area.getBottom(); ++y)
                for (int x = area.getX(); x < area.getRight(); ++x)
                    if (image.getPixelAt (x, y) != strip)
                        return true;

            return false;
        };
        // Takes 6 pixels off the top and bottom and keeps the full width, so the edge columns
        // checked below are still the title's own.
        const auto rows = title.reduced (0, 6);
        EXPECT_TRUE (inkIn (rows)) << "no title drawn";
        EXPECT_FALSE (inkIn (rows.withWidth (1))) << "the title runs into its left edge";
        // Trimming all but one pixel from the left leaves the last column alone.
        EXPECT_FALSE (inkIn (rows.withTrimmedLeft (rows.getWidth() - 1))) << "the title runs into its right edge";
    }

    // Plain space goes to the window's own space callback, while shift and space together go to
    // the host's key handler like other keys. The second half checks the resize limits without a
    // mouse.
    TEST (PluginEditorWindow, ShiftSpaceIsAnOrdinaryKeyAndTheGripClamps)
    {
        InProcessPluginHost host;
        std::vector<juce::KeyPress> forwarded;
        host->setOnKeyPressed (
            [&forwarded] (const juce::KeyPress& key)
            {
                forwarded.push_back (key);
                return true;
            });
        auto spaces = 0;
        ASSERT_TRUE (host->showEditorForInsert ("a", testPlugin ("Test Editor 240x200"), false, {},
                                                [&spaces] { return ++spaces > 0; })
                         .loaded);
        auto* content = host.impl().findEditorWindow ("a")->getContent();

        content->keyPressed (juce::KeyPress (juce::KeyPress::spaceKey));
        content->keyPressed (juce::KeyPress (juce::KeyPress::spaceKey, juce::ModifierKeys::shiftModifier, ' '));
        // One call for two key presses: the shifted one did not reach this callback.
        EXPECT_EQ (spaces, 1);
        ASSERT_EQ (forwarded.size(), 1u);
        EXPECT_TRUE (forwarded[0].getModifiers().isShiftDown());

        using Handle = PluginEditorWindow::Content::ResizeHandle;
        const juce::Rectangle<int> start (10, 20, 500, 400);
        // The top left corner stays at 10, 20 whatever the grip asks for; only the size is
        // clamped, from 360 x 264 up to 4096 x 4096.
        EXPECT_EQ (Handle::resizedBounds (start, -1000, -1000), juce::Rectangle<int> (10, 20, 360, 264));
        EXPECT_EQ (Handle::resizedBounds (start, 9000, 9000), juce::Rectangle<int> (10, 20, 4096, 4096));
    }

    // A native drag is started from the window's drag callbacks. A refused start is remembered
    // until the drag leaves, so further movements do not ask again; leaving clears the refusal.
    TEST (PluginEditorWindow, AFileDragThatCannotStartIsAskedOncePerPassOverTheWindow)
    {
        InProcessPluginHost host;
        auto starts = 0;
        auto succeed = false;
        // The second handler reads succeed by reference, so the test can turn refusal into success
        // between two passes without setting the handlers again.
        host->setEditorDragHandlers ([] (const juce::var&) { return true; },
                                     [&] (const juce::var&, juce::Component&)
                                     {
                                         ++starts;
                                         return succeed;
                                     });
        ASSERT_TRUE (show (host, "a", "Test Editor 240x200").loaded);
        auto* content = host.impl().findEditorWindow ("a")->getContent();
        const juce::DragAndDropTarget::SourceDetails details (juce::var ("clip"), nullptr, {10, 10});

        // A refused start (the render failed and logged) is not repeated at every movement.
        content->itemDragEnter (details);
        content->itemDragMove (details);
        content->itemDragMove (details);
        EXPECT_EQ (starts, 1);
        EXPECT_TRUE (content->isNativeDragRefused());
        EXPECT_FALSE (content->isNativeDragActive());

        // Once the drag has left, the next pass asks again, and a start that succeeds holds.
        content->itemDragExit (details);
        succeed = true;
        content->itemDragEnter (details);
        content->itemDragMove (details);
        // One start for each pass: the refused one and this one. The move after a successful start
        // must not begin a second drag.
        EXPECT_EQ (starts, 2);
        EXPECT_TRUE (content->isNativeDragActive());
        content->itemDropped (details);
        EXPECT_FALSE (content->isNativeDragActive());
    }

    // The pin's undo step can outlive its window. It has to report failure once the window has
    // gone, without touching the destroyed object.
    TEST (PluginEditorWindow, PinIsAStepThatFailsOnceTheWindowIsDestroyed)
    {
        InProcessPluginHost host;
        std::vector<std::pair<std::unique_ptr<juce::UndoableAction>, juce::String>> steps;
        // The recorder only stores the step, taking ownership of it, so the test itself calls
        // perform() and undo() in place of an undo manager.
        host->setParameterUndoRecorder ([&steps] (std::unique_ptr<juce::UndoableAction> action, juce::String name)
                                        { steps.emplace_back (std::move (action), name); });
        ASSERT_TRUE (show (host, "a", "Test Editor 240x200").loaded);
        auto* window = host.impl().findEditorWindow ("a");

        qo::test::click (window->getContent()->getPinToggle());
        ASSERT_EQ (steps.size(), 1u);
        EXPECT_EQ (steps[0].second, "Change PIN to ON for TEST EDITOR 240X200 insert");
        auto& pin = *steps[0].first;
        EXPECT_TRUE (pin.perform());
        EXPECT_TRUE (pin.undo());
        EXPECT_FALSE (window->isPinned());
        EXPECT_TRUE (pin.perform());
        EXPECT_TRUE (window->isPinned());

        // Destroys the window while steps still owns the action. From here on window dangles and
        // only pin may be used.
        host->releaseAll();
        EXPECT_FALSE (pin.undo());
    }
} // namespace
} // namespace qo::desktop::test
