// The pad details panel's stepper row for pads without an instrument: filling the pages, the
// step handlers, the resets of the steppers' and the waveform's menus, and the edit modes that
// choose which handles the waveform shows. Message thread.

#include "ui/pads/details/PadDetailsComponent.h"

#include "ui/pads/details/PadDetailsTexts.h"

#include <algorithm>

namespace qo::ui
{
namespace
{
    // The sum is clamped, so a step past an end gives that end instead of wrapping: stepped (99,
    // 1, 0, 99) stays 99. Callers compare the result with the old value to see whether anything
    // moved. The minimum must not lie above the maximum, which std::clamp requires.
    int stepped (int value, int delta, int minimum, int maximum)
    {
        return std::clamp (value + delta, minimum, maximum);
    }

    // The MARL value a FILTER, AA, GAIN or OUTPUT stepper edits.
    int& marlField (domain::SampleCharacterSettings& character, PadParameter parameter)
    {
        if (parameter == PadParameter::marlAaFilter)
            return character.marlAaFilter;
        if (parameter == PadParameter::marlGain)
            return character.marlGain;
        if (parameter == PadParameter::marlOutput)
            return character.marlOutput;
        // A parameter that is none of the three above also lands here, so pass nothing but the
        // four MARL parameters. The reference points into the caller's settings; writing through
        // it changes those and not the session.
        return character.marlFilter;
    }
} // namespace

// Also the refresh after an edit mode or chop type change. It first brings the page and chop
// fields in line with the pad, then packs them into a view state from which the captions, values
// and button states are made.
void PadDetailsComponent::updateParameterSteppers (const domain::PadTrack* pad)
{
    updateParameterOwnerName (pad);

    // Editing is switched off before the paths part, so nothing stays editable from the pad shown
    // before. On the sample path showStepperViews sets it again from the view.
    for (auto& stepper : steppers)
        stepper->setEditable (false);

    if (pad != nullptr && playsInstrument (*pad))
    {
        updateInstrumentSteppers (*pad);
        return;
    }

    const auto* sample = findSample (pad);
    // The number of pages depends on the layout, chop mode and sample, so a page kept from another
    // pad or layout may no longer exist. With two pages left, page 3 becomes page 2.
    currentPage = std::clamp (currentPage, 1, padParameterPageCount (wideLayout, chopModeActive, sample));

    // On the chop page the stored chop decides, so the type and amount shown belong to this pad
    // and not to the one edited last. On other pages these fields keep their values.
    if (sample != nullptr && padParameterPageAt (wideLayout, chopModeActive, currentPage) == PadParameterPage::chop)
    {
        const auto& chop = sample->chop;
        chopCreationType = padChopCreationTypeOf (chop.creationMode);

        // The lower bound of 2 is the one the amount stepper uses, so a chop with a single cue is
        // shown as 2 and the next step starts from there.
        if (chopCreationType == ChopCreationType::split)
            splitSliceCount = std::clamp (chop.cueCount, 2, domain::maxChopCues);

        // The sensitivity is looked up by pad and chop together. When nothing is remembered for
        // the pair, the current value stays in place.
        if (chopCreationType == ChopCreationType::detect)
            if (const auto remembered = detectSensitivityMemory.find (pad->id(), chop))
                detectSensitivity = *remembered;
    }

    // Filled after the corrections above, so the views are built from the clamped page and the
    // values just read from the chop.
    PadParameterViewState state;
    state.wideLayout = wideLayout;
    state.chopModeActive = chopModeActive;
    state.currentPage = currentPage;
    state.loopEditVisible = loopEditVisible;
    state.adsrEditVisible = adsrEditVisible;
    state.chopCreationType = chopCreationType;
    state.splitSliceCount = splitSliceCount;
    state.detectSensitivity = detectSensitivity;
    showStepperViews (makeSampleStepperViews (state, sample));
}

// Gives the steppers and the waveform the same owner name, so both name the same pad. Without a
// pad the name is empty, which also replaces the name of a pad that was deselected.
void PadDetailsComponent::updateParameterOwnerName (const domain::PadTrack* pad)
{
    const auto ownerName = pad != nullptr ? padParameterOwnerName (pad->id()) : juce::String();

    // Slot 1 is left out because on sample pads it turns pages and edits no parameter of the pad.
    for (int slot = 2; slot <= 7; ++slot)
        getStepper (slot).setContextName (ownerName);

    waveform.setAutomationOwnerLabel (ownerName);
}

// View i goes to stepper i, so there must be at least as many steppers as views.
void PadDetailsComponent::showStepperViews (const PadStepperViews& views)
{
    for (size_t i = 0; i < views.size(); ++i)
    {
        const auto& view = views[i];
        auto& stepper = *steppers[i];

        // An empty caption leaves the stepper's previous caption standing, while an empty value
        // below does overwrite the old text.
        if (view.caption.isNotEmpty())
            stepper.setCaption (view.caption);

        stepper.setValueText (view.value);
        // A hidden stepper gets both buttons disabled, even if its view reports that a previous or
        // next value exists.
        stepper.setDecrementEnabled (view.visible && view.previousEnabled);
        stepper.setIncrementEnabled (view.visible && view.nextEnabled);
        stepper.setEditable (view.editable);
        stepper.setVisible (view.visible);
    }
}

// Being const, this clamps a local copy of the page and leaves currentPage alone, so it gives a
// valid answer even before the next refresh has corrected the field. It must use the same page
// rules as updateParameterSteppers, or a step would change another parameter than the one shown.
PadParameter PadDetailsComponent::parameterAtSlot (int slot, const domain::AudioSampleSource* sample) const
{
    const auto page = std::clamp (currentPage, 1, padParameterPageCount (wideLayout, chopModeActive, sample));
    return padParameterAt (wideLayout, padParameterPageAt (wideLayout, chopModeActive, page), slot);
}

//==============================================================================
void PadDetailsComponent::handleStep (int slot, int delta)
{
    const auto* pad = session.findSelectedPadTrack();

    if (pad == nullptr)
        return;

    // Instrument pads give their slots a meaning of their own, slot 1 included, so they branch off
    // before the page handling.
    if (playsInstrument (*pad))
    {
        handleInstrumentStep (slot, delta);
        return;
    }

    // Pages are turned before the sample is looked up, so this also works on a pad that holds no
    // sample.
    if (slot == 1)
    {
        stepPage (delta);
        return;
    }

    const auto* sample = findSample (pad);

    if (sample == nullptr)
        return;

    // A copy: the session's setters may replace what the pad holds.
    const auto sampleCopy = *sample;
    stepSampleParameter (parameterAtSlot (slot, &sampleCopy), pad->id(), sampleCopy, delta);
}

void PadDetailsComponent::stepPage (int delta)
{
    const auto pageCount =
        padParameterPageCount (wideLayout, chopModeActive, findSample (session.findSelectedPadTrack()));
    const auto page = stepped (currentPage, delta, 1, pageCount);

    // At the first or last page the step changes nothing, and the layout and refresh are skipped.
    if (page == currentPage)
        return;

    // The page is stored before the layout and the refresh run, so both work with the new one.
    currentPage = page;
    resized();
    refreshFromSession();
}

// Voice and character are changed in local copies and handed back whole, so the fields not touched
// keep their values. Two-state parameters ignore the sign of delta: either button toggles them.
// Values on a scale stop at their ends.
void PadDetailsComponent::stepSampleParameter (PadParameter parameter, const domain::PadTrackId& padTrackId,
                                               const domain::AudioSampleSource& sample, int delta)
{
    const auto& playback = sample.playback;
    auto voice = playback.voice;
    auto character = playback.character;

    switch (parameter)
    {
    case PadParameter::triggerType:
        // Any mode other than gate goes to gate, and gate goes to oneShot.
        session.setPadTriggerMode (padTrackId, playback.triggerMode != domain::SampleTriggerMode::gate
                                                   ? domain::SampleTriggerMode::gate
                                                   : domain::SampleTriggerMode::oneShot);
        break;

    case PadParameter::voices:
        // Toggles between one voice and sixteen. Polyphonic with a single voice counts as
        // monophonic here, so a step from it leads to sixteen voices; polyphonic with 8 voices
        // goes to one.
        if (voice.allocationMode == domain::VoiceAllocationMode::polyphonic && voice.maxVoices >= 2)
        {
            voice.allocationMode = domain::VoiceAllocationMode::monophonic;
            voice.maxVoices = 1;
        }
        else
        {
            voice.allocationMode = domain::VoiceAllocationMode::polyphonic;
            voice.maxVoices = 16;
        }
        session.setPadVoice (padTrackId, voice);
        break;

    case PadParameter::pitch:
        // The session gets the bare delta and applies it to its selected pad, which is the pad
        // handleStep started from. No range is checked here.
        session.nudgeSelectedPadPitch (delta);
        break;

    case PadParameter::loopEdit:
        toggleLoopEdit();
        break;

    case PadParameter::adsrEdit:
        toggleAdsrEdit();
        break;

    case PadParameter::muteGroup:
        session.setPadMuteGroup (padTrackId, stepped (playback.muteGroup, delta, 0, domain::maxMuteGroup));
        break;

    case PadParameter::pan:
        // A sample with one channel has no channel mode to choose, so the step is ignored.
        if (sample.metadata.numChannels > 1)
        {
            const auto position = channelModeStepIndex (voice.channelMode);

            // The modes are stepped through as positions 0 to 3. At either end the position stays
            // the same and the session is not written.
            if (const auto next = stepped (position, delta, 0, 3); next != position)
            {
                voice.channelMode = channelModeForStepIndex (next);
                session.setPadVoice (padTrackId, voice);
            }
        }
        break;

    case PadParameter::reverse:
        session.setPadReverse (padTrackId, ! playback.reverse);
        break;

    case PadParameter::characterEngine:
    {
        const auto position = characterEngineStepIndex (character.characterMode);

        if (const auto next = stepped (position, delta, 0, 2); next != position)
        {
            character.characterMode = characterEngineForStepIndex (next);
            applyCharacterSettings (character);
        }
        break;
    }

    case PadParameter::rate:
        // What the rate means depends on the engine: one of four modes for ostra, a number from 30
        // to 200 for marl. With another engine the step does nothing.
        if (character.characterMode == domain::CharacterMode::ostra)
        {
            const auto position = ostraRateStepIndex (character.ostraRate);

            if (const auto next = stepped (position, delta, 0, 3); next != position)
            {
                // The cast needs the enum's values to follow the order of ostraRateStepIndex, from
                // 0 to 3. Reordering the enum would select a different rate than the position
                // says.
                character.ostraRate = static_cast<domain::OstraRateMode> (next);
                applyCharacterSettings (character);
            }
        }
        else if (character.characterMode == domain::CharacterMode::marl)
        {
            character.marlRate = stepped (character.marlRate, delta, 30, 200);
            applyCharacterSettings (character);
        }
        break;

    case PadParameter::marlFilter:
    case PadParameter::marlAaFilter:
    case PadParameter::marlGain:
    case PadParameter::marlOutput:
        // The four values share the range 0 to 99 and can be stepped only while marl is the chosen
        // engine.
        if (character.characterMode == domain::CharacterMode::marl)
        {
            // The reference leads into the local copy, so the new value reaches the session with
            // applyCharacterSettings and not before.
            auto& field = marlField (character, parameter);
            field = stepped (field, delta, 0, 99);
            applyCharacterSettings (character);
        }
        break;

    case PadParameter::chopType:
        stepChopCreationType (delta);
        break;

    case PadParameter::chopAmount:
        // The amount is the slice count for split and the sensitivity for detect; manual has no
        // amount. A changed amount cuts the sample again at once, so a step at the end of the
        // range must not get through.
        if (chopCreationType == ChopCreationType::split)
        {
            if (const auto count = stepped (splitSliceCount, delta, 2, domain::maxChopCues); count != splitSliceCount)
            {
                splitSliceCount = count;
                splitChopEvenly (padTrackId, count);
            }
        }
        else if (chopCreationType == ChopCreationType::detect)
        {
            if (const auto sensitivity = stepped (detectSensitivity, delta, 0, 100); sensitivity != detectSensitivity)
            {
                detectSensitivity = sensitivity;
                detectChopSlices (padTrackId, sensitivity);
            }
        }
        break;

    case PadParameter::none:
        break;
    }
}

void PadDetailsComponent::stepChopCreationType (int delta)
{
    const auto* pad = session.findSelectedPadTrack();
    const auto* sample = findSample (pad);

    if (sample == nullptr)
        return;

    // Types are stepped through by their enum values, so these must run from 0 to 2 in the order
    // the stepper shows them.
    const auto position = static_cast<int> (chopCreationType);
    const auto next = stepped (position, delta, 0, 2);

    if (next == position)
        return;

    // The id and the chop are copied before the callback and the session calls, after which the
    // pad and sample pointers may no longer be valid.
    const auto padTrackId = pad->id();
    auto manualChop = sample->chop;
    chopCreationType = static_cast<ChopCreationType> (next);

    // The field already holds the new type when the callback runs, so a listener that reads it
    // back does not see the old one.
    if (onChopCreationTypeChanged)
        onChopCreationTypeChanged (chopCreationType);

    switch (chopCreationType)
    {
    case ChopCreationType::split:
        // Entering split starts at 16 slices, whatever count was used before. Detect likewise
        // starts at 50.
        splitSliceCount = 16;
        splitChopEvenly (padTrackId, splitSliceCount);
        break;

    case ChopCreationType::detect:
        detectSensitivity = 50;
        detectChopSlices (padTrackId, detectSensitivity);
        break;

    case ChopCreationType::manual:
        // Only the mode changes: the rest of the copied chop goes back as it was, so the slices
        // made by split or detect become the starting point for manual work.
        manualChop.creationMode = domain::ChopCreationMode::manual;
        session.setPadChop (padTrackId, manualChop);
        updateParameterSteppers (session.findSelectedPadTrack());
        break;
    }
}

//==============================================================================
void PadDetailsComponent::performParameterEdit (const std::function<void()>& action)
{
    // An empty action returns before the notifications, so no gesture is reported for it.
    if (! action)
        return;

    // Session changes made by the action fall between the two notifications and so belong to one
    // gesture. The action runs before this method returns, which is why callers may capture their
    // locals by reference.
    notifyGestureStarted();
    action();
    notifyGestureEnded();
}

void PadDetailsComponent::applyLoopSettings (const domain::SampleLoopSettings& loop)
{
    const auto* pad = session.findSelectedPadTrack();

    if (pad == nullptr)
        return;

    // The id is copied because setting the loop may replace the pad's data. The pad is then looked
    // up again by that id instead of through the old pointer.
    const auto padTrackId = pad->id();
    session.setPadLoop (padTrackId, loop);

    // Sounding voices take the loop as the session stored it (fitted into the region), also
    // when the session refused the new one.
    if (const auto* stored = findSample (session.findPadTrack (padTrackId)); stored != nullptr && auditionEngine)
        auditionEngine->updatePadVoiceLoop (padTrackId, stored->playback.loop);
}

void PadDetailsComponent::applyCharacterSettings (const domain::SampleCharacterSettings& settings)
{
    const auto* pad = session.findSelectedPadTrack();

    if (pad == nullptr)
        return;

    const auto padTrackId = pad->id();

    // Unlike the loop, the character reaches sounding voices only when the session accepted it,
    // since the settings passed on are the requested ones and not the stored ones.
    if (session.setPadCharacter (padTrackId, settings) && auditionEngine != nullptr)
        auditionEngine->updatePadVoiceCharacter (padTrackId, settings);
}

// The change works on a copy, which is then applied even if it came out the same. An empty
// function must not be passed, as calling it would throw.
void PadDetailsComponent::editSelectedSampleLoop (const std::function<void (domain::SampleLoopSettings&)>& change)
{
    const auto* sample = findSample (session.findSelectedPadTrack());

    if (sample == nullptr)
        return;

    auto loop = sample->playback.loop;
    change (loop);
    applyLoopSettings (loop);
}

void PadDetailsComponent::toggleLoopEdit()
{
    loopEditVisible = ! loopEditVisible;

    if (loopEditVisible)
    {
        // The two sets of handles exclude each other, so opening one closes the other.
        adsrEditVisible = false;

        // Opening the loop handles on a loop nobody set up yet switches it on over the region.
        if (const auto* sample = findSample (session.findSelectedPadTrack()))
        {
            const auto& playback = sample->playback;
            const auto& loop = playback.loop;
            // Untouched means switched off, with both points exactly on the region's edges and no
            // crossfade. For a region from 0.2 to 0.8, a loop from 0.2 to 0.8 is switched on,
            // while one from 0.3 to 0.8 counts as set up and stays off.
            const auto untouched = ! loop.loopActive && loop.loopStartNormalized == playback.region.startNormalized &&
                                   loop.loopEndNormalized == playback.region.endNormalized &&
                                   loop.crossfadeSeconds == 0.0;

            if (untouched)
            {
                auto active = loop;
                active.loopActive = true;
                // The pad and its trigger mode are noted before the loop is applied, because
                // `playback` refers to the session's data and the mode may differ afterwards.
                loopSwitchedOn = LoopSwitchedOn{session.findSelectedPadTrack()->id(), playback.triggerMode};
                applyLoopSettings (active);
            }
        }
    }
    else if (const auto* pad = session.findSelectedPadTrack(); pad != nullptr && loopSwitchedOn.has_value())
    {
        // LOOP off undoes what LOOP on did to this pad: the loop it switched on goes off (its
        // points stay) and the trigger mode it had comes back, in one step.
        const auto switchedOn = *loopSwitchedOn;
        // The record is spent here whichever pad is selected, so a later LOOP off cannot undo the
        // same switch twice.
        loopSwitchedOn.reset();
        const auto* sample = findSample (pad);

        // Nothing is undone when another pad is selected now or the loop has been switched off in
        // the meantime.
        if (sample != nullptr && switchedOn.pad == pad->id() && sample->playback.loop.loopActive)
            performParameterEdit (
                [&]
                {
                    auto inactive = sample->playback.loop;
                    inactive.loopActive = false;
                    applyLoopSettings (inactive);

                    // The pad is looked up again because applying the loop may have replaced it.
                    // The mode is written last and only if it differs, so the former mode is what
                    // remains.
                    if (const auto* stored = findSample (session.findPadTrack (switchedOn.pad));
                        stored != nullptr && stored->playback.triggerMode != switchedOn.formerTriggerMode)
                        session.setPadTriggerMode (switchedOn.pad, switchedOn.formerTriggerMode);
                });
    }

    setEditModes (loopEditVisible, adsrEditVisible);
}

void PadDetailsComponent::toggleAdsrEdit()
{
    adsrEditVisible = ! adsrEditVisible;

    // Closing the loop handles this way leaves the loop itself and the record of who switched it
    // on alone. A later LOOP on and off can still undo it.
    if (adsrEditVisible)
        loopEditVisible = false;

    setEditModes (loopEditVisible, adsrEditVisible);
}

// Sets both modes as given and does not keep them apart; the toggles see to that. The fields are
// set first because the stepper refresh at the end reads them.
void PadDetailsComponent::setEditModes (bool loopEdit, bool adsrEdit)
{
    loopEditVisible = loopEdit;
    adsrEditVisible = adsrEdit;
    waveform.setEnvelopeEditing (adsrEditVisible);
    waveform.setLoopEditing (loopEditVisible);
    updateParameterSteppers (session.findSelectedPadTrack());
}

//==============================================================================
void PadDetailsComponent::resetParameterStepper (int slot)
{
    const auto* pad = session.findSelectedPadTrack();

    // Slot 1 turns pages and has no default to go back to.
    if (pad == nullptr || slot < 2)
        return;

    // Of a MIDI instrument's steppers, slot 4 alone has a reset here, which sets the latency to 0.
    // This comes before the sample check, which would otherwise end the method.
    if (pad->sourceKind() == domain::PadTrackSourceKind::midiInstrument)
    {
        if (slot == 4)
            setMidiLatency (0);
        return;
    }

    const auto* sample = findSample (pad);

    if (sample == nullptr || playsInstrument (*pad))
        return;

    // Copied for the same reason as in handleStep: the reset actions still read the sample after a
    // callback or a session call may have replaced it.
    const auto sampleCopy = *sample;
    resetSampleParameter (parameterAtSlot (slot, &sampleCopy), pad->id(), sampleCopy);
}

// A case first checks whether the value differs from its default, so choosing reset on a default
// value reports no gesture and writes nothing.
void PadDetailsComponent::resetSampleParameter (PadParameter parameter, const domain::PadTrackId& padTrackId,
                                                const domain::AudioSampleSource& sample)
{
    const auto& playback = sample.playback;
    auto voice = playback.voice;
    auto character = playback.character;

    // Applies the character settings changed by `change` when it changed them.
    const auto resetCharacter =
        [this, &character] (const std::function<bool (domain::SampleCharacterSettings&)>& change)
    {
        // The function changes the local settings and returns whether they differ now. The edit
        // runs at once, so holding `character` by reference is fine.
        if (change (character))
            performParameterEdit ([this, &character] { applyCharacterSettings (character); });
    };
    const auto resetMarl = [&] (int defaultValue)
    {
        resetCharacter (
            [parameter, defaultValue] (domain::SampleCharacterSettings& settings)
            {
                auto& field = marlField (settings, parameter);
                // std::exchange stores the default and returns the old value. A gain of 40 with
                // default 25 yields 40, which differs, so it is applied; a gain of 25 yields 25
                // and nothing happens.
                return std::exchange (field, defaultValue) != defaultValue;
            });
    };

    switch (parameter)
    {
    case PadParameter::chopType:
        if (chopCreationType != ChopCreationType::manual)
            performParameterEdit (
                [&]
                {
                    chopCreationType = ChopCreationType::manual;

                    if (onChopCreationTypeChanged)
                        onChopCreationTypeChanged (chopCreationType);

                    // As when stepping to manual, the slices stay and only the creation mode
                    // changes.
                    auto chop = sample.chop;
                    chop.creationMode = domain::ChopCreationMode::manual;
                    session.setPadChop (padTrackId, chop);
                    updateParameterSteppers (session.findSelectedPadTrack());
                });
        break;

    case PadParameter::chopAmount:
        // The defaults 16 and 50 are the values stepChopCreationType starts with, so the two
        // places must change together.
        if (chopCreationType == ChopCreationType::split && splitSliceCount != 16)
            performParameterEdit (
                [&]
                {
                    splitSliceCount = 16;
                    splitChopEvenly (padTrackId, splitSliceCount);
                });
        else if (chopCreationType == ChopCreationType::detect && detectSensitivity != 50)
            performParameterEdit (
                [&]
                {
                    detectSensitivity = 50;
                    detectChopSlices (padTrackId, detectSensitivity);
                });
        break;

    case PadParameter::triggerType:
        // An active loop counts as a departure from the default too, so the reset also runs when
        // the mode is not gate but the loop is on.
        if (playback.triggerMode == domain::SampleTriggerMode::gate || playback.loop.loopActive)
            performParameterEdit (
                [&]
                {
                    auto loop = playback.loop;
                    loop.loopActive = false;
                    // The loop goes off before the mode is written, so oneShot stands whatever the
                    // loop change does to the mode.
                    session.setPadLoop (padTrackId, loop);
                    session.setPadTriggerMode (padTrackId, domain::SampleTriggerMode::oneShot);
                    updateParameterSteppers (session.findSelectedPadTrack());
                });
        break;

    case PadParameter::voices:
        // Stricter than the step handler: polyphonic with 8 voices is polyphonic there, but is not
        // the default of 16 and is reset here.
        if (voice.allocationMode != domain::VoiceAllocationMode::polyphonic || voice.maxVoices != 16)
            performParameterEdit (
                [&]
                {
                    voice.allocationMode = domain::VoiceAllocationMode::polyphonic;
                    voice.maxVoices = 16;
                    session.setPadVoice (padTrackId, voice);
                });
        break;

    case PadParameter::pitch:
        if (playback.pitchSemitones != 0)
            performParameterEdit ([&] { session.setPadPitch (padTrackId, 0); });
        break;

    case PadParameter::loopEdit:
        // Hiding the handles changes what is shown and not the pad, so no gesture is reported. The
        // same goes for the envelope handles below.
        if (loopEditVisible)
            setEditModes (false, adsrEditVisible);
        break;

    case PadParameter::adsrEdit:
        if (adsrEditVisible)
            setEditModes (loopEditVisible, false);
        break;

    case PadParameter::muteGroup:
        if (playback.muteGroup != 0)
            performParameterEdit ([&] { session.setPadMuteGroup (padTrackId, 0); });
        break;

    case PadParameter::pan:
        if (voice.channelMode != domain::SampleChannelMode::stereo)
            performParameterEdit (
                [&]
                {
                    voice.channelMode = domain::SampleChannelMode::stereo;
                    session.setPadVoice (padTrackId, voice);
                });
        break;

    case PadParameter::reverse:
        if (playback.reverse)
            performParameterEdit ([&] { session.setPadReverse (padTrackId, false); });
        break;

    case PadParameter::characterEngine:
        resetCharacter (
            [] (domain::SampleCharacterSettings& settings) {
                return std::exchange (settings.characterMode, domain::CharacterMode::clean) !=
                       domain::CharacterMode::clean;
            });
        break;

    case PadParameter::rate:
        // The default follows the engine, hifi for ostra and 100 for marl. With the clean engine
        // there is nothing to reset.
        if (character.characterMode == domain::CharacterMode::ostra)
            resetCharacter (
                [] (domain::SampleCharacterSettings& settings) {
                    return std::exchange (settings.ostraRate, domain::OstraRateMode::hifi) !=
                           domain::OstraRateMode::hifi;
                });
        else if (character.characterMode == domain::CharacterMode::marl)
            resetCharacter ([] (domain::SampleCharacterSettings& settings)
                            { return std::exchange (settings.marlRate, 100) != 100; });
        break;

    case PadParameter::marlFilter:
    case PadParameter::marlAaFilter:
        // The default for both filters is the top of their 0 to 99 range, while gain and output
        // below have defaults inside it.
        resetMarl (99);
        break;

    case PadParameter::marlGain:
        resetMarl (25);
        break;

    case PadParameter::marlOutput:
        resetMarl (66);
        break;

    case PadParameter::none:
        break;
    }
}

// Names are compared trimmed and in upper case, so " Loop Start " matches "LOOP START". A name
// that matches nothing leaves the pad unchanged.
void PadDetailsComponent::resetWaveformParameter (const juce::String& parameterName)
{
    const auto* pad = session.findSelectedPadTrack();
    const auto* sample = findSample (pad);

    if (sample == nullptr)
        return;

    const auto name = parameterName.trim().toUpperCase();
    const auto padTrackId = pad->id();
    // A copy, so `region` stays valid and the comparisons below still see the values from before
    // the edit.
    const auto playback = sample->playback;
    const auto& region = playback.region;
    auto adsr = playback.adsr;
    auto loop = playback.loop;

    const auto snapRegion = [&] (domain::SampleRegion newRegion)
    {
        // The new region goes to the session as a snap request and is not set directly, so the
        // edge that is stored need not be exactly the one asked for.
        if (newRegion != region)
            performParameterEdit ([&] { session.requestPadSampleRegionSnap (padTrackId, newRegion); });
    };
    const auto setEnvelope = [&] (const std::function<void (domain::AdsrEnvelope&)>& change)
    {
        change (adsr);

        if (adsr != playback.adsr)
            performParameterEdit ([&] { session.setPadAdsr (padTrackId, adsr); });
    };
    // Loop points go back to the region's edges and not to 0 and 1. With a region from 0.2 to 0.8,
    // LOOP START gives 0.2 and both LOOP END and LOOP RELEASE give 0.8.
    const auto setLoop = [&] (const std::function<void (domain::SampleLoopSettings&)>& change)
    {
        change (loop);

        if (loop != playback.loop)
        {
            performParameterEdit ([&] { applyLoopSettings (loop); });
            // The steppers are refreshed after the gesture has ended, from the loop as the session
            // now holds it.
            updateParameterSteppers (session.findSelectedPadTrack());
        }
    };

    // One edge moves to the end of the sample and the other is kept: a region from 0.25 to 0.75
    // becomes 0.0 to 0.75 for START and 0.25 to 1.0 for END.
    if (name == "START")
        snapRegion ({0.0, region.endNormalized});
    else if (name == "END")
        snapRegion ({region.startNormalized, 1.0});
    else if (name == "ATTACK")
        setEnvelope (
            [] (domain::AdsrEnvelope& envelope)
            {
                // The length and level are reset together because the one waveform name covers
                // both, as with decay and sustain below.
                envelope.attackFraction = 0.0;
                envelope.attackLevel = 1.0;
            });
    else if (name == "DECAY SUSTAIN")
        setEnvelope (
            [] (domain::AdsrEnvelope& envelope)
            {
                envelope.decayFraction = 0.0;
                envelope.sustainLevel = 1.0;
            });
    else if (name == "RELEASE")
        setEnvelope ([] (domain::AdsrEnvelope& envelope) { envelope.releaseFraction = 0.0; });
    else if (name == "LOOP ACTIVE")
        setLoop ([] (domain::SampleLoopSettings& l) { l.loopActive = false; });
    else if (name == "LOOP START")
        setLoop ([&] (domain::SampleLoopSettings& l) { l.loopStartNormalized = region.startNormalized; });
    else if (name == "LOOP END")
        setLoop ([&] (domain::SampleLoopSettings& l) { l.loopEndNormalized = region.endNormalized; });
    else if (name == "LOOP RELEASE")
        setLoop ([&] (domain::SampleLoopSettings& l) { l.loopReleaseNormalized = region.endNormalized; });
    else if (name == "LOOP CROSSFADE")
        setLoop ([] (domain::SampleLoopSettings& l) { l.crossfadeSeconds = 0.0; });
}

} // namespace qo::ui
