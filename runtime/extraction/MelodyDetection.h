#pragma once

#include "audio/analysis/AnalysisSignal.h"
#include "runtime/extraction/TimelineAudioMidiExtractionRecords.h"

#include <atomic>
#include <vector>

/*
    The melody detector of audio-to-MIDI extraction: follows one monophonic
    pitch through the clip. The signal is band-limited to the voice range
    (110..4200 Hz), a pitch is estimated for every frame of 2048 samples moved
    by 512 (`audio::detectFramePitch`), octave jumps against the previous
    voiced frame are folded back, note numbers are smoothed by a running median
    of five, and the frames are cut into notes: a pitch change confirmed by two
    frames, a re-attack of the same pitch (level up 1.65 times after 0.16 s)
    or three unpitched frames end a note. Each note takes the weighted mean
    pitch of its frames as key; notes shorter than 0.07 s are dropped; at most
    512 notes.

    Pure and deterministic; runs on the extraction's worker thread. The cancel
    flag (may be null) is read before anything and at every frame; a cancel
    gives no notes.
*/
namespace qo::runtime
{

/** Notes in time order, placed over the clip's timelineLengthTicks (the only clip field used). */
std::vector<DetectedMidiNote> detectMelodyNotes (const audio::AnalysisSignal& signal, const sequencer::AudioClip& clip,
                                                 const std::atomic<bool>* cancelFlag);

} // namespace qo::runtime
