#pragma once

#include "domain/AudioSampleSource.h"

#include <juce_core/juce_core.h>

#include <array>

namespace qo::ui
{

/*
    The parameter pages of the pad details panel's stepper row for a pad that
    does not play an instrument: how many pages there are, which parameter
    each of the six parameter slots (2..7) edits on each page, and what every
    stepper shows. Slot 1 pages. The narrow layout shows slots 1..4 only, so
    it spreads the same parameters over more pages; chop mode adds a last
    page. Pure functions of the sample and the panel's view state; message
    thread (or any thread, on copies).
*/

/** How the pad's chop was made; the numbers are the chop's stored creation mode. */
enum class PadChopCreationType : int
{
    manual = 0,
    split = 1,
    detect = 2
};

/** "MANUAL", "SPLIT" or "DETECT". */
juce::String padChopCreationTypeText (PadChopCreationType type);
/** split and detect as stored; anything else manual. */
PadChopCreationType padChopCreationTypeOf (domain::ChopCreationMode mode) noexcept;

enum class PadParameterPage
{
    /** TYPE, POLY, PITCH (wide: LOOP, ADSR, MUTE too). */
    main,
    /** Narrow page 2: LOOP, ADSR, MUTE. */
    loopAdsrMute,
    /** PAN, REVERSE. */
    panReverse,
    /** CHAR, RATE, FILTER (wide: AA, GAIN, OUTPUT too). */
    character,
    /** Narrow page 5: AA, GAIN, OUTPUT. */
    marlExtra,
    /** TYPE, SLICES or SENS. */
    chop
};

/** What a parameter slot edits on a page. */
enum class PadParameter
{
    none,
    triggerType,
    voices,
    pitch,
    loopEdit,
    adsrEdit,
    muteGroup,
    pan,
    reverse,
    characterEngine,
    rate,
    marlFilter,
    marlAaFilter,
    marlGain,
    marlOutput,
    chopType,
    chopAmount
};

/** The number of pages: wide 3 (4 with a sample in chop mode); narrow 4, 5 with a MARL sample,
    6 with a sample in chop mode. */
int padParameterPageCount (bool wideLayout, bool chopModeActive, const domain::AudioSampleSource* sample) noexcept;

/** The chop page's number: 4 wide, 6 narrow. */
int padChopPageNumber (bool wideLayout) noexcept;

/** The page of a 1-based page number (the chop page only in chop mode). */
PadParameterPage padParameterPageAt (bool wideLayout, bool chopModeActive, int page) noexcept;

/** The parameter of slot 2..7 on the page; none for hidden slots and other slot numbers. */
PadParameter padParameterAt (bool wideLayout, PadParameterPage page, int slot) noexcept;

/** What one stepper shows. Hidden steppers have both arrows off; an empty caption leaves the
    stepper's caption as it is. */
struct PadStepperView
{
    bool visible = false;
    juce::String caption;
    juce::String value;
    bool previousEnabled = false;
    bool nextEnabled = false;
    bool editable = false;

    bool operator== (const PadStepperView&) const = default;
};

using PadStepperViews = std::array<PadStepperView, 7>;

/** The panel's view state the sample pages depend on. */
struct PadParameterViewState
{
    bool wideLayout = false;
    bool chopModeActive = false;
    /** Already limited to the page count. */
    int currentPage = 1;
    bool loopEditVisible = false;
    bool adsrEditVisible = false;
    PadChopCreationType chopCreationType = PadChopCreationType::manual;
    int splitSliceCount = 16;
    int detectSensitivity = 50;
};

/** The seven steppers of a pad without an instrument, with or without a sample. */
PadStepperViews makeSampleStepperViews (const PadParameterViewState& state, const domain::AudioSampleSource* sample);

/** The character settings the pages show without a sample: clean, MARL 100/99/99/25/66, HIFI. */
domain::SampleCharacterSettings defaultCharacterSettings() noexcept;

/** The CHAR order: 0 OFF (clean), 1 OSTRA, 2 MARL. */
int characterEngineStepIndex (domain::CharacterMode mode) noexcept;
domain::CharacterMode characterEngineForStepIndex (int index) noexcept;
/** The RATE order of the OSTRA engine, 0 HIFI .. 3 LOFI2; unknown values count as 0. */
int ostraRateStepIndex (domain::OstraRateMode mode) noexcept;

} // namespace qo::ui
