/*
 * Checks that a mixer insert target is compared by the field its kind uses: pad id, group id, or
 * nothing further for the master.
 */
#include "runtime/MixerInsertTarget.h"

#include <gtest/gtest.h>

using qo::domain::PadTrackId;

TEST (MixerInsertTarget, NamesTheSameChannelByTheFieldOfItsKind)
{
    using Target = qo::runtime::MixerInsertTarget;
    Target padA, padB, masterA, masterB;
    padA.kind = padB.kind = Target::pad;
    padA.padTrackId = PadTrackId::fromGroupAndPad (1, 2);
    padB.padTrackId = PadTrackId::fromGroupAndPad (1, 3);
    // A default target is a master, and a master ignores its group id, so masterB with 4 must
    // still match masterA.
    masterB.groupId = 4;

    const auto group = Target::forGroup (2);
    EXPECT_EQ (group.kind, Target::group);
    EXPECT_EQ (group.groupId, 2);
    EXPECT_TRUE (group.padTrackId.text().empty());
    EXPECT_EQ (Target().kind, Target::master);

    EXPECT_TRUE (group.namesSameChannel (Target::forGroup (2)));
    EXPECT_FALSE (group.namesSameChannel (Target::forGroup (3)));
    EXPECT_FALSE (padA.namesSameChannel (padB));
    EXPECT_TRUE (masterA.namesSameChannel (masterB));
    EXPECT_FALSE (masterA.namesSameChannel (group));
}
