// The pad details panel's chop mode: DETECT and SPLIT, the remembered DETECT sensitivities and
// the selected slice. Message thread; DETECT reads the sample's file synchronously here, at most
// 4096 x 16384 frames.

#include "ui/pads/details/PadDetailsComponent.h"

#include "audio/files/SharedAudioFormatManager.h"

namespace qo::ui
{

// Makes chops for a sample pad, by transient detection or equal split, and tracks which slice is
// selected. Both ways build a chop and pass it to storeChop, which writes it to the session,
// selects the first slice and refreshes the steppers. Entering chop mode resets the page's
// settings, and leaving it drops the selection. Slices count from 1 here, while cue positions and
// the waveform's cues count from 0.
void PadDetailsComponent::detectChopSlices (const domain::PadTrackId& padTrackId, int sensitivity)
{
    const auto* sample = findSample (session.findPadTrack (padTrackId));

    if (sample == nullptr)
        return;

    // Handled before the file is looked up, so this single-slice chop is stored even when the
    // audio is missing.
    if (sensitivity <= 0)
    {
        storeChop (padTrackId, singleSliceDetectChop(), sensitivity);
        return;
    }

    const auto file = audioAssetResolver ? audioAssetResolver (*sample) : juce::File();

    if (! file.existsAsFile())
    {
        showTransientStatus ("AUDIO FILE MISSING");
        updateParameterSteppers (session.findSelectedPadTrack());
        return;
    }

    const auto reader = audio::createReaderForFile (audio::getSharedAudioFormatManager(), file);

    // The null test must come first, since the other two read through the pointer. A file of one
    // frame is refused as well.
    if (reader == nullptr || reader->lengthInSamples <= 1 || reader->numChannels < 1)
    {
        showTransientStatus ("AUDIO READ FAILED");
        updateParameterSteppers (session.findSelectedPadTrack());
        return;
    }

    storeChop (padTrackId, detectPadChop (readPadChopEnvelope (*reader), sensitivity), sensitivity);
}

void PadDetailsComponent::splitChopEvenly (const domain::PadTrackId& padTrackId, int slices)
{
    storeChop (padTrackId, evenSplitChop (slices), std::nullopt);
}

void PadDetailsComponent::storeChop (const domain::PadTrackId& padTrackId, const domain::SampleChop& chop,
                                     std::optional<int> detectedWithSensitivity)
{
    // When the session refuses the chop, the selection and the remembered sensitivity stay as they
    // were; only the steppers are refreshed.
    if (session.setPadChop (padTrackId, chop))
    {
        if (detectedWithSensitivity.has_value())
            detectSensitivityMemory.remember (padTrackId, chop, *detectedWithSensitivity);

        selectedSlice = 1;

        if (onSliceSelected)
            onSliceSelected (padTrackId, 1);
    }

    updateParameterSteppers (session.findSelectedPadTrack());
}

void PadDetailsComponent::setChopMode (bool active)
{
    // Without this return, a repeated call would put the split count and sensitivity back to their
    // defaults and the steppers back on the chop page.
    if (chopModeActive == active)
        return;

    chopModeActive = active;

    if (active)
    {
        const auto* sample = findSample (session.findSelectedPadTrack());
        chopCreationType =
            sample != nullptr ? padChopCreationTypeOf (sample->chop.creationMode) : ChopCreationType::manual;
        currentPage = padChopPageNumber (wideLayout);
        splitSliceCount = 16;
        detectSensitivity = 50;

        if (onChopCreationTypeChanged)
            onChopCreationTypeChanged (chopCreationType);
    }
    else
    {
        selectedSlice.reset();
    }

    refreshFromSession();
}

void PadDetailsComponent::setSelectedSlice (const domain::PadTrackId& padTrackId, std::optional<int> slice)
{
    if (! isSelectedPad (padTrackId))
        return;

    selectedSlice = slice;

    if (chopModeActive)
    {
        waveform.setSelectedChopCue (slice.has_value() ? std::optional<int> (*slice - 1) : std::nullopt);
        repaint();
    }
}

void PadDetailsComponent::revealSelectedSlice()
{
    const auto* sample = findSample (session.findSelectedPadTrack());

    if (! chopModeActive || ! selectedSlice.has_value() || sample == nullptr)
        return;

    const auto slice = *selectedSlice;
    const auto& chop = sample->chop;

    // setSelectedSlice stores any number unchecked, so the selection can lie outside the current
    // chop.
    if (slice < 1 || chop.cueCount < slice)
        return;

    const auto& cues = chop.cuePositionsNormalized;
    // The last slice has no following cue and ends at 1.0. With 4 cues, slice 2 runs from cues[1]
    // to cues[2], and slice 4 from cues[3] to 1.0.
    const auto end = slice < chop.cueCount ? cues[static_cast<size_t> (slice)] : 1.0;
    waveform.revealRange (cues[static_cast<size_t> (slice - 1)], end);
}

} // namespace qo::ui
