/*
 * Checks that pad changes made through the controller's session become named undo steps. Each test
 * opens the controller, changes pads, then compares the full list of step names, so an extra or
 * missing step fails it. Callbacks made by the controller stand in for the pages where a gesture
 * or a project edit has to group several changes.
 */
#include "desktop/pages/DesktopPadsPage.h"
#include "desktop/undo/DesktopUndoSteps.h"

#include "tests/desktop/controller/ControllerTestFixture.h"

#include <juce_audio_formats/juce_audio_formats.h>

using qo::desktop::test::ControllerFixture;
using qo::domain::PadTrackId;

namespace desktop_pad_undo_test
{
struct ControllerPads : ControllerFixture
{
    // Writes a mono 16-bit file of 441 samples at 44.1 kHz, which is 10 ms. The writer takes over
    // the stream and completes the WAV header when it is destroyed, so the file is ready only once
    // this method has returned.
    juce::File writeWave (const juce::String& name)
    {
        const auto folder = root.getChildFile ("sources");
        folder.createDirectory();
        const auto file = folder.getChildFile (name);
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (file.createOutputStream().release(), 44100.0, 1, 16, {}, 0));
        juce::AudioBuffer<float> buffer (1, 441);
        juce::FloatVectorOperations::fill (buffer.getWritePointer (0), 0.5f, buffer.getNumSamples());
        writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
        return file;
    }

    std::vector<juce::String> steps() { return controller().getUndoHistory().getUndoStepNames(); }

    const PadTrackId pad1 = PadTrackId::fromGroupAndPad (1, 1);
    const PadTrackId pad2 = PadTrackId::fromGroupAndPad (1, 2);
};
} // namespace desktop_pad_undo_test

using namespace desktop_pad_undo_test;

TEST_F (ControllerPads, ThePadsPageFillsThePadsSlot)
{
    open();
    auto* page = dynamic_cast<qo::desktop::DesktopPadsPage*> (
        controller().getLowerWorkspaceHost().getPage (qo::desktop::Page::pads));
    ASSERT_NE (page, nullptr);
    EXPECT_EQ (page->getPads().getLayoutMode(), qo::ui::PadsWorkspaceComponent::LayoutMode::desktop);
    EXPECT_TRUE (page->getPads().getPadDetails().isWideLayout());
    EXPECT_TRUE (page->getPads().onPadAuditionRequest != nullptr);
    EXPECT_TRUE (page->getPads().onPadStemSeparationRequest != nullptr) << "SEPARATE STEMS reaches the controller";
}

// Four changes give four steps. The undo takes back the last one, so the sample returns with its
// pitch of +2, three steps remain and one can be redone.
TEST_F (ControllerPads, PadChangesAreNamedStepsAndUndoRecordsNothing)
{
    open();
    ASSERT_TRUE (session().loadAudioFileIntoPad (pad1, writeWave ("kick.wav"), nullptr, "Kick", false).ok);
    ASSERT_TRUE (session().setPadPitch (pad1, 2));
    ASSERT_TRUE (session().setPadSource (pad2, qo::domain::PadTrackSource::fromMidiInstrument ({})));
    ASSERT_TRUE (session().clearPadSource (pad1));

    EXPECT_EQ (steps(), (std::vector<juce::String>{
                            "Load Kick to GROUP A PAD 01", "Change PITCH 0 to +2 for GROUP A PAD 01",
                            "Load MIDI instrument to GROUP A PAD 02", "Remove sample from GROUP A PAD 01"}));

    ASSERT_TRUE (controller().getUndoSteps().undo());
    EXPECT_EQ (session().findPadTrack (pad1)->source().audioSample->playback.pitchSemitones, 2);
    EXPECT_EQ (steps().size(), 3u) << "the undo recorded no step of its own";
    EXPECT_EQ (controller().getUndoHistory().getRedoStepNames().size(), 1u);

    // The name needs the old value. It says +2 because the state that changes are compared with
    // was renewed by the undo; a stale one would still hold the pad without its sample.
    ASSERT_TRUE (session().setPadPitch (pad1, 3));
    EXPECT_EQ (steps().back(), "Change PITCH +2 to +3 for GROUP A PAD 01") << "the baseline followed the undo";
}

TEST_F (ControllerPads, OneWaveformGestureIsOneStepNamedAfterItsLastChange)
{
    open();
    ASSERT_TRUE (session().loadAudioFileIntoPad (pad1, writeWave ("kick.wav"), nullptr, "Kick", false).ok);
    auto record = controller().makeWorkspaceHostCallbacks();

    // Begin and end bracket the gesture. The pitch and region changes between them make one step,
    // named after the region, the later of the two. One undo therefore resets both.
    record.onPadWaveformEditBegin();
    ASSERT_TRUE (session().setPadPitch (pad1, 1));
    ASSERT_TRUE (session().setPadRegion (pad1, {0.25, 1.0}));
    record.onPadWaveformEditEnd();

    EXPECT_EQ (steps(),
               (std::vector<juce::String>{"Load Kick to GROUP A PAD 01", "Change START/END for GROUP A PAD 01"}));

    ASSERT_TRUE (controller().getUndoSteps().undo());
    const auto& sample = *session().findPadTrack (pad1)->source().audioSample;
    EXPECT_EQ (sample.playback.pitchSemitones, 0);
    EXPECT_EQ (sample.playback.region.startNormalized, 0.0);
}

TEST_F (ControllerPads, AnOpenProjectEditRecordsThePadChangeOnlyOnce)
{
    open();
    ASSERT_TRUE (session().loadAudioFileIntoPad (pad1, writeWave ("kick.wav"), nullptr, "Kick", false).ok);
    auto record = controller().makeWorkspaceHostCallbacks();

    // The open edit has its own name, so the pitch change inside it adds no step. The next change
    // is named from +2, which shows that the compared state moved on even though no pad step was
    // recorded.
    record.beginProjectEdit ("Change KEY to D3 for GROUP A PAD 1");
    ASSERT_TRUE (session().setPadPitch (pad1, 2));
    record.commitProjectEdit();
    ASSERT_TRUE (session().setPadPitch (pad1, 4));

    EXPECT_EQ (steps(), (std::vector<juce::String>{"Load Kick to GROUP A PAD 01", "Change KEY to D3 for GROUP A PAD 1",
                                                   "Change PITCH +2 to +4 for GROUP A PAD 01"}));
}

TEST_F (ControllerPads, AContextRequestShowsThePadItsGroupAndState)
{
    open();
    ASSERT_TRUE (session().loadAudioFileIntoPad (pad2, writeWave ("snare.wav"), nullptr, "Snare", false).ok);
    auto record = controller().makeWorkspaceHostCallbacks();
    auto& modal = controller().getPadContextModal();

    record.onPadContextRequest ({pad2});
    EXPECT_TRUE (modal.isVisible());
    EXPECT_EQ (modal.getPadText(), "02");
    EXPECT_EQ (modal.getGroupText(), juce::String (session().findGroup (1)->name()));
    EXPECT_EQ (modal.getStateText(), "LOADED");

    // The modal is still open for pad 2 here. A second request must replace what it shows, so its
    // state goes from LOADED to EMPTY.
    record.onPadContextRequest ({pad1});
    EXPECT_EQ (modal.getStateText(), "EMPTY");
}
