/*
 * Checks when a store's identity changes: building, copying, assigning and moving each leave a new
 * nonzero identity behind, while an edit in place keeps it and raises the revision. The pair of
 * identity and revision then tells two stores apart even when their revisions are equal.
 */
#include "sequencer/StoreIdentity.h"

#include "sequencer/SequencerArrangement.h"
#include "sequencer/SequencerPatternEngine.h"
#include "sequencer/SequencerSequenceEngine.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

using namespace qo::sequencer;

TEST (StoreIdentity, EveryStoreContentTakesAnIdentityNoOtherHadBefore)
{
    std::set<std::uint64_t> seen;
    // Each call also records the identity, so asking twice about one unchanged store would fail
    // the second time.
    const auto fresh = [&seen] (std::uint64_t identity) { return identity != 0 && seen.insert (identity).second; };

    SequencerPatternEngine store;
    ASSERT_TRUE (fresh (store.identity()));
    const auto kept = store.identity();
    store.createPattern (0, "BEAT");
    EXPECT_EQ (store.identity(), kept) << "an edit keeps the identity and raises the revision";

    SequencerPatternEngine copy (store);
    EXPECT_TRUE (fresh (copy.identity())) << "a copy";
    EXPECT_EQ (copy.revision(), store.revision());

    SequencerPatternEngine other;
    ASSERT_TRUE (fresh (other.identity()));
    other = store;
    EXPECT_TRUE (fresh (other.identity())) << "copied into";

    SequencerPatternEngine moved (std::move (copy));
    EXPECT_TRUE (fresh (moved.identity())) << "moved into";
    // The source is read after the move on purpose: its content has left, so its old identity,
    // already in the set, must not stay with it.
    EXPECT_TRUE (fresh (copy.identity())) << "moved from";

    other = std::move (moved);
    EXPECT_TRUE (fresh (other.identity())) << "move-assigned into";
    EXPECT_TRUE (fresh (moved.identity())) << "move-assigned from";

    SequencerSequenceEngine sequences;
    EXPECT_TRUE (fresh (sequences.identity()));
    const SequencerSequenceEngine sequencesCopy (sequences);
    EXPECT_TRUE (fresh (sequencesCopy.identity()));

    SequencerArrangement arrangement;
    EXPECT_TRUE (fresh (arrangement.identity()));
    SequencerArrangement arrangementCopy;
    arrangementCopy = arrangement;
    EXPECT_TRUE (fresh (arrangementCopy.identity()));
}

TEST (StoreIdentity, TwoCopiesEditedApartNeverShareIdentityAndRevision)
{
    // The case a revision alone cannot tell: both copies take one edit from the same revision.
    SequencerPatternEngine original;
    original.createPattern (0, "BEAT");
    auto left = original;
    auto right = original;

    left.createPattern (1, "LEFT");
    right.createPattern (2, "RIGHT");

    // A precondition for the next check: with different revisions, the pair would differ whatever
    // the identities were.
    ASSERT_EQ (left.revision(), right.revision());
    EXPECT_NE (left.identity(), right.identity());
}
