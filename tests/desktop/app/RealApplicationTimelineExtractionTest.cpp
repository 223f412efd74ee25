#include "audio/engine/PadAuditionEngine.h"
#include "desktop/controller/DesktopPlayerLayout.h"
#include "desktop/timeline/selection/SelectedTimelineItem.h"
#include "desktop/timeline/trackmenus/TimelineClipMenuItems.h"
#include "domain/ProjectFactory.h"
#include "project/ProjectPackage.h"
#include "runtime/ProjectSession.h"
#include "tests/audio/support/PadSampleTestFiles.h"
#include "tests/desktop/app/ApplicationWindowPlaces.h"
#include "tests/desktop/app/AudioClipProjectFiles.h"
#include "tests/desktop/app/RealApplicationMcpServer.h"
#include "ui/theme/ThemeSettings.h"
#include "ui/widgets/DropdownMenuComponent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

// The real application with the tool server on: a project whose song holds the melody A3, C4,
// E4, G4 (half a second each, 2 s: one bar) as a stereo audio clip at tick 0 is loaded through
// qo_load_project. A right press on the clip opens its menu; EXTRACT > MELODY, clicked where
// the menus put them, runs the extraction on the page's pool thread and leaves a track
// "EXTRACTED MIDI MELODY" whose MIDI clip lies under the audio clip with four notes; Ctrl+Z
// takes it away again.

using namespace qo::test;

namespace
{
/** The melody at 44.1 kHz, the same in both channels. */
float melodySample (int, int frame)
{
    const double keys[] = {57.0, 60.0, 64.0, 67.0};
    const double t = frame / 44100.0;
    const auto index = std::min (3, static_cast<int> (t / 0.5));
    const auto frequency = 440.0 * std::pow (2.0, (keys[index] - 69.0) / 12.0);
    return static_cast<float> (0.5 * std::sin (2.0 * std::numbers::pi * frequency * (t - 0.5 * index)));
}

juce::File writeMelodyProject (const juce::File& folder)
{
    return writeAudioClipProject (folder, "Melody.qostudio",
                                  writePadSampleWav ("melody.wav", 2, 88200, 44100.0, melodySample));
}

/** What the state says of the extraction: the extracted track's presence and its MIDI clip. */
struct ExtractionState
{
    bool extractedTrack = false;
    int midiClips = 0;
    juce::int64 midiStart = -1;
    juce::int64 midiLength = -1;
    int noteCount = -1;
    juce::int64 audioStart = -1;
    juce::int64 audioLength = -1;
};

ExtractionState extractionStateOf (const juce::var& state)
{
    ExtractionState found;

    if (const auto* tracks = state["audioTracks"].getArray())
        for (const auto& track : *tracks)
            found.extractedTrack = found.extractedTrack || track["name"].toString() == "EXTRACTED MIDI MELODY";

    if (const auto* items = state["timelineItems"].getArray())
        for (const auto& item : *items)
        {
            if (item["kind"].toString() == "midi_clip")
            {
                ++found.midiClips;
                found.midiStart = static_cast<juce::int64> (item["timelineStartTick"]);
                found.midiLength = static_cast<juce::int64> (item["timelineLengthTicks"]);
                found.noteCount = static_cast<int> (item["noteCount"]);
            }
            else if (item["kind"].toString() == "audio_clip")
            {
                found.audioStart = static_cast<juce::int64> (item["timelineStartTick"]);
                found.audioLength = static_cast<juce::int64> (item["timelineLengthTicks"]);
            }
        }

    return found;
}

/** The width a menu list of these items takes, as the overlay measures it. */
int menuWidth (const std::vector<qo::ui::DropdownMenuItem>& items)
{
    qo::ui::ThemeSettings theme;
    qo::ui::DropdownMenuComponent list (theme);
    list.setItems (items, {}, {});
    const auto placement = qo::desktop::timelineClipMenuPlacement();
    return list.getPreferredWidth (placement.minWidth, placement.maxWidth);
}

} // namespace

TEST_F (RealApplicationMcpServer, ExtractMelodyFromTheClipMenuMakesItsMidiTrackAndCtrlZRemovesIt)
{
    ASSERT_TRUE (waitForLowerPaneBackground().has_value()) << "the window never settled: " << lastSeen;

    const auto package = writeMelodyProject (folder.file.getChildFile ("projects"));
    const auto notLoaded = whyTheProjectDidNotLoad (package);
    ASSERT_TRUE (notLoaded.isEmpty()) << notLoaded;

    const auto readState = [this] (const std::function<bool (const ExtractionState&)>& wanted)
    {
        const auto state =
            waitForState ([&wanted] (const juce::var& read) { return wanted (extractionStateOf (read)); });
        return std::make_pair (extractionStateOf (state), juce::JSON::toString (state));
    };
    const auto before = readState ([] (const ExtractionState& s) { return s.audioLength > 0; });
    ASSERT_GT (before.first.audioLength, 0) << before.second;
    ASSERT_EQ (before.first.midiClips, 0);

    // The audio track's 44 px row is the first under the 42 px band; the one-bar clip (88 px)
    // shows there once the project is on the page.
    const auto player = window.withTrimmedTop (menuBarHeight);
    const auto layout = qo::desktop::computeDesktopPlayerLayout (player.withZeroOrigin(), 0.5f, false, false).window;
    const auto area = layout.upperBodyArea + player.getPosition();
    const auto lanesLeft = area.getX() + layout.upperLeftColumnArea.getWidth();
    const auto rowY = area.getY() + 42 + 22;
    const auto inWindow = [this, player] (juce::Point<int> inPlayer)
    { return inPlayer + player.getPosition() - window.getPosition(); };
    const auto shown = waitForScreen (window, [&] (const Screenshot& shot)
                                      { return shot.at (lanesLeft + 40, rowY) != shot.at (lanesLeft + 600, rowY); });
    ASSERT_TRUE (shown.has_value()) << "the clip never showed on the audio track's row";

    // The menu of an idle stereo clip on a stereo track: DUPLICATE, DELETE, MUTE, BOUNCE TO
    // NEW TRACK, BOUNCE HERE, REVERSE, HOLD TEMPO, SEPARATE L/R, SEPARATE STEMS >, EXTRACT >; placed against the press
    // as the overlay over the player places it, its EXTRACT submenu level with the entry.
    qo::desktop::TimelineClipMenuFacts facts;
    facts.itemKind = qo::desktop::SelectedTimelineItem::audioClip;
    facts.itemUsable = true;
    facts.hasMuteTargets = true;
    facts.canBounceToNewTrack = true;
    facts.canBounceHere = true;
    facts.hasReverseTargets = true;
    facts.hasHoldTempoTargets = true;
    facts.canSeparateChannels = true;
    facts.canSeparateStems = true;
    facts.canExtract = true;
    const auto items = qo::desktop::timelineClipMenuItems (facts);
    ASSERT_EQ (items.size(), 10u);
    ASSERT_EQ (items.back().text, "EXTRACT");

    using Menu = qo::ui::DropdownMenuComponent;
    const auto placement = qo::desktop::timelineClipMenuPlacement();
    const auto pressInPlayer = juce::Point<int> (lanesLeft + 40, rowY) - player.getPosition();
    const auto list =
        qo::ui::placeDropdownList ({pressInPlayer.x, pressInPlayer.y, 1, 1}, player.withZeroOrigin(), menuWidth (items),
                                   10 * Menu::regularRowHeight + 2 * Menu::padding, placement);
    const auto extractTop = Menu::padding + 9 * Menu::regularRowHeight;
    const auto submenuItems = qo::desktop::timelineExtractionMenuItems();
    const auto submenu =
        qo::ui::placeDropdownSubmenu (list, extractTop, player.withZeroOrigin(), menuWidth (submenuItems),
                                      2 * Menu::regularRowHeight + 2 * Menu::padding, placement.gap);
    const auto extractRow = inWindow (list.getPosition() + juce::Point<int> (40, extractTop + 20));
    const auto melodyRow =
        inWindow (submenu.getPosition() + juce::Point<int> (40, Menu::padding + Menu::regularRowHeight + 20));

    const auto beforeMenu = takeScreenshot (window);
    ASSERT_TRUE (beforeMenu.has_value());
    const auto press = inWindow (pressInPlayer);
    ASSERT_TRUE (
        xdotool ({"mousemove", "--window", windowId, juce::String (press.x), juce::String (press.y), "click", "3"}));
    const auto changedAt = [&] (juce::Point<int> inWindowPoint)
    {
        const auto at = inWindowPoint + window.getPosition();
        return waitForScreen (window, [&] (const Screenshot& shot)
                              { return shot.at (at.x, at.y) != beforeMenu->at (at.x, at.y); })
            .has_value();
    };
    ASSERT_TRUE (changedAt (extractRow)) << "the clip menu never showed";
    ASSERT_TRUE (clickAt (windowId, extractRow));
    ASSERT_TRUE (changedAt (melodyRow)) << "the EXTRACT submenu never showed";
    ASSERT_TRUE (clickAt (windowId, melodyRow));

    const auto extracted = readState ([] (const ExtractionState& s) { return s.extractedTrack && s.midiClips == 1; });
    EXPECT_TRUE (extracted.first.extractedTrack) << extracted.second;
    ASSERT_EQ (extracted.first.midiClips, 1) << extracted.second;
    EXPECT_EQ (extracted.first.midiStart, before.first.audioStart);
    EXPECT_EQ (extracted.first.midiLength, before.first.audioLength);
    EXPECT_EQ (extracted.first.noteCount, 4);

    ASSERT_TRUE (pressKeys ({"ctrl+z"}));
    const auto undone = readState ([] (const ExtractionState& s) { return ! s.extractedTrack && s.midiClips == 0; });
    EXPECT_FALSE (undone.first.extractedTrack) << "Ctrl+Z removes the extracted track: " << undone.second;
    EXPECT_EQ (undone.first.midiClips, 0);
}
