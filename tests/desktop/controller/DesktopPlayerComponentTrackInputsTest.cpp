/*
 * Sets track inputs through the controller and reads them back from the session, the undo history
 * and the song page. An instrument track's MIDI source lives in the session, while an audio
 * track's input is kept by the page's track area. The two setters differ in what they answer when
 * nothing changes, and the first test holds them to that.
 */
#include "tests/desktop/controller/ControllerTestFixture.h"

#include "desktop/timeline/DesktopTimelineWorkspace.h"

#include <gtest/gtest.h>

// The track inputs the SONG page's menus set through the real controller: the undoable MIDI
// input of an instrument track, and the audio inputs kept by the page's track area, which the
// controller's timeline link now reaches.

using namespace qo::desktop;
using namespace qo::desktop::test;

namespace desktop_player_component_track_inputs_test
{
struct TrackInputs : ControllerFixture
{
    // Both kinds of track return their id through the out parameter; the audio tracks made here
    // are mono.
    std::uint64_t addTrack (bool instrument)
    {
        std::uint64_t id = 0;
        EXPECT_TRUE (instrument ? session().addInstrumentTrack (engine(), id)
                                : session().appendAudioTrack (engine(), id, qo::domain::AudioTrackChannelMode::mono));
        return id;
    }

    // Gives an empty string while the history is empty, since back() on an empty list is
    // undefined.
    juce::String newestStep()
    {
        const auto& names = controller().getUndoHistory().getUndoStepNames();
        return names.empty() ? juce::String() : names.back();
    }
};
} // namespace desktop_player_component_track_inputs_test

using namespace desktop_player_component_track_inputs_test;

TEST_F (TrackInputs, TheMidiInputSetterAnswersFalseForAnUnchangedSourceTheAudioOneTrue)
{
    open();
    const auto instrument = addTrack (true);
    const auto audio = addTrack (false);
    const auto steps = controller().getUndoHistory().getUndoStepNames().size();

    // A new instrument track has the empty source, which stands for all inputs, so setting it
    // again changes nothing.
    EXPECT_FALSE (controller().setInstrumentTrackMidiInputSourceWithUndo (instrument, {})) << "all inputs already";
    // An audio track has no MIDI input to set, so the answer is false here as well.
    EXPECT_FALSE (controller().setInstrumentTrackMidiInputSourceWithUndo (audio, "__internal_keyboard"));
    // Handing the audio setter the source the track already has still answers true, so its result
    // does not tell whether a step was recorded.
    EXPECT_TRUE (controller().getSettingChanges().setAudioTrackInputSourceWithUndo (
        audio, controller().getSettingChanges().getAudioTrackInputSource (audio)));
    EXPECT_EQ (controller().getUndoHistory().getUndoStepNames().size(), steps) << "nothing recorded";

    EXPECT_TRUE (controller().setInstrumentTrackMidiInputSourceWithUndo (instrument, "__internal_keyboard"));
    EXPECT_EQ (newestStep(), "Change MIDI input to INTERNAL KEYBOARD for INSTRUMENT " + juce::String (instrument));
    EXPECT_EQ (session().findAudioTrack (instrument)->instrumentMidiInputSourceId(), "__internal_keyboard");
    // The same call as above now answers false, because the source is already set.
    EXPECT_FALSE (controller().setInstrumentTrackMidiInputSourceWithUndo (instrument, "__internal_keyboard"));

    EXPECT_TRUE (controller().setInstrumentTrackMidiInputSourceWithUndo (instrument, "jack:keys:out"));
    EXPECT_EQ (newestStep(), "Change MIDI input to JACK:KEYS:OUT for INSTRUMENT " + juce::String (instrument))
        << "a source no device names is shown as it is";

    // Only the newest change is taken back, so the source returns to the keyboard and not to the
    // empty one.
    controller().getUndoHistory().undo();
    EXPECT_EQ (session().findAudioTrack (instrument)->instrumentMidiInputSourceId(), "__internal_keyboard");
}

TEST_F (TrackInputs, TheTimelinesTrackAreaKeepsTheInputsTheControllerSets)
{
    // With eight inputs, channel index 3 exists and can be opened when the track is armed.
    open ({qo::test::outputDevice ("Interface", 2, 8)});
    auto* page = controller().findTimelineWorkspace();
    ASSERT_NE (page, nullptr);
    const auto audio = addTrack (false);

    EXPECT_TRUE (controller().getSettingChanges().setAudioTrackInputSourceWithUndo (audio, "device-mono:3"));
    EXPECT_EQ (page->getTrackArea().getTrackInputSource (audio), std::optional<juce::String> ("device-mono:3"));
    // The source counts channels from 0 and the label from 1, so "device-mono:3" reads 4M.
    EXPECT_EQ (page->getTrackArea().trackInputSourceLabel (audio), "4M");
    EXPECT_EQ (newestStep().substring (0, 16), "Change input to ");

    // Armed on the page, the track gets its device input opened (the inputs up to its channel).
    auto& device = *deviceManager->getCurrentAudioDevice();
    // Choosing a source opens no input by itself, so the open channel below comes from arming the
    // track.
    ASSERT_EQ (device.getActiveInputChannels().countNumberOfSetBits(), 0);
    page->getTrackArea().setAudioTrackArmed (audio, true);
    EXPECT_TRUE (device.getActiveInputChannels()[3]);
}

TEST_F (TrackInputs, TheSongPageReadsAnInstrumentTracksMidiSourceAndNoneForAnyOtherTrack)
{
    open();
    auto* page = controller().findTimelineWorkspace();
    ASSERT_NE (page, nullptr);
    const auto instrument = addTrack (true);
    const auto audio = addTrack (false);
    // Goes straight to the session, so the callback has to read the session and not a copy kept by
    // the page.
    ASSERT_TRUE (session().setInstrumentTrackMidiInputSource (instrument, "jack:keys:out"));
    const auto& sourceOf = page->getTrackArea().getTrackMidiInputSourceId;
    ASSERT_NE (sourceOf, nullptr);

    EXPECT_EQ (sourceOf (instrument), "jack:keys:out");
    EXPECT_EQ (sourceOf (audio), "") << "an audio track listens to no MIDI input";
    // The sum plus 100 is larger than either id, so it names neither track.
    EXPECT_EQ (sourceOf (audio + instrument + 100), "") << "no track";
}
