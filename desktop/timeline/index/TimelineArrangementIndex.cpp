/*
 * Turns the song's stores into lookup tables in one pass, so that later questions need no walk
 * over the arrangement. The build first gathers the items and clip pointers, then derives names,
 * lane lists and sibling pads from the tables already filled, which makes the order of its steps
 * matter. The finders answer a miss with null, a shared empty list or a default name, so callers
 * need no separate check for list and name lookups. Clip and block pointers lead into the
 * arrangement, while assets and names are the index's own copies.
 */
#include "desktop/timeline/index/TimelineArrangementIndex.h"

#include "project/Utf8Text.h"
#include "sequencer/ArrangementLookup.h"
#include "sequencer/SequencerArrangement.h"
#include "sequencer/SequencerPatternEngine.h"
#include "sequencer/SequencerSequenceEngine.h"

#include <algorithm>

namespace qo::desktop
{
namespace
{
    constexpr int padSlots = 128;
    // Groups are numbered 1 to 8 and used directly as the slot, so slot 0 exists but stays empty.
    constexpr int groupSlots = 9;

    juce::String trimmedUpper (const std::string& text)
    {
        return project::toJuceString (text).trim().toUpperCase();
    }

    // The list accessors return references, so a miss needs a list that outlives the call. There
    // is one static empty list per item type, shared by all misses.
    template <typename Item> const std::vector<const Item*>& noItems()
    {
        static const std::vector<const Item*> empty;
        return empty;
    }

    /** Names by pattern id, so a song of thousands of clips from a few patterns makes a few texts. */
    class PatternNames
    {
    public:
        explicit PatternNames (const sequencer::SequencerPatternEngine& patternsToUse)
            : patterns (patternsToUse)
        {
        }

        /** The pattern's trimmed name in upper case; empty for a missing or blank pattern. */
        const juce::String& nameOf (std::uint64_t patternId)
        {
            // The returned reference points into the map. It stays good while further names are
            // added, because an unordered_map does not move its elements when it rehashes.
            if (const auto found = names.find (patternId); found != names.end())
                return found->second;

            const auto* pattern = patterns.findPattern (patternId);
            // Missing and blank patterns are stored as empty texts too, so they are looked up only
            // once. The fallback wording is left to the callers, which differ in it.
            return names.emplace (patternId, pattern != nullptr ? trimmedUpper (pattern->name) : juce::String())
                .first->second;
        }

    private:
        const sequencer::SequencerPatternEngine& patterns;
        std::unordered_map<std::uint64_t, juce::String> names;
    };

    /** A free clip with a phrase of its own (a duplicated pad clip) no longer follows the pattern
        it came from, so it is not named as that pattern: "GROOVE COPY". A block's clips follow
        their sequence and keep the pattern's name. */
    juce::String padClipLabel (const sequencer::PadClip& clip, PatternNames& patternNames)
    {
        const auto& name = patternNames.nameOf (clip.sourcePatternId);
        // The fallback is chosen before the suffix, so a free copy of an unnamed pattern reads
        // "PATTERN COPY".
        const auto label = name.isNotEmpty() ? name : juce::String ("PATTERN");
        const auto freeCopy =
            clip.sequenceBlockId == 0 && clip.contentKind == sequencer::PadClipContentKind::localPhrase;
        return freeCopy ? label + " COPY" : label;
    }

    juce::String sequenceBlockLabel (const sequencer::SequenceBlock& block,
                                     const sequencer::SequencerSequenceEngine& sequences, PatternNames& patternNames)
    {
        // Numbers 1 to 99 name a sequence: its own name wins, and a missing or blank one gives a
        // text such as "SEQUENCE 7". A number outside that range falls back to the source
        // pattern's name, then to plain "SEQUENCE".
        const auto number = static_cast<int> (block.sourceSequenceNumber);

        if (number >= 1 && number <= 99)
        {
            const auto* sequence = sequences.findSequence (number);
            const auto name = sequence != nullptr ? trimmedUpper (sequence->name) : juce::String();
            return name.isNotEmpty() ? name : "SEQUENCE " + juce::String (number);
        }

        const auto& name = patternNames.nameOf (block.sourcePatternId);
        return name.isNotEmpty() ? name : juce::String ("SEQUENCE");
    }
} // namespace

// Mixes the three fields one after the other, shifting the running hash into each step, so the
// same values in different fields tend to land in different buckets. It must cover no field that
// the key's equality ignores, or equal keys could hash apart and be missed.
std::size_t TimelineArrangementIndex::PatternClipKeyHash::operator() (const PatternClipKey& clipKey) const noexcept
{
    auto hash = std::hash<std::uint64_t>{}(clipKey.blockId);
    hash ^= std::hash<std::uint64_t>{}(clipKey.patternId) + 0x9e3779b97f4a7c15ull + (hash << 6) + (hash >> 2);
    hash ^= std::hash<std::int64_t>{}(clipKey.startTick) + 0x9e3779b97f4a7c15ull + (hash << 6) + (hash >> 2);
    return hash;
}

TimelineArrangementIndex::Key
TimelineArrangementIndex::keyOf (const sequencer::SequencerArrangement& arrangement,
                                 const sequencer::SequencerPatternEngine& patterns,
                                 const sequencer::SequencerSequenceEngine& sequences) noexcept
{
    // The three revisions together tell whether a built index is still current: a change in one
    // store makes the key differ from the one kept in the index.
    return {arrangement.revision(), patterns.revision(), sequences.revision()};
}

TimelineArrangementIndex TimelineArrangementIndex::build (const sequencer::SequencerArrangement& arrangement,
                                                          const sequencer::SequencerPatternEngine& patterns,
                                                          const sequencer::SequencerSequenceEngine& sequences)
{
    TimelineArrangementIndex index;
    index.key = keyOf (arrangement, patterns, sequences);
    index.entries = collectTimelineItems (arrangement);
    // Sized up front so the fill below can index by pad or group directly, and a pad without clips
    // still has an empty list to return.
    index.padClipsByPad.resize (padSlots);
    index.padClipsByGroup.resize (groupSlots);

    PatternNames patternNames (patterns);

    const auto blockCount = arrangement.sequenceBlockCount();
    index.blocksById.reserve (static_cast<std::size_t> (blockCount));
    index.blockLabels.reserve (static_cast<std::size_t> (blockCount));

    for (int i = 0; i < blockCount; ++i)
        if (const auto* block = arrangement.sequenceBlockAt (i))
            index.blocksById.emplace (block->blockId, block);

    const auto padClipCount = arrangement.padClipCount();
    index.padClips.reserve (static_cast<std::size_t> (padClipCount));
    index.padClipsById.reserve (static_cast<std::size_t> (padClipCount));
    index.padClipNames.reserve (static_cast<std::size_t> (padClipCount));

    for (int i = 0; i < padClipCount; ++i)
    {
        const auto* clip = arrangement.padClipAt (i);

        if (clip == nullptr)
            continue;

        index.padClips.push_back (clip);
        index.padClipsById.emplace (clip->clipId, clip);

        index.padClipNames.emplace (clip->clipId, padClipLabel (*clip, patternNames));
        // Groups the clips that belong to one pattern clip. Two pads played by the same pattern at
        // the same tick in the same block share a list; the sibling step below relies on this
        // grouping.
        index.patternClips[{clip->sequenceBlockId, clip->sourcePatternId, clip->timelineStartTick}].push_back (clip);

        // A pad index of 128 or more gets no row list, but the clip stays in the general list and
        // can be found by id. Sixteen pads make a group: pads 0 to 15 go to group 1, pad 16 to
        // group 2 and pad 127 to 127 / 16 + 1 = 8.
        if (const int pad = clip->globalPadIndex; pad < padSlots)
        {
            index.padClipsByPad[static_cast<std::size_t> (pad)].push_back (clip);
            index.padClipsByGroup[static_cast<std::size_t> (pad / 16 + 1)].push_back (clip);
        }
    }

    // The rows draw and hit their pad clips in start order and stop at the first one past the
    // view; the arrangement keeps that order already, a stable sort makes sure of it.
    const auto byStart = [] (const sequencer::PadClip* a, const sequencer::PadClip* b)
    { return a->timelineStartTick < b->timelineStartTick; };

    // Checking first costs one linear pass per list and skips the sort for lists already in order.
    // The stable sort keeps arrangement order among equal starts.
    for (auto* lists : {&index.padClipsByPad, &index.padClipsByGroup})
        for (auto& clips : *lists)
            if (! std::is_sorted (clips.begin(), clips.end(), byStart))
                std::stable_sort (clips.begin(), clips.end(), byStart);

    // Assets are copied, not pointed to, and must be in place before the audio clips below, whose
    // names are looked up through them.
    for (int i = 0; i < arrangement.audioAssetCount(); ++i)
        if (const auto* asset = arrangement.audioAssetAt (i))
            index.assetsById.emplace (asset->audioAssetId, *asset);

    const auto audioClipCount = arrangement.audioClipCount();
    index.audioClips.reserve (static_cast<std::size_t> (audioClipCount));
    index.audioClipsById.reserve (static_cast<std::size_t> (audioClipCount));

    for (int i = 0; i < audioClipCount; ++i)
    {
        const auto* clip = arrangement.audioClipAt (i);

        if (clip == nullptr)
            continue;

        index.audioClips.push_back (clip);
        index.audioClipsById.emplace (clip->audioClipId, clip);

        const auto* asset = index.findAudioAsset (clip->audioAssetId);
        // An unknown asset and a blank display name both lead to "AUDIO".
        const auto name = asset != nullptr ? trimmedUpper (asset->asset.displayName) : juce::String();
        index.audioClipNames.emplace (clip->audioClipId, name.isNotEmpty() ? name : juce::String ("AUDIO"));
    }

    // Runs after the audio clips are indexed, because each id in a lane is resolved through that
    // table. Ids without a clip are skipped, so a list can be shorter than the lane's own.
    for (int i = 0; i < arrangement.audioLaneCount(); ++i)
    {
        const auto* lane = arrangement.audioLaneAt (i);

        if (lane == nullptr)
            continue;

        auto& clips = index.laneClips[lane->audioLaneId];
        clips.reserve (lane->audioClipIds.size());

        for (const auto id : lane->audioClipIds)
            if (const auto* clip = index.findAudioClip (id))
                clips.push_back (clip);
    }

    const auto midiClipCount = arrangement.midiClipCount();
    index.midiClips.reserve (static_cast<std::size_t> (midiClipCount));
    index.midiClipsById.reserve (static_cast<std::size_t> (midiClipCount));

    for (int i = 0; i < midiClipCount; ++i)
    {
        if (const auto* clip = arrangement.midiClipAt (i))
        {
            index.midiClips.push_back (clip);
            index.midiClipsById.emplace (clip->midiClipId, clip);
            index.trackMidiClips[clip->audioTrackId].push_back (clip);
        }
    }

    // The pads that sound in each pattern clip, which its preview draws one lane each.
    const sequencer::ArrangementLookup lookup (arrangement);
    index.siblingLists.reserve (index.patternClips.size());
    index.siblingListOfClip.reserve (static_cast<std::size_t> (padClipCount));

    // The map's iteration order is unspecified, which does no harm: each clip records the position
    // of its list, so the order of the lists themselves carries no meaning.
    for (const auto& [clipKey, clips] : index.patternClips)
    {
        std::vector<std::uint8_t> pads;

        // A pad counts only if its clip has events to play, so silent pads get no lane in the
        // preview.
        for (const auto* clip : clips)
            if (const auto* events = lookup.eventsPlayedBy (patterns, clip->clipId);
                events != nullptr && ! events->empty() && clip->globalPadIndex < padSlots)
                pads.push_back (clip->globalPadIndex);

        // Unique drops only neighbouring repeats, hence the sort first: pads 5, 3, 5 become 3, 5.
        std::sort (pads.begin(), pads.end());
        pads.erase (std::unique (pads.begin(), pads.end()), pads.end());

        // The current size is the position the list is about to take, so this has to come before
        // the push below. Clips whose own pad is silent are mapped as well and see the sounding
        // pads of the others.
        for (const auto* clip : clips)
            index.siblingListOfClip.emplace (clip->clipId, index.siblingLists.size());

        index.siblingLists.push_back (std::move (pads));
    }

    // Walking the sorted entries rather than the blocks gives the labels the timeline's order.
    // Labels come last as they need the block table and reuse the pattern names gathered for the
    // clips.
    for (const auto& entry : index.entries)
        if (entry.kind == TimelineIndexEntry::sequenceBlock)
            if (const auto* block = index.findSequenceBlock (entry.id))
                index.blockLabels.push_back ({entry, block, sequenceBlockLabel (*block, sequences, patternNames)});

    // Set once everything is filled; a default constructed index stays invalid.
    index.valid = true;
    return index;
}

// Returns the address of the stored value, or null. In the tables that hold pointers this is a
// pointer to a pointer, which is why the finders below dereference it once more.
template <typename Map>
const typename Map::mapped_type* TimelineArrangementIndex::lookUp (const Map& map, typename Map::key_type id)
{
    const auto found = map.find (id);
    return found != map.end() ? &found->second : nullptr;
}

const sequencer::SequenceBlock* TimelineArrangementIndex::findSequenceBlock (std::uint64_t blockId) const
{
    const auto* found = lookUp (blocksById, blockId);
    return found != nullptr ? *found : nullptr;
}

const sequencer::PadClip* TimelineArrangementIndex::findPadClip (std::uint64_t clipId) const
{
    const auto* found = lookUp (padClipsById, clipId);
    return found != nullptr ? *found : nullptr;
}

const sequencer::AudioClip* TimelineArrangementIndex::findAudioClip (std::uint64_t audioClipId) const
{
    const auto* found = lookUp (audioClipsById, audioClipId);
    return found != nullptr ? *found : nullptr;
}

const sequencer::MidiClip* TimelineArrangementIndex::findMidiClip (std::uint64_t midiClipId) const
{
    const auto* found = lookUp (midiClipsById, midiClipId);
    return found != nullptr ? *found : nullptr;
}

const sequencer::ArrangementAudioAsset* TimelineArrangementIndex::findAudioAsset (std::uint64_t audioAssetId) const
{
    // This points at the copy inside the index, so it lasts only as long as the index, unlike the
    // other finders' results, which live in the arrangement.
    return lookUp (assetsById, audioAssetId);
}

const std::vector<const sequencer::AudioClip*>&
TimelineArrangementIndex::audioClipsOfLane (std::uint64_t audioLaneId) const
{
    const auto* found = lookUp (laneClips, audioLaneId);
    // Both branches name existing lists of the same type, so the reference is bound without a
    // copy.
    return found != nullptr ? *found : noItems<sequencer::AudioClip>();
}

const std::vector<const sequencer::MidiClip*>&
TimelineArrangementIndex::midiClipsOfTrack (std::uint64_t audioTrackId) const
{
    const auto* found = lookUp (trackMidiClips, audioTrackId);
    return found != nullptr ? *found : noItems<sequencer::MidiClip>();
}

const std::vector<const sequencer::PadClip*>& TimelineArrangementIndex::padClipsOfPad (int globalPadIndex) const
{
    // Compared with the actual size rather than 128, so an index that was not built, whose lists
    // are empty, also answers with no items.
    if (globalPadIndex < 0 || globalPadIndex >= static_cast<int> (padClipsByPad.size()))
        return noItems<sequencer::PadClip>();

    return padClipsByPad[static_cast<std::size_t> (globalPadIndex)];
}

const std::vector<const sequencer::PadClip*>& TimelineArrangementIndex::padClipsOfGroup (int groupNumber) const
{
    // Group 0 is refused although its slot exists, as no clip is ever filed there.
    if (groupNumber < 1 || groupNumber >= static_cast<int> (padClipsByGroup.size()))
        return noItems<sequencer::PadClip>();

    return padClipsByGroup[static_cast<std::size_t> (groupNumber)];
}

const std::vector<const sequencer::PadClip*>&
TimelineArrangementIndex::padClipsOfPatternClip (std::uint64_t blockId, std::uint64_t patternId,
                                                 sequencer::Tick startTick) const
{
    // The start must match to the tick, since the key is compared as a whole.
    const auto found = patternClips.find ({blockId, patternId, startTick});
    return found != patternClips.end() ? found->second : noItems<sequencer::PadClip>();
}

juce::String TimelineArrangementIndex::getPadClipName (std::uint64_t clipId) const
{
    const auto* found = lookUp (padClipNames, clipId);
    return found != nullptr ? *found : juce::String ("PATTERN");
}

juce::String TimelineArrangementIndex::getAudioClipName (std::uint64_t audioClipId) const
{
    const auto* found = lookUp (audioClipNames, audioClipId);
    return found != nullptr ? *found : juce::String ("AUDIO");
}

const std::vector<std::uint8_t>& TimelineArrangementIndex::getSiblingPads (std::uint64_t clipId) const
{
    // Static for the same reason as the shared empty lists: the caller receives a reference.
    static const std::vector<std::uint8_t> none;
    const auto* found = lookUp (siblingListOfClip, clipId);
    return found != nullptr ? siblingLists[*found] : none;
}

} // namespace qo::desktop
