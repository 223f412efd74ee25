#pragma once

#include "sequencer/ArrangementAudioRecords.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>
#include <vector>

/*
    The values that carry one audio-to-MIDI extraction across its three steps:
    the session prepares a source on the message thread, a worker analyses it
    into a result (reading nothing but the source and its file), and the
    session applies the result on the message thread into an outcome.

        auto source = session.prepareTimelineAudioMidiExtraction (engine, clipId, mode);   // message thread
        auto result = analyzeTimelineAudioMidiExtraction (source, &cancelFlag);            // any thread
        auto outcome = session.applyTimelineAudioMidiExtraction (engine, source, result);  // message thread

    Plain values, copied between threads; every failure travels as a sentence
    in its message field, nothing throws.
*/
namespace qo::runtime
{

/** Which detector an extraction runs; the numbers are what the AI tools and stored requests use. */
enum class TimelineAudioMidiExtractionMode : std::int32_t
{
    drums = 0,
    chords = 1,
    melody = 2
};

/** "DRUMS", "CHORDS" or "MELODY"; any value other than drums and chords shows as "MELODY". */
juce::String timelineAudioMidiExtractionModeName (TimelineAudioMidiExtractionMode mode);

/** "drums", "chords" or "melody", trimmed and in any case; nothing for any other text. */
std::optional<TimelineAudioMidiExtractionMode> parseTimelineAudioMidiExtractionMode (const juce::String& text);

/** One note a detector found, placed relative to the audio clip's first tick. */
struct DetectedMidiNote
{
    std::int64_t startTick = 0;
    std::int64_t lengthTicks = 0;
    std::int32_t key = 60;
    /** 1..127; the detectors' velocity curve gives 45..127. */
    std::int32_t velocity = 45;
    /** The detector's score; carried along, never written to the project. */
    double strength = 0.0;

    bool operator== (const DetectedMidiNote&) const = default;
};

/** Everything the analysis needs, copied out of the session at preparation. */
struct TimelineAudioMidiExtractionSource
{
    bool valid = false;
    /** Analysis and application treat a set flag as a cancelled extraction. */
    bool cancelled = false;
    std::uint64_t audioClipId = 0;
    TimelineAudioMidiExtractionMode mode = TimelineAudioMidiExtractionMode::drums;
    /** The session's model generation at preparation; any later edit makes the result stale. */
    std::int32_t modelGeneration = 0;
    /** The clip as it was; only its source range, reverse flag and timeline span take part. */
    sequencer::AudioClip clip;
    /** The clip's audio file, resolved and known to exist at preparation. */
    juce::File sourceFile;
    /** The clip's display name, for progress texts. */
    juce::String displayName;
    /** Why preparation failed; empty when valid. */
    juce::String errorMessage;
};

struct TimelineAudioMidiExtractionAnalysisResult
{
    /** Notes were found. */
    bool success = false;
    bool cancelled = false;
    std::uint64_t audioClipId = 0;
    TimelineAudioMidiExtractionMode mode = TimelineAudioMidiExtractionMode::drums;
    /** In the detector's order. */
    std::vector<DetectedMidiNote> notes;
    /** Failure or cancellation text; empty on success. */
    juce::String message;
};

struct TimelineAudioMidiExtractionOutcome
{
    /** The track, its clip and at least one note were made. */
    bool success = false;
    std::uint64_t audioClipId = 0;
    /** The new instrument track. */
    std::uint64_t audioTrackId = 0;
    std::uint64_t midiClipId = 0;
    std::int32_t noteCount = 0;
    /** Empty on success. */
    juce::String message;
};

/** The texts of the extraction that more than one step reports. */
namespace extractionMessage
{
    inline constexpr const char* clipUnavailable = "Selected audio clip is not available.";
    inline constexpr const char* invalidSourceData = "Selected audio clip has invalid source data.";
    inline constexpr const char* sourceFileUnavailable = "Selected audio clip source file is not available.";
    inline constexpr const char* renderFailed = "Could not render the selected audio clip for extraction.";
    inline constexpr const char* cancelled = "Audio MIDI extraction was cancelled.";
    inline constexpr const char* extractFailed = "Could not extract MIDI from the audio clip.";
} // namespace extractionMessage

/** "No extractable <mode in lower case> notes were detected in the selected audio clip." */
juce::String noExtractableNotesMessage (TimelineAudioMidiExtractionMode mode);

} // namespace qo::runtime
