#pragma once

#include "desktop/timeline/selection/SelectedTimelineItem.h"
#include "runtime/extraction/TimelineAudioMidiExtractionRecords.h"

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qo::desktop
{

/** Where an extraction run stands: the clips it analyses in order, how far it came and what it
    made. Owned by the track area; message thread. */
struct TimelineMidiExtractionQueue
{
    std::vector<std::uint64_t> audioClipIds;
    runtime::TimelineAudioMidiExtractionMode mode = runtime::TimelineAudioMidiExtractionMode::drums;
    /** The clip whose job runs or comes next. */
    std::size_t nextIndex = 0;
    int clipsDone = 0;
    std::int64_t notesExtracted = 0;
    /** The MIDI clips made so far, in the order they were made. */
    std::vector<SelectedTimelineItem> createdItems;

    /** No clips, mode 0, nothing done or made. */
    void clear() { *this = {}; }
    bool isEmpty() const noexcept { return audioClipIds.empty(); }
};

/** The clip's label, with " (i/n)" (i from 1) when the run holds two or more clips. */
juce::String midiExtractionProgressLabel (const juce::String& label, std::size_t index, std::size_t count);

/** "Extract MELODY from AUDIO CLIP 7": the name of a clip's undo step. */
juce::String midiExtractionStepName (runtime::TimelineAudioMidiExtractionMode mode, std::uint64_t audioClipId);

/** "Extracted 1 note." / "Extracted 9 notes from 2 clips.": the end of a run that got through. */
juce::String midiExtractionDoneMessage (std::int64_t notes, int clipsDone);

/** Why a run stopped when its next clip could not be prepared, by the clips already done. */
juce::String midiExtractionContinueFailedMessage (int clipsDone);

} // namespace qo::desktop
