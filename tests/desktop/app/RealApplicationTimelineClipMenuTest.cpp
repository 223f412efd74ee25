#include "audio/engine/PadAuditionEngine.h"
#include "desktop/controller/DesktopPlayerLayout.h"
#include "desktop/timeline/trackmenus/TimelineClipMenuItems.h"
#include "domain/ProjectFactory.h"
#include "project/ProjectPackage.h"
#include "runtime/ProjectSession.h"
#include "tests/audio/support/PadSampleTestFiles.h"
#include "tests/desktop/app/ApplicationWindowPlaces.h"
#include "tests/desktop/app/AudioClipProjectFiles.h"
#include "tests/desktop/app/RealApplicationMcpServer.h"
#include "ui/widgets/DropdownMenuComponent.h"

#include <gtest/gtest.h>

#include <cmath>

// The real application with the tool server on: a project whose song holds a 10-s stereo
// audio clip at tick 0 on a stereo track is loaded through qo_load_project. A right press on
// the clip on the SONG page opens its menu; MUTE, clicked where the menu puts it, mutes the
// clip as the state tool reads it, and Ctrl+Z unmutes it.

using namespace qo::test;

namespace
{
juce::File writeClipProject (const juce::File& folder)
{
    const auto file = writePadSampleWav ("ten-seconds.wav", 2, 480000, 48000.0,
                                         [] (int channel, int frame)
                                         { return 0.3f * std::sin (0.01f * static_cast<float> (frame + channel)); });
    return writeAudioClipProject (folder, "Clip.qostudio", file);
}

/** The "muted" flag of the state's only audio clip; none when it lists no single clip. */
std::optional<bool> clipMuted (const juce::var& state)
{
    const auto* clips = state["audioClips"].getArray();

    if (clips == nullptr || clips->size() != 1)
        return std::nullopt;

    return static_cast<bool> ((*clips)[0]["muted"]);
}

} // namespace

TEST_F (RealApplicationMcpServer, TheClipMenusMuteMutesTheAudioClipAndCtrlZUnmutesIt)
{
    ASSERT_TRUE (waitForLowerPaneBackground().has_value()) << "the window never settled: " << lastSeen;

    const auto package = writeClipProject (folder.file.getChildFile ("projects"));
    const auto notLoaded = whyTheProjectDidNotLoad (package);
    ASSERT_TRUE (notLoaded.isEmpty()) << notLoaded;

    const auto readMuted = [this] (bool wanted)
    { return clipMuted (waitForState ([wanted] (const juce::var& state) { return clipMuted (state) == wanted; })); };
    ASSERT_EQ (readMuted (false), std::optional<bool> (false));

    // Groups without pads in use show no rows: the audio track's 44 px row is the first under
    // the 42 px band. The clip (five bars at 88 px a bar) shows there once the project is on the
    // page: its body differs from the empty lane further right.
    const auto player = window.withTrimmedTop (menuBarHeight);
    const auto layout = qo::desktop::computeDesktopPlayerLayout (player.withZeroOrigin(), 0.5f, false, false).window;
    const auto area = layout.upperBodyArea + player.getPosition();
    const auto lanesLeft = area.getX() + layout.upperLeftColumnArea.getWidth();
    const auto rowY = area.getY() + 42 + 22;
    const auto inWindow = [this] (int x, int y) { return juce::Point<int> (x, y) - window.getPosition(); };
    const auto shown = waitForScreen (window, [&] (const Screenshot& shot)
                                      { return shot.at (lanesLeft + 40, rowY) != shot.at (lanesLeft + 600, rowY); });
    ASSERT_TRUE (shown.has_value()) << "the clip never showed on the audio track's row";

    // Seven entries (DUPLICATE, DELETE, MUTE, REVERSE, HOLD TEMPO, SEPARATE L/R, EXTRACT) placed
    // against the press as the overlay, which covers the player, places them; MUTE is the third row.
    const auto press = inWindow (lanesLeft + 40, rowY);
    const auto pressInPlayer = juce::Point<int> (lanesLeft + 40, rowY) - player.getPosition();
    const auto height =
        7 * qo::ui::DropdownMenuComponent::regularRowHeight + 2 * qo::ui::DropdownMenuComponent::padding;
    const auto list = qo::ui::placeDropdownList ({pressInPlayer.x, pressInPlayer.y, 1, 1}, player.withZeroOrigin(), 176,
                                                 height, qo::desktop::timelineClipMenuPlacement());
    const auto muteRow = list.getPosition() + player.getPosition() - window.getPosition() +
                         juce::Point<int> (40, qo::ui::DropdownMenuComponent::padding +
                                                   2 * qo::ui::DropdownMenuComponent::regularRowHeight + 20);

    const auto beforeMenu = takeScreenshot (window);
    ASSERT_TRUE (beforeMenu.has_value());
    ASSERT_TRUE (
        xdotool ({"mousemove", "--window", windowId, juce::String (press.x), juce::String (press.y), "click", "3"}));
    const auto menuAt = muteRow + window.getPosition();
    ASSERT_TRUE (waitForScreen (window, [&] (const Screenshot& shot)
                                { return shot.at (menuAt.x, menuAt.y) != beforeMenu->at (menuAt.x, menuAt.y); }))
        << "the clip menu never showed";
    ASSERT_TRUE (clickAt (windowId, muteRow));
    EXPECT_EQ (readMuted (true), std::optional<bool> (true)) << "MUTE mutes the clip";

    ASSERT_TRUE (pressKeys ({"ctrl+z"}));
    EXPECT_EQ (readMuted (false), std::optional<bool> (false)) << "Ctrl+Z unmutes it";
}
