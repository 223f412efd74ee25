#include "desktop/timeline/gestures/TimelineBendRules.h"

#include <gtest/gtest.h>

// The bend drag's arithmetic: the preview length, the target's limits, the step name and the
// source sample under a position, forwards and reversed.

using qo::desktop::TimelineBendState;
using qo::sequencer::Tick;

TEST (TimelineBendRules, PreviewLengthAndTargetLimits)
{
    TimelineBendState state;
    state.clipStart = 384;
    state.anchorTick = state.targetTick = 480;
    state.ticksAfterAnchor = 288;
    EXPECT_EQ (qo::desktop::bendPreviewLength (state), 0) << "no bend active";

    state.active = true;
    EXPECT_EQ (qo::desktop::bendPreviewLength (state), 384);
    state.targetTick = 576;
    EXPECT_EQ (qo::desktop::bendPreviewLength (state), 480);
    state.targetTick = 384;
    EXPECT_EQ (qo::desktop::bendPreviewLength (state), 288) << "onto the clip start: the tail alone";

    struct Case
    {
        Tick pointer;
        Tick timelineLength;
        Tick expected;
    };

    const Case cases[] = {
        {100, 36864, 384},     // before the clip start
        {600, 36864, 600},     // free
        {40000, 36864, 36576}, // the tail would pass the end
        {900, 500, 384},       // the tail alone reaches past the end: only the start
    };

    for (const auto& c : cases)
        EXPECT_EQ (qo::desktop::limitBendTarget (c.pointer, 384, 288, c.timelineLength), c.expected) << c.pointer;

    EXPECT_EQ (qo::desktop::bendStepName (5, 480, 576), "Bend AUDIO CLIP 5 from tick 480 to 576");
}

TEST (TimelineBendRules, SourceSampleUnderAPosition)
{
    qo::sequencer::AudioClip clip;
    clip.timelineStartTick = 384;
    clip.timelineLengthTicks = 384;
    clip.sourceStartSample = 1000;
    clip.sourceLengthSamples = 96000;

    EXPECT_EQ (qo::desktop::audioClipSourceSampleAt (clip, 480.0), 1000 + 24000);
    EXPECT_EQ (qo::desktop::audioClipSourceSampleAt (clip, 480.5), 1000 + 24125) << "between two ticks";
    EXPECT_TRUE (qo::desktop::isStrictlyInsideSource (clip, 25000));
    EXPECT_FALSE (qo::desktop::isStrictlyInsideSource (clip, *qo::desktop::audioClipSourceSampleAt (clip, 384.0)));
    EXPECT_FALSE (qo::desktop::isStrictlyInsideSource (clip, *qo::desktop::audioClipSourceSampleAt (clip, 768.0)));

    clip.reverse = true;
    EXPECT_EQ (qo::desktop::audioClipSourceSampleAt (clip, 480.0), 1000 + 96000 - 24000) << "counted from the end";

    clip.sourceLengthSamples = 0;
    EXPECT_FALSE (qo::desktop::audioClipSourceSampleAt (clip, 480.0).has_value());
}
