/*
 * Turns extraction modes into words and back, and builds the message for a clip without notes.
 * Parsing ignores case, so each name written here reads back as its own mode.
 */
#include "runtime/extraction/TimelineAudioMidiExtractionRecords.h"

namespace qo::runtime
{

juce::String timelineAudioMidiExtractionModeName (TimelineAudioMidiExtractionMode mode)
{
    switch (mode)
    {
    case TimelineAudioMidiExtractionMode::drums:
        return "DRUMS";
    case TimelineAudioMidiExtractionMode::chords:
        return "CHORDS";
    case TimelineAudioMidiExtractionMode::melody:
        break;
    }

    return "MELODY";
}

// A further mode would need its own branch here, or its name would parse to nothing.
std::optional<TimelineAudioMidiExtractionMode> parseTimelineAudioMidiExtractionMode (const juce::String& text)
{
    const auto word = text.trim().toLowerCase();

    if (word == "drums")
        return TimelineAudioMidiExtractionMode::drums;

    if (word == "chords")
        return TimelineAudioMidiExtractionMode::chords;

    if (word == "melody")
        return TimelineAudioMidiExtractionMode::melody;

    return std::nullopt;
}

juce::String noExtractableNotesMessage (TimelineAudioMidiExtractionMode mode)
{
    // Drums mode gives "No extractable drums notes were detected in the selected audio clip."
    return "No extractable " + timelineAudioMidiExtractionModeName (mode).toLowerCase() +
           " notes were detected in the selected audio clip.";
}

} // namespace qo::runtime
