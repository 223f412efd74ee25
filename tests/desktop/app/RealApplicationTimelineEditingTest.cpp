#include "audio/engine/PadAuditionEngine.h"
#include "desktop/controller/DesktopPlayerLayout.h"
#include "desktop/undo/DesktopUndoHistoryModal.h"
#include "desktop/undo/UndoHistoryModalLayout.h"
#include "domain/ProjectFactory.h"
#include "project/ProjectPackage.h"
#include "runtime/ProjectSession.h"
#include "tests/desktop/app/ApplicationWindowPlaces.h"
#include "tests/desktop/app/RealApplicationMcpServer.h"

#include <gtest/gtest.h>

// The real application with the tool server on: a project whose song holds a 2-bar group A
// pattern at tick 0 is loaded through qo_load_project; the pointer presses the clip on GROUP
// A's row of the SONG page, moves 176 px right (two bars at 88 px a bar) and releases. The state
// tool then lists the pattern's pad clips at tick 768, View > History shows the one step "Move
// timeline clip" as the history modal draws it, and Edit > Undo puts the clips back at 0.

using namespace qo::test;

namespace
{
juce::File writeMoveProject (const juce::File& folder)
{
    qo::runtime::ProjectSession session (qo::domain::makeNewProjectWithEightGroups());
    qo::audio::PadAuditionEngine engine (qo::audio::PadAuditionEngineOptions{0, 0});
    auto& patterns = engine.getPatternEngine();
    const auto pattern = patterns.createPattern (0, "VERSE");

    for (int step = 0; step < 8; ++step)
        patterns.addEvent (pattern, step % 2, step * 96, {});

    if (engine.addPatternToArrangement (pattern, 0, 768) == 0)
        return {};

    session.commitSequencerEdit (engine, false);
    folder.createDirectory();
    const auto package = folder.getChildFile ("Move.qostudio");
    const auto outcome =
        qo::project::saveProjectPackage (session.getProject(), package, session.getSessionDirectory(), {});
    return outcome.succeeded ? package : juce::File();
}

std::vector<qo::sequencer::Tick> padClipStarts (const juce::var& state)
{
    std::vector<qo::sequencer::Tick> starts;

    if (const auto* clips = state["padClips"].getArray())
        for (const auto& clip : *clips)
            starts.push_back (static_cast<qo::sequencer::Tick> (static_cast<juce::int64> (clip["timelineStartTick"])));

    return starts;
}

} // namespace

TEST_F (RealApplicationMcpServer, ATimelineClipDraggedTwoBarsIsOneUndoStepInHistoryAndUndoPutsItBack)
{
    ASSERT_TRUE (waitForLowerPaneBackground().has_value()) << "the window never settled: " << lastSeen;

    const auto package = writeMoveProject (folder.file.getChildFile ("projects"));
    const auto notLoaded = whyTheProjectDidNotLoad (package);
    ASSERT_TRUE (notLoaded.isEmpty()) << notLoaded;

    // The track area in the upper pane; GROUP A's header row is the first row, 32 px high.
    const auto player = window.withTrimmedTop (menuBarHeight);
    const auto layout = qo::desktop::computeDesktopPlayerLayout (player.withZeroOrigin(), 0.5f, false, false).window;
    const auto area = layout.upperBodyArea + player.getPosition();
    const auto lanesLeft = area.getX() + layout.upperLeftColumnArea.getWidth();
    const auto rowY = area.getY() + 42 + 16;
    const auto inWindow = [this] (int x, int y) { return juce::Point<int> (x, y) - window.getPosition(); };

    // Wait until the clip shows: its body differs from the empty lane further right.
    const auto shown = waitForScreen (window, [&] (const Screenshot& shot)
                                      { return shot.at (lanesLeft + 40, rowY) != shot.at (lanesLeft + 640, rowY); });
    ASSERT_TRUE (shown.has_value()) << "the loaded song's clip never showed on GROUP A's row";

    const auto from = inWindow (lanesLeft + 40, rowY);
    ASSERT_TRUE (xdotool ({"mousemove", "--window", windowId, juce::String (from.x), juce::String (from.y)}));
    ASSERT_TRUE (xdotool ({"mousedown", "1"}));

    for (int step = 1; step <= 8; ++step)
    {
        juce::Thread::sleep (40);
        ASSERT_TRUE (
            xdotool ({"mousemove", "--window", windowId, juce::String (from.x + 22 * step), juce::String (from.y)}));
    }

    juce::Thread::sleep (40);
    ASSERT_TRUE (xdotool ({"mouseup", "1"}));

    // The state tool sees the move.
    const auto padClipStartsOnceAllAt = [this] (qo::sequencer::Tick wanted)
    {
        return padClipStarts (waitForState (
            [wanted] (const juce::var& state)
            {
                const auto starts = padClipStarts (state);
                return ! starts.empty() &&
                       std::all_of (starts.begin(), starts.end(), [wanted] (auto tick) { return tick == wanted; });
            }));
    };
    auto starts = padClipStartsOnceAllAt (768);

    ASSERT_FALSE (starts.empty());
    EXPECT_TRUE (std::all_of (starts.begin(), starts.end(), [] (auto tick) { return tick == 768; }))
        << "pad clips at " << starts.front();

    // View > History draws the one step as the modal does in-process.
    const auto walked = walkMenuBar (windowId, window, menuBarHeight, keysChoosingViewItem ("History"));
    ASSERT_TRUE (walked.isEmpty()) << walked;

    qo::ui::ThemeSettings modalTheme;
    qo::desktop::DesktopUndoHistoryModal modal (modalTheme);
    modal.setBounds (player.withZeroOrigin());
    modal.showSteps ({"Move timeline clip"});
    juce::Image expected (juce::Image::RGB, player.getWidth(), player.getHeight(), true);
    {
        juce::Graphics g (expected);
        modal.paintEntireComponent (g, false);
    }

    const auto list = modal.getLayout().list;
    const auto differing = [&] (const Screenshot& shot)
    {
        int count = 0;

        for (int y = list.getY(); y < list.getBottom(); ++y)
            for (int x = list.getX(); x < list.getRight(); ++x)
                count +=
                    nearColour (shot.at (player.getX() + x, player.getY() + y), expected.getPixelAt (x, y)) ? 0 : 1;

        return count;
    };
    auto lastDiffering = -1;
    const auto listed = waitForScreen (window,
                                       [&] (const Screenshot& shot)
                                       {
                                           lastDiffering = differing (shot);
                                           return lastDiffering * 100 < list.getWidth() * list.getHeight();
                                       });
    EXPECT_TRUE (listed.has_value()) << "the history list differs from one step \"Move timeline clip\" in "
                                     << lastDiffering << " pixels";

    // Close it, then Edit > Undo.
    const auto close = inWindow (player.getX() + modal.getLayout().closeButton.getCentreX(),
                                 player.getY() + modal.getLayout().closeButton.getCentreY());
    ASSERT_TRUE (clickAt (windowId, close));
    const auto undone = walkMenuBar (windowId, window, menuBarHeight, {"Right", "Down", "Return"});
    ASSERT_TRUE (undone.isEmpty()) << undone;

    starts = padClipStartsOnceAllAt (0);

    ASSERT_FALSE (starts.empty());
    EXPECT_TRUE (std::all_of (starts.begin(), starts.end(), [] (auto tick) { return tick == 0; }))
        << "after the undo, pad clips at " << starts.front();
}
