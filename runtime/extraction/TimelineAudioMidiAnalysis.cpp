/*
 * Takes a prepared extraction source through checking, cutting, loading and note detection, and
 * stops at the first step that fails. Every failure leaves through one lambda, so a result holds
 * either notes and success or a message, and always the clip id and mode of its source. The
 * temporary file belongs to a guard object from the cut until the function returns. Choosing the
 * detector is a separate function that needs only a loaded signal and the clip.
 */
#include "runtime/extraction/TimelineAudioMidiAnalysis.h"

#include "audio/analysis/AnalysisSignal.h"
#include "audio/sample/OfflineSampleRoutines.h"
#include "runtime/extraction/ChordDetection.h"
#include "runtime/extraction/DrumDetection.h"
#include "runtime/extraction/ExtractionMeasures.h"
#include "runtime/extraction/MelodyDetection.h"

namespace qo::runtime
{
namespace
{

    /** Deletes the cut region however the analysis leaves. */
    struct TemporaryFileDeleter
    {
        juce::File file;

        ~TemporaryFileDeleter()
        {
            // An empty file means that nothing was cut, so there is nothing to delete.
            if (file != juce::File())
                file.deleteFile();
        }
    };

} // namespace

std::vector<DetectedMidiNote> detectExtractionNotes (TimelineAudioMidiExtractionMode mode,
                                                     const audio::AnalysisSignal& signal,
                                                     const sequencer::AudioClip& clip,
                                                     const std::atomic<bool>* cancelFlag)
{
    switch (mode)
    {
    case TimelineAudioMidiExtractionMode::drums:
        return detectDrumNotes (signal, clip, cancelFlag);
    case TimelineAudioMidiExtractionMode::chords:
        return detectChordNotes (signal, clip, cancelFlag);
    case TimelineAudioMidiExtractionMode::melody:
        return detectMelodyNotes (signal, clip, cancelFlag);
    }

    // Reached only when the mode holds a number outside the enumeration; the caller then sees it
    // as no notes found.
    return {};
}

TimelineAudioMidiExtractionAnalysisResult
analyzeTimelineAudioMidiExtraction (const TimelineAudioMidiExtractionSource& source,
                                    const std::atomic<bool>* cancelFlag)
{
    TimelineAudioMidiExtractionAnalysisResult result;
    result.audioClipId = source.audioClipId;
    result.mode = source.mode;

    // Works on the result above by reference but returns a copy, so the id and mode already set
    // travel with it.
    const auto fail = [&result] (const juce::String& message, bool cancelled = false)
    {
        result.message = message;
        result.cancelled = cancelled;
        return result;
    };

    // Comes before the validity test, so a source that is both cancelled and invalid is reported
    // as cancelled.
    if (isExtractionCancelled (cancelFlag) || source.cancelled)
        return fail (extractionMessage::cancelled, true);

    if (! source.valid)
        return fail (source.errorMessage.isNotEmpty() ? source.errorMessage
                                                      : juce::String (extractionMessage::clipUnavailable));

    if (! source.sourceFile.existsAsFile())
        return fail (extractionMessage::sourceFileUnavailable);

    const auto& clip = source.clip;
    // The clip stores a start and a length while the cut takes a start and an end: start 1000 with
    // length 5000 passes 6000.
    const auto cut = audio::writeTruncatedSample (source.sourceFile, clip.sourceStartSample,
                                                  clip.sourceStartSample + clip.sourceLengthSamples, clip.reverse,
                                                  maxExtractionAnalysisSeconds);
    // Declared before the first return that follows the cut, so every later exit deletes the file.
    const TemporaryFileDeleter deleter{cut.ok ? cut.outputFile : juce::File()};

    if (! cut.ok)
        return fail (cut.message.isNotEmpty() ? cut.message : juce::String (extractionMessage::renderFailed));

    if (isExtractionCancelled (cancelFlag))
        return fail (extractionMessage::cancelled, true);

    auto signal = audio::loadAnalysisSignal (cut.outputFile, cancelFlag, maxExtractionAnalysisSeconds);

    // The loader watches the same flag, so the flag is read again to mark an error during a cancel
    // as a cancellation.
    if (signal.error.isNotEmpty())
        return fail (signal.error, isExtractionCancelled (cancelFlag));

    // Only the head of a long clip was cut, but its notes must land where they play: ticks
    // spread over the whole region.
    if (cut.sampleRate > 0.0)
        signal.totalSeconds = static_cast<double> (clip.sourceLengthSamples) / cut.sampleRate;

    // For a clip of 1800 s only the first 900 s are searched, and a note at 450 s lands a quarter
    // of the way along the clip.
    auto notes = detectExtractionNotes (source.mode, signal, clip, cancelFlag);

    // The detectors also return an empty list on a cancel, so the flag must be tested before the
    // list, or a cancel would be reported as no notes found.
    if (isExtractionCancelled (cancelFlag))
        return fail (extractionMessage::cancelled, true);

    if (notes.empty())
        return fail (noExtractableNotesMessage (source.mode));

    result.success = true;
    result.notes = std::move (notes);
    return result;
}

} // namespace qo::runtime
