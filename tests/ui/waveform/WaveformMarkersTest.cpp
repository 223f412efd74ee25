/*
 * Checks how the markers of a waveform view are limited, placed, hit and dragged, working on plain
 * data without a component. A test fills a WaveformMarkers, then asks which handle lies at a
 * point, or drags a named handle to one. A drag writes its result into the same object and returns
 * whether anything changed, so the drag loops build fresh markers for each case. The edit mode
 * decides which handles can be hit, while a drag is told its handle directly. Envelope fractions
 * count along the region, not along the whole sample.
 */
#include "ui/waveform/WaveformMarkers.h"

#include <gtest/gtest.h>

using namespace qo::ui;
using qo::domain::AdsrEnvelope;
using qo::domain::SampleRegion;

namespace
{

// A 216 x 116 view showing the whole sample: x = 8 + 200 p, content from y 8 to 108.
const WaveformGeometry fullView ({0, 0, 216, 116}, {});

AdsrEnvelope envelope (double attack, double attackLevel, double decay, double sustain, double release)
{
    return {attack, attackLevel, decay, sustain, release};
}

void expectEnvelope (const AdsrEnvelope& actual, const AdsrEnvelope& expected, const char* what)
{
    EXPECT_NEAR (actual.attackFraction, expected.attackFraction, 1e-9) << what;
    EXPECT_NEAR (actual.attackLevel, expected.attackLevel, 1e-9) << what;
    EXPECT_NEAR (actual.decayFraction, expected.decayFraction, 1e-9) << what;
    EXPECT_NEAR (actual.sustainLevel, expected.sustainLevel, 1e-9) << what;
    EXPECT_NEAR (actual.releaseFraction, expected.releaseFraction, 1e-9) << what;
}

} // namespace

TEST (WaveformMarkers, EditModesGiveChopPrecedenceOverLoopOverEnvelope)
{
    EXPECT_EQ (waveformEditMode (true, true, true), WaveformEditMode::chop);
    EXPECT_EQ (waveformEditMode (false, true, true), WaveformEditMode::loop);
    EXPECT_EQ (waveformEditMode (false, false, true), WaveformEditMode::envelope);
    EXPECT_EQ (waveformEditMode (false, false, false), WaveformEditMode::plain);
}

TEST (WaveformMarkers, GapsAndEnvelopesAreKeptInRange)
{
    // Gaps are held within 1e-6..0.25; the lower limit turns a zero or negative gap into a small
    // positive distance.
    EXPECT_DOUBLE_EQ (clampWaveformGap (0.0), 1e-6);
    EXPECT_DOUBLE_EQ (clampWaveformGap (-1.0), 1e-6);
    EXPECT_DOUBLE_EQ (clampWaveformGap (0.01), 0.01);
    EXPECT_DOUBLE_EQ (clampWaveformGap (0.5), 0.25);

    struct Case
    {
        const char* name;
        AdsrEnvelope given, expected;
    };

    // Each value is clamped to 0..1 first, then the three lengths are divided by their sum if it
    // exceeds 1: 0.5 / 1.5 = 1/3. In the last row the clamped lengths add up to exactly 1, so
    // nothing is scaled. Levels are clamped but take no part in the scaling.
    const Case cases[]{
        {"three halves", envelope (0.5, 1.0, 0.5, 1.0, 0.5), envelope (1.0 / 3, 1.0, 1.0 / 3, 1.0, 1.0 / 3)},
        {"within range", envelope (0.1, 0.7, 0.2, 0.4, 0.3), envelope (0.1, 0.7, 0.2, 0.4, 0.3)},
        {"out of range", envelope (-0.2, 1.5, 2.0, -1.0, 0.0), envelope (0.0, 1.0, 1.0, 0.0, 0.0)},
    };

    for (const auto& c : cases)
        expectEnvelope (normaliseWaveformEnvelope (c.given), c.expected, c.name);
}

TEST (WaveformMarkers, ADecayOfZeroPlacesTheDecayPointATenthAfterTheAttack)
{
    // A zero decay is placed as if it were 0.1: 0.2 + 0.1 = 0.3. A release of 0.75 starts at 0.25
    // and caps that. With the attack at 0.5 the cap would fall before it, so the attack limit has
    // the last word. A decay of 0.3 is used as it is.
    EXPECT_NEAR (waveformDecayEndFraction (envelope (0.2, 1.0, 0.0, 1.0, 0.0)), 0.3, 1e-12);
    EXPECT_NEAR (waveformDecayEndFraction (envelope (0.2, 1.0, 0.0, 1.0, 0.75)), 0.25, 1e-12)
        << "not after the release's start";
    EXPECT_NEAR (waveformDecayEndFraction (envelope (0.5, 1.0, 0.0, 1.0, 0.75)), 0.5, 1e-12)
        << "never before the attack";
    EXPECT_NEAR (waveformDecayEndFraction (envelope (0.2, 1.0, 0.3, 1.0, 0.0)), 0.5, 1e-12);

    WaveformMarkers markers;
    // Fractions are scaled by the region's length: the attack lies at 0.5 + 0.2 * 0.5 = 0.6, x
    // 128, and the release at 0.5 + 0.8 * 0.5 = 0.9, x 188.
    markers.region = {0.5, 1.0};
    markers.envelope = envelope (0.2, 1.0, 0.0, 0.5, 0.2);
    const auto points = makeWaveformEnvelopePoints (fullView, markers);

    EXPECT_EQ (points.attack, juce::Point<float> (128.0f, 24.0f));
    EXPECT_EQ (points.decaySustain, juce::Point<float> (138.0f, 60.0f));
    // The release point sits at y 58, the middle of the content's height, while releaseOnSustain
    // has the same x at the sustain level's y.
    EXPECT_EQ (points.release, juce::Point<float> (188.0f, 58.0f));
    EXPECT_EQ (points.releaseOnSustain, juce::Point<float> (188.0f, 60.0f));
}

TEST (WaveformMarkers, HitTestsTheHandlesOfEachMode)
{
    WaveformMarkers markers;
    markers.region = {0.2, 0.6};                           // x 48 and 128
    markers.envelope = envelope (0.2, 1.0, 0.2, 0.5, 0.2); // in the region: (64, 24), (80, 60), (112, 58)
    markers.loopStart = 0.3;                               // x 68
    markers.loopEnd = 0.6;                                 // x 128
    markers.loopRelease = 0.9;                             // x 188, shown apart
    markers.loopCrossfadeMaximum = 1.0;                    // bar at y 72
    markers.chopCues = {0.0, 0.25, 0.5};                   // x 8, 58, 108
    markers.selectedChopCue = 1;

    using Mode = WaveformEditMode;
    using H = WaveformHandle;

    struct Case
    {
        const char* name;
        Mode mode;
        juce::Point<float> point;
        H expected;
    };

    // The points meant to hit lie a few pixels off their handle, since nearness is enough. Region
    // markers and cues react within a vertical band, so x 48 at y 1 misses although it is exactly
    // on the region start. Of the cues, just the selected one offers a handle, so the cue at x 108
    // gives none.
    const Case cases[]{
        {"region start", Mode::plain, {50.0f, 50.0f}, H::regionStart},
        {"region end", Mode::plain, {125.0f, 50.0f}, H::regionEnd},
        {"between the region markers", Mode::plain, {88.0f, 50.0f}, H::none},
        {"above the region band", Mode::plain, {48.0f, 1.0f}, H::none},
        {"loop start", Mode::loop, {70.0f, 21.0f}, H::loopStart},
        {"loop end", Mode::loop, {126.0f, 30.0f}, H::loopEnd},
        {"loop release", Mode::loop, {186.0f, 21.0f}, H::loopRelease},
        {"crossfade bar", Mode::loop, {100.0f, 75.0f}, H::loopCrossfade},
        {"below the crossfade bar", Mode::loop, {100.0f, 90.0f}, H::none},
        {"far below the loop", Mode::loop, {100.0f, 160.0f}, H::none},
        {"attack", Mode::envelope, {66.0f, 26.0f}, H::attack},
        {"decay and sustain", Mode::envelope, {82.0f, 58.0f}, H::decaySustain},
        {"release", Mode::envelope, {110.0f, 60.0f}, H::release},
        {"away from the envelope", Mode::envelope, {40.0f, 60.0f}, H::none},
        {"selected cue", Mode::chop, {60.0f, 50.0f}, H::chopCue},
        {"another cue", Mode::chop, {106.0f, 50.0f}, H::none},
        {"below the cue band", Mode::chop, {60.0f, 120.0f}, H::none},
    };

    for (const auto& c : cases)
        EXPECT_EQ (hitTestWaveformHandle (fullView, markers, c.mode, c.point, false), c.expected) << c.name;
}

TEST (WaveformMarkers, CloseHandlesGoToTheRightOne)
{
    WaveformMarkers markers;
    markers.region = {0.2, 0.3}; // x 48 and 68
    EXPECT_EQ (hitTestWaveformHandle (fullView, markers, WaveformEditMode::plain, {58.0f, 50.0f}, false),
               WaveformHandle::regionStart)
        << "equal distances at the midpoint";
    EXPECT_EQ (hitTestWaveformHandle (fullView, markers, WaveformEditMode::plain, {59.0f, 50.0f}, false),
               WaveformHandle::regionEnd);

    // A release 20 px from the loop end has no handle of its own, unless it is being dragged.
    markers.loopStart = 0.3;
    markers.loopEnd = 0.6;
    markers.loopRelease = 0.7;
    EXPECT_EQ (hitTestWaveformHandle (fullView, markers, WaveformEditMode::loop, {148.0f, 21.0f}, false),
               WaveformHandle::loopEnd);
    EXPECT_EQ (hitTestWaveformHandle (fullView, markers, WaveformEditMode::loop, {148.0f, 21.0f}, true),
               WaveformHandle::loopRelease);

    // With the attack and the decay point 20 px apart, the nearer decay point wins.
    markers.region = {};
    markers.envelope = envelope (0.1, 1.0, 0.0, 1.0, 0.2); // (28, 24) and (48, 24)
    // x 40 is 12 px from the attack and 8 px from the decay point, and x 36 is the reverse, so
    // distance decides here and not the order of the handles.
    EXPECT_EQ (hitTestWaveformHandle (fullView, markers, WaveformEditMode::envelope, {40.0f, 24.0f}, false),
               WaveformHandle::decaySustain);
    EXPECT_EQ (hitTestWaveformHandle (fullView, markers, WaveformEditMode::envelope, {36.0f, 24.0f}, false),
               WaveformHandle::attack);

    markers.chopCues = {0.0, 0.25};
    markers.selectedChopCue = 0;
    EXPECT_EQ (hitTestWaveformHandle (fullView, markers, WaveformEditMode::chop, {8.0f, 50.0f}, false),
               WaveformHandle::none)
        << "the first cue never moves";
}

TEST (WaveformMarkers, FindsTheChopCueNearestThePointer)
{
    WaveformMarkers markers;
    markers.chopCues = {0.0, 0.1, 0.5}; // x 8, 28, 108

    struct Case
    {
        juce::Point<float> point;
        std::optional<int> cue;
    };

    // x 18 is 10 px from the cues at 8 and 28, and the earlier one wins. x 68 is 40 px from its
    // nearest cues, which is too far. The last point is exactly on x 108 but below the content.
    // The lookup finds cues whether or not they are selected, unlike the handle hit test.
    const Case cases[]{{{26.0f, 50.0f}, 1},
                       {{18.0f, 50.0f}, 0},
                       {{110.0f, 50.0f}, 2},
                       {{68.0f, 50.0f}, std::nullopt},
                       {{108.0f, 115.0f}, std::nullopt}};

    for (const auto& c : cases)
        EXPECT_EQ (waveformChopCueAt (fullView, markers, WaveformEditMode::chop, c.point), c.cue) << c.point.x;

    EXPECT_FALSE (waveformChopCueAt (fullView, markers, WaveformEditMode::loop, {28.0f, 50.0f}).has_value());
}

TEST (WaveformMarkers, RegionHandlesKeepTheMinimumGap)
{
    struct Case
    {
        const char* name;
        SampleRegion region;
        double gap;
        WaveformHandle handle;
        float x;
        SampleRegion expected;
        bool changed;
    };

    // The gap gives way to the sample's end: 0.9 + 0.25 = 1.15 is cut to 1.0, where the end
    // already is, so that drag reports no change. For the start, x 208 is position 1.0, limited to
    // 0.6 - 0.1 = 0.5.
    const Case cases[]{
        {"end pushed past the start", {0.4, 0.8}, 0.1, WaveformHandle::regionEnd, 8.0f, {0.4, 0.5}, true},
        {"end with a large gap near the end", {0.9, 1.0}, 0.25, WaveformHandle::regionEnd, 8.0f, {0.9, 1.0}, false},
        {"start pushed past the end", {0.2, 0.6}, 0.1, WaveformHandle::regionStart, 208.0f, {0.5, 0.6}, true},
        {"start moved freely", {0.2, 0.6}, 0.1, WaveformHandle::regionStart, 28.0f, {0.1, 0.6}, true},
        {"start left where it is", {0.2, 0.6}, 0.1, WaveformHandle::regionStart, 48.0f, {0.2, 0.6}, false},
    };

    for (const auto& c : cases)
    {
        WaveformMarkers markers;
        markers.region = c.region;
        markers.minimumRegionGap = c.gap;

        EXPECT_EQ (dragWaveformHandle (markers, c.handle, fullView, {c.x, 50.0f}), c.changed) << c.name;
        EXPECT_NEAR (markers.region.startNormalized, c.expected.startNormalized, 1e-12) << c.name;
        EXPECT_NEAR (markers.region.endNormalized, c.expected.endNormalized, 1e-12) << c.name;
    }
}

TEST (WaveformMarkers, TheAttackStopsOneMinimumSegmentBeforeTheEnd)
{
    struct Case
    {
        int viewWidth;
        double segment; // 18 px of the content, within 0.001..0.08
    };

    // 18 / 200 = 0.09 is cut to 0.08, 18 / 1000 gives 0.018, and the 84 px content of the narrow
    // view gives about 0.21, again cut to 0.08.
    const Case cases[]{{216, 0.08}, {1016, 0.018}, {100, 0.08}};

    for (const auto& c : cases)
    {
        const WaveformGeometry geometry ({0, 0, c.viewWidth, 116}, {});
        WaveformMarkers markers;
        markers.envelope = envelope (0.1, 1.0, 0.2, 0.5, 0.1);

        ASSERT_TRUE (dragWaveformHandle (markers, WaveformHandle::attack, geometry,
                                         {static_cast<float> (c.viewWidth + 50), geometry.yForLevel (0.25)}));
        const auto& moved = markers.envelope;
        // The part between the decay's end and the release keeps one segment, so with 0.08 the
        // three lengths add up to 0.92.
        EXPECT_NEAR (moved.attackFraction + moved.decayFraction + moved.releaseFraction + c.segment, 1.0, 1e-9)
            << c.viewWidth;
        EXPECT_NEAR (moved.attackLevel, 0.25, 1e-6) << c.viewWidth;
    }

    // Without a decay, the attack drag gives it what is left, at most a tenth.
    WaveformMarkers markers;
    markers.envelope = envelope (0.0, 1.0, 0.0, 1.0, 0.0);
    ASSERT_TRUE (dragWaveformHandle (markers, WaveformHandle::attack, fullView, {48.0f, 24.0f}));
    expectEnvelope (markers.envelope, envelope (0.2, 1.0, 0.1, 1.0, 0.0), "from a flat envelope");
}

TEST (WaveformMarkers, DecayAndReleaseStayBetweenTheirNeighbours)
{
    struct Case
    {
        const char* name;
        WaveformHandle handle;
        float x;
        AdsrEnvelope expected;
    };

    // attack 0.2, decay 0.2, release 0.2, minimum segment 0.08; the pointer at level 0.75.
    const Case cases[]{
        {"decay pushed left", WaveformHandle::decaySustain, 0.0f, envelope (0.2, 1.0, 0.08, 0.75, 0.2)},
        {"decay pushed right", WaveformHandle::decaySustain, 216.0f, envelope (0.2, 1.0, 0.52, 0.75, 0.2)},
        {"release pushed left", WaveformHandle::release, 0.0f, envelope (0.2, 1.0, 0.2, 0.5, 0.52)},
        {"release pushed right", WaveformHandle::release, 216.0f, envelope (0.2, 1.0, 0.2, 0.5, 0.0)},
    };

    for (const auto& c : cases)
    {
        WaveformMarkers markers;
        // The decay point can lie between 0.2 + 0.08 = 0.28 and 1 - 0.2 - 0.08 = 0.72, which gives
        // decays of 0.08 and 0.52. The release starts at 0.4 + 0.08 = 0.48 at the earliest, a
        // length of 0.52, and at 1.0 at the latest, a length of 0.
        markers.envelope = envelope (0.2, 1.0, 0.2, 0.5, 0.2);
        EXPECT_TRUE (dragWaveformHandle (markers, c.handle, fullView, {c.x, fullView.yForLevel (0.75)})) << c.name;
        // The release handle follows x alone, so sustain stays 0.5 in its cases, while the decay
        // handle also takes level 0.75 from the pointer's y.
        expectEnvelope (markers.envelope, c.expected, c.name);
    }
}

TEST (WaveformMarkers, LoopHandlesStayInsideTheRegion)
{
    struct Case
    {
        const char* name;
        WaveformHandle handle;
        juce::Point<float> pointer;
        double start, end, release, crossfade;
    };

    // Region 0.2..0.8, loop 0.3..0.6 released at 0.7, gap 0.01, crossfade up to 0.5 s.
    const Case cases[]{
        {"start pushed left", WaveformHandle::loopStart, {0.0f, 21.0f}, 0.2, 0.6, 0.7, 0.0},
        {"start pushed right", WaveformHandle::loopStart, {216.0f, 21.0f}, 0.59, 0.6, 0.7, 0.0},
        {"end pushed right", WaveformHandle::loopEnd, {216.0f, 21.0f}, 0.3, 0.8, 0.7, 0.0},
        {"end pushed left", WaveformHandle::loopEnd, {0.0f, 21.0f}, 0.3, 0.31, 0.7, 0.0},
        {"release pushed left", WaveformHandle::loopRelease, {0.0f, 21.0f}, 0.3, 0.6, 0.6, 0.0},
        {"release pushed right", WaveformHandle::loopRelease, {216.0f, 21.0f}, 0.3, 0.6, 0.8, 0.0},
        {"crossfade half way", WaveformHandle::loopCrossfade, {100.0f, 60.0f}, 0.3, 0.6, 0.7, 0.25},
        {"crossfade at the top", WaveformHandle::loopCrossfade, {100.0f, 0.0f}, 0.3, 0.6, 0.7, 0.5},
    };

    for (const auto& c : cases)
    {
        WaveformMarkers markers;
        markers.region = {0.2, 0.8};
        markers.minimumRegionGap = 0.01;
        markers.loopStart = 0.3;
        markers.loopEnd = 0.6;
        markers.loopRelease = 0.7;
        markers.loopCrossfadeMaximum = 0.5;

        // The start can run from the region start 0.2 to 0.6 - 0.01 = 0.59, and the end from 0.3 +
        // 0.01 = 0.31 to the region end 0.8. Moving the end leaves the release at 0.7. The release
        // itself stops at the loop end on the left and the region end on the right.
        EXPECT_TRUE (dragWaveformHandle (markers, c.handle, fullView, c.pointer)) << c.name;
        EXPECT_NEAR (markers.loopStart, c.start, 1e-12) << c.name;
        EXPECT_NEAR (markers.loopEnd, c.end, 1e-12) << c.name;
        EXPECT_NEAR (markers.loopRelease, c.release, 1e-12) << c.name;
        // The pointer's y is read against the bar's travel from y 72 up to y 48: y 60 is half way,
        // so 0.5 * 0.5 = 0.25, and y 0 is above the travel and gives the maximum.
        EXPECT_NEAR (markers.loopCrossfade, c.crossfade, 1e-12) << c.name;
    }

    WaveformMarkers noMaximum;
    noMaximum.loopCrossfade = 0.0;
    EXPECT_FALSE (dragWaveformHandle (noMaximum, WaveformHandle::loopCrossfade, fullView, {100.0f, 0.0f}))
        << "no crossfade without a maximum";
}

TEST (WaveformMarkers, AChopCueStopsOneCueGapFromItsNeighbours)
{
    struct Case
    {
        const char* name;
        std::vector<double> cues;
        int selected;
        float x;
        double expected;
    };

    // The last cue has no right neighbour, so the sample's end takes that place: 1 - 0.01 = 0.99.
    // In the row without room the bounds cross, 0 + 0.01 = 0.01 on the left and 0.01 - 0.01 = 0 on
    // the right, and the left one wins.
    const Case cases[]{
        {"pushed at the left neighbour", {0.0, 0.25, 0.5}, 1, 0.0f, 0.01},
        {"pushed at the right neighbour", {0.0, 0.25, 0.5}, 1, 216.0f, 0.49},
        {"last cue pushed at the end", {0.0, 0.25, 0.5}, 2, 216.0f, 0.99},
        {"no room: the lower bound", {0.0, 0.005, 0.01}, 1, 100.0f, 0.01},
    };

    for (const auto& c : cases)
    {
        WaveformMarkers markers;
        markers.chopCues = c.cues;
        markers.minimumChopCueGap = 0.01;
        markers.selectedChopCue = c.selected;

        dragWaveformHandle (markers, WaveformHandle::chopCue, fullView, {c.x, 50.0f});
        EXPECT_NEAR (markers.chopCues[static_cast<size_t> (c.selected)], c.expected, 1e-12) << c.name;
    }

    WaveformMarkers first;
    first.chopCues = {0.0, 0.25};
    first.selectedChopCue = 0;
    // The drag refuses the first cue by itself, without relying on the hit test, which gives that
    // cue no handle either.
    EXPECT_FALSE (dragWaveformHandle (first, WaveformHandle::chopCue, fullView, {100.0f, 50.0f}));
    EXPECT_EQ (first.chopCues[0], 0.0);
}
