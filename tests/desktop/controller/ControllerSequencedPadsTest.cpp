#include "desktop/controller/DesktopProjectFlows.h"
#include "desktop/controller/DesktopTransportRecording.h"
#include "tests/audio/support/FakeAudioDevice.h"
#include "tests/desktop/controller/ControllerTestFixture.h"
#include "tests/desktop/support/BeatProjects.h"
#include "ui/pads/PadRequests.h"

#include <gtest/gtest.h>

// Sequenced steps sound from the first Play after a pad got its sample, whatever gave it the
// sample (a project load, an import into the pad) and without any pad having been pressed:
// the engine plays a pad's steps from the pad's stored settings, which must be in place before
// the first block that can schedule them.

using namespace qo::test;

namespace controller_sequenced_pads_test
{
constexpr int rate = 48000;
constexpr int block = 256;
constexpr int toleranceFrames = rate / 500; // 2 ms

struct ControllerSequencedPads : qo::desktop::test::ControllerFixture
{
    /** Loads the package as File > Load Recent does, without letting the message loop run. The
        engine renders every block in the device callback: the test calls it faster than real
        time, which a render-ahead worker could not keep up with. */
    void load (const juce::File& package)
    {
        open ({});
        engine().setRenderAheadBlockSize (0);
        auto loaded = false;
        controller().getProjectFlows().loadProjectAt (package, [&loaded] { loaded = true; });
        ASSERT_TRUE (loaded) << package.getFullPathName();
    }

    /** PLAY as the footer presses it, then `seconds` of device blocks from the live engine. */
    juce::AudioBuffer<float> playFor (double seconds)
    {
        engine().audioDeviceAboutToStart (&device);
        EXPECT_TRUE (controller().getTransportRecording().togglePlayback());
        auto rendered = renderDeviceBlocks (engine(), static_cast<int> (seconds * rate / block), block, 2);
        engine().audioDeviceStopped();
        return rendered;
    }

    static std::vector<PadBeatOnset> onsetsOf (const juce::AudioBuffer<float>& rendered)
    {
        return findPadBeatOnsets (rendered.getReadPointer (0), rendered.getNumSamples(), rate);
    }

    juce::File library = root.getChildFile ("library");
    FakeAudioDevice device{rate, block, 2};
};
} // namespace controller_sequenced_pads_test

using namespace controller_sequenced_pads_test;

TEST_F (ControllerSequencedPads, AfterALoadEveryPadOfThePatternSoundsAtItsStepFromTheFirstPlay)
{
    BeatProjectWriter writer (rate);
    writer.writeBeat();
    const auto package = writer.save (library, "Beat");
    load (package);

    const auto rendered = playFor (2.3);
    EXPECT_EQ (controller().getEngineSync().getPadSamplesBeingRead(), 0);

    const auto onsets = onsetsOf (rendered);
    EXPECT_EQ (whyNotTheLoopedBeat (onsets, beatLoop (rate), 2 * rate, toleranceFrames, 9), "");
    ASSERT_FALSE (onsets.empty());
    EXPECT_LT (onsets.front().frame, 2 * block) << "the first step sounds with the first blocks";
}

TEST_F (ControllerSequencedPads, ATwoPatternSequencePlaysBothPatternsInOrderFromTheFirstPlay)
{
    BeatProjectWriter writer (rate);
    writer.writeSequence();
    const auto package = writer.save (library, "Sequence");
    load (package);

    const auto onsets = onsetsOf (playFor (8.3));
    EXPECT_EQ (whyNotTheLoopedBeat (onsets, sequenceLoop (rate), 8 * rate, toleranceFrames, 13), "");
}

TEST_F (ControllerSequencedPads, APadGivenItsSampleAfterTheLoadPlaysItsStepsWithoutBeingPressed)
{
    // The hat pad is empty in the saved project; its steps are there.
    BeatProjectWriter writer (rate, {beatKickPad, beatSnarePad});
    writer.writeBeat();
    const auto package = writer.save (library, "Beat");
    load (package);
    drainPostedMessages();

    // What the pad's "Choose audio file" does with the chosen file.
    ASSERT_TRUE (session().loadAudioFileIntoPad (beatHatPad, writer.tones[2], &engine(), {}, false).ok);

    const auto onsets = onsetsOf (playFor (2.3));
    EXPECT_EQ (whyNotTheLoopedBeat (onsets, beatLoop (rate), 2 * rate, toleranceFrames, 9), "");
}

TEST_F (ControllerSequencedPads, AnUndoneSampleChangeGivesThePadItsFormerSampleInThePattern)
{
    BeatProjectWriter writer (rate);
    writer.writeBeat();
    const auto package = writer.save (library, "Beat");
    load (package);
    drainPostedMessages();

    // The kick pad takes the hat's tone, as one named step, and the step is undone.
    controller().getEditTransactions().beginProjectEdit ("Load sample");
    ASSERT_TRUE (session().loadAudioFileIntoPad (beatKickPad, writer.tones[2], &engine(), {}, false).ok);
    controller().getEditTransactions().commitProjectEdit();
    ASSERT_TRUE (controller().getUndoHistory().undo());
    drainPostedMessages();

    const auto onsets = onsetsOf (playFor (2.3));
    EXPECT_EQ (whyNotTheLoopedBeat (onsets, beatLoop (rate), 2 * rate, toleranceFrames, 9), "");
}

TEST_F (ControllerSequencedPads, EveryHitPlayedWhileRecordingLandsOnItsStep)
{
    // An empty one-bar pattern at 120 BPM, 1/16: hits 250 ms apart are two steps apart.
    BeatProjectWriter writer (rate);
    const auto patternId = writer.addPattern ("EMPTY", 1, {});
    ASSERT_TRUE (writer.session.setPlaybackPattern (writer.engine, patternId));
    ASSERT_TRUE (writer.session.setActivePlaybackTarget (qo::domain::PlaybackTarget::pattern()));
    load (writer.save (library, "Empty"));
    drainPostedMessages();

    auto callbacks = controller().makeWorkspaceHostCallbacks();
    auto& recording = controller().getTransportRecording();
    engine().audioDeviceAboutToStart (&device);
    ASSERT_TRUE (recording.handleRecordButton());
    ASSERT_TRUE (recording.togglePlayback());

    // The count-in of four beats (2 s) runs first: the hits begin one second into it, so four
    // fall in it and four after the downbeat.
    const auto blocksPerHit = rate / 4 / block;
    renderDeviceBlocks (engine(), rate / block, block, 2);

    for (int hit = 0; hit < 8; ++hit)
    {
        qo::ui::PadAuditionRequest press;
        press.padTrackId = hit % 2 == 0 ? beatKickPad : beatSnarePad;
        press.key = 1;
        auto release = press;
        release.phase = qo::ui::padRequestPhaseRelease;

        callbacks.onPadAuditionRequest (press);
        renderDeviceBlocks (engine(), 4, block, 2);
        callbacks.onPadAuditionRequest (release);
        renderDeviceBlocks (engine(), blocksPerHit - 4, block, 2);
        drainPostedMessages();
    }

    ASSERT_TRUE (recording.handleStopButton());
    engine().audioDeviceStopped();

    const auto* pattern = engine().getPatternEngine().findPattern (patternId);
    ASSERT_NE (pattern, nullptr);
    std::size_t events = 0;

    for (const auto& phrase : pattern->padPhrases)
        events += phrase.events.size();

    EXPECT_EQ (events, 8u) << "every hit is a step of its own, also those of the count-in";
}

TEST_F (ControllerSequencedPads, AHeldPadLoopsOnlyWhileItsLoopIsOn)
{
    BeatProjectWriter writer (rate);
    load (writer.save (library, "Loop"));
    drainPostedMessages();

    // What LOOP on and LOOP off do to a SHOT pad, as the pad details panel does them.
    const auto* sample = &*session().findPadTrack (beatKickPad)->source().audioSample;
    auto loop = sample->playback.loop;
    loop.loopActive = true;

    const auto holdFor = [&] (double seconds)
    {
        auto callbacks = controller().makeWorkspaceHostCallbacks();
        qo::ui::PadAuditionRequest press;
        press.padTrackId = beatKickPad;
        press.key = 1;
        engine().audioDeviceAboutToStart (&device);
        callbacks.onPadAuditionRequest (press);
        auto rendered = renderDeviceBlocks (engine(), static_cast<int> (seconds * rate / block), block, 2);
        auto release = press;
        release.phase = qo::ui::padRequestPhaseRelease;
        callbacks.onPadAuditionRequest (release);
        renderDeviceBlocks (engine(), 8, block, 2);
        engine().audioDeviceStopped();
        return rendered;
    };
    const auto soundsAfter = [] (const juce::AudioBuffer<float>& rendered, double seconds)
    {
        const auto from = static_cast<int> (seconds * rate);
        return rendered.getMagnitude (0, from, rendered.getNumSamples() - from) > 1.0e-4f;
    };

    ASSERT_TRUE (session().setPadLoop (beatKickPad, loop));
    ASSERT_EQ (session().findPadTrack (beatKickPad)->source().audioSample->playback.triggerMode,
               qo::domain::SampleTriggerMode::gate);
    EXPECT_TRUE (soundsAfter (holdFor (0.5), 0.2)) << "held with its loop on, the 40 ms tone goes on";

    loop.loopActive = false;
    ASSERT_TRUE (session().setPadLoop (beatKickPad, loop));
    ASSERT_TRUE (session().setPadTriggerMode (beatKickPad, qo::domain::SampleTriggerMode::oneShot));
    EXPECT_FALSE (soundsAfter (holdFor (0.5), 0.1)) << "held with its loop off, it stops at the sample's end";
}
