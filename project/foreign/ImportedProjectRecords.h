#pragma once

#include "domain/AudioAssetReference.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

/*
    What the readers of the two zip-based formats (".espi", ".koala") hand to
    their converters besides their own project records: pad hits, segments of
    hits, the samples written into the new package, and the small conversions
    both share. Plain values and pure functions; any thread.
*/
namespace qo::project
{

/** One pad hit as read, in ticks of 96 per quarter note from the start of its segment. */
struct ImportedNoteEvent
{
    /** The pad in the source file's own numbering. */
    std::int32_t padIndex = -1;
    std::int64_t startTick = 0;
    std::int64_t lengthTicks = 24;
    std::int32_t velocity = 100;
    std::int32_t panPercent = 0;
    std::int32_t key = 60;
};

/** One ESPI segment or Koala sequence as read. */
struct ImportedSegment
{
    /** The 1-based position in the file's list; skipped entries count too. */
    std::int32_t number = 0;
    /** 1..64. */
    std::int32_t bars = 1;
    std::vector<ImportedNoteEvent> events;
};

/** A sample written into the new package. */
struct ImportedSampleAsset
{
    domain::AudioAssetReference reference;
    domain::AudioSampleMetadata metadata;
};

/** The last component of a path with "\" read as "/", trimmed; the whole trimmed text when
    nothing follows the last "/". */
juce::String pathLeafName (const juce::String& path);

/** A linear pad gain as a mix level: -96 dB at or below 0.000001, else 20 log10 clamped to
    -96..12 dB. */
double importedGainToDecibels (double gain);

/** The sequencer state's event object: "eventId", "startTick", "lengthTicks", "velocity",
    "nudgePercent" (0), "key", "panPercent", "sliceNumber" (0); ids and ticks as numbers. */
juce::var importedNoteEventToJson (const ImportedNoteEvent& event, std::uint64_t eventId);

} // namespace qo::project
