#pragma once

#include "domain/SamplePlaybackSettings.h"
#include "ui/waveform/WaveformGeometry.h"

#include <optional>
#include <vector>

namespace qo::ui
{

/*
    The markers the waveform view layers over the peaks and lets the user
    drag, with the rules that keep them in order: hit-testing a point, moving
    a handle with its clamps and minimum gaps, and the normalisation of what
    the owner sets. Pure functions over plain values, so every rule is tested
    without a component. Message thread (no state).
*/

/** The draggable handles of the four edit modes. */
enum class WaveformHandle : int
{
    none = 0,
    regionStart = 1,
    regionEnd = 2,
    attack = 3,
    decaySustain = 4,
    release = 5,
    loopStart = 6,
    loopEnd = 7,
    loopRelease = 8,
    loopCrossfade = 9,
    chopCue = 10
};

/** Which markers show and take the pointer; chop wins over loop, loop over envelope. */
enum class WaveformEditMode : int
{
    plain = 0,
    envelope = 1,
    loop = 2,
    chop = 3
};

WaveformEditMode waveformEditMode (bool chopEditing, bool loopEditing, bool envelopeEditing) noexcept;

/** Every marker value; positions are normalised sample positions, the crossfade is in seconds. */
struct WaveformMarkers
{
    domain::SampleRegion region;
    double minimumRegionGap = 0.0001;
    domain::AdsrEnvelope envelope;
    double loopStart = 0.0;
    double loopEnd = 1.0;
    double loopRelease = 1.0;
    double loopCrossfade = 0.0;
    double loopCrossfadeMaximum = 0.0;
    bool loopActive = false;
    std::vector<double> chopCues;
    double minimumChopCueGap = 0.0001;
    std::optional<int> selectedChopCue;

    bool operator== (const WaveformMarkers&) const = default;
};

/** A gap below 1e-6 becomes 1e-6; above 0.25 it becomes 0.25. */
double clampWaveformGap (double gap) noexcept;

/** Every value clamped to 0..1; three fractions adding up to more than 1 are scaled by 1 / their sum. */
domain::AdsrEnvelope normaliseWaveformEnvelope (domain::AdsrEnvelope envelope) noexcept;

/** Where the envelope's three handles sit, and the release point on the sustain level. */
struct WaveformEnvelopePoints
{
    juce::Point<float> attack;
    juce::Point<float> decaySustain;
    /** At the content's vertical middle: the release handle and its "R" label. */
    juce::Point<float> release;
    /** The release point on the sustain level, where the envelope path runs through. */
    juce::Point<float> releaseOnSustain;
};

/**
    The decay end as a fraction of the region: attack + decay, or, with no
    decay (1e-6 or less), 0.1 after the attack but not after the release's
    start (never before the attack).
*/
double waveformDecayEndFraction (const domain::AdsrEnvelope& envelope) noexcept;

WaveformEnvelopePoints makeWaveformEnvelopePoints (const WaveformGeometry& geometry,
                                                   const WaveformMarkers& markers) noexcept;

/** The handle a press at the point would take in the mode; none outside every handle. */
WaveformHandle hitTestWaveformHandle (const WaveformGeometry& geometry, const WaveformMarkers& markers,
                                      WaveformEditMode mode, juce::Point<float> point,
                                      bool loopReleaseDragged) noexcept;

/** The chop cue nearest the point horizontally (within 22 px, the first on a tie); chop mode only. */
std::optional<int> waveformChopCueAt (const WaveformGeometry& geometry, const WaveformMarkers& markers,
                                      WaveformEditMode mode, juce::Point<float> point) noexcept;

/**
    Moves the handle to the pointer, keeping every clamp and gap (region
    gap, an 18 px minimum envelope segment, the loop inside the region, chop
    cues one cue gap from their neighbours). True when a value changed.
*/
bool dragWaveformHandle (WaveformMarkers& markers, WaveformHandle handle, const WaveformGeometry& geometry,
                         juce::Point<float> pointer) noexcept;

} // namespace qo::ui
