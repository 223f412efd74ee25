/*
 * Checks the pure functions behind the automation lanes: value to y and back, x to tick, and the
 * keys and texts shown for targets and values. Nothing is drawn and no state is shared between
 * tests; small builders make the parameters, and each expected number can be worked out by hand
 * from the lane's rectangle or the default view. Values and positions outside their range are part
 * of the cases, since the functions clamp them.
 */
#include "desktop/timeline/automation/TimelineAutomationRules.h"

#include <gtest/gtest.h>

// The automation lanes' arithmetic and texts against their worked numbers: the level scale of a
// 44 px lane, linear ranges, switches, the tick of a point, targets, labels and callout values.

using namespace qo::desktop;
using qo::domain::AutomationParameterDescriptor;
using qo::domain::AutomationValueType;

namespace
{
// Levels have a bent scale: 12 to -50 dB takes the upper 80 % of the lane's values and -50 to -96
// dB the lower 20 %.
AutomationParameterDescriptor timelineAutomationRulesLevel()
{
    return {"mix.levelDecibels", "LEVEL", "dB", AutomationValueType::continuous, -96.0, 12.0, 0.0};
}

// A continuous parameter that is read linearly. Its default stays 0 even where the range excludes
// it, so a test that needs a default sets its own.
AutomationParameterDescriptor ranged (double minimum, double maximum, std::string unit = {})
{
    return {"fx.amount", "Amount", std::move (unit), AutomationValueType::continuous, minimum, maximum, 0.0};
}

AutomationParameterDescriptor onOff()
{
    return {"mix.mute", "Mute", "", AutomationValueType::boolean, 0.0, 1.0, 0.0};
}
} // namespace

TEST (TimelineAutomationRules, ALevelLaneOf44PixelsPutsItsDecibelsWhereTheScaleSays)
{
    // Margin 44 / 5 = 8, 28 px of values from y 108 to 136.
    const juce::Rectangle<int> lane (220, 100, 700, 44);
    ASSERT_EQ (automationLaneMargin (44), 8);

    struct Case
    {
        double decibels;
        int y;
    };

    // At -50 dB the point lies 0.8 * 28 = 22.4 px below the top, rounded to 22. The last two cases
    // lie outside the range and land on its ends.
    for (const auto& [decibels, y] :
         {Case{12.0, 108}, Case{-50.0, 108 + 22}, Case{-96.0, 136}, Case{-120.0, 136}, Case{40.0, 108}})
        EXPECT_EQ (automationYForValue (lane, timelineAutomationRulesLevel(), decibels), y) << decibels << " dB";

    EXPECT_DOUBLE_EQ (automationValueForY (lane, timelineAutomationRulesLevel(), 108), 12.0);
    EXPECT_DOUBLE_EQ (automationValueForY (lane, timelineAutomationRulesLevel(), 136), -96.0);
    EXPECT_DOUBLE_EQ (automationValueForY (lane, timelineAutomationRulesLevel(), 50), 12.0)
        << "above the margin reads the top";
    // The way back gives about -48.9 dB, not -50, because y was rounded to a whole pixel: 22 / 28
    // is 0.786 of the height, a little short of the bend at 0.8.
    EXPECT_NEAR (automationValueForY (lane, timelineAutomationRulesLevel(), 108 + 22),
                 12.0 - 62.0 * (22.0 / 28.0) / 0.8, 1e-9);
}

TEST (TimelineAutomationRules, MarginsLinearRangesAndSwitches)
{
    // The margin is a fifth of the height held between 4 and 10: 15 / 5 = 3 is raised to 4, and
    // 100 / 5 = 20 is cut to 10.
    EXPECT_EQ (automationLaneMargin (15), 4);
    EXPECT_EQ (automationLaneMargin (20), 4);
    EXPECT_EQ (automationLaneMargin (25), 5);
    EXPECT_EQ (automationLaneMargin (100), 10);

    const juce::Rectangle<int> lane (0, 0, 100, 44);
    // 0.5 is a quarter of the range, so it lies three quarters of the 28 px below the top margin:
    // 21.
    EXPECT_EQ (automationYForValue (lane, ranged (0.0, 2.0), 0.5), 8 + 21);
    EXPECT_EQ (automationYForValue (lane, ranged (0.0, 2.0), 5.0), 8);
    // With minimum equal to maximum there is no span to divide by; the point goes to the bottom of
    // the values, 44 - 8 = 36.
    EXPECT_EQ (automationYForValue (lane, ranged (1.0, 1.0), 1.0), 36) << "an empty range reads its minimum";
    EXPECT_DOUBLE_EQ (automationValueForY (lane, ranged (0.0, 2.0), 8 + 14), 1.0);

    // A switch reads 1 from the middle up.
    EXPECT_DOUBLE_EQ (automationValueForY (lane, onOff(), 22), 1.0);
    // One pixel below the middle is 13 / 28 = 0.46 of the way up, under the half that turns a
    // switch on.
    EXPECT_DOUBLE_EQ (automationValueForY (lane, onOff(), 23), 0.0);

    qo::domain::AutomationLane linear;
    linear.curve = qo::domain::AutomationCurve::linear;
    EXPECT_TRUE (automationLaneDrawsSteps (linear, onOff())) << "a switch draws steps even on a linear curve";
    EXPECT_FALSE (automationLaneDrawsSteps (linear, timelineAutomationRulesLevel()));

    auto defaulted = ranged (0.0, 1.0);
    // A default above the maximum is brought back to it, so 3 reads as 1.
    defaulted.defaultValue = 3.0;
    EXPECT_DOUBLE_EQ (automationDefaultValue (defaulted), 1.0);
}

TEST (TimelineAutomationRules, CalloutValuesDropTrailingZerosAndNameTheirUnit)
{
    struct Case
    {
        AutomationParameterDescriptor parameter;
        double value;
        const char* text;
    };

    // A parameter without a unit gets no trailing space, and a switch shows ON or OFF in place of
    // its number, with 0.49 still off.
    for (const auto& [parameter, value, text] :
         {Case{ranged (0.0, 2.0), 0.5, "0.5"}, Case{ranged (0.0, 10.0), 3.0, "3"},
          Case{ranged (0.0, 2.0), 1.25, "1.25"}, Case{timelineAutomationRulesLevel(), -6.0, "-6 dB"},
          Case{timelineAutomationRulesLevel(), 0.0, "0 dB"}, Case{onOff(), 1.0, "ON"}, Case{onOff(), 0.49, "OFF"}})
        EXPECT_EQ (automationValueText (parameter, value), juce::String (text)) << value;
}

TEST (TimelineAutomationRules, APointsTickSnapsUnlessCtrlAndStaysOnTheTimeline)
{
    TimelineViewState view; // 88 px per bar, 96 bars
    // Half a bar, 44 of 88 px, is 192 ticks, which already lies on the 24-tick grid.
    EXPECT_EQ (automationTickAtX (view, 384, 220, 220 + 44, 24, false), 192);
    // 50 px is 50 / 88 * 384 = 218.2 ticks, and the nearest multiple of 24 is 216.
    EXPECT_EQ (automationTickAtX (view, 384, 220, 220 + 50, 24, false), 216) << "218 ticks to the nearest 1/16";
    EXPECT_EQ (automationTickAtX (view, 384, 220, 220 + 50, 24, true), 218);
    EXPECT_EQ (automationTickAtX (view, 384, 220, 220 + 50, 0, false), 218) << "grid NO snaps nothing";
    // An x left of the timeline's start at 220 gives tick 0, and one 200 bars along stops at the
    // end of bar 96.
    EXPECT_EQ (automationTickAtX (view, 384, 220, 100, 24, false), 0);
    EXPECT_EQ (automationTickAtX (view, 384, 220, 220 + 88 * 200, 24, false), 384 * 96);
}

TEST (TimelineAutomationRules, TargetsKeysAndLabels)
{
    TimelineRow group;
    group.kind = TimelineRowKind::groupHeader;
    group.groupId = 1;
    group.title = "GROUP A";

    TimelineRow pad;
    pad.kind = TimelineRowKind::padTrack;
    pad.groupId = 1;
    pad.padTrackId = qo::domain::PadTrackId::fromGroupAndPad (1, 3);
    pad.title = "03  snare";

    TimelineRow synth;
    synth.kind = TimelineRowKind::instrumentTrack;
    synth.trackId = 42;
    synth.title = "Synth";

    EXPECT_EQ (automationTargetKey (automationTargetOfRow (group)), "group:1");
    EXPECT_EQ (automationTargetKey (automationTargetOfRow (pad)), "pad:" + juce::String (pad.padTrackId.text()));
    // An instrument track's key has the prefix "audio:" followed by its track id.
    EXPECT_EQ (automationTargetKey (automationTargetOfRow (synth)), "audio:42");
    // A target that names nothing has an empty key.
    EXPECT_EQ (automationTargetKey ({}), "");

    // The kind is put before the title as it stands, in capitals, so a title that already begins
    // with the word shows it twice.
    EXPECT_EQ (automationTargetLabel (group), "GROUP GROUP A");
    EXPECT_EQ (automationTargetLabel (pad), "PAD 03  SNARE");
    EXPECT_EQ (automationTargetLabel (synth), "MIDI TRACK SYNTH");

    const qo::domain::AutomationParameterList parameters{timelineAutomationRulesLevel()};
    EXPECT_EQ (automationParameterLabel (parameters, "mix.levelDecibels"), "LEVEL");
    // A parameter that is not in the list still gets a label: its id in capitals.
    EXPECT_EQ (automationParameterLabel (parameters, "fx.gone"), "FX.GONE");
}
