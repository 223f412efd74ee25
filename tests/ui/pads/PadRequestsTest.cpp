/*
 * Builds a release request by setting only pad, phase and key, and checks what the untouched
 * fields default to: no chord intervals, velocity 127 and no transposition.
 */
#include "ui/pads/PadRequests.h"

#include <gtest/gtest.h>

using namespace qo::ui;

TEST (PadRequests, DefaultAuditionRequestCarriesNoChord)
{
    PadAuditionRequest release;
    release.padTrackId = qo::domain::PadTrackId::fromGroupAndPad (1, 3);
    release.phase = padRequestPhaseRelease;
    release.key = padAuditionKeyChordsBase + 1;

    EXPECT_EQ (release.chordIntervalCount, 0u);
    EXPECT_EQ (release.chordIntervals, (std::array<int, maxChordIntervals>{}));
    EXPECT_EQ (release.velocity, 127);
    EXPECT_EQ (release.transpose, 0);
}
