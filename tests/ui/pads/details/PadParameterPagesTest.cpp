/*
 * Checks which parameters a pad shows on each page, with what text and which arrows. The page
 * count depends on the layout, the sample's character engine and chop mode; a page number then
 * resolves to a kind of page, and a slot on that page to a parameter. The view builder combines
 * those lookups with the sample's values, and most tests compare its visible steppers as text.
 * Wide and narrow layouts show the same parameters in the same order, but the narrow one spreads
 * long pages over two.
 */
#include "ui/pads/details/PadParameterPages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace qo::ui;
using qo::domain::AudioSampleSource;
using qo::domain::CharacterMode;

namespace
{

// Everything but the engine and the channel count is fixed, so a difference between two samples
// comes from these. The cast avoids a narrowing conversion from int, which the braces would
// reject.
AudioSampleSource sampleWith (CharacterMode engine, int channels = 1)
{
    AudioSampleSource sample;
    sample.metadata = {48000.0, static_cast<std::uint16_t> (channels), 48000, 1.0};
    sample.playback.character.characterMode = engine;
    return sample;
}

// The chop creation type, slice count and sensitivity keep their defaults here; tests that look at
// the chop page set them afterwards.
PadParameterViewState stateFor (bool wide, int page, bool chopMode = false)
{
    PadParameterViewState state;
    state.wideLayout = wide;
    state.currentPage = page;
    state.chopModeActive = chopMode;
    return state;
}

// "CAPTION value <>" for each visible stepper, "<" and ">" for the enabled arrows.
std::vector<std::string> shown (const PadStepperViews& views)
{
    std::vector<std::string> texts;

    for (const auto& view : views)
        if (view.visible)
            texts.push_back ((view.caption + " " + view.value + " " + (view.previousEnabled ? "<" : "") +
                              (view.nextEnabled ? ">" : ""))
                                 .trimEnd()
                                 .toStdString());

    return texts;
}

using Texts = std::vector<std::string>;

} // namespace

TEST (PadParameterPages, PageCountsFollowLayoutEngineAndChopMode)
{
    const auto clean = sampleWith (CharacterMode::clean);
    const auto marl = sampleWith (CharacterMode::marl);

    struct Case
    {
        const char* name;
        const AudioSampleSource* sample;
        bool chopMode;
        int wide, narrow;
    };

    // Chop mode adds a last page, but only with a sample: a null sample keeps 3 and 4. In the
    // narrow layout MARL needs a second character page, hence 5 instead of 4, while chop mode
    // gives 6 for either engine, so the chop page keeps its number.
    const Case cases[]{
        {"clean", &clean, false, 3, 4},      {"marl", &marl, false, 3, 5},
        {"chop mode", &clean, true, 4, 6},   {"chop mode with marl", &marl, true, 4, 6},
        {"no sample", nullptr, false, 3, 4}, {"no sample in chop mode", nullptr, true, 3, 4},
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (padParameterPageCount (true, c.chopMode, c.sample), c.wide) << c.name;
        EXPECT_EQ (padParameterPageCount (false, c.chopMode, c.sample), c.narrow) << c.name;
    }
}

TEST (PadParameterPages, EveryPageShowsItsParametersInSlotOrder)
{
    // A MARL stereo sample shows every slot a page has.
    auto sample = sampleWith (CharacterMode::marl, 2);
    sample.chop.cueCount = 1;
    sample.chop.creationMode = qo::domain::ChopCreationMode::split;

    struct Case
    {
        bool wide;
        int page;
        Texts captions;
    };

    // Slot 1 is PAGE everywhere. A wide row has room for seven slots and a narrow one for four, so
    // wide page 1 with six parameters becomes narrow pages 1 and 2, and wide page 3 becomes narrow
    // 4 and 5. PAN and REVERSE fit either row and are not split.
    const Case cases[]{
        {true, 1, {"PAGE", "TYPE", "POLY", "PITCH", "LOOP", "ADSR", "MUTE"}},
        {true, 2, {"PAGE", "PAN", "REVERSE"}},
        {true, 3, {"PAGE", "CHAR", "RATE", "FILTER", "AA", "GAIN", "OUTPUT"}},
        {true, 4, {"PAGE", "TYPE", "SLICES"}},
        {false, 1, {"PAGE", "TYPE", "POLY", "PITCH"}},
        {false, 2, {"PAGE", "LOOP", "ADSR", "MUTE"}},
        {false, 3, {"PAGE", "PAN", "REVERSE"}},
        {false, 4, {"PAGE", "CHAR", "RATE", "FILTER"}},
        {false, 5, {"PAGE", "AA", "GAIN", "OUTPUT"}},
        {false, 6, {"PAGE", "TYPE", "SLICES"}},
    };

    for (const auto& c : cases)
    {
        // Chop mode is on in every case because wide page 4 and narrow page 6 exist only then.
        auto state = stateFor (c.wide, c.page, true);
        // The chop page takes its type from the view state. Split is chosen because manual would
        // leave the amount slot hidden.
        state.chopCreationType = PadChopCreationType::split;
        Texts captions;

        for (const auto& view : makeSampleStepperViews (state, &sample))
            if (view.visible)
                captions.push_back (view.caption.toStdString());

        EXPECT_EQ (captions, c.captions) << (c.wide ? "wide " : "narrow ") << c.page;
    }
}

TEST (PadParameterPages, TheFirstPageShowsTriggerVoicesAndPitch)
{
    auto sample = sampleWith (CharacterMode::clean);
    EXPECT_EQ (shown (makeSampleStepperViews (stateFor (false, 1), &sample)),
               (Texts{"PAGE 1 >", "TYPE SHOT <>", "POLY MONO <>", "PITCH 0 st <>"}))
        << "a fresh sample: polyphonic with one voice reads MONO; only the next page";

    sample.playback.triggerMode = qo::domain::SampleTriggerMode::gate;
    sample.playback.voice.maxVoices = 16;
    // Pitch 24 and mute group 32 are the upper ends, so only the previous arrow stays on; further
    // down, -24 and 0, shown as OFF, are the lower ends and leave only the next arrow.
    sample.playback.pitchSemitones = 24;
    sample.playback.muteGroup = 32;
    EXPECT_EQ (shown (makeSampleStepperViews (stateFor (true, 1), &sample)),
               (Texts{"PAGE 1 >", "TYPE GATE <>", "POLY POLY <>", "PITCH 24 st <", "LOOP OFF <>", "ADSR OFF <>",
                      "MUTE 32 <"}));

    // Only TYPE reacts to the active loop. The LOOP slot still reads OFF with both arrows, as it
    // stands for the loopEdit parameter and not for this flag.
    sample.playback.loop.loopActive = true;
    sample.playback.pitchSemitones = -24;
    sample.playback.muteGroup = 0;
    EXPECT_EQ (
        shown (makeSampleStepperViews (stateFor (true, 1), &sample)),
        (Texts{"PAGE 1 >", "TYPE LOOP", "POLY POLY <>", "PITCH -24 st >", "LOOP OFF <>", "ADSR OFF <>", "MUTE OFF >"}))
        << "an active loop shows LOOP and cannot be switched here";

    EXPECT_EQ (shown (makeSampleStepperViews (stateFor (true, 1), nullptr)),
               (Texts{"PAGE 1 >", "TYPE SHOT", "POLY MONO", "PITCH 0 st", "LOOP OFF", "ADSR OFF", "MUTE OFF"}))
        << "no sample: defaults, every arrow off";
}

TEST (PadParameterPages, PanStepsOnlyForSamplesWithMoreThanOneChannel)
{
    const auto mono = sampleWith (CharacterMode::clean, 1);
    EXPECT_EQ (shown (makeSampleStepperViews (stateFor (true, 2), &mono)),
               (Texts{"PAGE 2 <>", "PAN MONO", "REVERSE OFF <>"}));

    auto stereo = sampleWith (CharacterMode::clean, 2);
    stereo.playback.reverse = true;
    EXPECT_EQ (shown (makeSampleStepperViews (stateFor (false, 3), &stereo)),
               (Texts{"PAGE 3 <>", "PAN STEREO <", "REVERSE ON <>"}));

    stereo.playback.voice.channelMode = qo::domain::SampleChannelMode::monoLeft;
    // Index 1 is PAN, since PAGE comes first. LEFT has only a next arrow and STEREO only a
    // previous one, so they are the two ends of the channel modes.
    EXPECT_EQ (shown (makeSampleStepperViews (stateFor (false, 3), &stereo))[1], "PAN LEFT >");
}

TEST (PadParameterPages, CharacterPagesShowOnlyWhatTheEngineUses)
{
    struct Case
    {
        const char* name;
        CharacterMode engine;
        bool wide;
        int page;
        Texts texts;
    };

    // The engines step in the order OFF, OSTRA, MARL, which gives the CHAR arrows. OFF hides every
    // other slot, OSTRA adds only RATE, and MARL fills the page. Narrow page 4 is the last one for
    // OSTRA but not for MARL, so only MARL gets a next arrow on PAGE.
    const Case cases[]{
        {"clean", CharacterMode::clean, true, 3, {"PAGE 3 <", "CHAR OFF >"}},
        {"ostra", CharacterMode::ostra, false, 4, {"PAGE 4 <", "CHAR OSTRA <>", "RATE HIFI >"}},
        {"marl narrow", CharacterMode::marl, false, 4, {"PAGE 4 <>", "CHAR MARL <", "RATE 100 <>", "FILTER 99 <"}},
        {"marl wide",
         CharacterMode::marl,
         true,
         3,
         {"PAGE 3 <", "CHAR MARL <", "RATE 100 <>", "FILTER 99 <", "AA 99 <", "GAIN 25 <>", "OUTPUT 66 <>"}},
        {"marl page 5", CharacterMode::marl, false, 5, {"PAGE 5 <", "AA 99 <", "GAIN 25 <>", "OUTPUT 66 <>"}},
    };

    for (const auto& c : cases)
    {
        const auto sample = sampleWith (c.engine);
        EXPECT_EQ (shown (makeSampleStepperViews (stateFor (c.wide, c.page), &sample)), c.texts) << c.name;
    }

    // Chop mode keeps narrow page 5 whatever the engine: the MARL defaults with their arrows.
    const auto clean = sampleWith (CharacterMode::clean);
    EXPECT_EQ (shown (makeSampleStepperViews (stateFor (false, 5, true), &clean)),
               (Texts{"PAGE 5 <>", "AA 99 <", "GAIN 25 <>", "OUTPUT 66 <>"}));
}

TEST (PadParameterPages, TheChopPageShowsTheCreationTypeAndItsAmount)
{
    const auto sample = sampleWith (CharacterMode::clean);

    struct Case
    {
        PadChopCreationType type;
        int slices, sensitivity;
        Texts texts;
    };

    // The types step in the order MANUAL, SPLIT, DETECT. Manual has no amount, split shows the
    // slices, which run from 2 to 64, and detect shows the sensitivity, which ends at 100. Page 6
    // is the last page, so PAGE only goes back.
    const Case cases[]{
        {PadChopCreationType::manual, 16, 50, {"PAGE 6 <", "TYPE MANUAL >"}},
        {PadChopCreationType::split, 64, 50, {"PAGE 6 <", "TYPE SPLIT <>", "SLICES 64 <"}},
        {PadChopCreationType::split, 2, 50, {"PAGE 6 <", "TYPE SPLIT <>", "SLICES 2 >"}},
        {PadChopCreationType::detect, 16, 50, {"PAGE 6 <", "TYPE DETECT <", "SENS 50% <>"}},
        {PadChopCreationType::detect, 16, 100, {"PAGE 6 <", "TYPE DETECT <", "SENS 100% <"}},
    };

    for (const auto& c : cases)
    {
        auto state = stateFor (false, 6, true);
        state.chopCreationType = c.type;
        // Both amounts are set whatever the type, so a row showing the wrong one would fail its
        // comparison.
        state.splitSliceCount = c.slices;
        state.detectSensitivity = c.sensitivity;
        EXPECT_EQ (shown (makeSampleStepperViews (state, &sample)), c.texts) << padChopCreationTypeText (c.type);
    }
}

TEST (PadParameterPages, SlotsBeyondTheNarrowRowEditNothing)
{
    // The narrow row ends at slot 4, which is PITCH on the main page; slot 5 is LOOP in the wide
    // row and must edit nothing in the narrow one.
    EXPECT_EQ (padParameterAt (false, PadParameterPage::main, 5), PadParameter::none);
    EXPECT_EQ (padParameterAt (true, PadParameterPage::main, 5), PadParameter::loopEdit);
    // PAN and REVERSE take slots 2 and 3, so slot 4 is empty even though a wide row has room for
    // it.
    EXPECT_EQ (padParameterAt (true, PadParameterPage::panReverse, 4), PadParameter::none);
    EXPECT_EQ (padParameterAt (true, PadParameterPage::main, 1), PadParameter::none) << "slot 1 pages";
    // Page 4 is past the end here, as the wide layout has three pages without chop mode, so the
    // last one answers.
    EXPECT_EQ (padParameterPageAt (true, false, 4), PadParameterPage::character) << "no chop page outside chop mode";
    EXPECT_EQ (padParameterPageAt (false, true, 6), PadParameterPage::chop);
}
