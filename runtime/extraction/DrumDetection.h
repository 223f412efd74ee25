#pragma once

#include "audio/analysis/AnalysisSignal.h"
#include "runtime/extraction/TimelineAudioMidiExtractionRecords.h"

#include <atomic>
#include <vector>

/*
    The drum detector of audio-to-MIDI extraction. An onset-strength curve of
    short frames (about 7.5 ms, moved by about 4 ms) is built from rises in
    peak and level and from brightness; its local peaks above an adaptive
    threshold (or simply loud) become hits at least 45 ms apart, each placed on
    the loudest sample near its frame. Windows around a hit measure attack,
    body, tail, brightness, low-frequency share and zero crossings, and sort
    the hit into up to four classes written as notes: 60 low hit (kick),
    61 body hit (snare), 62 bright short hit (hat), 63 anything else. One hit
    may write several notes; a hit that fits no class still writes 63. At most
    1024 hits (the strongest).

    Works on the unfiltered signal. Pure and deterministic; runs on the
    extraction's worker thread. The cancel flag (may be null) is read before
    anything, at every frame, every peak-picking step and every hit; a cancel
    gives no notes.
*/
namespace qo::runtime
{

/** Notes sorted by start, then key, placed over the clip's timelineLengthTicks (the only clip field
    used). */
std::vector<DetectedMidiNote> detectDrumNotes (const audio::AnalysisSignal& signal, const sequencer::AudioClip& clip,
                                               const std::atomic<bool>* cancelFlag);

} // namespace qo::runtime
