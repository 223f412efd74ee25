/*
 * Follows one pitch through a band-limited copy of the signal and cuts the result into notes. Each
 * frame's pitch is folded towards the previous one, then its note number is smoothed, and only
 * then does the main loop group frames into an active note, with at most one pending change beside
 * it. Positions stay in samples until NoteWriter turns a finished note into ticks. The smoothing
 * must come before the grouping, which compares the smoothed note numbers. A cancel at any frame
 * discards the notes already written.
 */
#include "runtime/extraction/MelodyDetection.h"

#include "audio/analysis/FramePitchDetector.h"
#include "runtime/extraction/ExtractionMeasures.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace qo::runtime
{
namespace
{
    // At 11025 Hz a frame lasts about 186 ms and the hop is about 46 ms, so neighbouring frames
    // share three quarters of their samples.
    constexpr int frameSamples = 2048;
    constexpr int hopSamples = 512;
    constexpr double melodyLowCutHz = 110.0;
    constexpr double melodyHighCutHz = 4200.0;
    constexpr double minConfidence = 0.18;
    constexpr double maxOctaveStep = 7.0;
    constexpr int medianReach = 2;
    constexpr int maxGapFrames = 2;
    constexpr double reattackLevelRatio = 1.65;
    constexpr double reattackMinSeconds = 0.16;
    constexpr int confirmingFrames = 2;
    constexpr double minNoteSeconds = 0.07;
    constexpr std::size_t maxNotes = 512;

    // The defaults describe an unpitched frame; its note and level are placeholders, and readers
    // test voiced first.
    struct PitchFrame
    {
        bool voiced = false;
        int note = 60;
        double pitch = 60.0;
        double confidence = 0.0;
        double level = 0.0;
        std::int64_t startSample = 0;
        std::int64_t endSample = 0;
    };

    // The note field is a moving reference for matching the next frame, while the weighted sums
    // decide the key that is written.
    struct NoteInProgress
    {
        int note = 60;
        std::int64_t startSample = 0;
        std::int64_t endSample = 0;
        int gapFrames = 0;
        double weightedPitchSum = 0.0;
        double weightSum = 0.0;
        double maxLevel = 0.0;
        double maxConfidence = 0.0;
    };

    /** A different pitch waiting for a second frame to confirm it. */
    struct PendingChange
    {
        int note = 60;
        std::int64_t startSample = 0;
        int count = 0;
    };

    int roundedNote (double pitch)
    {
        return static_cast<int> (std::clamp<long long> (std::llround (pitch), 0, 127));
    }

    /** The pitched frames with octave jumps against the previous voiced frame folded back; empty
        when cancelled (`cancelled` set). */
    std::vector<PitchFrame> trackPitches (const audio::AnalysisSignal& filtered, const std::atomic<bool>* cancelFlag,
                                          bool& cancelled)
    {
        std::vector<PitchFrame> frames;
        const auto count = static_cast<std::int64_t> (filtered.samples.size());
        // Outlives unpitched frames, so the first pitch after a silence is still folded towards
        // the last one heard.
        std::optional<double> previousPitch;

        // Only whole frames are analysed: 5000 samples give six, starting at 0 to 2560, and the
        // rest of the tail is left out.
        for (std::int64_t start = 0; start + frameSamples <= count; start += hopSamples)
        {
            if (isExtractionCancelled (cancelFlag))
            {
                cancelled = true;
                // An empty list may also mean that no frame fitted, so the flag is what tells the
                // caller of a cancel.
                return {};
            }

            PitchFrame frame;
            frame.startSample = start;
            frame.endSample = start + frameSamples;

            const auto found = audio::detectFramePitch (filtered.samples.data() + start, frameSamples,
                                                        filtered.sampleRate, filtered.peak);

            if (found.valid && found.confidence >= minConfidence)
            {
                double pitch = found.midiPitch;

                if (previousPitch.has_value())
                {
                    // After 60, a pitch of 73 becomes 61, while 67 stays. The allowed span of 14
                    // semitones is wider than an octave, so the second loop never undoes the
                    // first.
                    while (pitch > *previousPitch + maxOctaveStep)
                        pitch -= 12.0;

                    while (pitch < *previousPitch - maxOctaveStep)
                        pitch += 12.0;
                }

                pitch = std::clamp (pitch, 0.0, 127.0);
                frame.voiced = true;
                frame.pitch = pitch;
                frame.note = roundedNote (pitch);
                frame.confidence = found.confidence;
                frame.level = found.level;
                previousPitch = pitch;
            }

            // Unpitched frames are stored too, because the grouping measures gaps by counting
            // them.
            frames.push_back (frame);
        }

        return frames;
    }

    /** In place and in frame order, so a window sees the notes before it already smoothed. */
    void smoothNotesByMedian (std::vector<PitchFrame>& frames)
    {
        const auto last = static_cast<int> (frames.size()) - 1;
        std::vector<int> window;

        for (int f = 0; f <= last; ++f)
        {
            if (! frames[static_cast<std::size_t> (f)].voiced)
                continue;

            window.clear();

            for (int g = std::max (0, f - medianReach); g <= std::min (f + medianReach, last); ++g)
                if (frames[static_cast<std::size_t> (g)].voiced)
                    window.push_back (frames[static_cast<std::size_t> (g)].note);

            // With fewer than three pitched frames in reach the note stays as it is. In 60, 60,
            // 67, 60, 60 the 67 becomes 60; a window of four takes the upper of its two middle
            // values.
            if (window.size() >= 3)
            {
                std::sort (window.begin(), window.end());
                frames[static_cast<std::size_t> (f)].note = window[window.size() / 2];
            }
        }
    }

    // Holds references only, so the signal and the clip must outlive it. Notes are stored in the
    // order they are finished.
    class NoteWriter
    {
    public:
        NoteWriter (const audio::AnalysisSignal& filteredSignal, const sequencer::AudioClip& extractedClip)
            : filtered (filteredSignal)
            , clip (extractedClip)
        {
        }

        void finish (const NoteInProgress& note)
        {
            const double rate = filtered.sampleRate;
            const auto s = note.startSample;
            const auto e = note.endSample;

            // A lone frame at 11025 Hz is long enough, but a note cut back by a pitch change may
            // not be: one hop is 0.046 s and is dropped, two hops are 0.093 s and are kept.
            if (s >= e || static_cast<double> (e - s) / rate < minNoteSeconds)
                return;

            const auto startTick = secondsToClipTicks (static_cast<double> (s) / rate, clip, filtered);
            const auto endTick = secondsToClipTicks (static_cast<double> (e) / rate, clip, filtered);

            // On a clip with few ticks both ends can round to the same tick, which would give a
            // note without length.
            if (startTick >= clip.timelineLengthTicks || startTick >= endTick)
                return;

            // Note 60 with weight 0.3 and 61 with weight 0.1 average to 60.25, so key 60 is
            // written.
            const int key = note.weightSum > 1e-9 ? roundedNote (note.weightedPitchSum / note.weightSum)
                                                  : std::clamp (note.note, 0, 127);

            notes.push_back ({startTick, endTick - startTick, key,
                              extractionVelocity (note.maxConfidence, note.maxLevel), note.maxConfidence});
        }

        std::vector<DetectedMidiNote> notes;

    private:
        const audio::AnalysisSignal& filtered;
        const sequencer::AudioClip& clip;
    };

    NoteInProgress noteStartingAt (const PitchFrame& frame, double weight)
    {
        NoteInProgress note;
        note.note = frame.note;
        note.startSample = frame.startSample;
        note.endSample = frame.endSample;
        note.weightedPitchSum = frame.note * weight;
        note.weightSum = weight;
        note.maxLevel = frame.level;
        note.maxConfidence = frame.confidence;
        return note;
    }
} // namespace

std::vector<DetectedMidiNote> detectMelodyNotes (const audio::AnalysisSignal& signal, const sequencer::AudioClip& clip,
                                                 const std::atomic<bool>* cancelFlag)
{
    if (isExtractionCancelled (cancelFlag) || signal.samples.size() < static_cast<std::size_t> (frameSamples) ||
        ! (signal.sampleRate > 0.0) || ! (signal.peak > 0.0001f) || clip.timelineLengthTicks <= 0)
        return {};

    const auto filtered = bandLimitAnalysisBuffer (signal, melodyLowCutHz, melodyHighCutHz);

    // A signal lying mostly outside the band can pass the first peak test and fall below the floor
    // once filtered.
    if (filtered.samples.size() < static_cast<std::size_t> (frameSamples) || ! (filtered.peak > 0.0001f))
        return {};

    bool cancelled = false;
    auto frames = trackPitches (filtered, cancelFlag, cancelled);

    if (cancelled)
        return {};

    smoothNotesByMedian (frames);

    const double rate = filtered.sampleRate;
    NoteWriter writer (filtered, clip);
    std::optional<NoteInProgress> active;
    std::optional<PendingChange> candidate;
    // Level of the last pitched frame; unpitched frames leave it alone, so a re-attack is also
    // recognised across a short gap.
    double previousLevel = 0.0;

    for (const auto& frame : frames)
    {
        if (isExtractionCancelled (cancelFlag))
            return {};

        if (! frame.voiced)
        {
            // Two unpitched frames are bridged and the third ends the note. Its end stays at the
            // last frame that joined it, so the gap adds no length. The count is cleared only when
            // a frame joins.
            if (active.has_value() && ++active->gapFrames > maxGapFrames)
            {
                writer.finish (*active);
                active.reset();
            }

            // An unpitched frame also drops a pending change, so its confirming frames must follow
            // each other directly.
            candidate.reset();
            continue;
        }

        const int f = frame.note;
        // The floor keeps faint frames in the mean and the weight sum above 0.
        const double weight = std::max (frame.level * frame.confidence, 0.01);
        // From a level of 0.2, 0.35 is a re-attack and 0.32 is not. This is tested before the
        // joining branch, which accepts the same pitches and would otherwise absorb the new
        // attack.
        const bool reattack = active.has_value() && std::abs (f - active->note) <= 1 && previousLevel > 0.0 &&
                              frame.level > reattackLevelRatio * previousLevel &&
                              static_cast<double> (frame.startSample - active->startSample) / rate > reattackMinSeconds;

        if (! active.has_value())
        {
            active = noteStartingAt (frame, weight);
        }
        else if (reattack)
        {
            writer.finish (*active);
            active = noteStartingAt (frame, weight);
        }
        else if (std::abs (f - active->note) <= 1)
        {
            // The reference moves halfway to each frame, rounding up, so a slow glide 60, 61, 62
            // stays one note.
            active->note = static_cast<int> (std::llround ((active->note + f) * 0.5));
            active->endSample = frame.endSample;
            active->gapFrames = 0;
            active->weightedPitchSum += f * weight;
            active->weightSum += weight;
            active->maxLevel = std::max (active->maxLevel, frame.level);
            active->maxConfidence = std::max (active->maxConfidence, frame.confidence);
            candidate.reset();
        }
        else if (candidate.has_value() && std::abs (f - candidate->note) <= 1)
        {
            // With 60 active, a single frame at 64 only waits; a second one within a semitone of
            // it ends the old note.
            if (++candidate->count >= confirmingFrames)
            {
                // The change began at the frame that first proposed it.
                active->endSample = candidate->startSample;
                writer.finish (*active);
                // Pitch, level and confidence come from the confirming frame alone; the proposing
                // frame lends only its start.
                active = noteStartingAt (frame, weight);
                active->startSample = candidate->startSample;
                candidate.reset();
            }
        }
        else
        {
            // A frame matching neither the note nor the pending change restarts the count: after
            // 60, the frames 64, 67, 67 date the change from the first 67.
            candidate = PendingChange{f, frame.startSample, 1};
        }

        previousLevel = frame.level;

        if (writer.notes.size() >= maxNotes)
            break;
    }

    // The last note is still open when the frames run out, and is written only if the limit leaves
    // room.
    if (active.has_value() && writer.notes.size() < maxNotes)
        writer.finish (*active);

    // A member of a local object is not moved implicitly on return; without the move the list
    // would be copied.
    return std::move (writer.notes);
}

} // namespace qo::runtime
