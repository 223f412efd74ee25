#pragma once

#include "audio/analysis/AnalysisSignal.h"

#include <vector>

/*
    Self-describing signals for the analysis tests: click tracks and drum
    patterns at a known tempo, chord progressions in a known key, written as
    plain sample vectors at any rate.
*/
namespace qo::test
{

/** A click (1.5 kHz ping, 6 ms decay) on each of `beats` beats, accented on every fourth. */
std::vector<float> makeClickTrack (double sampleRate, double bpm, int beats, double firstBeatSeconds = 0.0);

/**
    A drum loop of whole 4/4 bars: each pattern string has 16 sixteenth steps,
    'x' marking a hit (kick, snare, hi-hat; hats also 'o' for an open hat).
*/
struct DrumPattern
{
    const char* name;
    const char* kick;
    const char* snare;
    const char* hat;
};

inline constexpr DrumPattern rockBeat{"rock", "x.......x.......", "....x.......x...", "x.x.x.x.x.x.x.x."};
inline constexpr DrumPattern fourOnTheFloor{"four-on-the-floor", "x...x...x...x...", "....x.......x...",
                                            "..o...o...o...o."};

std::vector<float> makeDrumLoop (double sampleRate, double bpm, int bars, const DrumPattern& pattern);

/** Chords as MIDI notes, each held for `secondsPerChord`, as harmonic tones (1/k partials). */
std::vector<float> makeChordProgression (double sampleRate, const std::vector<std::vector<int>>& chords,
                                         double secondsPerChord);

/** What `loadAnalysisSignal` would give for these samples at `sampleRate` (no file involved). */
audio::AnalysisSignal makeAnalysisSignal (const std::vector<float>& samples, double sampleRate);

} // namespace qo::test
