#pragma once

#include "desktop/timeline/waveforms/TimelineWaveformTiles.h"

#include <juce_graphics/juce_graphics.h>

#include <atomic>
#include <cstdint>

namespace qo::desktop
{

/**
    The one routine that draws a timeline waveform, shared by the tile
    renderer (into a tile image on its worker) and by the track area when a
    tile cannot be used (straight into the paint). Columns of `columnStep`
    pixels each show the min and max of the peaks they cover, scaled by the
    clip gain and the fades. Free functions; any thread (each call draws into
    its own graphics).
*/

struct TimelineWaveformDrawParameters
{
    /** Only this is painted. */
    juce::Rectangle<float> drawArea;
    /** The clip body; fades are measured on it. */
    juce::Rectangle<float> clipArea;
    /** Where the whole peak range between the two fractions lies. */
    juce::Rectangle<float> contentArea;
    const audio::WaveformPeakLevel* peaks = nullptr;
    double sourceStartFraction = 0.0;
    double sourceEndFraction = 1.0;
    bool reverse = false;
    float gainDb = 0.0f;
    std::int64_t fadeInTicks = 0;
    std::int64_t fadeOutTicks = 0;
    std::int64_t clipLengthTicks = 0;
    juce::Colour colour;
    std::int32_t columnStep = 1;
};

/** Stops a draw cooperatively: the flag (may be null) is read every `interval` columns. */
struct TimelineWaveformCancelCheck
{
    const std::atomic<bool>* flag = nullptr;
    int interval = 32;

    bool cancelled() const noexcept { return flag != nullptr && flag->load (std::memory_order_relaxed); }
};

/** Draws the columns into any graphics; false when cancelled, true otherwise (also when
    there was nothing to draw). */
bool drawWaveformColumns (juce::Graphics& g, const TimelineWaveformDrawParameters& parameters,
                          TimelineWaveformCancelCheck cancel);

/** The same, uncancellable: the track area's direct drawing. */
bool drawWaveform (juce::Graphics& g, const TimelineWaveformDrawParameters& parameters);

/** The columns a draw with that step visits; 0 for a draw area 1 px or less wide or high. */
int countColumns (const TimelineWaveformDrawParameters& parameters, int columnStep) noexcept;

/** width x height x 4; 0 when either is 0 or less. */
std::uint64_t tileImageBytes (int width, int height) noexcept;

/** The gain factor a draw scales the peaks by: 10^(dB/20) held to 0.02..1.6, 0.02 at -100 dB
    and below. */
float waveformGainFactor (float gainDb) noexcept;

/** How far a column at `position` ticks into the clip is faded: rising from 0 at the start
    through the fade-in, falling to 0 at the end through the fade-out; 1 without length. */
double waveformFadeFactor (double position, std::int64_t fadeInTicks, std::int64_t fadeOutTicks,
                           std::int64_t clipLengthTicks) noexcept;

/** One tile rendered from its request: white coverage in an ARGB image of the tile's size.
    The image is null when nothing was drawable (a clip body of 1 px or less in the tile, no
    peaks) or the render was cancelled. Priority and ticket are left 0. */
TimelineWaveformCompletedTile renderTile (const TimelineWaveformTileRequest& request,
                                          TimelineWaveformCancelCheck cancel);

} // namespace qo::desktop
