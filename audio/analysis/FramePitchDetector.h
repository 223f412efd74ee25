#pragma once

/*
    Pitch of one frame of an analysis signal by normalised autocorrelation of
    the Hann-windowed, mean-free frame, with an octave check and parabolic
    refinement of the peak lag. Finds fundamentals of 55..1200 Hz.

    Key estimation builds its pitch-class histogram from it and the
    audio-to-MIDI extraction its notes. Stateless and re-entrant; it runs on
    the caller's thread. The cost is quadratic in the frame length over the lag
    range: callers use frames of 2048 samples at about 11025 Hz.
*/
namespace qo::audio
{

struct FramePitch
{
    double midiPitch = 0.0;  // fractional MIDI note number, 69 = 440 Hz
    double confidence = 0.0; // 0..1, from the autocorrelation peak
    double level = 0.0;      // 0.18..1, from the frame's loudness against the reference level
    bool valid = false;      // false: no pitch; the other fields mean nothing then
};

/**
    Pitch of `count` samples at `sampleRate`. `referenceLevel` is the peak of
    the whole signal: frames quieter than 2.5 % of it count as silence and the
    level weight is measured against it. Frames shorter than 512 samples,
    noise-like frames (many zero crossings) and frames without a clear
    periodicity give an invalid result.
*/
FramePitch detectFramePitch (const float* samples, int count, double sampleRate, float referenceLevel);

} // namespace qo::audio
