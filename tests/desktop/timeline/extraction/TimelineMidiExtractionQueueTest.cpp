/*
 * Checks the texts shown during and after an extraction run over several clips, and the reset of
 * the queue that holds the run's state. The texts are built from plain counts and labels, without
 * a queue.
 */
#include "desktop/timeline/extraction/TimelineMidiExtractionQueue.h"

#include <gtest/gtest.h>

using namespace qo::desktop;
using qo::runtime::TimelineAudioMidiExtractionMode;

TEST (TimelineMidiExtractionQueue, TextsOfARun)
{
    // The index counts from 0 but is shown from 1, and a run of one clip gets no counter.
    EXPECT_EQ (midiExtractionProgressLabel ("TAKE", 0, 1), "TAKE");
    EXPECT_EQ (midiExtractionProgressLabel ("TAKE", 0, 2), "TAKE (1/2)");
    EXPECT_EQ (midiExtractionProgressLabel ("TAKE", 1, 2), "TAKE (2/2)");

    EXPECT_EQ (midiExtractionStepName (TimelineAudioMidiExtractionMode::melody, 7), "Extract MELODY from AUDIO CLIP 7");
    EXPECT_EQ (midiExtractionStepName (TimelineAudioMidiExtractionMode::chords, 12),
               "Extract CHORDS from AUDIO CLIP 12");

    // Notes and clips are worded separately: only exactly 1 note is singular, 0 is plural, and the
    // clip count appears only above one clip.
    const struct
    {
        std::int64_t notes;
        int clips;
        const char* message;
    } done[] = {{1, 1, "Extracted 1 note."},
                {0, 1, "Extracted 0 notes."},
                {4, 1, "Extracted 4 notes."},
                {9, 2, "Extracted 9 notes from 2 clips."},
                {1, 3, "Extracted 1 note from 3 clips."}};

    for (const auto& c : done)
        EXPECT_EQ (midiExtractionDoneMessage (c.notes, c.clips), c.message);

    EXPECT_EQ (midiExtractionContinueFailedMessage (0), "Could not continue MIDI extraction.");
    EXPECT_EQ (midiExtractionContinueFailedMessage (1), "Extracted 1 clip, but could not continue.");
    EXPECT_EQ (midiExtractionContinueFailedMessage (2), "Extracted 2 clips, but could not continue.");
}

TEST (TimelineMidiExtractionQueue, ClearedMeansNothingQueuedModeZeroAndNothingMade)
{
    TimelineMidiExtractionQueue queue;
    // Fields get values other than their cleared ones first, so a field that clear() forgets shows
    // up below.
    queue.audioClipIds = {3, 4};
    queue.mode = TimelineAudioMidiExtractionMode::melody;
    queue.nextIndex = 1;
    queue.clipsDone = 1;
    queue.notesExtracted = 5;
    queue.createdItems.push_back (SelectedTimelineItem::makeMidiClip (0, 9));
    queue.clear();

    EXPECT_TRUE (queue.isEmpty());
    EXPECT_EQ (queue.mode, TimelineAudioMidiExtractionMode::drums);
    EXPECT_EQ (queue.nextIndex, 0u);
    EXPECT_EQ (queue.clipsDone, 0);
    EXPECT_EQ (queue.notesExtracted, 0);
    EXPECT_TRUE (queue.createdItems.empty());
}
