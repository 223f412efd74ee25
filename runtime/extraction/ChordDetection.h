#pragma once

#include "audio/analysis/AnalysisSignal.h"
#include "runtime/extraction/TimelineAudioMidiExtractionRecords.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <utility>
#include <vector>

/*
    The chord detector of audio-to-MIDI extraction. The signal is band-limited
    to 55..5200 Hz and looked at in windows of about half a bar (from the
    clip's audio duration over its ticks, 0.32..1.25 s, at most 8192 samples)
    moved by a third of a window. Each window gets a 12-bin pitch-class
    profile (chroma) from Goertzel powers of MIDI notes 36..95 and is named by
    matching sixteen chord templates, with a peak-based guess when no template
    fits well. Equal neighbouring windows join into segments (bridging at most
    two unnamed windows), short weak blips between two equal chords are
    smoothed away, and every segment is written as one sustained note per
    chord tone from middle C upward, its edges quantised to eighth notes
    (48 ticks). At most 512 segments.

    Pure and deterministic; runs on the extraction's worker thread. The cancel
    flag (may be null) is read before anything, at every window and during a
    window's chroma; a cancel gives no notes.
*/
namespace qo::runtime
{

/** Pitch-class profile, index 0 = C .. 11 = B; sums to 1 when the range had any energy, else all 0. */
using Chroma = std::array<double, 12>;

/** The chord named for one chroma. */
struct ChordRecognition
{
    /** Intervals above the root, root (0) first, in the order the notes are written. */
    std::vector<std::int32_t> tones;
    /** Pitch class 0..11. */
    std::int32_t root = 0;
    /** How well the chord fits. */
    double score = 0.0;
    /** How clearly it beats the alternatives. */
    double confidence = 0.0;
    bool valid = false;
};

/** The window the chord scan uses: about half a bar of the clip's audio. */
struct ChordWindowing
{
    /** Half of 384 ticks in seconds of audio, limited to 0.32..1.25; the joining tolerances use it. */
    double windowSeconds = 0.0;
    /** windowSeconds in samples, limited to 1024..8192. */
    std::int64_t windowSamples = 0;
    /** A third of the window, at least 384 samples. */
    std::int64_t hopSamples = 0;
};

/** For `audioSeconds` of audio spread over `lengthTicks` (above 0) at `sampleRate`. */
ChordWindowing chordWindowing (double audioSeconds, std::int64_t lengthTicks, double sampleRate);

/** The chroma of the samples [from, to); all 0 when cancelled, for a range that is empty, outside
    the signal or shorter than 512 samples, or without a rate. */
Chroma computeChroma (const audio::AnalysisSignal& signal, std::int64_t from, std::int64_t to,
                      const std::atomic<bool>* cancelFlag);

/** Best of the chord templates over the twelve roots, or the peak-based guess when none fits well. */
ChordRecognition recogniseChordFromTemplates (const Chroma& chroma);

/** The guess from the strongest pitch classes: a root scored by third, fifth and colour tones. */
ChordRecognition recogniseChordFromPeaks (const Chroma& chroma);

/** (pitch class, value) of every bin at least `threshold`, largest value first; equal values in
    pitch-class order. */
std::vector<std::pair<std::int32_t, double>> findChromaPeaks (const Chroma& chroma, double threshold);

/** Notes of the chord segments, segment by segment, placed over the clip's timelineLengthTicks (the
    only clip field used). */
std::vector<DetectedMidiNote> detectChordNotes (const audio::AnalysisSignal& signal, const sequencer::AudioClip& clip,
                                                const std::atomic<bool>* cancelFlag);

} // namespace qo::runtime
