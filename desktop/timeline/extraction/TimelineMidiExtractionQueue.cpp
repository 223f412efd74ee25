/*
 * Builds the texts an extraction run shows or names its steps with, choosing wording by the counts
 * passed in. The functions read no queue themselves.
 */
#include "desktop/timeline/extraction/TimelineMidiExtractionQueue.h"

namespace qo::desktop
{

juce::String midiExtractionProgressLabel (const juce::String& label, std::size_t index, std::size_t count)
{
    if (count < 2)
        return label;

    // The index counts from 0 and is shown from 1: index 1 of 3 gives " (2/3)".
    return label + " (" + juce::String (static_cast<juce::int64> (index + 1)) + "/" +
           juce::String (static_cast<juce::int64> (count)) + ")";
}

juce::String midiExtractionStepName (runtime::TimelineAudioMidiExtractionMode mode, std::uint64_t audioClipId)
{
    return "Extract " + runtime::timelineAudioMidiExtractionModeName (mode) + " from AUDIO CLIP " +
           juce::String (static_cast<juce::uint64> (audioClipId));
}

juce::String midiExtractionDoneMessage (std::int64_t notes, int clipsDone)
{
    // Only exactly 1 takes the singular, so an empty result reads "Extracted 0 notes."
    auto message = "Extracted " + juce::String (static_cast<juce::int64> (notes)) + (notes == 1 ? " note" : " notes");

    if (clipsDone < 2)
        return message + ".";

    // At least two clips are certain here, so the plural needs no test.
    return message + " from " + juce::String (clipsDone) + " clips.";
}

juce::String midiExtractionContinueFailedMessage (int clipsDone)
{
    if (clipsDone < 1)
        return "Could not continue MIDI extraction.";

    return "Extracted " + juce::String (clipsDone) + (clipsDone == 1 ? " clip" : " clips") +
           ", but could not continue.";
}

} // namespace qo::desktop
