/*
 * Drives the chop page of the pad details panel through its steppers and checks the chop stored
 * for the pad, the stepper texts and the logged callbacks. A test loads a sample, builds the panel
 * and enters chop mode; stepping the type or the third stepper then rewrites the pad's chop.
 * Detection reads the sample's file again at each change of sensitivity, so several tests delete
 * or damage that file between steps. The panel also remembers which sensitivity made which chop.
 * Slices are numbered from 1, while the waveform's cue markers count from 0.
 */
#include "tests/ui/pads/details/PadDetailsFixture.h"

#include "ui/text/FittedText.h"
#include "ui/text/UiText.h"

using namespace qo::ui;
using namespace qo::test;
using qo::domain::ChopCreationMode;
using Row = std::vector<std::string>;

namespace pad_details_component_chop_test
{

// Makes a chop marked as detected that no sensitivity produced, so the panel has no remembered
// sensitivity for it.
qo::domain::SampleChop detectedEvenly (int slices)
{
    auto chop = evenSplitChop (slices);
    chop.creationMode = ChopCreationMode::detect;
    return chop;
}

class PadDetailsChopTest : public PadDetailsFixture
{
protected:
    /** Imports a mono WAV of 40960 frames with clicks at the frames: 4096 buckets of 10 frames. */
    void loadClicks (int pad, std::vector<int> clickFrames)
    {
        // The generator holds its own copy of the frame list. All clicks are equally loud, so they
        // pass the threshold together and a change of sensitivity does not favour one of them.
        loadSample (pad, 1, 40960,
                    [clickFrames] (int, int frame) {
                        return std::find (clickFrames.begin(), clickFrames.end(), frame) != clickFrames.end() ? 0.8f
                                                                                                              : 0.0f;
                    });
    }

    std::vector<double> cues (int pad = 1)
    {
        const auto chop = sample (pad).chop;
        return {chop.cuePositionsNormalized.begin(), chop.cuePositionsNormalized.begin() + chop.cueCount};
    }

    /** From MANUAL on the chop page to DETECT at 50 %. */
    void chooseDetect()
    {
        // The first step lands on SPLIT and already writes a chop of 16 equal slices; the second
        // replaces it by detection. The pad must start on MANUAL, or the two steps end on another
        // type.
        stepNext (2);
        stepNext (2);
    }
};

} // namespace pad_details_component_chop_test

using namespace pad_details_component_chop_test;

TEST_F (PadDetailsChopTest, ChopModeJumpsToTheLastPageAndLeavingItClearsTheSlice)
{
    loadSample (1);
    // The chop is set before the panel exists, so entering chop mode has to take up the stored 8
    // slices and not the default of 16.
    ASSERT_TRUE (session.setPadChop (padId (1), evenSplitChop (8)));
    build();

    panel->setChopMode (true);
    EXPECT_EQ (log, (Log{"type SPLIT"}));
    EXPECT_EQ (describeRow(), (Row{"PAGE 6 <", "TYPE SPLIT <>", "SLICES 8 <>", "-"})) << "the chop's own count";
    EXPECT_EQ (panel->getWaveform().getEditMode(), WaveformEditMode::chop);
    EXPECT_EQ (panel->getWaveform().getMarkers().chopCues.size(), 8u);

    panel->setSelectedSlice (padId (1), 3);
    // Slice 3 starts at the third cue, which has index 2.
    EXPECT_EQ (panel->getWaveform().getMarkers().selectedChopCue, 2);
    panel->setSelectedSlice (padId (2), 5);
    EXPECT_EQ (panel->getSelectedSlice(), 3) << "another pad's slice is not this panel's";

    panel->setChopMode (false);
    EXPECT_FALSE (panel->getSelectedSlice().has_value());
    EXPECT_EQ (describe (1), "PAGE 4 <") << "back to four pages";
    EXPECT_EQ (panel->getWaveform().getEditMode(), WaveformEditMode::plain);

    // The other layout has four pages in chop mode. The jump goes to the last page of whichever
    // layout is built, not to a fixed number.
    build (true, 500, 300);
    panel->setChopMode (true);
    EXPECT_EQ (describe (1), "PAGE 4 <");
}

TEST_F (PadDetailsChopTest, SplitCutsSixteenEqualSlicesAndSelectsTheFirst)
{
    loadSample (1);
    build();
    panel->setChopMode (true);
    // Entering chop mode logs the chop's type, which would otherwise precede the entries checked
    // below.
    log.clear();

    stepNext (2);
    EXPECT_EQ (sample().chop, evenSplitChop (16));
    EXPECT_EQ (panel->getSelectedSlice(), 1);
    // A step leaves its gesture open at this point, so there is no "end" yet. The menu's RESET
    // further down opens and closes one by itself.
    EXPECT_EQ (log, (Log{"begin", "type SPLIT", "slice pad-track-1-1 1"}));
    EXPECT_EQ (describe (3), "SLICES 16 <>");

    stepPrevious (3);
    EXPECT_EQ (sample().chop, evenSplitChop (15));
    EXPECT_EQ (describe (3), "SLICES 15 <>");

    log.clear();
    chooseFromStepperMenu (3, "RESET");
    EXPECT_EQ (sample().chop.cueCount, 16);
    EXPECT_EQ (log, (Log{"begin", "slice pad-track-1-1 1", "end"}));

    chooseFromStepperMenu (2, "RESET");
    // RESET on the type returns to MANUAL without touching the 16 cues. Manual chops have no count
    // or sensitivity to set, so the third stepper is blank.
    EXPECT_EQ (sample().chop.creationMode, ChopCreationMode::manual);
    EXPECT_EQ (sample().chop.cueCount, 16) << "MANUAL keeps the cues";
    EXPECT_EQ (describeRow(), (Row{"PAGE 6 <", "TYPE MANUAL >", "-", "-"}));

    // Too wide for its stepper, the type shrinks and then ends with an ellipsis: never "MANUA".
    for (const auto width : {300, 700})
    {
        build (width > 300, width, 300);
        panel->setChopMode (true);
        const auto type = stepper (2).getShownValue();
        // A shortened text must be a true prefix of the word followed by the ellipsis, which is
        // why the last character is dropped before comparing. Cut text without an ellipsis fails.
        EXPECT_TRUE (type.text == "MANUAL" || (type.text.endsWith (fittedTextEllipsis) &&
                                               juce::String ("MANUAL").startsWith (type.text.dropLastCharacters (1))))
            << width << ": " << type.text;
        EXPECT_LE (spacedTextWidth (type.font, type.text, 1.0f),
                   static_cast<float> (stepper (2).getValueTextArea().getWidth()));
    }
}

TEST_F (PadDetailsChopTest, DetectPutsCuesAtTheTransientsAndRemembersItsSensitivity)
{
    loadClicks (1, {10000, 20000, 30010});
    build();
    panel->setChopMode (true);
    chooseDetect();

    EXPECT_EQ (cues(), (std::vector<double>{0.0, 10000.0 / 40960, 20000.0 / 40960, 30010.0 / 40960}));
    EXPECT_EQ (sample().chop.creationMode, ChopCreationMode::detect);
    EXPECT_EQ (describe (3), "SENS 50% <>");
    EXPECT_EQ (panel->getSelectedSlice(), 1);

    // A lower sensitivity finds the same three clicks: the remembered entry is updated.
    stepPrevious (3);
    // The memory is looked up by pad and chop. As 49 % yields the same cues as 50 %, it overwrites
    // that entry and the size stays 1.
    EXPECT_EQ (cues().size(), 4u);
    EXPECT_EQ (panel->getDetectSensitivityMemory().size(), 1u);
    EXPECT_EQ (panel->getDetectSensitivityMemory().find (padId (1), sample().chop), 49);

    // Other cues show the last sensitivity used; the detected ones bring theirs back.
    const auto detected = sample().chop;
    // These cues have no remembered sensitivity, so the stepper keeps the 49 used last. The two
    // steps after it run detection from there, at 50 and 51 %, and find the three clicks again.
    ASSERT_TRUE (session.setPadChop (padId (1), detectedEvenly (4)));
    EXPECT_EQ (describe (3), "SENS 49% <>");
    stepNext (3);
    stepNext (3);
    ASSERT_EQ (describe (3), "SENS 51% <>");
    ASSERT_TRUE (session.setPadChop (padId (1), detected));
    EXPECT_EQ (describe (3), "SENS 51% <>") << "51 made the same chop and was remembered for it last";

    ASSERT_TRUE (session.setPadChop (padId (1), detectedEvenly (4)));
    // Leaving chop mode drops the last used sensitivity, and these cues have none remembered, so
    // the starting value of 50 is shown and not 51.
    panel->setChopMode (false);
    panel->setChopMode (true);
    EXPECT_EQ (describe (3), "SENS 50% <>") << "entering chop mode starts from 50";
}

// Silence is a valid result, not a failure: the chop becomes a detected one with a single cue, and
// no status text appears.
TEST_F (PadDetailsChopTest, ASilentFileIsOneSlice)
{
    loadSample (1, 1, 8000, [] (int, int) { return 0.0f; });
    build();
    panel->setChopMode (true);
    chooseDetect();

    EXPECT_EQ (cues(), (std::vector<double>{0.0}));
    EXPECT_EQ (sample().chop.creationMode, ChopCreationMode::detect);
    EXPECT_EQ (panel->getShownStatusText(), "");
}

TEST_F (PadDetailsChopTest, SensitivityZeroIsOneSliceWithoutTheFile)
{
    loadClicks (1, {20000});
    build();
    panel->setChopMode (true);
    chooseDetect();

    // From 50 % down to 1 %. The single click is also the loudest level, so it still passes the
    // threshold of 98 % and gives two cues.
    for (int step = 0; step < 49; ++step)
        stepPrevious (3);

    ASSERT_EQ (describe (3), "SENS 1% <>");
    ASSERT_EQ (cues().size(), 2u);
    ASSERT_TRUE (assetFile (sample()).deleteFile());

    // A step to 2 % needs the audio again. Since the file is gone, neither the chop nor the shown
    // sensitivity may move, or the stepper would describe cues it did not make.
    stepNext (3);
    EXPECT_EQ (panel->getShownStatusText(), "AUDIO FILE MISSING");
    EXPECT_EQ (cues().size(), 2u) << "the chop is kept";
    EXPECT_EQ (describe (3), "SENS 1% <>") << "the sensitivity of the chop shown";

    time.advanceBy (2000.0);
    // 0 % means one slice whatever the audio holds, so this step succeeds although the file is
    // still deleted.
    stepPrevious (3);
    EXPECT_EQ (describe (3), "SENS 0% >");
    EXPECT_EQ (cues(), (std::vector<double>{0.0}));
    EXPECT_EQ (panel->getShownStatusText(), "") << "the file was not needed";
}

TEST_F (PadDetailsChopTest, AnUnreadableFileChangesNoChop)
{
    loadClicks (1, {20000});
    build();
    panel->setChopMode (true);
    chooseDetect();
    ASSERT_EQ (cues().size(), 2u);

    // The file exists but holds no audio, which gives a different message from a missing one. As
    // there, the old cues survive.
    ASSERT_TRUE (assetFile (sample()).replaceWithText ("not audio at all"));
    stepNext (3);

    EXPECT_EQ (panel->getShownStatusText(), "AUDIO READ FAILED");
    EXPECT_EQ (cues().size(), 2u);
}

TEST_F (PadDetailsChopTest, RevealScrollsTheWaveformToTheSelectedSlice)
{
    loadSample (1);
    ASSERT_TRUE (session.setPadChop (padId (1), evenSplitChop (8)));
    build (false, 400, 220);
    panel->setChopMode (true);

    auto& waveform = panel->getWaveform();
    waveform.zoomAround (10.0f, 8.0);
    // Makes sure the last slice, which starts at 7 / 8, is out of view before the reveal;
    // otherwise the checks below could pass without any scrolling.
    ASSERT_LT (waveform.getWindow().end, 0.5);

    panel->setSelectedSlice (padId (1), 8);
    panel->revealSelectedSlice();
    const auto revealed = waveform.getWindow();
    EXPECT_LE (revealed.start, 7.0 / 8.0);
    EXPECT_GT (revealed.end, 0.95) << "the last slice runs from its cue to the end";

    panel->setSelectedSlice (padId (1), 9);
    panel->revealSelectedSlice();
    EXPECT_EQ (waveform.getWindow(), revealed) << "no ninth slice";
}
