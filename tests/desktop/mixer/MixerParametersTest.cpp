/*
 * Checks the mixer's texts, its automation lanes, the fader law and the layout of one channel
 * strip. An edit kind selects the label and parameter id, and the same kind picks which field of
 * the mix state seeds a new lane. The fader law is tested in both directions, so position and
 * decibels must be inverses within its range. The layout tests look at size limits, at the parts a
 * strip kind leaves out and at the order of the bands.
 */
#include "desktop/mixer/MixerParameters.h"
#include "desktop/mixer/ChannelStripLayout.h"

#include <gtest/gtest.h>

using qo::desktop::ChannelStripEditKind;

TEST (MixerParameters, EachKindHasItsLabelAndParameterIdAndOthersNone)
{
    struct Case
    {
        int kind;
        const char* label;
        const char* id;
    };

    // Kinds are written as numbers so that the cast can also yield 6 and -1, which lie just
    // outside the six kinds with a parameter. Both fall back to the label "MIX" and an empty id.
    for (const auto& c : {Case{0, "PAN", "mix.pan"}, Case{1, "VOLUME", "mix.levelDecibels"},
                          Case{2, "SEND A", "mix.sendA"}, Case{3, "SEND B", "mix.sendB"}, Case{4, "MUTE", "mix.mute"},
                          Case{5, "SOLO", "mix.solo"}, Case{6, "MIX", ""}, Case{-1, "MIX", ""}})
    {
        const auto kind = static_cast<ChannelStripEditKind> (c.kind);
        EXPECT_EQ (qo::desktop::mixerParameterLabel (kind), c.label) << c.kind;
        EXPECT_EQ (qo::desktop::mixerParameterId (kind), c.id) << c.kind;
    }
}

TEST (MixerParameters, GroupLabelsGestureNamesAndPadLabels)
{
    // Groups count from 1, so 1 is A and 26 is Z. Numbers outside that range, 0 included, are
    // printed as digits.
    EXPECT_EQ (qo::desktop::formatGroupLabel (1), "GROUP A");
    EXPECT_EQ (qo::desktop::formatGroupLabel (26), "GROUP Z");
    EXPECT_EQ (qo::desktop::formatGroupLabel (27), "GROUP 27");
    EXPECT_EQ (qo::desktop::formatGroupLabel (0), "GROUP 0");
    EXPECT_EQ (qo::desktop::formatPadLabel (2, 3), "GROUP B PAD 03");
    // The channel name is upper-cased within the gesture name: "Group c" becomes "GROUP C".
    EXPECT_EQ (qo::desktop::mixerGestureName (ChannelStripEditKind::volume, "Group c"), "Change VOLUME for GROUP C");
    EXPECT_EQ (qo::desktop::mixerGestureName (ChannelStripEditKind::pan, "GROUP A PAD 01"),
               "Change PAN for GROUP A PAD 01");
}

TEST (MixerParameters, ANewLaneHoldsTheCurrentValueAtBothEndsAndStepsOnlyForMuteAndSolo)
{
    qo::domain::MixState mix;
    mix.levelDecibels = -6.0;
    mix.soloed = true;

    // Both points carry the current -6 dB, so adding the lane leaves the level as it was until a
    // point is edited.
    const auto volume = qo::desktop::makeMixerAutomationLane (mix, ChannelStripEditKind::volume);
    EXPECT_EQ (volume.parameterId, "mix.levelDecibels");
    EXPECT_TRUE (volume.enabled);
    EXPECT_EQ (volume.curve, qo::domain::AutomationCurve::linear);
    EXPECT_EQ (volume.points, (std::vector<qo::domain::AutomationPoint>{{0.0, -6.0}, {384.0, -6.0}}));

    // A switch is stored as 0.0 or 1.0. The step curve keeps it at one of these, where a linear
    // curve would pass through values in between.
    const auto solo = qo::desktop::makeMixerAutomationLane (mix, ChannelStripEditKind::solo);
    EXPECT_EQ (solo.curve, qo::domain::AutomationCurve::step);
    EXPECT_EQ (solo.points, (std::vector<qo::domain::AutomationPoint>{{0.0, 1.0}, {384.0, 1.0}}));
    EXPECT_EQ (qo::desktop::makeMixerAutomationLane (mix, ChannelStripEditKind::mute).points.front().value, 0.0);
}

TEST (ChannelStripLaw, FaderPositionsAndLevelsFollowTheTwoPartLaw)
{
    struct Case
    {
        float position;
        float decibels;
    };

    // Position 0 is the loud end. The first 0.8 covers 62 dB, from 12 to -50, so 0.4 lies halfway
    // at 12 - 31 = -19. The last 0.2 covers the other 46 dB, down to -96.
    for (const auto& c : {Case{0.0f, 12.0f}, Case{0.4f, -19.0f}, Case{0.8f, -50.0f}, Case{1.0f, -96.0f}})
    {
        EXPECT_NEAR (qo::desktop::decibelsForFaderPosition (c.position), c.decibels, 1.0e-4f) << c.position;
        EXPECT_NEAR (qo::desktop::faderPositionForDecibels (c.decibels), c.position, 1.0e-6f) << c.decibels;
    }

    // Levels beyond either end are clamped, so 40 dB and -200 dB still give a position from 0 to
    // 1.
    EXPECT_FLOAT_EQ (qo::desktop::faderPositionForDecibels (40.0f), 0.0f);
    EXPECT_FLOAT_EQ (qo::desktop::faderPositionForDecibels (-200.0f), 1.0f);
}

TEST (ChannelStripLaw, KnobAndValueTexts)
{
    // 0.015 is 1.5 percent, which does not round to zero, so the centre text covers a small zone
    // around the middle.
    EXPECT_EQ (qo::desktop::panKnobText (0.015f), "C");
    EXPECT_EQ (qo::desktop::panKnobText (-0.35f), "L35");
    EXPECT_EQ (qo::desktop::panKnobText (1.0f), "R100");
    // 0.04 rounds to zero at one decimal and is then written without decimals, unlike -6.0.
    EXPECT_EQ (qo::desktop::levelValueText (0.04f), "0dB");
    EXPECT_EQ (qo::desktop::levelValueText (-6.0f), "-6.0dB");
}

TEST (ChannelStripLayout, CompactBelow300By68AndNothingBelow5)
{
    using qo::desktop::ChannelStripKind;
    // Either side being one pixel short is enough for the compact form; 68 by 300 is exactly on
    // the limit and stays full.
    EXPECT_TRUE (qo::desktop::layoutChannelStrip ({0, 0, 88, 299}, ChannelStripKind::pad, true).compact);
    EXPECT_TRUE (qo::desktop::layoutChannelStrip ({0, 0, 67, 400}, ChannelStripKind::pad, true).compact);
    EXPECT_FALSE (qo::desktop::layoutChannelStrip ({0, 0, 68, 300}, ChannelStripKind::pad, true).compact);

    const auto tiny = qo::desktop::layoutChannelStrip ({0, 0, 4, 300}, ChannelStripKind::pad, true);
    EXPECT_TRUE (tiny.name.isEmpty());
    EXPECT_TRUE (tiny.pan.isEmpty());

    // Send and master strips have neither sends nor solo, however tall.
    const auto master = qo::desktop::layoutChannelStrip ({0, 0, 100, 600}, ChannelStripKind::master, true);
    EXPECT_TRUE (master.sendA.isEmpty());
    EXPECT_TRUE (master.solo.isEmpty());
    EXPECT_FALSE (master.mute.isEmpty());

    // The bands stack top to bottom inside the inner area: inserts, sends, pan, fader, buttons, name.
    const auto pad = qo::desktop::layoutChannelStrip ({0, 0, 88, 277}, ChannelStripKind::pad, true);
    // At 277 high the strip is compact and still has its bands. The name is 88 - 4 - 4 = 80 wide
    // and ends at 249 + 23 = 272, 5 px above the bottom edge.
    EXPECT_EQ (pad.name, juce::Rectangle<int> (4, 249, 80, 23));
    EXPECT_LT (pad.insertSection.getBottom(), pad.sendA.getY());
    EXPECT_LT (pad.sendB.getBottom(), pad.pan.getY());
    EXPECT_LT (pad.pan.getBottom(), pad.faderSection.getY());
    EXPECT_LT (pad.faderSection.getBottom(), pad.mute.getY());
    EXPECT_LT (pad.mute.getBottom(), pad.name.getY());
    EXPECT_FALSE (pad.addButton.isEmpty());
    EXPECT_TRUE (qo::desktop::layoutChannelStrip ({0, 0, 88, 277}, ChannelStripKind::pad, false).addButton.isEmpty());
}
