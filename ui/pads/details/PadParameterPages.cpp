/*
 * Builds the seven steppers of a pad without an instrument from its sample and the panel's view
 * state. makeSampleStepperViews() counts the pages, turns the current number into a page, asks
 * padParameterAt() what each slot edits there and has viewOf() fill in caption, value and arrows.
 * The page tables thus decide where a parameter appears, and viewOf() whether it is visible and
 * which way it can step. Arrows go off at the ends of a range, while two-way values such as
 * REVERSE keep both on as long as there is a sample.
 */
#include "ui/pads/details/PadParameterPages.h"

#include "ui/pads/details/PadDetailsTexts.h"

#include <algorithm>

namespace qo::ui
{
namespace
{
    juce::String onOff (bool on)
    {
        return on ? "ON" : "OFF";
    }

    juce::String muteGroupText (int muteGroup)
    {
        return muteGroup == 0 ? juce::String ("OFF") : juce::String (muteGroup);
    }

    // A visible stepper with its caption and value; the arrows are set by the caller.
    PadStepperView shownStepperView (const juce::String& caption, const juce::String& value, bool previous, bool next)
    {
        return {true, caption, value, previous, next, false};
    }

    PadStepperView hidden (const juce::String& caption = {})
    {
        return {false, caption, {}, false, false, false};
    }

    // Values run 0..99: at 0 only next is on, at 99 only previous. Without a sample a visible
    // value is shown with both arrows off.
    PadStepperView marlValueView (const juce::String& caption, int value, bool visible, bool hasSample)
    {
        if (! visible)
            return hidden (caption);

        return shownStepperView (caption, juce::String (value), hasSample && value > 0, hasSample && value < 99);
    }

    PadStepperView viewOf (PadParameter parameter, PadParameterPage page, const PadParameterViewState& state,
                           const domain::AudioSampleSource* sample)
    {
        // The sample may be null and is read only behind this flag; the cases below otherwise use
        // the default settings, so they need no null checks of their own for the values.
        const auto hasSample = sample != nullptr;
        const domain::SamplePlaybackSettings defaults;
        const auto& playback = hasSample ? sample->playback : defaults;
        const auto character = hasSample ? playback.character : defaultCharacterSettings();
        const auto marl = character.characterMode == domain::CharacterMode::marl;
        const auto ostra = character.characterMode == domain::CharacterMode::ostra;

        switch (parameter)
        {
        case PadParameter::none:
            return hidden();

        case PadParameter::triggerType:
            if (! hasSample)
                return shownStepperView ("TYPE", "SHOT", false, false);
            // An active loop takes precedence over the trigger mode and locks the stepper, so GATE
            // and SHOT can be stepped only while the loop is off.
            if (playback.loop.loopActive)
                return shownStepperView ("TYPE", "LOOP", false, false);
            return shownStepperView ("TYPE", playback.triggerMode == domain::SampleTriggerMode::gate ? "GATE" : "SHOT",
                                     true, true);

        case PadParameter::voices:
        {
            // A limit of one voice is monophonic whatever the allocation mode, so a polyphonic
            // setting with maxVoices 1 still reads MONO.
            const auto mono = playback.voice.allocationMode == domain::VoiceAllocationMode::monophonic ||
                              playback.voice.maxVoices <= 1;
            return shownStepperView ("POLY", mono ? "MONO" : "POLY", hasSample, hasSample);
        }

        case PadParameter::pitch:
            // The range is -24..24 semitones: at -23 previous is still on for the step to -24,
            // where it goes off.
            return shownStepperView ("PITCH", juce::String (playback.pitchSemitones) + " st",
                                     hasSample && playback.pitchSemitones >= -23,
                                     hasSample && playback.pitchSemitones < 24);

        // LOOP and ADSR show flags of the view state, not settings of the sample, and read OFF
        // without a sample even if the flag is set.
        case PadParameter::loopEdit:
            return shownStepperView ("LOOP", onOff (hasSample && state.loopEditVisible), hasSample, hasSample);

        case PadParameter::adsrEdit:
            return shownStepperView ("ADSR", onOff (hasSample && state.adsrEditVisible), hasSample, hasSample);

        case PadParameter::muteGroup:
            return shownStepperView ("MUTE", muteGroupText (playback.muteGroup), hasSample && playback.muteGroup > 0,
                                     hasSample && playback.muteGroup < domain::maxMuteGroup);

        case PadParameter::pan:
        {
            // The count stays empty without a sample. A single-channel sample has a count but both
            // arrows off, as there is no other channel to choose.
            const auto channels = hasSample ? std::optional<int> (sample->metadata.numChannels) : std::nullopt;
            const auto multichannel = channels.has_value() && *channels > 1;
            const auto position = channelModeStepIndex (playback.voice.channelMode);
            return shownStepperView ("PAN", channelModeText (playback.voice.channelMode, channels),
                                     multichannel && position > 0, multichannel && position < 3);
        }

        case PadParameter::reverse:
            return shownStepperView ("REVERSE", onOff (hasSample && playback.reverse), hasSample, hasSample);

        case PadParameter::characterEngine:
        {
            // The position indexes the texts, so another engine needs an entry here, a higher
            // limit for next, and a place in both step index functions.
            const auto position = characterEngineStepIndex (character.characterMode);
            static const char* const texts[]{"OFF", "OSTRA", "MARL"};
            return shownStepperView ("CHAR", texts[position], hasSample && position > 0, hasSample && position < 2);
        }

        case PadParameter::rate:
            // Only the two engines have a rate: a number from 30 to 200 for MARL, four named modes
            // for OSTRA.
            if (! hasSample || ! (marl || ostra))
                return hidden ("RATE");
            if (marl)
                return shownStepperView ("RATE", juce::String (character.marlRate), character.marlRate > 30,
                                         character.marlRate < 200);
            {
                static const char* const texts[]{"HIFI", "STANDARD", "LOFI", "LOFI2"};
                const auto position = ostraRateStepIndex (character.ostraRate);
                return shownStepperView ("RATE", texts[position], position > 0, position < 3);
            }

        case PadParameter::marlFilter:
            return marlValueView ("FILTER", character.marlFilter, marl, hasSample);

        // AA, GAIN and OUTPUT also show on the extra page without MARL. Narrow chop mode has six
        // pages whatever the engine, so page 5 can be reached with OSTRA or clean and would
        // otherwise be blank.
        case PadParameter::marlAaFilter:
            return marlValueView ("AA", character.marlAaFilter, marl || page == PadParameterPage::marlExtra, hasSample);

        case PadParameter::marlGain:
            return marlValueView ("GAIN", character.marlGain, marl || page == PadParameterPage::marlExtra, hasSample);

        case PadParameter::marlOutput:
            return marlValueView ("OUTPUT", character.marlOutput, marl || page == PadParameterPage::marlExtra,
                                  hasSample);

        case PadParameter::chopType:
        {
            // The enum's numbers serve as step positions, manual 0 to detect 2, so renumbering it
            // would change the arrows.
            const auto position = static_cast<int> (state.chopCreationType);
            return shownStepperView ("TYPE", padChopCreationTypeText (state.chopCreationType),
                                     hasSample && position > 0, hasSample && position < 2);
        }

        // The slot's meaning follows the chop type: 2..64 slices for split, 0..100 percent for
        // detect, and nothing to set for manual.
        case PadParameter::chopAmount:
            if (state.chopCreationType == PadChopCreationType::split)
                return shownStepperView ("SLICES", juce::String (state.splitSliceCount),
                                         hasSample && state.splitSliceCount > 2,
                                         hasSample && state.splitSliceCount < 64);
            if (state.chopCreationType == PadChopCreationType::detect)
                return shownStepperView ("SENS", juce::String (state.detectSensitivity) + "%",
                                         hasSample && state.detectSensitivity > 0,
                                         hasSample && state.detectSensitivity < 100);
            return hidden();
        }

        return hidden();
    }
} // namespace

juce::String padChopCreationTypeText (PadChopCreationType type)
{
    switch (type)
    {
    case PadChopCreationType::split:
        return "SPLIT";
    case PadChopCreationType::detect:
        return "DETECT";
    case PadChopCreationType::manual:
        break;
    }

    return "MANUAL";
}

PadChopCreationType padChopCreationTypeOf (domain::ChopCreationMode mode) noexcept
{
    // Mapped case by case rather than cast, so the two enums need not share their numbers.
    switch (mode)
    {
    case domain::ChopCreationMode::split:
        return PadChopCreationType::split;
    case domain::ChopCreationMode::detect:
        return PadChopCreationType::detect;
    case domain::ChopCreationMode::manual:
        break;
    }

    return PadChopCreationType::manual;
}

int padParameterPageCount (bool wideLayout, bool chopModeActive, const domain::AudioSampleSource* sample) noexcept
{
    const auto hasSample = sample != nullptr;

    // The chop page comes last, so its number is also the count.
    if (hasSample && chopModeActive)
        return padChopPageNumber (wideLayout);

    if (wideLayout)
        return 3;

    // The narrow character page has room for CHAR, RATE and FILTER only; the fifth page holds the
    // other three MARL values.
    return hasSample && sample->playback.character.characterMode == domain::CharacterMode::marl ? 5 : 4;
}

int padChopPageNumber (bool wideLayout) noexcept
{
    // One past the longest run of ordinary pages, 3 wide or 5 narrow, so the number stays the same
    // when the engine changes.
    return wideLayout ? 4 : 6;
}

PadParameterPage padParameterPageAt (bool wideLayout, bool chopModeActive, int page) noexcept
{
    // Checked before the tables, whose clamping would turn the chop number into the last ordinary
    // page. Lower numbers lead to the ordinary pages in chop mode too.
    if (chopModeActive && page >= padChopPageNumber (wideLayout))
        return PadParameterPage::chop;

    static constexpr PadParameterPage widePages[]{PadParameterPage::main, PadParameterPage::panReverse,
                                                  PadParameterPage::character};
    static constexpr PadParameterPage narrowPages[]{PadParameterPage::main, PadParameterPage::loopAdsrMute,
                                                    PadParameterPage::panReverse, PadParameterPage::character,
                                                    PadParameterPage::marlExtra};

    // Numbers outside the table go to its nearest end: without chop mode, wide page 4 gives the
    // character page and page 0 the main page.
    if (wideLayout)
        return widePages[std::clamp (page, 1, 3) - 1];

    return narrowPages[std::clamp (page, 1, 5) - 1];
}

PadParameter padParameterAt (bool wideLayout, PadParameterPage page, int slot) noexcept
{
    using P = PadParameter;
    // Slots 2..7 of each page; the narrow layout never shows slots 5..7.
    static constexpr P main[]{P::triggerType, P::voices, P::pitch, P::loopEdit, P::adsrEdit, P::muteGroup};
    // Each table is filled up with none to six entries, so that every slot from 2 to 7 has one.
    static constexpr P loopAdsrMute[]{P::loopEdit, P::adsrEdit, P::muteGroup, P::none, P::none, P::none};
    static constexpr P panReverse[]{P::pan, P::reverse, P::none, P::none, P::none, P::none};
    static constexpr P character[]{P::characterEngine, P::rate,     P::marlFilter,
                                   P::marlAaFilter,    P::marlGain, P::marlOutput};
    static constexpr P marlExtra[]{P::marlAaFilter, P::marlGain, P::marlOutput, P::none, P::none, P::none};
    static constexpr P chop[]{P::chopType, P::chopAmount, P::none, P::none, P::none, P::none};

    // Must come before the index is formed: slot 1 would give -1, a huge value as size_t.
    if (slot < 2 || slot > 7 || (! wideLayout && slot > 4))
        return P::none;

    const auto index = static_cast<size_t> (slot - 2);

    switch (page)
    {
    case PadParameterPage::main:
        return main[index];
    case PadParameterPage::loopAdsrMute:
        return loopAdsrMute[index];
    case PadParameterPage::panReverse:
        return panReverse[index];
    case PadParameterPage::character:
        return character[index];
    case PadParameterPage::marlExtra:
        return marlExtra[index];
    case PadParameterPage::chop:
        return chop[index];
    }

    return P::none;
}

PadStepperViews makeSampleStepperViews (const PadParameterViewState& state, const domain::AudioSampleSource* sample)
{
    PadStepperViews views;
    // currentPage is not limited here. With three wide pages a 5 would be shown as the page number
    // above the steppers of page 3.
    const auto pageCount = padParameterPageCount (state.wideLayout, state.chopModeActive, sample);
    views[0] = shownStepperView ("PAGE", juce::String (state.currentPage), state.currentPage > 1,
                                 state.currentPage < pageCount);

    const auto page = padParameterPageAt (state.wideLayout, state.chopModeActive, state.currentPage);

    // Slot n goes to views[n - 1]. In the narrow layout slots 5 to 7 come back as none and so are
    // hidden.
    for (int slot = 2; slot <= 7; ++slot)
        views[static_cast<size_t> (slot - 1)] =
            viewOf (padParameterAt (state.wideLayout, page, slot), page, state, sample);

    return views;
}

domain::SampleCharacterSettings defaultCharacterSettings() noexcept
{
    return {};
}

int characterEngineStepIndex (domain::CharacterMode mode) noexcept
{
    // This order has to match the text table in viewOf() and the modes in
    // characterEngineForStepIndex(), its inverse.
    switch (mode)
    {
    case domain::CharacterMode::ostra:
        return 1;
    case domain::CharacterMode::marl:
        return 2;
    case domain::CharacterMode::clean:
        break;
    }

    return 0;
}

domain::CharacterMode characterEngineForStepIndex (int index) noexcept
{
    static constexpr domain::CharacterMode modes[]{domain::CharacterMode::clean, domain::CharacterMode::ostra,
                                                   domain::CharacterMode::marl};
    return modes[std::clamp (index, 0, 2)];
}

int ostraRateStepIndex (domain::OstraRateMode mode) noexcept
{
    // The result indexes a table of four texts, so a stored value of 7 becomes 0 instead of
    // reading past its end.
    const auto value = static_cast<int> (mode);
    return value >= 0 && value <= 3 ? value : 0;
}

} // namespace qo::ui
