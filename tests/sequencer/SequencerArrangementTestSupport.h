#pragma once

#include "sequencer/SequencerArrangement.h"

#include <gtest/gtest.h>

#include <vector>

namespace qo::sequencer
{
/*
    Reaches the arrangement's lists directly, to build states that only a
    damaged stored file can hold. Tests only.
*/
struct SequencerArrangementTestAccess
{
    static std::vector<SequenceBlock>& blocksOf (SequencerArrangement& arrangement)
    {
        return arrangement.SequenceBlocks;
    }
    static std::vector<PadLane>& lanesOf (SequencerArrangement& arrangement) { return arrangement.PadLanes; }
    static std::vector<AudioClip>& audioClipsOf (SequencerArrangement& arrangement) { return arrangement.AudioClips; }
};

/** What a refused operation must leave alone: the pad model, the grid and the revision. */
struct UnchangedArrangement
{
    explicit UnchangedArrangement (const SequencerArrangement& a)
        : arrangement (a)
        , before (a)
    {
    }

    void check() const
    {
        EXPECT_EQ (arrangement.revision(), before.revision());
        EXPECT_EQ (arrangement.padClips(), before.padClips());
        EXPECT_EQ (arrangement.padLanes(), before.padLanes());
        EXPECT_EQ (arrangement.sequenceBlocks(), before.sequenceBlocks());
        EXPECT_EQ (arrangement.localPadPhrases(), before.localPadPhrases());
        EXPECT_EQ (arrangement.songTimelineGrid(), before.songTimelineGrid());
    }

    const SequencerArrangement& arrangement;
    const SequencerArrangement before;
};
} // namespace qo::sequencer
