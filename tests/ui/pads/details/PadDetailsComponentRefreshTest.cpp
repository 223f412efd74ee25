/*
 * Checks when the details panel rebinds to the selected pad and what such a refresh touches.
 * Session edits and selections reach the panel as changes; it then resolves the sample's file,
 * logs one line and loads the waveform, unless the same asset is already shown. Counting those log
 * lines is how the tests prove that a refresh ran once, or not at all. The log capture is shared
 * by all tests, so it is cleared just before the action of interest. Loading is asynchronous,
 * which is why tests wait for the ready status. The tempo editor and the playhead are covered as
 * well.
 */
#include "tests/ui/pads/details/PadDetailsFixture.h"

using namespace qo::ui;
using namespace qo::test;
using Status = qo::audio::WaveformPreviewModel::Status;

namespace pad_details_component_refresh_test
{

class PadDetailsRefreshTest : public PadDetailsFixture
{
protected:
    WaveformPreviewComponent& waveform() { return panel->getWaveform(); }
    Status status() { return waveform().getPreviewModel().getStatus(); }

    // Keeps the lines that start with the panel's own prefix, so messages from other waveform code
    // do not disturb the counts.
    juce::StringArray bindingLines()
    {
        juce::StringArray lines;

        for (const auto& line : WaveformLogCapture::get().lines())
            if (line.startsWith (PadDetailsComponent::waveformLogPrefix))
                lines.add (line);

        return lines;
    }
};

} // namespace pad_details_component_refresh_test

using namespace pad_details_component_refresh_test;

TEST_F (PadDetailsRefreshTest, EachBindingLogsThePadItsAssetAndWhetherItsFileExists)
{
    loadSample (1);
    WaveformLogCapture::get().clear();
    build();

    const auto file = assetFile (sample());
    const auto expected = "QO Studio waveform: pad details resolved pad=pad-track-1-1 assetId=\"" +
                          juce::String (sample().asset.assetId) + "\" path=\"" + file.getFullPathName() +
                          "\" exists=yes";
    ASSERT_FALSE (bindingLines().isEmpty());
    // Building the panel may bind more than once, so the newest line is compared. Later refreshes
    // are held to an exact count.
    EXPECT_EQ (bindingLines()[bindingLines().size() - 1], expected);
    // Right after the build the preview is still loading. Waiting for it to finish gives the
    // refresh below a loaded waveform to replace with the missing state.
    EXPECT_EQ (status(), Status::Loading);
    ASSERT_TRUE (waitUntilWaveformIs (Status::Ready));

    ASSERT_TRUE (file.deleteFile());
    WaveformLogCapture::get().clear();
    panel->refreshFromSession();

    ASSERT_EQ (bindingLines().size(), 1);
    EXPECT_TRUE (bindingLines()[0].endsWith ("exists=no"));
    EXPECT_EQ (status(), Status::Missing) << "no load starts for a missing file";
    EXPECT_EQ (waveform().getPreviewModel().getStatusMessage(), "asset file missing");
    EXPECT_EQ (describe (4), "PITCH 0 st <>") << "the steppers stay usable";
}

TEST_F (PadDetailsRefreshTest, ASelectionRefreshesOnceAndAHiddenPanelCatchesUpOnceWhenShown)
{
    loadSample (1);
    loadSample (2);
    loadSample (3);
    build();
    WaveformLogCapture::get().clear();

    ASSERT_TRUE (session.selectPadTrack (padId (1)));

    ASSERT_EQ (bindingLines().size(), 1);
    // The space after the id matters: without it, pad-track-1-1 would also match an id such as
    // pad-track-1-10.
    EXPECT_TRUE (bindingLines()[0].contains ("pad=" + juce::String (padId (1).text()) + " "));

    window.setVisible (false);
    WaveformLogCapture::get().clear();
    // Two selections while hidden must add up to one refresh on showing, and that one must use pad
    // 3, the selection at that moment, not pad 2.
    ASSERT_TRUE (session.selectPadTrack (padId (2)));
    ASSERT_TRUE (session.selectPadTrack (padId (3)));
    EXPECT_TRUE (bindingLines().isEmpty()) << "a hidden panel owes its refresh";

    window.setVisible (true);

    ASSERT_EQ (bindingLines().size(), 1);
    EXPECT_TRUE (bindingLines()[0].contains ("pad=" + juce::String (padId (3).text()) + " "));
    EXPECT_TRUE (waitUntilWaveformIs (Status::Ready)) << "the shown panel loads the selected pad's sample";
}

TEST_F (PadDetailsRefreshTest, WithoutAResolverTheWaveformStaysEmptyAndNothingIsLogged)
{
    loadSample (1);
    build();
    // An empty resolver leaves no way from an asset to a file. The refresh then clears the
    // waveform although the pad still has a sample.
    panel->setAudioAssetResolver ({});
    WaveformLogCapture::get().clear();
    panel->refreshFromSession();

    EXPECT_TRUE (bindingLines().isEmpty());
    EXPECT_EQ (status(), Status::Empty);
    EXPECT_FALSE (waveform().isEditingEnabled());
}

TEST_F (PadDetailsRefreshTest, EditsOfTheSameSampleReloadNothingButANewAssetResetsStopsAndReloads)
{
    PadDetailsTestEngine test;
    loadSample (1);
    build();
    panel->setAuditionEngine (&test.engine);
    ASSERT_TRUE (waitUntilWaveformIs (Status::Ready));

    // Gives the view a state that a needless reset would destroy: showing the whole sample again
    // would widen this window.
    waveform().zoomAround (100.0f, 4.0);
    const auto zoomed = waveform().getWindow();
    ASSERT_LT (zoomed.end - zoomed.start, 0.5);

    ASSERT_TRUE (session.setPadRegion (padId (1), {0.25, 0.75}));
    EXPECT_EQ (status(), Status::Ready) << "a region edit loads nothing";
    EXPECT_EQ (waveform().getWindow(), zoomed) << "nor resets the view";
    EXPECT_EQ (waveform().getMarkers().region, (qo::domain::SampleRegion{0.25, 0.75}));

    test.playPad (padId (1));
    ASSERT_EQ (qo::audio::PadAuditionEngineTestAccess::countSoundingVoices (test.engine), 1);

    // Same pad, new asset: two channels and 9600 frames. This has to undo everything the region
    // edit left alone, namely the loaded preview and the zoom, and also silence the pad.
    loadSample (1, 2, 9600);
    EXPECT_EQ (status(), Status::Loading) << "a new asset reloads";
    EXPECT_EQ (waveform().getWindow(), WaveformWindow{}) << "and shows the whole new sample";
    // The voice count is read after one more block, which gives the engine a chance to act on the
    // stop.
    test.renderBlock();
    EXPECT_EQ (qo::audio::PadAuditionEngineTestAccess::countSoundingVoices (test.engine), 0)
        << "the pad's voices were stopped";
    EXPECT_TRUE (waitUntilWaveformIs (Status::Ready));
}

TEST_F (PadDetailsRefreshTest, ChangesOfAnotherPadLeaveThePanelAlone)
{
    // Pad 1 is loaded last, so it is the selected one, and the edits of pad 2 concern a pad that
    // is not shown.
    loadSample (2);
    loadSample (1);
    build();
    // Two pages on is where REVERSE sits in this layout, in the third stepper.
    stepNext (1);
    stepNext (1);
    ASSERT_EQ (describe (1), "PAGE 3 <>");
    WaveformLogCapture::get().clear();

    ASSERT_TRUE (session.setPadReverse (padId (2), true));
    ASSERT_TRUE (session.renamePad (padId (2), "OTHER"));

    EXPECT_TRUE (bindingLines().isEmpty()) << "no refresh";
    EXPECT_EQ (describe (3), "REVERSE OFF <>");

    ASSERT_TRUE (session.setPadReverse (padId (1), true));
    EXPECT_EQ (bindingLines().size(), 1) << "the selected pad refreshes";
    EXPECT_EQ (describe (3), "REVERSE ON <>");
}

// An empty pad swaps the options button for the browse and pad type buttons. The waveform stays
// visible but is emptied, and its owner label already names the new pad.
TEST_F (PadDetailsRefreshTest, SelectingAnEmptyPadClearsTheWaveform)
{
    loadSample (1);
    build();
    ASSERT_TRUE (waitUntilWaveformIs (Status::Ready));
    ASSERT_TRUE (session.selectPadTrack (padId (5)));

    EXPECT_TRUE (panel->getBrowseButton().isVisible());
    EXPECT_TRUE (panel->getPadTypeButton().isVisible());
    EXPECT_FALSE (panel->getOptionsButton().isVisible());
    EXPECT_TRUE (waveform().isVisible());
    EXPECT_EQ (status(), Status::Empty) << "NO AUDIO SAMPLE";
    EXPECT_FALSE (waveform().isEditingEnabled());
    EXPECT_EQ (waveform().getAutomationOwnerLabel(), "GROUP A PAD 5");
}

TEST_F (PadDetailsRefreshTest, LoopHandlesStayOnWhenTheSampleIsReplaced)
{
    loadSample (1);
    build();
    stepNext (1);
    // Turns the loop on, which switches the waveform to its loop handles.
    stepNext (2); // LOOP on narrow page 2
    ASSERT_TRUE (panel->isLoopEditVisible());
    ASSERT_EQ (waveform().getEditMode(), WaveformEditMode::loop);

    loadSample (1, 1, 9600);
    ASSERT_TRUE (panel->isLoopEditVisible()) << "a new sample on a pad that stays a sample pad";

    // The view's reset for the new sample must not leave the LOOP stepper saying ON over no handles.
    EXPECT_EQ (waveform().getEditMode(), WaveformEditMode::loop);
}

TEST_F (PadDetailsRefreshTest, TheBpmEditAcceptsTwentyToThreeHundredTwenty)
{
    loadSample (1);
    qo::domain::AudioSampleAnalysis analysis;
    // The analysis has to be present before the tempo is edited: the checks below dereference it,
    // and its bpm is where accepted values are stored.
    ASSERT_TRUE (session.setPadSampleAnalysis (padId (1), analysis));
    build (false, 400, 220);
    panel->createComponentSnapshot (panel->getLocalBounds()); // paints the header, placing the BPM value
    ASSERT_FALSE (panel->getBpmValueBounds().isEmpty());

    struct Case
    {
        const char* text;
        double stored;
        bool refused;
    };

    const Case cases[]{
        {"92,5", 92.5, false}, {"", 92.5, true},    {"19.9", 92.5, true},
        {"321", 92.5, true},   {"20", 20.0, false}, {"320", 320.0, false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        time.advanceBy (5000.0);
        // Painting is what sets the bounds of the tempo value, so each case paints again before it
        // clicks on their centre.
        panel->createComponentSnapshot (panel->getLocalBounds());
        doubleClickAt (*panel, panel->getBpmValueBounds().getCentre().toFloat());
        ASSERT_TRUE (panel->isBpmEditing());
        EXPECT_TRUE (panel->getBpmEditor().isVisible());

        panel->getBpmEditor().setText (c.text);
        endBpmEditWith (juce::KeyPress::returnKey);

        EXPECT_FALSE (panel->getBpmEditor().isVisible());
        EXPECT_DOUBLE_EQ (sample().analysis->bpm, c.stored);
        EXPECT_EQ (panel->getShownStatusText(), c.refused ? "BPM 20-320" : "");
    }

    doubleClickAt (*panel, panel->getBpmValueBounds().getCentre().toFloat());
    // The editor opens with the last accepted tempo. 100 would be a valid entry, so keeping 320
    // shows that Escape discards the text and does not merely fail the range check.
    EXPECT_EQ (panel->getBpmEditor().getText(), "320");
    panel->getBpmEditor().setText ("100");
    endBpmEditWith (juce::KeyPress::escapeKey);
    EXPECT_DOUBLE_EQ (sample().analysis->bpm, 320.0) << "Escape keeps the tempo";
}

// Takes away one condition at a time: an engine, a visible workspace, a pad with a sample, and a
// panel that is showing. Each must stop the animation when it is missing and resume it when it
// returns, without another call to start it.
TEST_F (PadDetailsRefreshTest, ThePlayheadAnimatesOnlyWhileEverythingNeedsIt)
{
    PadDetailsTestEngine test;
    loadSample (1);
    build();

    EXPECT_FALSE (panel->isPlayheadAnimatedOnVBlank()) << "no engine";
    panel->setAuditionEngine (&test.engine);
    EXPECT_TRUE (panel->isPlayheadAnimatedOnVBlank());
    EXPECT_FALSE (panel->isPlayheadTimerRunning());

    // The timer replaces the display's vertical blank as the driver. Just one of the two may run,
    // so both are checked at each switch.
    panel->setPlayheadTimerDriven (true);
    EXPECT_FALSE (panel->isPlayheadAnimatedOnVBlank());
    EXPECT_TRUE (panel->isPlayheadTimerRunning());

    panel->setWorkspaceVisible (false);
    EXPECT_FALSE (panel->isPlayheadTimerRunning());
    panel->setWorkspaceVisible (true);
    EXPECT_TRUE (panel->isPlayheadTimerRunning());

    ASSERT_TRUE (session.selectPadTrack (padId (2)));
    EXPECT_FALSE (panel->isPlayheadTimerRunning()) << "an empty pad has no playhead";
    ASSERT_TRUE (session.selectPadTrack (padId (1)));
    EXPECT_TRUE (panel->isPlayheadTimerRunning());

    panel->setVisible (false);
    EXPECT_FALSE (panel->isPlayheadTimerRunning()) << "not showing";
    panel->setVisible (true);
    panel->setPlayheadTimerDriven (false);
    EXPECT_TRUE (panel->isPlayheadAnimatedOnVBlank());

    panel->setAuditionEngine (nullptr);
    EXPECT_FALSE (panel->isPlayheadAnimatedOnVBlank());
}

TEST_F (PadDetailsRefreshTest, ThePlayheadFollowsThePadsVoice)
{
    PadDetailsTestEngine test;
    loadSample (1);
    build();
    panel->setAuditionEngine (&test.engine);

    panel->updatePlayhead();
    EXPECT_FALSE (waveform().isPlayheadVisible()) << "nothing plays";

    test.playPad (padId (1));
    const auto playing = test.engine.getPadPlaybackStatus (padId (1));
    ASSERT_TRUE (playing.active);
    // Sets the panel's clock to the moment the status was taken, so no time has passed by which
    // the playhead would be moved on. The drawn position can then be compared with the reported
    // one.
    time.nowMs = playing.timestampSeconds * 1000.0;

    panel->updatePlayhead();
    EXPECT_TRUE (waveform().isPlayheadVisible());
    // The panel's clock reads the status's own time back through milliseconds; that round
    // trip may leave a few picoseconds for the overlay to move the playhead on by.
    EXPECT_NEAR (waveform().getPlaybackOverlay().getPosition(), playing.positionNormalized, 1.0e-9);

    // No updatePlayhead call follows: the stop itself has to hide the playhead, without waiting
    // for the next frame.
    session.hardStopTransport (nullptr);
    EXPECT_FALSE (waveform().isPlayheadVisible()) << "a hard stop hides it";
}
