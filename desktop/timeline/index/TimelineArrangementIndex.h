#pragma once

#include "desktop/mcp/TimelineItemJson.h"
#include "sequencer/ArrangementAudioRecords.h"
#include "sequencer/ArrangementMidiRecords.h"
#include "sequencer/ArrangementPadRecords.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace qo::sequencer
{
class SequencerArrangement;
class SequencerPatternEngine;
class SequencerSequenceEngine;
} // namespace qo::sequencer

namespace qo::desktop
{

/** One item of the index: the tool service's flat timeline item (kind 0 block, 1 pad clip,
    2 audio clip, 3 MIDI clip), so the page and the tools list the song in one order. */
using TimelineIndexEntry = TimelineItemRef;

/**
    The song timeline's cache of lookups over the song arrangement and the
    pattern and sequence stores: every item in the timeline's order, the
    items of a lane, track, pad or group, display names and the audio
    assets, each found in constant time. Drawing and hit testing go through
    it instead of walking the arrangement.

    Built whole from the stores (in n log n) and valid for the three
    revisions it was built under; it holds pointers into the arrangement,
    so the owner rebuilds it whenever one of them moved before reading it
    again. Message thread, like the stores.
*/
class TimelineArrangementIndex
{
public:
    /** The arrangement's, the pattern store's and the sequence store's revisions. */
    struct Key
    {
        std::uint64_t arrangement = 0;
        std::uint64_t patterns = 0;
        std::uint64_t sequences = 0;

        bool operator== (const Key&) const = default;
    };

    struct SequenceBlockLabel
    {
        TimelineIndexEntry entry;
        const sequencer::SequenceBlock* block = nullptr;
        juce::String label;
    };

    /** Empty and not valid. */
    TimelineArrangementIndex() = default;

    static Key keyOf (const sequencer::SequencerArrangement& arrangement,
                      const sequencer::SequencerPatternEngine& patterns,
                      const sequencer::SequencerSequenceEngine& sequences) noexcept;

    /** Indexes the stores as they are now. */
    static TimelineArrangementIndex build (const sequencer::SequencerArrangement& arrangement,
                                           const sequencer::SequencerPatternEngine& patterns,
                                           const sequencer::SequencerSequenceEngine& sequences);

    bool isValid() const noexcept { return valid; }
    const Key& getKey() const noexcept { return key; }

    /** Every block, pad clip, audio clip and MIDI clip: by start tick, lane index, kind, id. */
    const std::vector<TimelineIndexEntry>& getEntries() const noexcept { return entries; }
    /** The sequence blocks with their labels, in the same order. */
    const std::vector<SequenceBlockLabel>& getSequenceBlockLabels() const noexcept { return blockLabels; }

    /** The clips in arrangement order. */
    const std::vector<const sequencer::PadClip*>& getPadClips() const noexcept { return padClips; }
    const std::vector<const sequencer::AudioClip*>& getAudioClips() const noexcept { return audioClips; }
    const std::vector<const sequencer::MidiClip*>& getMidiClips() const noexcept { return midiClips; }

    const sequencer::SequenceBlock* findSequenceBlock (std::uint64_t blockId) const;
    const sequencer::PadClip* findPadClip (std::uint64_t clipId) const;
    const sequencer::AudioClip* findAudioClip (std::uint64_t audioClipId) const;
    const sequencer::MidiClip* findMidiClip (std::uint64_t midiClipId) const;
    /** The index's copy of an asset (the first of its id). */
    const sequencer::ArrangementAudioAsset* findAudioAsset (std::uint64_t audioAssetId) const;

    /** A lane's clips in the lane's own order (ids naming no clip left out). */
    const std::vector<const sequencer::AudioClip*>& audioClipsOfLane (std::uint64_t audioLaneId) const;
    /** A track's MIDI clips in arrangement order. */
    const std::vector<const sequencer::MidiClip*>& midiClipsOfTrack (std::uint64_t audioTrackId) const;
    /** The pad clips of a global pad index (0..127) or of a group number (1..8), in start order
        (arrangement order among equal starts). */
    const std::vector<const sequencer::PadClip*>& padClipsOfPad (int globalPadIndex) const;
    const std::vector<const sequencer::PadClip*>& padClipsOfGroup (int groupNumber) const;
    /** The pad clips of one pattern clip: same block (0: free clips), pattern and start. */
    const std::vector<const sequencer::PadClip*>& padClipsOfPatternClip (std::uint64_t blockId, std::uint64_t patternId,
                                                                         sequencer::Tick startTick) const;

    /** A pad clip's name: its pattern's trimmed name in upper case, else "PATTERN"; a free clip
        playing a phrase of its own (a duplicate, which no longer follows the pattern) adds
        " COPY". */
    juce::String getPadClipName (std::uint64_t clipId) const;
    /** An audio clip's name: its asset's trimmed display name in upper case, else "AUDIO". */
    juce::String getAudioClipName (std::uint64_t audioClipId) const;
    /** The sorted global pad indices with events among the clips sharing this clip's block,
        pattern and start; empty for a clip the index does not hold. */
    const std::vector<std::uint8_t>& getSiblingPads (std::uint64_t clipId) const;

private:
    struct PatternClipKey
    {
        std::uint64_t blockId = 0;
        std::uint64_t patternId = 0;
        sequencer::Tick startTick = 0;

        bool operator== (const PatternClipKey&) const = default;
    };

    struct PatternClipKeyHash
    {
        std::size_t operator() (const PatternClipKey& key) const noexcept;
    };

    template <typename Map> static const typename Map::mapped_type* lookUp (const Map& map, typename Map::key_type id);

    bool valid = false;
    Key key;
    std::vector<TimelineIndexEntry> entries;
    std::vector<SequenceBlockLabel> blockLabels;
    std::vector<const sequencer::PadClip*> padClips;
    std::vector<const sequencer::AudioClip*> audioClips;
    std::vector<const sequencer::MidiClip*> midiClips;

    std::unordered_map<std::uint64_t, const sequencer::SequenceBlock*> blocksById;
    std::unordered_map<std::uint64_t, const sequencer::PadClip*> padClipsById;
    std::unordered_map<std::uint64_t, const sequencer::AudioClip*> audioClipsById;
    std::unordered_map<std::uint64_t, const sequencer::MidiClip*> midiClipsById;
    std::unordered_map<std::uint64_t, sequencer::ArrangementAudioAsset> assetsById;
    std::unordered_map<std::uint64_t, std::vector<const sequencer::AudioClip*>> laneClips;
    std::unordered_map<std::uint64_t, std::vector<const sequencer::MidiClip*>> trackMidiClips;
    std::vector<std::vector<const sequencer::PadClip*>> padClipsByPad;
    std::vector<std::vector<const sequencer::PadClip*>> padClipsByGroup;
    std::unordered_map<PatternClipKey, std::vector<const sequencer::PadClip*>, PatternClipKeyHash> patternClips;
    std::unordered_map<std::uint64_t, juce::String> padClipNames;
    std::unordered_map<std::uint64_t, juce::String> audioClipNames;
    /** The sibling list of each pattern clip, and each pad clip's place in it. */
    std::vector<std::vector<std::uint8_t>> siblingLists;
    std::unordered_map<std::uint64_t, std::size_t> siblingListOfClip;
};

} // namespace qo::desktop
