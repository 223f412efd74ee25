/*
 * Drives the pad details panel through its buttons, menus and overlays, then reads the outcome
 * from the session, the waveform's operation overlay and the short status text. Sample jobs
 * outlive the click that starts them, so a test first checks the running state and then runs the
 * message loop until the job ends. loadSample selects its pad, which makes the pad loaded last the
 * one the panel works on. A PadDetailsTestEngine local to a test is destroyed before the fixture's
 * panel, so it is detached at the end of the test.
 */
#include "ui/pads/details/PadDetailsOverlays.h"

#include "tests/ui/pads/details/PadDetailsFixture.h"

using namespace qo;
using namespace qo::test;
using State = ui::WaveformPreviewComponent::OperationState;

namespace pad_details_operations_test
{
// Adds lookup of action buttons by their text to the fixture. The helpers read through `panel`, so
// build() has to run before them.
class PadDetailsOperationsTest : public PadDetailsFixture
{
protected:
    // Finds disabled buttons too, so a test can click one and check that nothing happens. A
    // reference has to be returned even when nothing matches: the failure is recorded and the
    // first sample button stands in, so a click that follows lands on that one.
    ui::PadDetailsComponent::Button& action (const std::string& text)
    {
        for (const auto& list : {&panel->getSampleActionButtons(), &panel->getInstrumentActionButtons()})
            for (const auto& button : *list)
                if (button->isVisible() && button->getButtonText().toStdString() == text)
                    return *button;

        ADD_FAILURE() << "no visible action " << text;
        return *panel->getSampleActionButtons().front();
    }

    /** "TEXT" for enabled, "(TEXT)" for disabled visible sample or instrument actions. */
    std::vector<std::string> actions()
    {
        // Sample actions come before instrument actions, each list in its own order, so the
        // expected vectors check order as well as presence.
        std::vector<std::string> shown;

        for (const auto& list : {&panel->getSampleActionButtons(), &panel->getInstrumentActionButtons()})
            for (const auto& button : *list)
                if (button->isVisible())
                {
                    const auto text = button->getButtonText().toStdString();
                    shown.push_back (button->isEnabled() ? text : "(" + text + ")");
                }

        return shown;
    }

    // Returns false if the wait gives up. It watches the session's job, not the panel; a test that
    // reads the overlay's final state waits for that separately.
    bool waitForJobEnd (int pad = 1)
    {
        return runMessagesUntil ([this, pad] { return ! session.isPadSampleJobRunning (padId (pad)); });
    }

    ui::WaveformPreviewComponent& waveform() { return panel->getWaveform(); }
};
} // namespace pad_details_operations_test

using namespace pad_details_operations_test;

TEST_F (PadDetailsOperationsTest, AnalyzeOfABusyPadSaysUnavailableAndOpensNoOverlay)
{
    loadSample (1);
    build (true, 500, 300);

    // No messages run between this click and the checks below, so they see the job before its
    // completion can reach the panel.
    click (action ("NORMALIZE"));
    EXPECT_EQ (waveform().getOperationState(), State::normalizing);
    ASSERT_TRUE (session.isPadSampleJobRunning (padId (1)));
    EXPECT_EQ (actions(), (std::vector<std::string>{"BROWSE", "RENAME", "(ANALYZE)", "(TRUNCATE)", "(NORMALIZE)",
                                                    "CHOP", "(RESAMPLE)", "(REMOVE)", "CLEAR PAD"}));

    // Index 2 is ANALYZE. Enabling it by hand gets the click past the button, so the refusal has
    // to come from the request itself.
    panel->getSampleActionButtons()[2]->setEnabled (true); // the menu could be stale: the request decides
    click (*panel->getSampleActionButtons()[2]);
    EXPECT_EQ (panel->getShownStatusText(), "ANALYZE UNAVAILABLE");
    EXPECT_EQ (waveform().getOperationState(), State::normalizing) << "no analysing overlay";

    ASSERT_TRUE (waitForJobEnd());
    EXPECT_TRUE (runMessagesUntil ([this] { return waveform().getOperationState() == State::succeeded; }));
    EXPECT_EQ (waveform().getOperationText(), "SAMPLE NORMALIZED");
}

TEST_F (PadDetailsOperationsTest, NormalizeOfAnEmptyRegionSaysNothingToNormalizeAndABusyPadNothing)
{
    loadSample (1);
    build (true, 500, 300);
    // The region spans 0.00001 of 4800 frames, about 0.05 of a frame, so it holds nothing to
    // normalize. The request is answered within the click and the overlay stays idle.
    ASSERT_TRUE (session.setPadRegion (padId (1), {0.5, 0.50001}));

    click (action ("NORMALIZE"));
    EXPECT_EQ (panel->getShownStatusText(), "NOTHING TO NORMALIZE");
    EXPECT_EQ (waveform().getOperationState(), State::idle);

    ASSERT_TRUE (session.setPadRegion (padId (1), {0.0, 1.0}));
    // Moves the panel's clock on so that the earlier status text does not linger; the empty text
    // expected below then speaks for the second click.
    time.advanceBy (2000);
    click (action ("NORMALIZE"));
    ASSERT_TRUE (session.isPadSampleJobRunning (padId (1)));
    // Holds the overlay state before the second click, not a token like the one
    // beginStemSeparationOverlay returns.
    const auto token = waveform().getOperationState();
    panel->getSampleActionButtons()[4]->setEnabled (true);
    click (*panel->getSampleActionButtons()[4]);
    EXPECT_EQ (panel->getShownStatusText(), "") << "busy: nothing shown";
    EXPECT_EQ (waveform().getOperationState(), token);
    // Lets the job finish before the fixture is torn down; its outcome is not checked here.
    waitForJobEnd();
}

TEST_F (PadDetailsOperationsTest, RemovingTheWholeSampleSaysSampleRemovedAtOnceWithoutAJob)
{
    loadSample (1);
    build (true, 500, 300);

    // No region was set, so the removal covers the whole sample. The result is there without
    // running the message loop, and the pad's source becomes empty.
    click (action ("REMOVE"));
    EXPECT_FALSE (session.isPadSampleJobRunning (padId (1)));
    EXPECT_EQ (waveform().getOperationState(), State::succeeded);
    EXPECT_EQ (waveform().getOperationText(), "SAMPLE REMOVED");
    EXPECT_EQ (session.findPadTrack (padId (1))->sourceKind(), domain::PadTrackSourceKind::empty);
}

TEST_F (PadDetailsOperationsTest, ACompletionAfterASelectionChangeLeavesTheOverlayAlone)
{
    // Pad 1 is loaded second so that it is the selected pad when the panel is built.
    loadSample (2);
    loadSample (1);
    build (true, 500, 300);

    click (action ("NORMALIZE"));
    ASSERT_TRUE (session.isPadSampleJobRunning (padId (1)));
    // The selection moves while pad 1's job is running. The job still ends, but its result must
    // not show over pad 2's waveform.
    ASSERT_TRUE (session.selectPadTrack (padId (2)));
    ASSERT_TRUE (waitForJobEnd());

    EXPECT_EQ (waveform().getOperationState(), State::idle);
}

TEST_F (PadDetailsOperationsTest, ChopModeNoEngineAndMidiPadsTurnActionsOff)
{
    loadSample (1);
    build (true, 500, 300);
    EXPECT_EQ (actions(), (std::vector<std::string>{"BROWSE", "RENAME", "ANALYZE", "TRUNCATE", "NORMALIZE", "CHOP",
                                                    "(RESAMPLE)", "REMOVE", "CLEAR PAD"}))
        << "no stems callback (no SEPARATE STEMS at all) and no engine";

    PadDetailsTestEngine engine;
    // An empty callback is enough: the action depends on whether one is set, not on what it does.
    panel->onSeparateStems = [] (domain::PadTrackId, ui::StemSeparationTarget) {};
    panel->setAuditionEngine (&engine.engine);
    panel->setChopMode (true);
    // Assigning a callback member does not notify the panel, so the buttons are brought up to date
    // explicitly. Chop mode leaves RENAME, ANALYZE and CLEAR PAD on, and RESAMPLE stays off even
    // with an engine.
    panel->refreshFromSession();
    EXPECT_EQ (actions(),
               (std::vector<std::string>{"(BROWSE)", "RENAME", "ANALYZE", "(TRUNCATE)", "(NORMALIZE)",
                                         "(SEPARATE STEMS)", "(CHOP)", "(RESAMPLE)", "(REMOVE)", "CLEAR PAD"}));

    panel->setChopMode (false);
    // No refresh follows: the panel has to pick up the new source from the session's change by
    // itself.
    ASSERT_TRUE (session.setPadSource (padId (1), domain::PadTrackSource::fromMidiInstrument ({})));
    EXPECT_EQ (actions(), (std::vector<std::string>{"RENAME", "(REMOVE INSTRUMENT)", "CLEAR PAD"}));
    // The panel outlives the local engine and must let go of it first.
    panel->setAuditionEngine (nullptr);
}

TEST_F (PadDetailsOperationsTest, TheOptionsMenuOffersStemsOnlyWithTheCallback)
{
    loadSample (1);
    build (false, 300, 220);

    click (panel->getOptionsButton());
    // The number before a text is not its position: CHOP is the sixth item but carries 8. SEPARATE
    // STEMS later comes in at index 5 with number 7.
    EXPECT_EQ (dropdownMenuItemTexts (overlay),
               (std::vector<std::string>{"0 BROWSE", "1 RENAME", "2 ANALYZE", "3 TRUNCATE", "4 NORMALIZE", "8 CHOP",
                                         "9 RESAMPLE (disabled)", "10 REMOVE", "11 CLEAR PAD"}));
    overlay.dismiss();

    panel->onSeparateStems = [] (domain::PadTrackId, ui::StemSeparationTarget) {};
    // No refresh is needed here, because the click builds the menu from the callbacks set at that
    // moment.
    click (panel->getOptionsButton());
    const auto items = dropdownMenuItemTexts (overlay);
    ASSERT_EQ (items.size(), 10u);
    EXPECT_EQ (items[5], "7 SEPARATE STEMS");
    overlay.dismiss();
}

TEST_F (PadDetailsOperationsTest, ResampleAsksForPadSevenAndTheBackdropCancels)
{
    loadSample (7);
    build (true, 500, 300);

    // The button is found although it is disabled, and the click must leave the overlay hidden.
    // The overlay object exists all the same, so its pointer can be kept for the rest of the test.
    click (action ("RESAMPLE"));
    auto* resample = panel->getResampleOverlay();
    ASSERT_NE (resample, nullptr);
    EXPECT_FALSE (resample->isVisible()) << "no engine: RESAMPLE is off";

    PadDetailsTestEngine engine;
    panel->setAuditionEngine (&engine.engine);
    panel->refreshFromSession();
    click (action ("RESAMPLE"));
    ASSERT_TRUE (resample->isVisible());
    // The overlay is a child of the window, not of the panel, while it is shown, and it has no
    // parent once cancelled. The title pads the pad number to two digits.
    EXPECT_EQ (resample->getParentComponent(), &window);
    EXPECT_EQ (resample->getTitleText(), "RESAMPLE PAD 07?");

    pressAt (*resample, resample->getLocalBounds().getCentre().toFloat());
    EXPECT_TRUE (resample->isVisible()) << "a press on the card keeps it";

    // The corner lies outside the centred card, so this press hits the backdrop.
    pressAt (*resample, {2.0f, 2.0f});
    EXPECT_FALSE (resample->isVisible());
    EXPECT_EQ (resample->getParentComponent(), nullptr);
    panel->setAuditionEngine (nullptr);
}

TEST_F (PadDetailsOperationsTest, RenameTakesTheTrimmedNameAndABlankOneRenamesNothing)
{
    loadSample (1);
    build (true, 500, 300);
    const auto before = juce::String (session.findPadTrack (padId (1))->name());

    click (action ("RENAME"));
    auto* rename = panel->getRenameOverlay();
    ASSERT_TRUE (rename->isVisible());
    EXPECT_EQ (rename->getEditor().getText(), before);

    // Passing false sets the text without a change message. Three spaces trim to nothing: the
    // overlay closes as usual, but the name is kept.
    rename->getEditor().setText ("   ", false);
    click (rename->getRenameButton());
    EXPECT_FALSE (rename->isVisible());
    EXPECT_EQ (juce::String (session.findPadTrack (padId (1))->name()), before);

    click (action ("RENAME"));
    // Trimming affects the ends; the space inside the name stays.
    rename->getEditor().setText ("  Big Kick ", false);
    click (rename->getRenameButton());
    EXPECT_EQ (juce::String (session.findPadTrack (padId (1))->name()), "Big Kick");

    click (action ("RENAME"));
    EXPECT_TRUE (pressKey (*rename, juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (rename->isVisible());
}

TEST_F (PadDetailsOperationsTest, TheStemOverlayBelongsToTheSelectedPadOnly)
{
    loadSample (2);
    loadSample (1);
    build (true, 500, 300);

    // Pad 2 has a sample but is not selected, so no token is handed out and the waveform is
    // untouched.
    EXPECT_FALSE (panel->beginStemSeparationOverlay (padId (2)).has_value());
    EXPECT_EQ (waveform().getOperationState(), State::idle);

    const auto token = panel->beginStemSeparationOverlay (padId (1));
    ASSERT_TRUE (token.has_value());
    EXPECT_EQ (waveform().getOperationState(), State::separatingStems);
    // The token ties the finish to the overlay begun above. Status 1 is a failure, and its message
    // is shown in place of a default text.
    panel->finishStemSeparationOverlay (padId (1), *token, 1, "STEMS FAILED");
    EXPECT_EQ (waveform().getOperationState(), State::failed);
    EXPECT_EQ (waveform().getOperationText(), "STEMS FAILED");
}

TEST (PadOperationResult, FailuresWithoutAMessageSayTheOperationFailed)
{
    // The texts stand in the order succeeded, failed, cancelled, matching statuses 0, 1 and 2
    // below.
    const ui::PadOperationTexts normalize{"SAMPLE NORMALIZED", "NORMALIZE FAILED", "NORMALIZE CANCELLED"};

    struct Case
    {
        int status;
        const char* message;
        bool succeeded;
        const char* shown;
    };

    const Case cases[]{{0, "", true, "SAMPLE NORMALIZED"},
                       {1, "", false, "NORMALIZE FAILED"},
                       {1, "Could not store the normalized sample.", false, "Could not store the normalized sample."},
                       {2, "", false, "NORMALIZE CANCELLED"}};

    for (const auto& c : cases)
    {
        const auto result = ui::padOperationResult (normalize, c.status, c.message);
        // Stops before the dereferences below if a status gives no result.
        ASSERT_TRUE (result.has_value()) << c.status;
        EXPECT_EQ (result->first, c.succeeded);
        EXPECT_EQ (result->second, c.shown);
    }

    // A status outside 0 to 2 yields no result, so there is nothing to show.
    EXPECT_FALSE (ui::padOperationResult (normalize, 3, "").has_value());
}

TEST_F (PadDetailsOperationsTest, TheSourceTypeMenuSwitchesKindsOnlyWhenTheyDiffer)
{
    loadSample (1);
    build (true, 500, 300);

    panel->createComponentSnapshot (panel->getLocalBounds()); // paints the header, placing the source text
    rightClickAt (*panel, panel->getSourceTextBounds().getCentre().toFloat());
    ASSERT_TRUE (overlay.isShowingMenu());
    EXPECT_EQ (dropdownMenuItemTexts (overlay),
               (std::vector<std::string>{"101 Audio Sample", "102 VST Instrument", "103 Midi Instrument"}));
    EXPECT_TRUE (overlay.getMainList().getItemButton (0)->getItem().selected);
    EXPECT_FALSE (overlay.getMainList().getItemButton (2)->getItem().selected);
    // Choosing the kind the pad already has must not replace its source, which would lose the
    // sample.
    choose ("Audio Sample");
    EXPECT_EQ (session.findPadTrack (padId (1))->sourceKind(), domain::PadTrackSourceKind::audioSample)
        << "a sample pad stays";

    // Switches the kind without the menu. The pad then counts as an instrument pad, which is what
    // brings up the button clicked next.
    panel->setPadSourceKind (domain::PadTrackSourceKind::midiInstrument);
    EXPECT_EQ (session.findPadTrack (padId (1))->sourceKind(), domain::PadTrackSourceKind::midiInstrument);

    click (panel->getPadTypeButton());
    ASSERT_TRUE (overlay.isShowingMenu()) << "an instrument pad shows PAD TYPE";
    choose ("Audio Sample");
    EXPECT_EQ (session.findPadTrack (padId (1))->sourceKind(), domain::PadTrackSourceKind::empty)
        << "Audio Sample on an instrument pad empties it";
}
