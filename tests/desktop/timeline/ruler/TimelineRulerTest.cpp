/*
 * Drives the ruler component with synthetic mouse events and watches its callbacks, its shared
 * view state and the engine's loop. A press is either a button, a loop handle or a seek. Holding a
 * handle opens a named edit, keeps the moving range inside the ruler and writes it to the engine
 * on release, whereas a press elsewhere in the time area reports ticks through onSeek. The loop
 * must be enabled in the engine before its handles can be taken.
 */
#include "desktop/timeline/ruler/TimelineRuler.h"

#include "audio/engine/PadAuditionEngine.h"
#include "tests/desktop/sequencer/SequencerTestEngine.h"
#include "tests/support/UiEvents.h"
#include "tests/ui/support/DropdownMenuItemTexts.h"
#include "ui/widgets/DropdownMenuOverlay.h"

#include <gtest/gtest.h>

// The ruler on a real engine, driven by hand-made events: 1000 x 26 px with a 220 px track list,
// so the time area starts at x 220 and a bar is 88 px. The loop runs bars 2..3 (ticks 384..768):
// its handles stand at x 308 and 396.

namespace timeline_ruler_test
{
// Members are built in the order of their declaration and destroyed in reverse, so the theme,
// engine and view have to stand before the ruler that uses them.
struct TimelineRulerFixture : ::testing::Test
{
    TimelineRulerFixture()
    {
        // The bounds fix every x used below; without them the time area and the buttons would have
        // no size to hit.
        ruler.setBounds (0, 0, 1000, 26);
        ruler.setAuditionEngine (&stores.engine);
        ruler.onSeek = [this] (qo::sequencer::Tick tick) { seeks.push_back (tick); };
        ruler.onBeginSequencerEdit = [this] (const juce::String& name) { steps.add (name); };
        ruler.onCommitSequencerEdit = [this] { ++commits; };
        ruler.onLoopRangeChanged = [this] { ++loopChanges; };
    }

    // Takes a length, not an end tick: 384 and 384 make the loop from 384 to 768.
    void setLoop (qo::sequencer::Tick start, qo::sequencer::Tick length)
    {
        engine().setSongLoopEnabled (true);
        engine().setSongLoopRange (start, length);
    }

    qo::audio::PadAuditionEngine& engine() { return stores.engine; }

    // Stays at half the ruler's height, so that only x decides what a press hits.
    static juce::Point<float> at (int x) { return {static_cast<float> (x), 13.0f}; }

    qo::ui::ThemeSettings theme;
    qo::test::SequencerTestEngine stores;
    qo::desktop::TimelineViewState view;
    qo::desktop::TimelineRuler ruler{theme, view};
    std::vector<qo::sequencer::Tick> seeks;
    juce::StringArray steps;
    int commits = 0;
    int loopChanges = 0;
};
} // namespace timeline_ruler_test

using namespace timeline_ruler_test;

TEST_F (TimelineRulerFixture, WithoutAnEngineBarsAre384TicksTheGridASixteenthAndNoLoopShows)
{
    // Replaces the engine set by the fixture, so the ruler has to fall back on its own defaults.
    ruler.setAuditionEngine (nullptr);
    EXPECT_EQ (ruler.getBarTicks(), 384);
    EXPECT_FALSE (ruler.getDisplayedLoopRange().has_value());

    qo::test::clickAt (ruler, at (315));
    EXPECT_EQ (seeks, (std::vector<qo::sequencer::Tick>{408})) << "tick 414 to the nearest sixteenth";
    EXPECT_TRUE (steps.isEmpty()) << "no handle to drag";
}

TEST_F (TimelineRulerFixture, APressSixPixelsRightOfTheStartHandleDragsItSevenSeeks)
{
    setLoop (384, 384);
    ASSERT_EQ (ruler.getDisplayedLoopRange(),
               std::make_optional (std::pair<qo::sequencer::Tick, qo::sequencer::Tick> (384, 768)));

    // The start handle stands at 308, and 315 is 7 px to its right, just out of reach, so the
    // press seeks. One pixel less, at 314, takes the handle.
    qo::test::pressAt (ruler, at (315));
    EXPECT_EQ (ruler.getDraggedLoopHandle(), 0);
    EXPECT_EQ (seeks.size(), 1u);
    qo::test::releaseAt (ruler, at (315));

    qo::test::pressAt (ruler, at (314));
    EXPECT_EQ (ruler.getDraggedLoopHandle(), 1);
    // The step opens on the press, before the pointer has moved.
    EXPECT_EQ (steps, juce::StringArray ("Change SONG LOOP range"));
    EXPECT_EQ (ruler.getCurrentCursorType(), juce::MouseCursor::LeftRightResizeCursor);
    EXPECT_EQ (seeks.size(), 1u) << "a handle press does not seek";

    // Dragged a bar to the left: the engine learns it only on release.
    qo::test::dragAt (ruler, at (314), at (220));
    EXPECT_EQ (engine().getSongLoopStartTick(), 384);
    // The displayed range follows the pointer while the engine still holds 384, so a drag in
    // progress is visible only in the ruler.
    EXPECT_EQ (ruler.getDisplayedLoopRange()->first, 0);
    qo::test::releaseAt (ruler, at (220), juce::ModifierKeys::leftButtonModifier, at (314));

    EXPECT_EQ (engine().getSongLoopStartTick(), 0);
    // The end stays at 768 while the start moves to 0, so the length has to be written along with
    // the start: 768 - 0.
    EXPECT_EQ (engine().getSongLoopLengthTicks(), 768);
    EXPECT_EQ (loopChanges, 1);
    EXPECT_EQ (commits, 1);
    EXPECT_EQ (ruler.getDraggedLoopHandle(), 0);
}

TEST_F (TimelineRulerFixture, CloseHandlesGiveTheStartAndTheEndKeepsOneGridStep)
{
    // The loop ends at tick 432, which is 432 * 88 / 384 = 99 px into the time area.
    setLoop (384, 48); // end at x 319
    // x 312 lies 4 px right of the start and 7 px left of the end, within reach of both.
    qo::test::pressAt (ruler, at (312));
    EXPECT_EQ (ruler.getDraggedLoopHandle(), 1) << "between both handles the start wins";
    qo::test::releaseAt (ruler, at (312));

    // x 322 is 14 px from the start and 3 px from the end, so only the end can be taken.
    qo::test::pressAt (ruler, at (322));
    ASSERT_EQ (ruler.getDraggedLoopHandle(), 2);
    qo::test::dragAt (ruler, at (322), at (230));
    EXPECT_EQ (ruler.getDisplayedLoopRange()->second, 408) << "one sixteenth after the start";
    // The pointer has not moved, yet SHIFT raises the smallest length from 24 to 384 ticks, so the
    // end jumps from 408 to 768.
    qo::test::dragAt (ruler, at (322), at (230),
                      juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier));
    EXPECT_EQ (ruler.getDisplayedLoopRange()->second, 768) << "a bar with SHIFT";
    qo::test::releaseAt (ruler, at (230));
    // The release stores the range last displayed, 384 to 768, although the pointer is still at x
    // 230, left of the start.
    EXPECT_EQ (engine().getSongLoopLengthTicks(), 384);
}

TEST_F (TimelineRulerFixture, AReleaseWithoutChangeWritesNothingButClosesTheStep)
{
    setLoop (384, 384);
    qo::test::pressAt (ruler, at (396));
    ASSERT_EQ (ruler.getDraggedLoopHandle(), 2);
    // One pixel further is 177 * 384 / 88 = 772 ticks, which snaps back to 768, so the range
    // equals the one the engine already has.
    qo::test::dragAt (ruler, at (396), at (397));
    qo::test::releaseAt (ruler, at (397));

    EXPECT_EQ (loopChanges, 0);
    EXPECT_EQ (steps, juce::StringArray ("Change SONG LOOP range"));
    // The press opened a step, so it must be closed even when nothing is written; otherwise begin
    // and commit would no longer pair up.
    EXPECT_EQ (commits, 1);
    EXPECT_EQ (engine().getSongLoopStartTick(), 384);
    EXPECT_EQ (engine().getSongLoopLengthTicks(), 384);
}

TEST_F (TimelineRulerFixture, WithTheLoopOffAPressOnAHandlesPlaceSeeksAndADragScrubs)
{
    setLoop (384, 384);
    engine().setSongLoopEnabled (false);
    EXPECT_FALSE (ruler.getDisplayedLoopRange().has_value());

    // The press and two moves give three seeks. The midpoint 352 is 132 px into the time area: 132
    // * 384 / 88 = 576.
    qo::test::dragFromTo (ruler, at (308), at (396), 2);
    EXPECT_EQ (seeks, (std::vector<qo::sequencer::Tick>{384, 576, 768}));
    EXPECT_TRUE (steps.isEmpty());
}

TEST_F (TimelineRulerFixture, TheAButtonFlipsTheModeWithoutCallbacksAndMAndSClear)
{
    // No callback for the mode is installed yet, so this click shows that the ruler changes the
    // view by itself.
    qo::test::clickAt (ruler, {50.0f, 10.0f});
    EXPECT_TRUE (view.showAutomation);

    std::vector<bool> changes;
    auto mutes = 0;
    auto solos = 0;
    ruler.onShowAutomationChanged = [&] (bool on) { changes.push_back (on); };
    ruler.onClearMutes = [&] { ++mutes; };
    ruler.onClearSolos = [&] { ++solos; };

    qo::test::clickAt (ruler, {50.0f, 10.0f});
    EXPECT_FALSE (view.showAutomation);
    // The callback receives the new state and reports only the second click, since it was set
    // after the first.
    EXPECT_EQ (changes, std::vector<bool>{false});
    qo::test::clickAt (ruler, {85.0f, 10.0f});
    qo::test::clickAt (ruler, {120.0f, 10.0f});
    EXPECT_EQ (mutes, 1);
    EXPECT_EQ (solos, 1);
    // The buttons lie left of the time area, so their clicks must not move the playhead.
    EXPECT_TRUE (seeks.empty());

    qo::test::moveTo (ruler, {20.0f, 10.0f});
    EXPECT_EQ (ruler.getCurrentCursorType(), juce::MouseCursor::PointingHandCursor);
}

TEST_F (TimelineRulerFixture, ThePlusMenuOffersThreeTracksBelowTheButton)
{
    juce::Component window;
    window.setBounds (0, 0, 1000, 600);
    // JUCE does not hand ownership to the parent here: the ruler still belongs to the fixture and
    // outlives this window.
    window.addAndMakeVisible (ruler);
    qo::ui::DropdownMenuOverlay overlay{theme};
    window.addChildComponent (overlay);
    // The overlay covers the whole window, so the list's bounds checked below can be read as
    // window coordinates.
    overlay.setBounds (window.getLocalBounds());

    std::vector<qo::domain::AudioTrackChannelMode> audio;
    auto midi = 0;
    ruler.onAddAudioTrack = [&] (qo::domain::AudioTrackChannelMode mode) { audio.push_back (mode); };
    ruler.onAddInstrumentTrack = [&] { ++midi; };

    qo::test::clickAt (ruler, {20.0f, 10.0f});
    EXPECT_FALSE (overlay.isShowingMenu()) << "no menu without the overlay";

    ruler.setDropdownMenuOverlay (&overlay);
    qo::test::clickAt (ruler, {20.0f, 10.0f});
    ASSERT_TRUE (overlay.isShowingMenu());
    EXPECT_EQ (qo::test::dropdownMenuItemTexts (overlay),
               (std::vector<std::string>{"1 ADD STEREO TRACK", "2 ADD MONO TRACK", "3 ADD MIDI TRACK"}));

    // The button spans y 4 to 22, so the list starts at 22 + 6 = 28.
    const auto list = overlay.getMainList().getBounds();
    EXPECT_EQ (list.getX(), 12) << "left-aligned with +";
    EXPECT_EQ (list.getY(), 22 + 6) << "6 px below it";
    EXPECT_GE (list.getWidth(), 148);
    EXPECT_LE (list.getWidth(), 200);

    // The menu is opened anew for each choice, and mono is taken before stereo so that the
    // recorded order tells the two entries apart.
    EXPECT_TRUE (qo::test::clickDropdownMenuItem (overlay, "ADD MONO TRACK"));
    qo::test::clickAt (ruler, {20.0f, 10.0f});
    EXPECT_TRUE (qo::test::clickDropdownMenuItem (overlay, "ADD STEREO TRACK"));
    qo::test::clickAt (ruler, {20.0f, 10.0f});
    EXPECT_TRUE (qo::test::clickDropdownMenuItem (overlay, "ADD MIDI TRACK"));

    EXPECT_EQ (audio, (std::vector<qo::domain::AudioTrackChannelMode>{qo::domain::AudioTrackChannelMode::mono,
                                                                      qo::domain::AudioTrackChannelMode::stereo}));
    EXPECT_EQ (midi, 1);
}
