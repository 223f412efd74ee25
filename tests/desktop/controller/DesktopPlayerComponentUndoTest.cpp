#include "desktop/undo/DesktopUndoSteps.h"
#include "tests/desktop/controller/ControllerTestFixture.h"

#include "tests/support/UiEvents.h"

#include <juce_audio_formats/juce_audio_formats.h>

using qo::desktop::test::ControllerFixture;

using ControllerUndo = ControllerFixture;

namespace desktop_player_component_undo_test
{
/** A short stereo WAV file the session can import. */
juce::File writeWave (const juce::File& file, float value)
{
    // JUCE's file output stream appends to a file that already exists, so an old one is removed
    // first to keep the WAV header at the start.
    file.deleteFile();
    juce::WavAudioFormat wav;
    // The released stream belongs to the writer from here on. The writer is destroyed when this
    // function returns, which completes the file before the caller imports it.
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (file.createOutputStream().release(), 44100.0, 2, 16, {}, 0));
    // At 44100 Hz, 441 samples make 10 ms of a constant level in both channels.
    juce::AudioBuffer<float> buffer (2, 441);
    for (int channel = 0; channel < 2; ++channel)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (channel), value, buffer.getNumSamples());
    writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
    return file;
}
} // namespace desktop_player_component_undo_test

using namespace desktop_player_component_undo_test;

TEST_F (ControllerUndo, TheHistoryModalShowsNamesNewestFirstAndGoToStepOnRow01UndoesOneStep)
{
    open();
    for (const auto* name : {"First", "Second", "Third"})
    {
        // Each pass lowers the group level by 1.0 inside its own begin and commit, so the three
        // passes give three separate steps and end at -3.0.
        controller().getEditTransactions().beginProjectEdit (name);
        ASSERT_TRUE (setGroupLevel (groupLevel() - 1.0));
        controller().getEditTransactions().commitProjectEdit();
    }

    player->showUndoHistory();
    auto& modal = controller().getUndoHistoryModal();
    ASSERT_TRUE (modal.isVisible());
    EXPECT_EQ (modal.getBounds(), controller().getLocalBounds());
    EXPECT_EQ (modal.getSteps(), std::vector<juce::String> ({"Third", "Second", "First"}));
    // No row is selected when the modal opens, so there is no step to go to until a row is
    // clicked.
    EXPECT_FALSE (modal.getGoToStepButton().isEnabled());

    const auto list = modal.getLayout().list;
    // Row 0 starts at the top of the list, so a point 17 pixels below it falls on the newest step,
    // "Third".
    qo::test::clickAt (modal, {static_cast<float> (list.getX() + 40), static_cast<float> (list.getY() + 17)});
    EXPECT_EQ (modal.getSelectedRow(), std::optional<int> (0));
    ASSERT_TRUE (modal.getGoToStepButton().isEnabled());

    // Going to row 0 undoes just that step: the level rises from -3.0 to -2.0, and "Third" moves
    // from the undo names to the redo names.
    qo::test::click (modal.getGoToStepButton());

    EXPECT_DOUBLE_EQ (groupLevel(), -2.0) << "only Third was undone";
    EXPECT_EQ (modal.getSteps(), std::vector<juce::String> ({"Second", "First"})) << "the open modal follows";
    EXPECT_EQ (controller().getUndoHistory().getRedoStepNames(), std::vector<juce::String> ({"Third"}));
}

TEST_F (ControllerUndo, AReplacedSampleStaysOnDiskWhileAKeptStepNamesItAndComesBackWithTheUndo)
{
    open();
    const auto folder = root.getChildFile ("sources");
    folder.createDirectory();
    const auto pad = qo::domain::PadTrackId::fromGroupAndPad (1, 1);
    auto record = controller().makeWorkspaceHostCallbacks();

    controller().getEditTransactions().beginProjectEdit ("Load KICK");
    ASSERT_TRUE (record.replacePadSample (pad, writeWave (folder.getChildFile ("kick.wav"), 0.5f), "KICK").ok);
    controller().getEditTransactions().commitProjectEdit();
    // Both the asset and its resolved file are taken before the second load replaces them on the
    // pad; the checks after it compare with these.
    const auto kick = session().findPadTrack (pad)->source().audioSample->asset;
    const auto kickFile = controller().getAudioAssetRoots()->resolveAssetFile (kick);
    ASSERT_TRUE (kickFile.existsAsFile());

    controller().getEditTransactions().beginProjectEdit ("Load SNARE");
    // The same pad is loaded again, so from here on the session's pad no longer refers to the KICK
    // asset.
    ASSERT_TRUE (record.replacePadSample (pad, writeWave (folder.getChildFile ("snare.wav"), 0.25f), "SNARE").ok);
    controller().getEditTransactions().commitProjectEdit();

    EXPECT_TRUE (kickFile.existsAsFile()) << "the step that loaded KICK still names it";

    // Undoing "Load SNARE" restores the reference to the KICK asset. That is of use only while the
    // file is still on disk, so both are checked.
    ASSERT_TRUE (controller().getUndoSteps().undo());
    EXPECT_EQ (session().findPadTrack (pad)->source().audioSample->asset, kick);
    EXPECT_TRUE (kickFile.existsAsFile());
}

TEST_F (ControllerUndo, HostCallbackCommitsCarryTheNameGivenAtTheBeginning)
{
    open();
    auto record = controller().makeWorkspaceHostCallbacks();

    record.beginProjectEdit ("Change PAN for GROUP A PAD 01");
    // This begin arrives while the first edit is still open. Its name is dropped, and the single
    // commit records one step under the first name.
    record.beginProjectEdit ("ignored");
    ASSERT_TRUE (setGroupLevel (-4.0));
    record.commitProjectEdit();

    // An action that changes nothing and reports success, which is enough for the history to keep
    // it as a step.
    struct Marker final : juce::UndoableAction
    {
        bool perform() override { return true; }
        bool undo() override { return true; }
    };
    // A ready-made action needs no begin and commit around it; its name is passed along with it.
    record.performUndoableAction (std::make_unique<Marker>(), "Add tag DRUMS");

    record.beginProjectEdit ("Cancelled");
    // A cancelled edit leaves no step, so its name is absent from the list below.
    record.cancelProjectEdit();

    // These names run oldest first, the reverse of the rows in the history modal.
    EXPECT_EQ (controller().getUndoHistory().getUndoStepNames(),
               std::vector<juce::String> ({"Change PAN for GROUP A PAD 01", "Add tag DRUMS"}));
}

TEST_F (ControllerUndo, TheWaveformGestureIsNamedAfterTheSelectedPad)
{
    open();
    auto record = controller().makeWorkspaceHostCallbacks();
    // The selection must be made before the gesture begins, as the step name is built from it:
    // group 2 reads as GROUP B and pad 3 as PAD 03.
    ASSERT_TRUE (session().selectPadTrack (qo::domain::PadTrackId::fromGroupAndPad (2, 3)));

    record.onPadWaveformEditBegin();
    struct Nudge final : juce::UndoableAction
    {
        bool perform() override { return true; }
        bool undo() override { return true; }
    };
    // The action is performed without a name between the gesture's begin and end, so the name in
    // the history can come only from the gesture.
    ASSERT_TRUE (controller().getUndoHistory().perform (std::make_unique<Nudge>(), {}, false));
    record.onPadWaveformEditEnd();

    EXPECT_EQ (controller().getUndoHistory().getUndoStepNames(),
               std::vector<juce::String> ({"Edit waveform for GROUP B PAD 03"}));
}

TEST_F (ControllerUndo, UnnamedSequencerEditsCountOnlyOnTheEditorPages)
{
    open();
    std::uint64_t id = 0;

    controller().getEditTransactions().beginSequencerEdit ({});
    // The edit itself succeeds, so the empty list below is not the result of a pattern that was
    // never made.
    ASSERT_TRUE (session().createPattern (engine(), "BEAT", id));
    controller().getEditTransactions().commitSequencerEdit();

    EXPECT_TRUE (controller().getUndoHistory().getUndoStepNames().empty())
        << "PADS is shown: a sequencer side effect is not a step of its own";
}

namespace desktop_player_component_undo_test
{
/** Stands in for the pattern editors and the mixer in tests: the host shows it under the
    page's id as the real pages will be shown. */
struct StandInPage final : qo::desktop::DesktopWorkspacePage
{
};

// Adds the editor pages and one pattern to the controller fixture, with short helpers for
// switching steps and reading the history.
struct ControllerSequencerUndo : ControllerFixture
{
    // The order matters: the host exists only after open(), and the pattern is made while PADS is
    // still shown, so that this setup leaves no undo steps behind.
    void openWithPages()
    {
        open();
        auto& host = controller().getLowerWorkspaceHost();
        for (const auto page : {Page::steps, Page::piano, Page::mixer})
            host.installPage (page, std::make_unique<StandInPage>());

        // PATTERN 1 in SEQUENCE 1, pad 2 holding an event, made on PADS.
        ASSERT_TRUE (session().createPattern (engine(), "", pattern));
        ASSERT_NE (session().addPatternEvent (engine(), pattern, 1, 0, settings), 0u);
    }

    // Pads and steps count from 0 here but from 1 in step names: pad 0 is GROUP A PAD 01, and step
    // 4 is named step 05.
    bool setStep (int step, bool on) { return session().setStepEvent (engine(), pattern, 0, step, on, settings); }
    bool hasStep (int step) { return engine().getPatternEngine().eventIdAtStep (pattern, 0, step) != 0; }
    std::vector<juce::String> steps() { return controller().getUndoHistory().getUndoStepNames(); }

    using Page = qo::desktop::Page;
    std::uint64_t pattern = 0;
    // The 60 is the key an added event starts with, and the one expected back after the key change
    // is undone.
    qo::sequencer::PhraseEventSettings settings{100, 60, 24, 0, 0, 0};
};
} // namespace desktop_player_component_undo_test

using namespace desktop_player_component_undo_test;

TEST_F (ControllerSequencerUndo, ClicksOnAnEditorPageAreNamedStepsAndChangesUnderTheMixerNone)
{
    openWithPages();
    EXPECT_TRUE (steps().empty()) << "made on PADS";

    ASSERT_TRUE (controller().showWorkspacePage (Page::steps));
    ASSERT_TRUE (setStep (4, true));
    ASSERT_TRUE (setStep (4, false));
    EXPECT_EQ (steps(),
               (std::vector<juce::String>{"Add step 05 for GROUP A PAD 01", "Remove step 05 from GROUP A PAD 01"}));

    ASSERT_TRUE (controller().showWorkspacePage (Page::mixer));
    // The event is added but not recorded. The next recorded step must therefore start from a
    // state that already contains it, or undoing that step would remove the event as well.
    ASSERT_TRUE (setStep (4, true));
    EXPECT_EQ (steps().size(), 2u) << "nothing recorded under MIXER";

    ASSERT_TRUE (controller().showWorkspacePage (Page::piano));
    const auto event = engine().getPatternEngine().eventIdAtStep (pattern, 0, 4);
    ASSERT_TRUE (session().setPatternEventKey (engine(), pattern, event, 62));
    EXPECT_EQ (steps().back(), "Move note 05 for GROUP A PAD 01");

    ASSERT_TRUE (controller().getUndoSteps().undo());
    EXPECT_TRUE (hasStep (4)) << "the undo put back the key; the event added under MIXER stays";
    EXPECT_EQ (engine().getPatternEngine().findPattern (pattern)->padPhrases.back().events[0].key, 60);
    EXPECT_EQ (steps().size(), 2u);
}

TEST_F (ControllerSequencerUndo, AfterALoadTheFirstChangeComparesWithTheLoadedState)
{
    openWithPages();
    ASSERT_TRUE (controller().showWorkspacePage (Page::steps));
    ASSERT_TRUE (setStep (0, true));
    ASSERT_TRUE (session().saveProjectAs ("Beats", &engine()).succeeded);
    const auto saved = session().getProjectLocation();

    // Swing is set to 70 after saving so that a stale comparison would show: the step further down
    // must read 50 to 62, from the loaded value, and not 70 to 62.
    ASSERT_TRUE (session().setPatternSwing (engine(), pattern, 70));
    ASSERT_TRUE (session().loadProject (saved, &engine()).succeeded);
    EXPECT_TRUE (steps().empty()) << "a loaded project starts a history of its own";

    ASSERT_TRUE (session().setPatternSwing (engine(), pattern, 62));
    EXPECT_EQ (steps(), std::vector<juce::String> ({"Change SWING 50 to 62 for PATTERN 1 for GROUP A"}));
    ASSERT_TRUE (controller().getUndoSteps().undo());
    // Step 0 was switched on before the save, so it belongs to the loaded state and the undo must
    // not take it away.
    EXPECT_TRUE (hasStep (0)) << "back to the loaded state";
}
