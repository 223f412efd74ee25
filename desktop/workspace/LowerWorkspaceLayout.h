#pragma once

#include "audio/mixer/EngineMeterSnapshot.h"

#include <juce_graphics/juce_graphics.h>

namespace qo::desktop
{

/**
    Pure arithmetic of the lower workspace host: where its two pads mixer
    strips go and how its meters fall. Message thread (no state).
*/

/** The strips of the PADS page: the strip area is the right column of the pads layout
    (compact, as the host's pads page lays itself out) in the host's bounds less 14 px left
    and right and 12 px top and bottom. The pad strip takes the right half, the group strip
    the half left of it, both 2 px below the area's top and 4 px less high; an odd width
    leaves its spare pixel at the area's left edge. */
struct PadsMixerStripLayout
{
    juce::Rectangle<int> stripArea;
    juce::Rectangle<int> groupStrip;
    juce::Rectangle<int> padStrip;
};

PadsMixerStripLayout computePadsMixerStripLayout (juce::Rectangle<int> hostBounds);

/** One meter level after a display tick: levels are clamped to 0..1; a rising level is taken
    at once, a falling one decays to stored x 0.82 + incoming x 0.18. */
float smoothMeterLevel (float stored, float incoming) noexcept;

/** `smoothMeterLevel` on both sides of every pad, group, send and master pair. The audio tracks
    become the incoming entries in their order, each falling from the stored entry of the same
    track (from 0 for a track new in the snapshot), at most 64; the rest are zero. */
void smoothPadAndGroupMeters (audio::EngineMeterSnapshot& stored, const audio::EngineMeterSnapshot& incoming) noexcept;

} // namespace qo::desktop
