/*
 * Drives the pad panel through its numbered steppers and waveform callbacks and checks that the
 * shown texts, the session and the host log agree. A test loads a sample, builds the panel, then
 * steps a slot, picks RESET from its menu or calls a callback, and reads back the stored values
 * and the stepper texts. Slot 1 turns the pages, so what the slots after it edit depends on the
 * page and on whether the layout is narrow or wide. The log holds a begin and an end around an
 * undoable edit and is cleared where earlier steps would have filled it.
 */
#include "tests/ui/pads/details/PadDetailsFixture.h"

using namespace qo::ui;
using namespace qo::test;
using qo::domain::CharacterMode;
using Row = std::vector<std::string>;

namespace pad_details_component_steppers_test
{

// Lets a test choose the character engine before the panel exists, so that build already finds the
// page count of that engine.
class PadDetailsSteppersTest : public PadDetailsFixture
{
protected:
    // Copies the stored character and changes the mode alone, so the other values keep their
    // defaults. It writes to pad 1, which must hold a sample by then. A failing ASSERT_TRUE leaves
    // this helper but not the test that called it.
    void setEngine (CharacterMode engine)
    {
        auto character = sample().playback.character;
        character.characterMode = engine;
        ASSERT_TRUE (session.setPadCharacter (padId (1), character));
    }
};

} // namespace pad_details_component_steppers_test

using namespace pad_details_component_steppers_test;

TEST_F (PadDetailsSteppersTest, TheNarrowLayoutPagesThroughFourPagesOfACleanSample)
{
    loadSample (1);
    build();

    // An arrow in the text stands for an enabled direction: "PAGE 1 >" can go forward only, "<>"
    // both ways, and a text without arrows neither way.
    EXPECT_EQ (describeRow(), (Row{"PAGE 1 >", "TYPE SHOT <>", "POLY MONO <>", "PITCH 0 st <>"}));

    // A dash is a slot the page leaves unused. PAN shows no arrow because a mono sample has a
    // single channel choice.
    const Row pages[]{
        {"PAGE 2 <>", "LOOP OFF <>", "ADSR OFF <>", "MUTE OFF >"},
        {"PAGE 3 <>", "PAN MONO", "REVERSE OFF <>", "-"},
        {"PAGE 4 <", "CHAR OFF >", "-", "-"},
    };

    for (const auto& page : pages)
    {
        stepNext (1);
        EXPECT_EQ (describeRow(), page);
    }

    EXPECT_TRUE (log.empty()) << "paging is no edit";
}

TEST_F (PadDetailsSteppersTest, SwitchingTheEngineToMarlAddsAPage)
{
    loadSample (1);
    setEngine (CharacterMode::marl);
    build();

    // Three steps from page 1 land on page 4, where the engine has its settings in the narrow
    // layout.
    for (int i = 0; i < 3; ++i)
        stepNext (1);

    EXPECT_EQ (describeRow(), (Row{"PAGE 4 <>", "CHAR MARL <", "RATE 100 <>", "FILTER 99 <"}));

    // The engine decides the number of pages, so leaving marl while on page 4 takes page 5 away
    // and the next arrow of PAGE goes with it. Slots 3 and 4 change their meaning in the same
    // step.
    stepPrevious (2);
    EXPECT_EQ (sample().playback.character.characterMode, CharacterMode::ostra);
    EXPECT_EQ (describeRow(), (Row{"PAGE 4 <", "CHAR OSTRA <>", "RATE HIFI >", "-"})) << "page 4 of 4";

    stepNext (2);
    EXPECT_EQ (describeRow(), (Row{"PAGE 4 <>", "CHAR MARL <", "RATE 100 <>", "FILTER 99 <"}));

    stepNext (1);
    EXPECT_EQ (describeRow(), (Row{"PAGE 5 <", "AA 99 <", "GAIN 25 <>", "OUTPUT 66 <>"}));

    // On page 5 slot 3 is GAIN, so one step back takes 25 to 24.
    stepPrevious (3);
    EXPECT_EQ (sample().playback.character.marlGain, 24);

    // Another pad with fewer pages shows its last page; the page is limited only as it is shown.
    loadSample (2);
    EXPECT_EQ (describe (1), "PAGE 4 <");
    ASSERT_TRUE (session.selectPadTrack (padId (1)));
    // Pad 1 comes back on page 4, not on the page 5 it was left on; the next arrow returns because
    // its marl engine has five pages.
    EXPECT_EQ (describe (1), "PAGE 4 <>");
}

TEST_F (PadDetailsSteppersTest, TypeWithAnActiveLoopReadsLoopAndItsResetEndsTheLoop)
{
    loadSample (1);
    // The loop is written to the session before build, so the panel has to pick it up from there.
    // Such a direct write leaves no log entry, which is why the log can be compared below without
    // clearing it.
    auto loop = sample().playback.loop;
    loop.loopActive = true;
    ASSERT_TRUE (session.setPadLoop (padId (1), loop));
    build();

    // An active loop takes the place of the trigger mode in the text and disables both arrows,
    // leaving RESET as the way out through this stepper.
    EXPECT_EQ (describe (2), "TYPE LOOP");

    chooseFromStepperMenu (2, "RESET");
    EXPECT_EQ (log, (Log{"begin", "end"})) << "one undo step";
    EXPECT_FALSE (sample().playback.loop.loopActive);
    EXPECT_EQ (sample().playback.triggerMode, qo::domain::SampleTriggerMode::oneShot);
    EXPECT_EQ (describe (2), "TYPE SHOT <>");

    stepNext (2);
    EXPECT_EQ (sample().playback.triggerMode, qo::domain::SampleTriggerMode::gate);
    EXPECT_EQ (describe (2), "TYPE GATE <>");

    log.clear();
    // The first reset takes GATE back to SHOT and logs one pair. The second finds the default in
    // place and must not add an empty undo step.
    chooseFromStepperMenu (2, "RESET");
    chooseFromStepperMenu (2, "RESET");
    EXPECT_EQ (log, (Log{"begin", "end"})) << "a reset at the default does nothing";
}

TEST_F (PadDetailsSteppersTest, PolyTogglesBetweenOneAndSixteenVoicesWithEitherArrow)
{
    loadSample (1);
    build();
    EXPECT_EQ (describe (3), "POLY MONO <>") << "a new sample: polyphonic with one voice";

    // Each entry is the direction (true is next) and the voice count expected after it. The count
    // goes 1, 16, 1, 16, 1, so both arrows wrap between two states and neither ever meets an end.
    const std::pair<bool, int> steps[]{{true, 16}, {true, 1}, {false, 16}, {false, 1}};

    for (const auto& [next, voices] : steps)
    {
        next ? stepNext (3) : stepPrevious (3);
        EXPECT_EQ (sample().playback.voice.maxVoices, voices);
        // The mode is stored along with the count. A new pad is polyphonic with one voice and
        // still reads MONO, so the text follows the count and not the mode.
        EXPECT_EQ (sample().playback.voice.allocationMode, voices == 16 ? qo::domain::VoiceAllocationMode::polyphonic
                                                                        : qo::domain::VoiceAllocationMode::monophonic);
        EXPECT_EQ (describe (3), voices == 16 ? "POLY POLY <>" : "POLY MONO <>");
    }
}

TEST_F (PadDetailsSteppersTest, PanOfAStereoSampleStepsBackThroughMonoRightLeft)
{
    // With 2 as its second argument the loaded sample is stereo, which gives PAN four choices to
    // step through.
    loadSample (1, 2);
    build (true, 500, 300);
    stepNext (1);

    EXPECT_EQ (describe (2), "PAN STEREO <");

    // Stereo is the last choice and left the first, so the previous arrow disappears on arriving
    // at LEFT.
    for (const auto* expected : {"PAN MONO <>", "PAN RIGHT <>", "PAN LEFT >"})
    {
        stepPrevious (2);
        EXPECT_EQ (describe (2), expected);
    }

    EXPECT_EQ (sample().playback.voice.channelMode, qo::domain::SampleChannelMode::monoLeft);

    // Three steps were logged on the way to LEFT; the reset jumps straight back to stereo as one
    // undo step.
    log.clear();
    chooseFromStepperMenu (2, "RESET");
    EXPECT_EQ (sample().playback.voice.channelMode, qo::domain::SampleChannelMode::stereo);
    EXPECT_EQ (log, (Log{"begin", "end"}));
}

TEST_F (PadDetailsSteppersTest, PitchAndMuteStopAtTheirEnds)
{
    loadSample (1);
    build (true, 500, 300);

    // More steps than the range holds: 30 from 0 pass the top of 24 by six, and 40 for MUTE below
    // pass 32 by eight. The surplus must leave the value at its end and not wrap to the bottom.
    for (int i = 0; i < 30; ++i)
        stepNext (4);

    EXPECT_EQ (sample().playback.pitchSemitones, 24);
    EXPECT_EQ (describe (4), "PITCH 24 st <");

    for (int i = 0; i < 40; ++i)
        stepNext (7);

    EXPECT_EQ (sample().playback.muteGroup, 32);
    EXPECT_EQ (describe (7), "MUTE 32 <");

    log.clear();
    chooseFromStepperMenu (4, "RESET");
    chooseFromStepperMenu (7, "RESET");
    EXPECT_EQ (sample().playback.pitchSemitones, 0);
    EXPECT_EQ (sample().playback.muteGroup, 0);
    EXPECT_EQ (describe (7), "MUTE OFF >");
    EXPECT_EQ (log, (Log{"begin", "end", "begin", "end"}));
}

TEST_F (PadDetailsSteppersTest, LoopEditActivatesAnUntouchedLoopAndAdsrEditTakesOverTheHandles)
{
    loadSample (1);
    build (true, 500, 300);
    auto& waveform = panel->getWaveform();

    // Slot 5 switches the loop handles, not the loop as such. Since this loop still has its
    // default values, showing the handles also activates it and turns the one-shot trigger into
    // gate.
    stepNext (5);
    EXPECT_TRUE (panel->isLoopEditVisible());
    EXPECT_TRUE (sample().playback.loop.loopActive) << "an untouched loop is switched on";
    EXPECT_EQ (sample().playback.triggerMode, qo::domain::SampleTriggerMode::gate);
    EXPECT_EQ (waveform.getEditMode(), WaveformEditMode::loop);
    EXPECT_EQ (describe (5), "LOOP ON <>");
    EXPECT_EQ (describe (2), "TYPE LOOP");

    // The waveform has one edit mode at a time, so ADSR pushes LOOP out. LOOP then reads OFF
    // although the loop is still active, because its text tells whether the handles are shown.
    stepNext (6);
    EXPECT_FALSE (panel->isLoopEditVisible());
    EXPECT_TRUE (panel->isAdsrEditVisible());
    EXPECT_TRUE (sample().playback.loop.loopActive) << "the loop stays on";
    EXPECT_EQ (waveform.getEditMode(), WaveformEditMode::envelope);
    EXPECT_EQ (describe (5), "LOOP OFF <>");
    EXPECT_EQ (describe (6), "ADSR ON <>");

    // Switching an edit mode off from its menu is no edit of the pad: no undo step.
    log.clear();
    chooseFromStepperMenu (6, "RESET");
    EXPECT_FALSE (panel->isAdsrEditVisible());
    EXPECT_EQ (waveform.getEditMode(), WaveformEditMode::plain);
    EXPECT_TRUE (log.empty());

    // A loop already set up is only shown.
    auto loop = sample().playback.loop;
    loop.loopActive = false;
    // A start of 0.2 differs from the default, so the loop counts as set up even while inactive,
    // and showing its handles must not switch it on.
    loop.loopStartNormalized = 0.2;
    ASSERT_TRUE (session.setPadLoop (padId (1), loop));
    stepNext (5);
    EXPECT_FALSE (sample().playback.loop.loopActive);
}

TEST_F (PadDetailsSteppersTest, LoopOffGivesBackTheTriggerModeAndTheLoopLoopOnSwitchedOn)
{
    loadSample (1);
    build (true, 500, 300);
    ASSERT_EQ (describe (2), "TYPE SHOT <>");

    stepNext (5);
    ASSERT_EQ (describe (2), "TYPE LOOP");
    log.clear();

    // The second step undoes what the first one did: the loop goes off and the trigger mode, gate
    // while looping, returns to one-shot. Both changes share one begin and end.
    stepNext (5);
    EXPECT_FALSE (panel->isLoopEditVisible());
    EXPECT_FALSE (sample().playback.loop.loopActive) << "LOOP off switches off the loop LOOP on switched on";
    EXPECT_EQ (sample().playback.triggerMode, qo::domain::SampleTriggerMode::oneShot);
    EXPECT_EQ (describe (2), "TYPE SHOT <>") << "TYPE agrees with the loop: both arrows enabled";
    EXPECT_EQ (describe (5), "LOOP OFF <>");
    EXPECT_EQ (log, (Log{"begin", "end"})) << "one step";

    // A gate pad comes back to gate.
    stepNext (2);
    ASSERT_EQ (describe (2), "TYPE GATE <>");
    // The same round trip starting from GATE shows that the earlier mode is remembered, not a
    // fixed one put back.
    stepNext (5);
    stepNext (5);
    EXPECT_FALSE (sample().playback.loop.loopActive);
    EXPECT_EQ (describe (2), "TYPE GATE <>");

    // A loop the user set up before LOOP showed its handles stays on.
    auto loop = sample().playback.loop;
    loop.loopActive = true;
    loop.loopStartNormalized = 0.2;
    ASSERT_TRUE (session.setPadLoop (padId (1), loop));
    // LOOP found this loop active and did not start it, so hiding the handles leaves it running.
    stepNext (5);
    stepNext (5);
    EXPECT_TRUE (sample().playback.loop.loopActive);
    EXPECT_EQ (describe (2), "TYPE LOOP");
}

TEST_F (PadDetailsSteppersTest, CharacterStepsAndResetsReachTheSession)
{
    loadSample (1);
    setEngine (CharacterMode::marl);
    build (true, 500, 300);
    // The wide layout puts more steppers on a page, so marl needs three pages here and not five.
    // On the last one slot 2 is CHAR and slots 3 to 7 are RATE, FILTER, AA, GAIN and OUTPUT.
    stepNext (1);
    stepNext (1);
    ASSERT_EQ (describe (1), "PAGE 3 <");

    // The five slots step in alternating directions, so a slot wired to the wrong value or
    // direction shows up below. RATE goes from 100 to 99 and GAIN from 25 to 26, while FILTER is
    // asked to rise above its top of 99.
    stepPrevious (3);
    stepNext (4);
    stepPrevious (5);
    stepNext (6);
    stepPrevious (7);

    const auto character = sample().playback.character;
    EXPECT_EQ (character.marlRate, 99);
    EXPECT_EQ (character.marlFilter, 99) << "already at its top";
    EXPECT_EQ (character.marlAaFilter, 98);
    EXPECT_EQ (character.marlGain, 26);
    EXPECT_EQ (character.marlOutput, 65);

    log.clear();

    for (int slot = 3; slot <= 7; ++slot)
        chooseFromStepperMenu (slot, "RESET");

    // The expected settings keep marl as engine, because resetting slots 3 to 7 must not touch
    // CHAR.
    qo::domain::SampleCharacterSettings defaults;
    defaults.characterMode = CharacterMode::marl;
    EXPECT_EQ (sample().playback.character, defaults);
    EXPECT_EQ (log.size(), 8u) << "four values differed from their defaults; FILTER did not";

    chooseFromStepperMenu (2, "RESET");
    EXPECT_EQ (sample().playback.character.characterMode, CharacterMode::clean);
}

TEST_F (PadDetailsSteppersTest, WaveformResetsPutOneValueBack)
{
    loadSample (1);
    build (true, 500, 300);
    auto adsr = sample().playback.adsr;
    adsr.attackFraction = 0.2;
    adsr.attackLevel = 0.5;
    adsr.releaseFraction = 0.3;
    ASSERT_TRUE (session.setPadAdsr (padId (1), adsr));
    auto loop = sample().playback.loop;
    loop.loopActive = true;
    loop.loopEndNormalized = 0.6;
    loop.crossfadeSeconds = 0.01;
    ASSERT_TRUE (session.setPadLoop (padId (1), loop));

    // A reference to the callback the panel installed, called by handle name as the waveform
    // would. The first name, in lower case with spaces around it, shows that both are ignored in
    // the lookup.
    auto& reset = panel->getWaveform().onResetParameter;
    reset (" attack ");
    // One handle stands for two values: the attack fraction returns to 0 and its level to 1.
    EXPECT_EQ (sample().playback.adsr.attackFraction, 0.0);
    EXPECT_EQ (sample().playback.adsr.attackLevel, 1.0);
    EXPECT_EQ (sample().playback.adsr.releaseFraction, 0.3) << "only the attack";

    reset ("LOOP END");
    EXPECT_EQ (sample().playback.loop.loopEndNormalized, 1.0);
    EXPECT_DOUBLE_EQ (sample().playback.loop.crossfadeSeconds, 0.01);

    reset ("LOOP ACTIVE");
    EXPECT_FALSE (sample().playback.loop.loopActive);
    // This reset ends the loop but leaves the trigger mode at gate, unlike RESET on the TYPE
    // stepper, which goes back to one-shot.
    EXPECT_EQ (describe (2), "TYPE GATE <>");

    log.clear();
    // Three calls without effect: the loop is already off, decay and sustain were never changed,
    // and the last name belongs to no handle.
    reset ("LOOP ACTIVE");
    reset ("DECAY SUSTAIN");
    reset ("NO SUCH HANDLE");
    EXPECT_TRUE (log.empty()) << "nothing differed";

    reset ("LOOP CROSSFADE");
    EXPECT_EQ (log, (Log{"begin", "end"}));
    EXPECT_EQ (sample().playback.loop.crossfadeSeconds, 0.0);
}

TEST_F (PadDetailsSteppersTest, WaveformEditsGoToTheSelectedPad)
{
    loadSample (1);
    build (true, 500, 300);
    auto& waveform = panel->getWaveform();

    waveform.onLoopRangeChanged (0.25, 0.5);
    EXPECT_DOUBLE_EQ (sample().playback.loop.loopStartNormalized, 0.25);
    EXPECT_DOUBLE_EQ (sample().playback.loop.loopEndNormalized, 0.5);

    waveform.onLoopActiveChanged (true);
    EXPECT_TRUE (sample().playback.loop.loopActive);
    EXPECT_EQ (describe (2), "TYPE LOOP") << "the steppers follow";

    waveform.onLoopReleaseChanged (0.75);
    EXPECT_DOUBLE_EQ (sample().playback.loop.loopReleaseNormalized, 0.75);

    qo::domain::AdsrEnvelope envelope;
    envelope.decayFraction = 0.4;
    waveform.onEnvelopeChanged (envelope);
    EXPECT_EQ (sample().playback.adsr, envelope);

    waveform.onChopCueSelected (3);
    EXPECT_EQ (panel->getSelectedSlice(), 3);
    // The loop and envelope callbacks above store their values without logging a begin or end; the
    // waveform reports those through callbacks of its own. The slice is both kept by the panel and
    // passed on with the pad's id.
    EXPECT_EQ (log, (Log{"slice pad-track-1-1 3"}));
}

TEST_F (PadDetailsSteppersTest, LoopAndCharacterEditsReachTheSoundingVoices)
{
    PadDetailsTestEngine test;
    loadSample (1);
    build (true, 500, 300);
    panel->setAuditionEngine (&test.engine);
    // Nothing takes commands out of the queue during this test, so the count is a running total
    // and each check expects one more than the last.
    const auto queued = [&] { return test.engine.getQueuedCommandCount(); };

    panel->getWaveform().onLoopRangeChanged (0.25, 0.5);
    EXPECT_EQ (queued(), 1) << "the loop as stored";

    panel->getWaveform().onLoopRangeChanged (0.5, 0.25);
    EXPECT_EQ (queued(), 2) << "an inverted range is fitted into the region and sent as stored";

    // Two page steps reach CHAR. They queue nothing, as the total rises by one for all three
    // steps.
    stepNext (1);
    stepNext (1);
    stepNext (2); // CHAR: OSTRA
    EXPECT_EQ (sample().playback.character.characterMode, CharacterMode::ostra);
    EXPECT_EQ (queued(), 3);

    // Detaches the engine, a local that ends with this test, from the panel that holds a pointer
    // to it. The edit after it must still reach the session.
    panel->setAuditionEngine (nullptr);
    stepNext (2);
    EXPECT_EQ (queued(), 3) << "no engine, no command";
    EXPECT_EQ (sample().playback.character.characterMode, CharacterMode::marl);
}
