/*
 * Joins a panel in a real window to an engine, a fake device and a manual clock. Showing a file or
 * pressing PLAY starts a load that finishes on the message loop, so the helpers wait for it before
 * anything is checked. Sound and playhead advance apart: voice() renders a block and reads what
 * the engine plays, while elapse() moves the clock the panel derives its position from. A test can
 * therefore jump seconds ahead without rendering them.
 */
#include "desktop/browser/DesktopBrowserSamplePreviewPanel.h"

#include "audio/engine/PadAuditionEngine.h"
#include "tests/audio/support/FakeAudioDevice.h"
#include "tests/audio/support/FloatWavFile.h"
#include "tests/audio/support/PadAuditionEngineTestAccess.h"
#include "tests/support/FocusedTestWindow.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/RealtimeAllocationGuard.h"
#include "tests/support/UiEvents.h"
#include "tests/ui/support/ManualUiClock.h"
#include "ui/theme/ThemeSettings.h"

#include <gtest/gtest.h>

#include <cmath>

// The sample preview panel on a live engine (a fake 48 kHz device whose blocks the test
// renders) and a clock the test moves: what it plays, from where, at which level, and its
// PLAY, STOP and knob gestures.

namespace qo::test::browser
{
/** A 2 s stereo 1 kHz sine at 44.1 kHz in the test's home. */
inline juce::File writePreviewTone (const juce::String& name, int channels = 2, int frames = 88200)
{
    const auto file = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (name);
    // 88200 frames at 44100 Hz last 2 s, so 500 ms of playing move the position by 0.25. One
    // period takes 44.1 frames, which makes the tone 1 kHz.
    return writeFloatWav (file, channels, frames, 44100.0,
                          [] (int, int frame)
                          { return 0.5f * std::sin (2.0f * juce::MathConstants<float>::pi * frame / 44.1f); });
}

// Gives each test a visible 300 x 198 panel connected to a started engine. The panel is declared
// after the theme, clock, engine and window, so it is destroyed before those it refers to; keep
// that order when adding members.
struct SamplePreview : ::testing::Test
{
    SamplePreview()
    {
        // The engine learns the device's rate and block size before the panel can ask it to play.
        engine->audioDeviceAboutToStart (&device);
        window.setBounds (0, 0, 300, 198);
        window.addAndMakeVisible (panel);
        panel.setBounds (window.getLocalBounds());
        window.addToDesktop (0);
        window.setVisible (true);
        panel.setAuditionEngine (engine.get());
        panel.setPageShown (true);
    }

    ~SamplePreview() override
    {
        window.removeFromDesktop();
        engine->audioDeviceStopped();
    }

    /** Shows the file and waits until its sample is decoded and playing. */
    void show (const juce::File& file)
    {
        // A failed ASSERT leaves just this helper, and the calling test goes on, so later checks
        // may fail as a consequence.
        info = project::readAudioFileInfo (file);
        ASSERT_TRUE (info.valid);
        panel.showFile (file, info);
        ASSERT_TRUE (runMessagesUntil ([this] { return ! panel.isLoading(); }));
    }

    void press (juce::Component& button)
    {
        click (button);
        ASSERT_TRUE (runMessagesUntil ([this] { return ! panel.isLoading(); }));
    }

    /** The preview's sounding voice after one rendered block, or null. */
    const audio::PadVoice* voice()
    {
        {
            // Rendering a block lets the engine take up the commands the panel has queued; without
            // it a press would not show in the voices yet. The braces keep the realtime mark to
            // the callback alone.
            ScopedRealtimeThread rendering;
            runDeviceCallback (*engine, nullptr, outputs, 128);
        }

        // A restart can leave the old voice fading out beside the new one. Skipping fading voices
        // makes the result the current playback, and null right after STOP.
        for (int i = 0; i < engine->getVoicePoolSize(); ++i)
            if (const auto& each = audio::PadAuditionEngineTestAccess::getVoice (*engine, i);
                each.active && ! each.releaseFading && each.padId == "desktop-browser-preview")
                return &each;

        return nullptr;
    }

    /** A press on the waveform box at that fraction of its width. */
    void clickWaveform (double fraction)
    {
        const auto box = panel.getLayout().waveform;
        pressAt (panel,
                 {static_cast<float> (box.getX() + fraction * box.getWidth()), static_cast<float> (box.getCentreY())});
    }

    void elapse (double milliseconds)
    {
        // The clock moves first, then the panel is told to recompute, standing in for its
        // animation tick.
        time.advanceBy (milliseconds);
        panel.advancePlayhead();
    }

    ui::ThemeSettings theme;
    ManualTime time{10000.0, {}};
    FakeAudioDevice device{48000.0, 128, 2};
    CallbackBuffers outputs{2, 128};
    std::unique_ptr<audio::PadAuditionEngine> engine = std::make_unique<audio::PadAuditionEngine>();
    FocusedTestWindow window;
    desktop::DesktopBrowserSamplePreviewPanel panel{theme, manualClockFactory (time)};
    project::AudioFileInfo info;
};
} // namespace qo::test::browser

using qo::test::browser::SamplePreview;

TEST_F (SamplePreview, AFileShownPlaysAsThePreviewPadFromTheStartAtEightyPercent)
{
    EXPECT_FALSE (panel.getPlayButton().isVisible()) << "no controls before the first file";
    show (qo::test::browser::writePreviewTone ("tone.wav"));
    EXPECT_TRUE (panel.getPlayButton().isVisible());
    EXPECT_TRUE (panel.isPlaying());
    EXPECT_TRUE (panel.isAnimating());

    const auto* playing = voice();
    ASSERT_NE (playing, nullptr);
    EXPECT_FLOAT_EQ (playing->gain, 0.8f);
    EXPECT_DOUBLE_EQ (playing->regionStartNormalized, 0.0);
    EXPECT_NEAR (playing->regionEndNormalized, 1.0, 0.001) << "to the end, less the fade the engine snaps";
    EXPECT_EQ (playing->globalPadIndex, -1) << "no pad of the grid";

    // The preview must leave the grid alone: no pad may gain playback settings from it.
    for (int pad = 0; pad < 128; ++pad)
        EXPECT_FALSE (engine->getPadPlaybackSettings (pad).valid) << pad;

    // Hidden, the playhead stops moving but the sound goes on.
    panel.setPageShown (false);
    EXPECT_FALSE (panel.isAnimating());
    EXPECT_NE (voice(), nullptr);
}

TEST_F (SamplePreview, AClickOnTheWaveformMovesTheStartAndRestartsAPlaybackThere)
{
    show (qo::test::browser::writePreviewTone ("tone.wav"));
    press (panel.getStopButton());
    // The voice may still be fading here, but voice() does not count such a voice as sounding.
    EXPECT_EQ (voice(), nullptr);

    clickWaveform (0.25);
    // The waveform box is 296 px wide, so one pixel is about 0.0034; the tolerance allows for a
    // click rounded to a pixel.
    EXPECT_NEAR (panel.getPosition(), 0.25, 0.004);
    press (panel.getPlayButton());
    ASSERT_NE (voice(), nullptr);
    EXPECT_NEAR (voice()->regionStartNormalized, 0.25, 0.004);

    // While it plays, a click restarts it there.
    elapse (300);
    clickWaveform (0.75);
    ASSERT_TRUE (qo::test::runMessagesUntil ([this] { return ! panel.isLoading(); }));
    ASSERT_NE (voice(), nullptr);
    EXPECT_NEAR (voice()->regionStartNormalized, 0.75, 0.004);

    // The rightmost pixel: just below the end; a start past 0.999 begins at 0.999.
    const auto box = panel.getLayout().waveform;
    qo::test::pressAt (panel, {static_cast<float> (box.getRight() - 1), static_cast<float> (box.getCentreY())});
    EXPECT_LT (panel.getPosition(), 1.0);
    // The last pixel has offset 295 of 296, so a click inside the box cannot reach 1.0.
    EXPECT_DOUBLE_EQ (panel.getPosition(), 295.0 / 296.0);
    EXPECT_DOUBLE_EQ (panel.makePreviewSource (0.9995).region.startNormalized, 0.999);
}

TEST_F (SamplePreview, PlayAndStopTwiceWithin350MillisecondsGoBackToTheStart)
{
    show (qo::test::browser::writePreviewTone ("tone.wav"));
    elapse (500);
    // 500 ms of a 2000 ms file.
    EXPECT_NEAR (panel.getPosition(), 0.25, 1.0e-9);

    // PLAY once while playing does nothing; twice within 350 ms restarts from the start.
    press (panel.getPlayButton());
    EXPECT_NEAR (panel.getPosition(), 0.25, 1.0e-9);
    // The clock moves without a playhead update: what counts here is that the second press comes
    // 200 ms after the first, within the limit.
    time.advanceBy (200);
    press (panel.getPlayButton());
    EXPECT_EQ (panel.getPosition(), 0.0);
    ASSERT_NE (voice(), nullptr);
    EXPECT_DOUBLE_EQ (voice()->regionStartNormalized, 0.0);

    // STOP then PLAY resumes where it stopped.
    elapse (1000);
    press (panel.getStopButton());
    EXPECT_NEAR (panel.getPosition(), 0.5, 1.0e-9);
    // A full second is well past 350 ms, so this PLAY is a single press and resumes at 0.5 instead
    // of going back.
    time.advanceBy (1000);
    press (panel.getPlayButton());
    ASSERT_NE (voice(), nullptr);
    EXPECT_NEAR (voice()->regionStartNormalized, 0.5, 0.004);

    // STOP twice within 350 ms: back to the start.
    press (panel.getStopButton());
    // Exactly 350 ms still counts as twice, so the limit is inclusive. The first STOP alone would
    // have kept the position.
    time.advanceBy (350);
    press (panel.getStopButton());
    EXPECT_EQ (panel.getPosition(), 0.0);
    EXPECT_FALSE (panel.isPlaying());

    // Played to the end, PLAY starts from the start.
    press (panel.getPlayButton());
    // 2500 ms is more than the file's 2 s: the position is held at 1.0, and the panel ends the
    // playback and its animation by itself.
    elapse (2500);
    EXPECT_EQ (panel.getPosition(), 1.0);
    EXPECT_FALSE (panel.isPlaying());
    EXPECT_FALSE (panel.isAnimating());
    time.advanceBy (1000);
    press (panel.getPlayButton());
    EXPECT_EQ (panel.getPosition(), 0.0);
    EXPECT_TRUE (panel.isPlaying());
}

TEST_F (SamplePreview, AFileWithoutDurationKeepsItsPlayheadStillAndAFullQueueLeavesItStopped)
{
    const auto file = qo::test::browser::writePreviewTone ("tone.wav");
    auto still = qo::project::readAudioFileInfo (file);
    // With no length, elapsed time cannot be turned into a fraction of the file; the position has
    // to stay at 0 rather than become infinite or not a number.
    still.durationSeconds = 0.0;
    panel.showFile (file, still);
    ASSERT_TRUE (qo::test::runMessagesUntil ([this] { return ! panel.isLoading(); }));
    elapse (500);
    EXPECT_EQ (panel.getPosition(), 0.0);
    EXPECT_FALSE (panel.isPlaying());

    // Nothing renders meanwhile: the queue fills up.
    for (int i = 0; i <= qo::audio::PadAuditionEngine::commandQueueCapacity; ++i)
        if (! engine->instrumentNoteOff (5, "instrument-track:5", 60, i))
            break;

    // The file still loads, but its play command finds no room, since no block has been rendered
    // to drain the queue. The panel must then not claim to play.
    show (file);
    EXPECT_FALSE (panel.isPlaying()) << "the engine's queue was full";
    EXPECT_FALSE (panel.isAnimating());
}

TEST_F (SamplePreview, TheKnobMovesByDragsDoubleClicksAndTheWheelAndLevelsThePlayingPreview)
{
    show (qo::test::browser::writePreviewTone ("tone.wav"));
    auto& knob = panel.getVolumeKnob();
    EXPECT_EQ (knob.getValue(), 80);

    // The drag event carries the point of the press, and the knob measures from it: from y 20 to y
    // 6 is 14 px up, worth 10 steps, 80 to 90.
    qo::test::pressAt (knob, {20.0f, 20.0f});
    knob.mouseDrag (qo::test::makeMouseEvent (knob, {20.0f, 6.0f}, juce::ModifierKeys::leftButtonModifier,
                                              juce::Point<float> (20.0f, 20.0f)));
    EXPECT_EQ (knob.getValue(), 90) << "14 px up";
    EXPECT_EQ (panel.getVolume(), 90);
    ASSERT_NE (voice(), nullptr);
    EXPECT_FLOAT_EQ (voice()->gain, 0.9f) << "the playing preview follows";

    // A double click goes back to the initial 80.
    knob.mouseDoubleClick (qo::test::makeMouseEvent (knob, {20.0f, 20.0f}));
    EXPECT_EQ (panel.getVolume(), 80);

    juce::MouseWheelDetails up{};
    up.deltaY = 0.2f;
    auto down = up;
    down.deltaY = -0.2f;

    for (int i = 0; i < 30; ++i)
        knob.mouseWheelMove (qo::test::makeMouseEvent (knob, {20.0f, 20.0f}), up);

    // Twenty steps of one would do from 80; the other ten are lost at the limit. One step down
    // then gives 99 at once, so the excess is not remembered.
    EXPECT_EQ (panel.getVolume(), 100);
    knob.mouseWheelMove (qo::test::makeMouseEvent (knob, {20.0f, 20.0f}), down);
    EXPECT_EQ (panel.getVolume(), 99);
    ASSERT_NE (voice(), nullptr);
    EXPECT_FLOAT_EQ (voice()->gain, 0.99f);

    // Stopped, the next playback starts at the knob's level.
    press (panel.getStopButton());
    // Set while nothing sounds, so the level has to be kept for the next start, where 50 becomes a
    // gain of 0.5.
    panel.setVolume (50);
    time.advanceBy (1000);
    press (panel.getPlayButton());
    ASSERT_NE (voice(), nullptr);
    EXPECT_FLOAT_EQ (voice()->gain, 0.5f);
}

TEST_F (SamplePreview, WithoutAnEngineNothingPlaysAndAGoneFileIsNotPlayed)
{
    // Without an engine, showing a file must not even start a load, or isLoading() would stay true
    // with nobody to play the result.
    panel.setAuditionEngine (nullptr);
    const auto file = qo::test::browser::writePreviewTone ("tone.wav");
    panel.showFile (file, qo::project::readAudioFileInfo (file));
    EXPECT_FALSE (panel.isPlaying());
    EXPECT_FALSE (panel.isLoading());

    // The panel still holds the file shown before. PLAY finds it deleted, and the engine gets
    // nothing to sound.
    panel.setAuditionEngine (engine.get());
    ASSERT_TRUE (file.deleteFile());
    press (panel.getPlayButton());
    EXPECT_FALSE (panel.isPlaying());
    EXPECT_EQ (voice(), nullptr);
}

TEST_F (SamplePreview, AFileGoneWhileAnotherPageShowedIsSeenGoneWhenThePageShowsAgain)
{
    const auto file = qo::test::browser::writePreviewTone ("gone.wav");
    show (file);
    // Stopped first, so that the playhead's state depends on the file and not on a running
    // playback.
    panel.stopPlayback();
    EXPECT_TRUE (panel.getPlayhead().hasFile);

    panel.setPageShown (false);
    ASSERT_TRUE (file.deleteFile());
    // Hidden, the panel does not look at the disk: the playhead stays where it was.
    panel.updatePlayhead();
    EXPECT_TRUE (panel.getPlayhead().hasFile);

    // Showing the page looks at the disk at once: no updatePlayhead() call is needed between this
    // line and the check.
    panel.setPageShown (true);
    EXPECT_FALSE (panel.getPlayhead().hasFile);
}
