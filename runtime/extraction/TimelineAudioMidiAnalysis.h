#pragma once

#include "audio/analysis/AnalysisSignal.h"
#include "runtime/extraction/TimelineAudioMidiExtractionRecords.h"

#include <atomic>
#include <vector>

/*
    The middle step of audio-to-MIDI extraction: from a prepared source to the
    detected notes, reading nothing but the source record and the clip's audio
    file. It cuts the clip's region out of the file into a temporary WAV (in
    played order, so a reversed clip is analysed as it sounds, and at most
    `maxExtractionAnalysisSeconds` of it), reads that as a mono analysis signal,
    runs the mode's detector and deletes the temporary file on every path.

    Any thread; the song page runs it on its extraction pool, the one-call
    session operation on the message thread. `cancelFlag` (may be null) is an
    atomic another thread may set at any time; it is read between the steps,
    by the reader between blocks and by the detectors at every unit of work,
    and a set flag gives a cancelled result without notes.
*/
namespace qo::runtime
{

/** How much of a clip is analysed, from its played start. */
inline constexpr double maxExtractionAnalysisSeconds = 900.0;

/** The notes the mode's detector (drums, chords or melody) finds in the analysis signal of the
    clip; empty when cancelled. */
std::vector<DetectedMidiNote> detectExtractionNotes (TimelineAudioMidiExtractionMode mode,
                                                     const audio::AnalysisSignal& signal,
                                                     const sequencer::AudioClip& clip,
                                                     const std::atomic<bool>* cancelFlag);

TimelineAudioMidiExtractionAnalysisResult
analyzeTimelineAudioMidiExtraction (const TimelineAudioMidiExtractionSource& source,
                                    const std::atomic<bool>* cancelFlag);

} // namespace qo::runtime
