#pragma once

#include <atomic>

/*
    Small rules that live with the project session and that other layers
    share: the level law of pad renders, the project's tempo range and the
    cancellable wait of the stem-separation client. Any thread.
*/
namespace qo::runtime
{

/** 0 at or below -96 dB, else 10^(dB / 20). */
float decibelsToGain (float decibels) noexcept;

/** 20..320 BPM inclusive; NaN is not a tempo. */
bool isValidProjectTempo (double bpm) noexcept;

/**
    Waits `milliseconds` (nothing for 0 or less) in slices of 100 ms; false as soon as a slice
    begins with the flag set, true when the time is up. Blocks the calling thread: never call
    it on the message thread.
*/
bool sleepUnlessCancelled (const std::atomic<bool>& cancelled, int milliseconds);

} // namespace qo::runtime
