#pragma once

#include "sequencer/ArrangementPadRecords.h"

#include <cstdint>
#include <utility>
#include <vector>

/*
    Id look-ups into one arrangement for a pass that needs many of them (the
    extent, the schedule builders): pad clips, sequence blocks and local
    phrases by id in log n, where the arrangement's own finders walk their
    lists. Built once per pass in n log n; it answers exactly what the
    arrangement's finders answer, also for a loaded list that repeats an id
    (the first item in list order) and for id 0 (none).

    Holds pointers into the arrangement: valid until its next edit. Message
    thread, like the arrangement.
*/
namespace qo::sequencer
{

class SequencerArrangement;
class SequencerPatternEngine;

class ArrangementLookup
{
public:
    /** Finds nothing until `rebuild`. */
    ArrangementLookup() = default;
    explicit ArrangementLookup (const SequencerArrangement& arrangement);

    /** Indexes the arrangement anew, reusing the storage: no allocation once it is large enough. */
    void rebuild (const SequencerArrangement& arrangement);

    const PadClip* findPadClip (std::uint64_t clipId) const noexcept;
    const SequenceBlock* findSequenceBlock (std::uint64_t blockId) const noexcept;
    const LocalPadPhrase* findLocalPadPhrase (std::uint64_t localPhraseId) const noexcept;

    /** What `SequencerArrangement::padClipEventAt` walks for this clip id; null when it has nothing. */
    const std::vector<PhraseEvent>* eventsPlayedBy (const SequencerPatternEngine& patterns,
                                                    std::uint64_t clipId) const noexcept;

    /** `SequencerArrangement::validateSequenceBlock` through these look-ups. */
    bool validateSequenceBlock (const SequencerPatternEngine& patterns, std::uint64_t blockId) const;

private:
    template <typename Item> using IdIndex = std::vector<std::pair<std::uint64_t, const Item*>>;

    template <typename Item> static const Item* find (const IdIndex<Item>& index, std::uint64_t id) noexcept;

    IdIndex<PadClip> padClips;
    IdIndex<SequenceBlock> sequenceBlocks;
    IdIndex<LocalPadPhrase> localPhrases;
};

} // namespace qo::sequencer
