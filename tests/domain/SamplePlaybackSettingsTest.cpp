/*
 * Checks the settings that say how a pad plays its sample: region, envelope, loop, voices, mute
 * group and character. Positions are fractions of the sample length, while the crossfade is in
 * seconds, so functions that limit it also need a duration. Validity checks report bad values
 * without changing them; clampLoopToRegion and clampToRanges pull values into range instead.
 * Rebasing serves audio that has been cut to a region: it expresses the loop in fractions of the
 * cut and resets the region to the whole.
 */
#include "domain/SamplePlaybackSettings.h"

#include <gtest/gtest.h>

#include <limits>

using namespace qo::domain;

namespace
{
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Sets the fields without any check, so the tests can describe loops that are out of order or out
// of range.
SampleLoopSettings makeLoop (double start, double end, double release, double crossfade, bool active = false)
{
    SampleLoopSettings loop;
    loop.loopActive = active;
    loop.loopStartNormalized = start;
    loop.loopEndNormalized = end;
    loop.loopReleaseNormalized = release;
    loop.crossfadeSeconds = crossfade;
    return loop;
}
} // namespace

TEST (SamplePlaybackSettings, DefaultsAreValidAndPlayTheWholeSampleOnce)
{
    const SamplePlaybackSettings settings;
    EXPECT_TRUE (settings.isValid());
    EXPECT_EQ (settings.region, (SampleRegion{0.0, 1.0}));
    EXPECT_EQ (settings.triggerMode, SampleTriggerMode::oneShot);
    EXPECT_EQ (settings.adsr, (AdsrEnvelope{0.0, 1.0, 0.0, 1.0, 0.0}));
    // The loop is off by default but already spans the whole sample, so its points are valid
    // before it is switched on.
    EXPECT_EQ (settings.loop, makeLoop (0.0, 1.0, 1.0, 0.0));
    EXPECT_EQ (settings.voice.allocationMode, VoiceAllocationMode::polyphonic);
    EXPECT_EQ (settings.voice.maxVoices, 1);
    EXPECT_FALSE (settings.voice.chokeGroup.has_value());
    EXPECT_EQ (settings.voice.channelMode, SampleChannelMode::stereo);
    EXPECT_EQ (settings.character, SampleCharacterSettings{});
    EXPECT_EQ (settings.character.marlRate, 100);
    EXPECT_EQ (settings.character.marlGain, 25);
    EXPECT_EQ (settings.character.marlOutput, 66);
    EXPECT_EQ (settings.muteGroup, 0);
}

TEST (SamplePlaybackSettings, RegionEnvelopeAndLoopValidity)
{
    struct RegionCase
    {
        double start, end;
        bool valid;
    };
    // The end must be greater than the start, so an empty region such as 0.3 to 0.3 is invalid,
    // and both must lie within 0 to 1.
    const RegionCase regions[] = {{0.0, 1.0, true},  {0.3, 0.3, false},  {-0.1, 0.5, false},
                                  {0.5, 0.4, false}, {0.2, 1.01, false}, {nan, 0.5, false}};
    // The extra parentheses are needed because the preprocessor does not treat braces as grouping
    // and would split the macro arguments at the comma.
    for (const auto& c : regions)
        EXPECT_EQ ((SampleRegion{c.start, c.end}.isValid()), c.valid) << c.start << ".." << c.end;

    struct AdsrCase
    {
        AdsrEnvelope envelope;
        bool valid;
    };
    // The first, third and fifth values share one length: 0.3 + 0.3 + 0.4 = 1.0 fits, while 0.4 +
    // 0.3 + 0.4 = 1.1 does not. The second and fourth are levels and must stay within 0 to 1.
    const AdsrCase envelopes[] = {
        {{0.3, 1.0, 0.3, 0.5, 0.4}, true},   {{0.4, 1.0, 0.3, 0.5, 0.4}, false}, {{0.0, 1.1, 0.0, 1.0, 0.0}, false},
        {{0.0, 1.0, 0.0, -0.1, 0.0}, false}, {{nan, 1.0, 0.0, 1.0, 0.0}, false},
    };
    for (const auto& c : envelopes)
        EXPECT_EQ (c.envelope.isValid(), c.valid);

    struct LoopCase
    {
        SampleLoopSettings loop;
        bool valid;
    };
    // The release point may equal the loop end but not come before it, so 0.6 passes and 0.5 fails
    // for a loop that ends at 0.6.
    const LoopCase loops[] = {
        {makeLoop (0.2, 0.6, 0.6, 0.0), true},   {makeLoop (0.2, 0.6, 0.5, 0.0), false},
        {makeLoop (0.6, 0.6, 1.0, 0.0), false},  {makeLoop (0.2, 0.6, 1.0, -0.01), false},
        {makeLoop (0.2, 0.6, 1.01, 0.0), false}, {makeLoop (0.2, 0.6, 1.0, nan), false},
    };
    for (const auto& c : loops)
        EXPECT_EQ (c.loop.isValid(), c.valid);
}

TEST (SamplePlaybackSettings, SettingsValidityLooksAtVoiceAndMuteGroup)
{
    struct Case
    {
        const char* what;
        // Lambdas without captures convert to a plain function pointer, which lets each row carry
        // its own change.
        void (*change) (SamplePlaybackSettings&);
        bool valid;
    };
    const Case cases[] = {
        {"mute group 32", [] (SamplePlaybackSettings& s) { s.muteGroup = 32; }, true},
        {"mute group -1", [] (SamplePlaybackSettings& s) { s.muteGroup = -1; }, false},
        {"mute group 33", [] (SamplePlaybackSettings& s) { s.muteGroup = 33; }, false},
        {"max voices 0", [] (SamplePlaybackSettings& s) { s.voice.maxVoices = 0; }, false},
        {"max voices 64", [] (SamplePlaybackSettings& s) { s.voice.maxVoices = 64; }, true},
        {"choke group 17", [] (SamplePlaybackSettings& s) { s.voice.chokeGroup = 17; }, false},
        {"bad region",
         [] (SamplePlaybackSettings& s) {
             s.region = {0.5, 0.5};
         },
         false},
        {"bad envelope", [] (SamplePlaybackSettings& s) { s.adsr.attackLevel = 2.0; }, false},
        {"bad loop", [] (SamplePlaybackSettings& s) { s.loop.loopReleaseNormalized = 0.5; }, false},
        {"pitch is not checked", [] (SamplePlaybackSettings& s) { s.pitchSemitones = 99; }, true},
        {"trigger mode is not checked",
         [] (SamplePlaybackSettings& s) { s.triggerMode = static_cast<SampleTriggerMode> (7); }, true},
        {"character is not checked", [] (SamplePlaybackSettings& s) { s.character.marlRate = 1000; }, true},
    };
    for (const auto& c : cases)
    {
        // Starting from valid defaults each time ties the result to the one field that the row
        // changes.
        SamplePlaybackSettings settings;
        c.change (settings);
        EXPECT_EQ (settings.isValid(), c.valid) << c.what;
    }
}

TEST (SamplePlaybackSettings, ClampLoopToRegion)
{
    struct Case
    {
        const char* what;
        SampleLoopSettings loop;
        SampleRegion region;
        double duration;
        SampleLoopSettings expected;
    };
    // The crossfade is limited to half the loop: in the first row (0.6 - 0.2) * 2.0 s = 0.8 s, so
    // 1.0 becomes 0.4. In the second row the start moves back to 0.6 - 0.0005 = 0.5995 to leave
    // room for the shortest loop. A duration of 0 makes the limit 0 and so removes the crossfade.
    const Case cases[] = {
        {"everything pulled into the region",
         makeLoop (0.1, 0.9, 0.95, 1.0),
         {0.2, 0.6},
         2.0,
         makeLoop (0.2, 0.6, 0.6, 0.4)},
        {"shortest loop at the region end",
         makeLoop (0.5998, 0.5999, 0.5999, 0.0),
         {0.2, 0.6},
         2.0,
         makeLoop (0.5995, 0.6, 0.6, 0.0)},
        {"a loop inside the region stays",
         makeLoop (0.3, 0.4, 0.5, 0.05),
         {0.2, 0.6},
         2.0,
         makeLoop (0.3, 0.4, 0.5, 0.05)},
        {"end raised to the shortest loop",
         makeLoop (0.3, 0.3, 0.3, 0.0),
         {0.2, 0.6},
         2.0,
         makeLoop (0.3, 0.3005, 0.3005, 0.0)},
        {"a region shorter than the shortest loop is the loop",
         makeLoop (0.0, 1.0, 1.0, 0.0),
         {0.5, 0.5002},
         1.0,
         makeLoop (0.5, 0.5002, 0.5002, 0.0)},
        {"unknown duration drops the crossfade",
         makeLoop (0.2, 0.6, 0.6, 0.3),
         {0.0, 1.0},
         0.0,
         makeLoop (0.2, 0.6, 0.6, 0.0)},
        {"negative crossfade becomes 0",
         makeLoop (0.2, 0.6, 0.6, -1.0),
         {0.0, 1.0},
         1.0,
         makeLoop (0.2, 0.6, 0.6, 0.0)},
        {"an empty region leaves the loop alone",
         makeLoop (0.1, 0.9, 0.95, 1.0),
         {0.4, 0.4},
         2.0,
         makeLoop (0.1, 0.9, 0.95, 1.0)},
        {"active flag unchanged",
         makeLoop (0.1, 0.9, 0.95, 0.0, true),
         {0.2, 0.6},
         2.0,
         makeLoop (0.2, 0.6, 0.6, 0.0, true)},
    };
    for (const auto& c : cases)
    {
        const auto clamped = clampLoopToRegion (c.loop, c.region, c.duration);
        EXPECT_EQ (clamped.loopActive, c.expected.loopActive) << c.what;
        // Sums such as 0.6 - 0.0005 are not exact in binary, hence the small tolerance.
        EXPECT_NEAR (clamped.loopStartNormalized, c.expected.loopStartNormalized, 1e-12) << c.what;
        EXPECT_NEAR (clamped.loopEndNormalized, c.expected.loopEndNormalized, 1e-12) << c.what;
        EXPECT_NEAR (clamped.loopReleaseNormalized, c.expected.loopReleaseNormalized, 1e-12) << c.what;
        EXPECT_NEAR (clamped.crossfadeSeconds, c.expected.crossfadeSeconds, 1e-12) << c.what;
    }
}

TEST (SamplePlaybackSettings, ShortestLoopAtTheSampleEndStaysInsideTheSample)
{
    // start + 0.0005 may round past 1.0; the clamped loop must still be storable.
    for (const double end : {1.0, 0.7, 0.3})
    {
        // With an end of 1.0 the start is pulled back to about 0.9995, and adding the shortest
        // length again lands right at the limit.
        const auto clamped = clampLoopToRegion (makeLoop (0.99999, 0.99999, 1.0, 0.0), {0.1, end}, 1.0);
        // Compared without a tolerance on purpose of the rule itself: a loop end even one rounding
        // step above 1.0 would make isValid() false.
        EXPECT_LE (clamped.loopEndNormalized, end);
        EXPECT_TRUE (clamped.isValid()) << end;
    }
}

TEST (SamplePlaybackSettings, RebasedToRegionReexpressesTheLoopInsideTheCutAudio)
{
    SamplePlaybackSettings settings;
    settings.region = {0.25, 0.75};
    settings.loop = makeLoop (0.5, 0.75, 0.75, 0.1, true);
    settings.pitchSemitones = 5;
    settings.muteGroup = 3;

    // Points are shifted by the region start and divided by its width: (0.5 - 0.25) / 0.5 = 0.5
    // and (0.75 - 0.25) / 0.5 = 1.0. The crossfade is in seconds, so it is not scaled, and 0.1 is
    // below half of the 0.5 s loop.
    const auto rebased = SamplePlaybackSettings::rebasedToRegion (settings, settings.region, 1.0);
    EXPECT_EQ (rebased.region, (SampleRegion{0.0, 1.0}));
    EXPECT_TRUE (rebased.loop.loopActive);
    EXPECT_DOUBLE_EQ (rebased.loop.loopStartNormalized, 0.5);
    EXPECT_DOUBLE_EQ (rebased.loop.loopEndNormalized, 1.0);
    EXPECT_DOUBLE_EQ (rebased.loop.loopReleaseNormalized, 1.0);
    EXPECT_DOUBLE_EQ (rebased.loop.crossfadeSeconds, 0.1);
    EXPECT_EQ (rebased.pitchSemitones, 5);
    EXPECT_EQ (rebased.muteGroup, 3);
    EXPECT_TRUE (rebased.isValid());

    // Loop points outside the cut are clamped into it; the crossfade fits the new duration.
    settings.loop = makeLoop (0.1, 0.9, 0.95, 5.0);
    // The duration is that of the cut audio. The start becomes (0.1 - 0.25) / 0.5 = -0.3 and is
    // clamped to 0, the end becomes 1.3 and is clamped to 1, and the crossfade drops from 5 s to
    // half of 2 s.
    const auto outside = SamplePlaybackSettings::rebasedToRegion (settings, settings.region, 2.0);
    EXPECT_DOUBLE_EQ (outside.loop.loopStartNormalized, 0.0);
    EXPECT_DOUBLE_EQ (outside.loop.loopEndNormalized, 1.0);
    EXPECT_DOUBLE_EQ (outside.loop.loopReleaseNormalized, 1.0);
    EXPECT_DOUBLE_EQ (outside.loop.crossfadeSeconds, 1.0);

    // A region of zero width offers nothing to divide by, yet the result must still be a usable
    // loop: the shortest one, at the start of the sample.
    const auto empty = SamplePlaybackSettings::rebasedToRegion (settings, {0.5, 0.5}, 1.0);
    EXPECT_DOUBLE_EQ (empty.loop.loopStartNormalized, 0.0);
    EXPECT_NEAR (empty.loop.loopEndNormalized, minimumLoopLengthNormalized, 1e-12);
}

TEST (SamplePlaybackSettings, CharacterClampKeepsModes)
{
    SampleCharacterSettings character;
    character.characterMode = CharacterMode::ostra;
    character.ostraRate = OstraRateMode::lofi2;
    character.marlRate = 10;
    character.marlFilter = -5;
    character.marlAaFilter = 100;
    character.marlGain = 150;
    character.marlOutput = 50;
    // The rate is held to 30 to 200, and the filters and the gain to 0 to 99. An output of 50 is
    // already in range and stays, and the two modes are left alone.
    character.clampToRanges();
    EXPECT_EQ (character.marlRate, 30);
    EXPECT_EQ (character.marlFilter, 0);
    EXPECT_EQ (character.marlAaFilter, 99);
    EXPECT_EQ (character.marlGain, 99);
    EXPECT_EQ (character.marlOutput, 50);
    EXPECT_EQ (character.characterMode, CharacterMode::ostra);
    EXPECT_EQ (character.ostraRate, OstraRateMode::lofi2);

    // The first call covered the lower limit of the rate, so a second one is needed for the upper:
    // 500 becomes 200.
    character.marlRate = 500;
    character.clampToRanges();
    EXPECT_EQ (character.marlRate, 200);
}
