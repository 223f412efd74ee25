#pragma once

#include "audio/live/LiveEffectTypes.h"

#include <juce_core/juce_core.h>

#include <array>

namespace qo::desktop
{

/** One effect as the LIVE page names it: its kind number, its name and the labels of the
    parameter X drives (A) and the one Y drives (B). */
struct LiveEffectEntry
{
    int value = 0;
    juce::String name;
    juce::String xLabel;
    juce::String yLabel;
};

/** Every kind of the live rack in value order, from "NO EFFECT" to "STEREO SPIN". Message
    thread. */
const std::array<LiveEffectEntry, audio::live::liveEffectTypeCount>& liveEffectTable();

/** The entry of a kind number; a number outside the table reads as "NO EFFECT". */
const LiveEffectEntry& liveEffectEntry (int value);

} // namespace qo::desktop
