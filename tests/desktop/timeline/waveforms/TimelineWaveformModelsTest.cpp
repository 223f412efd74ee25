#include "desktop/timeline/waveforms/TimelineWaveformModels.h"

#include <gtest/gtest.h>

// The queue of waveform models still to make: one request per key, in request order, where a
// request at level 0 (the coarse level a moving view paints with) wins over a finer one.

namespace
{
qo::desktop::ResolvedTimelineAudioAssetEntry entryOf (const std::string& key, std::uint64_t assetId)
{
    qo::desktop::ResolvedTimelineAudioAssetEntry entry;
    entry.audioAssetId = assetId;
    entry.waveformKey = key;
    entry.file = juce::File ("/nonexistent/" + key + ".wav");
    return entry;
}
} // namespace

TEST (TimelineWaveformModels, ASecondRequestForAQueuedKeyAtLevelZeroLowersItAndAnotherLevelChangesNothing)
{
    qo::desktop::TimelineWaveformModels models ({});
    const auto take = entryOf ("take", 1);
    const auto other = entryOf ("other", 2);

    models.queueRequest (take, 3);
    models.queueRequest (other, 2);
    EXPECT_EQ (models.queuedRequestLevel ("take"), 3);

    models.queueRequest (take, 1);
    EXPECT_EQ (models.queuedRequestLevel ("take"), 3) << "a level other than 0 changes nothing";

    models.queueRequest (take, 0);
    EXPECT_EQ (models.queuedRequestLevel ("take"), 0);
    EXPECT_EQ (models.queuedRequestLevel ("other"), 2) << "another key keeps its level";
    EXPECT_EQ (models.queuedRequestCount(), 2u) << "still one request per key";
    EXPECT_FALSE (models.queuedRequestLevel ("absent").has_value());

    models.queueRequest (take, 2);
    EXPECT_EQ (models.queuedRequestLevel ("take"), 0) << "a later finer request does not raise it again";
}
