/*
 * Checks how a session's pad setters treat values: refuse them, accept them as no change, or store
 * them, sometimes clamped or fitted, and mark the project. The fixture prepares the sample pad,
 * then a test hands named edits to the expectRefusedSilently, expectUnchangedSilently and
 * expectMarkedOnce helpers and reads the stored sample back. Settings depend on each other: an
 * active loop rules out one-shot, and the region bounds the loop. Tests therefore often have to
 * switch the loop off before they can set up another state.
 */
#include "runtime/ProjectSession.h"
#include "tests/runtime/PadEditsTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <vector>

using qo::domain::AdsrEnvelope;
using qo::domain::AudioSampleSource;
using qo::domain::SampleChop;
using qo::domain::SampleLoopSettings;
using qo::domain::SampleRegion;
using qo::domain::SampleTriggerMode;
using qo::domain::SampleVoiceSettings;
using qo::runtime::ProjectSession;
using namespace qo::runtime::test;

namespace project_session_pad_settings_test
{

// NaN makes every ordered comparison false, so a range check written as "below 0 or above 1" would
// let it pass. The refusals below need a check that catches it.
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

// Positions are written by index, so the list must fit the chop's storage. The other chop fields
// keep their defaults.
SampleChop chopOf (std::vector<double> cues)
{
    SampleChop chop;
    for (std::size_t i = 0; i < cues.size(); ++i)
        chop.cuePositionsNormalized[i] = cues[i];
    chop.cueCount = static_cast<std::int32_t> (cues.size());
    return chop;
}

// The count is asserted first, so a wrong number of cues ends the check before positions are
// compared. Positions beyond the count are ignored.
void expectCues (const SampleChop& chop, const std::vector<double>& cues)
{
    ASSERT_EQ (chop.cueCount, static_cast<std::int32_t> (cues.size()));
    for (std::size_t i = 0; i < cues.size(); ++i)
        EXPECT_DOUBLE_EQ (chop.cuePositionsNormalized[i], cues[i]) << "cue " << i;
}

// As many cues as a chop may hold, 0.01 apart. With 64 of them the last lies at 0.63, which leaves
// free room behind it.
SampleChop fullChop()
{
    std::vector<double> cues;
    for (int i = 0; i < qo::domain::maxChopCues; ++i)
        cues.push_back (i / 100.0);
    return chopOf (cues);
}

// Release is set equal to the end, so the loop has no separate release point of its own.
SampleLoopSettings activeLoop (double start, double end)
{
    SampleLoopSettings loop;
    loop.loopActive = true;
    loop.loopStartNormalized = start;
    loop.loopEndNormalized = end;
    loop.loopReleaseNormalized = end;
    return loop;
}

// gtest builds a new fixture for each test, so edits never carry over from one test to another,
// and each test starts with cues at 0, 0.25, 0.5 and 0.75 and a loop from 0.1 to 0.9.
class PadSettingsTest : public PadEditsSessionTest
{
protected:
    PadSettingsTest()
    {
        // Cues and an active loop on the sample pad, so the refusals below meet a chop to
        // break and a loop that forbids one-shot.
        EXPECT_TRUE (session.setPadChop (samplePad, chopOf ({0.0, 0.25, 0.5, 0.75})));
        // EXPECT and not ASSERT, because the fatal macros contain a return that a constructor does
        // not allow.
        EXPECT_TRUE (session.setPadLoop (samplePad, activeLoop (0.1, 0.9)));
    }
};

} // namespace project_session_pad_settings_test

using namespace project_session_pad_settings_test;

TEST_F (PadSettingsTest, RefusedSettingsChangeNothingAndAnnounceNothing)
{
    // Each object leaves its range by one step. 64 voices and choke group 16 are accepted further
    // down, so 65 and 17 are the first values too high, and 0 is refused for both.
    SampleVoiceSettings tooManyVoices;
    tooManyVoices.maxVoices = 65;
    SampleVoiceSettings noVoices;
    noVoices.maxVoices = 0;
    SampleVoiceSettings chokeTooHigh;
    chokeTooHigh.chokeGroup = 17;
    SampleVoiceSettings chokeZero;
    chokeZero.chokeGroup = 0;

    // Both chops start from a valid single cue at 0, so the mode or the count alone can cause the
    // refusal. The count is raised by hand, without writing 65 positions.
    auto badMode = chopOf ({0.0});
    badMode.creationMode = static_cast<qo::domain::ChopCreationMode> (3);
    auto badCount = chopOf ({0.0});
    badCount.cueCount = 65;

    // The cases share one session, which works because a refused edit must leave it as it was. The
    // added cues are measured against the last cue, 0.75, with one sample being 0.001: 0.6 lies
    // before it, 0.7505 is only half a sample after it, and 0.9995 is half a sample from the end.
    const NamedEdit refusals[] = {
        {"adsr sum above 1",
         [] (ProjectSession& s) {
             // The first, third and fifth values are the ones summed: 0.5 + 0.3 + 0.3 = 1.1. The
             // second and fourth are levels, each checked by itself.
             return s.setPadAdsr (samplePad, {0.5, 1.0, 0.3, 1.0, 0.3});
         }},
        {"adsr level above 1",
         [] (ProjectSession& s) {
             return s.setPadAdsr (samplePad, {0.0, 1.2, 0.0, 1.0, 0.0});
         }},
        {"adsr negative",
         [] (ProjectSession& s) {
             return s.setPadAdsr (samplePad, {-0.1, 1.0, 0.0, 1.0, 0.0});
         }},
        {"adsr NaN",
         [] (ProjectSession& s) {
             return s.setPadAdsr (samplePad, {notANumber, 1.0, 0.0, 1.0, 0.0});
         }},
        {"adsr empty pad", [] (ProjectSession& s) { return s.setPadAdsr (emptyPad, AdsrEnvelope{}); }},
        {"region empty",
         [] (ProjectSession& s) {
             // Start must be strictly less than end, so equal values are refused as well as
             // inverted ones.
             return s.setPadRegion (samplePad, {0.5, 0.5});
         }},
        {"region inverted",
         [] (ProjectSession& s) {
             return s.setPadRegion (samplePad, {0.6, 0.4});
         }},
        {"region past end",
         [] (ProjectSession& s) {
             return s.setPadRegion (samplePad, {0.0, 1.1});
         }},
        {"region plug-in pad",
         [] (ProjectSession& s) {
             // The range itself is valid; the pad is the reason, as it plays a plug-in and has no
             // sample to cut.
             return s.setPadRegion (pluginPad, {0.0, 0.5});
         }},
        {"loop NaN start", [] (ProjectSession& s) { return s.setPadLoop (samplePad, activeLoop (notANumber, 0.5)); }},
        {"loop empty pad", [] (ProjectSession& s) { return s.setPadLoop (emptyPad, activeLoop (0.1, 0.5)); }},
        {"one-shot with active loop",
         [] (ProjectSession& s) { return s.setPadTriggerMode (samplePad, SampleTriggerMode::oneShot); }},
        {"trigger empty pad",
         [] (ProjectSession& s) { return s.setPadTriggerMode (emptyPad, SampleTriggerMode::gate); }},
        {"pitch missing pad", [] (ProjectSession& s) { return s.setPadPitch (missingPad, 3); }},
        {"reverse midi pad", [] (ProjectSession& s) { return s.setPadReverse (midiPad, true); }},
        {"mute group empty pad", [] (ProjectSession& s) { return s.setPadMuteGroup (emptyPad, 3); }},
        {"voices 65", [tooManyVoices] (ProjectSession& s) { return s.setPadVoice (samplePad, tooManyVoices); }},
        {"voices 0", [noVoices] (ProjectSession& s) { return s.setPadVoice (samplePad, noVoices); }},
        {"choke 17", [chokeTooHigh] (ProjectSession& s) { return s.setPadVoice (samplePad, chokeTooHigh); }},
        {"choke 0", [chokeZero] (ProjectSession& s) { return s.setPadVoice (samplePad, chokeZero); }},
        {"character empty pad", [] (ProjectSession& s) { return s.setPadCharacter (emptyPad, {}); }},
        {"chop first cue not 0",
         [] (ProjectSession& s) {
             // A chop that has cues must begin at exactly 0, otherwise the part before the first
             // cue would belong to no slice.
             return s.setPadChop (samplePad, chopOf ({0.1, 0.5}));
         }},
        {"chop not increasing",
         [] (ProjectSession& s) {
             // Cues must strictly increase, so a repeated position is refused like a descending
             // one.
             return s.setPadChop (samplePad, chopOf ({0.0, 0.5, 0.5}));
         }},
        {"chop cue at 1",
         [] (ProjectSession& s) {
             // The end of the sample is no cue position, as a slice starting there would be empty.
             return s.setPadChop (samplePad, chopOf ({0.0, 1.0}));
         }},
        {"chop mode 3", [badMode] (ProjectSession& s) { return s.setPadChop (samplePad, badMode); }},
        {"chop 65 cues", [badCount] (ProjectSession& s) { return s.setPadChop (samplePad, badCount); }},
        {"chop empty pad", [] (ProjectSession& s) { return s.setPadChop (emptyPad, chopOf ({0.0})); }},
        {"move cue empty pad", [] (ProjectSession& s) { return s.movePadChopCue (emptyPad, 1, 0.5); }},
        {"add cue before last", [] (ProjectSession& s) { return s.addPadChopCue (samplePad, 0.6); }},
        {"add cue within one sample of last", [] (ProjectSession& s) { return s.addPadChopCue (samplePad, 0.7505); }},
        {"add cue within one sample of end", [] (ProjectSession& s) { return s.addPadChopCue (samplePad, 0.9995); }},
        {"add cue empty pad", [] (ProjectSession& s) { return s.addPadChopCue (emptyPad, 0.5); }},
        {"ensure chop empty pad", [] (ProjectSession& s) { return s.ensurePadChop (emptyPad); }},
    };

    for (const auto& refusal : refusals)
        expectRefusedSilently (refusal.name, refusal.edit);
}

TEST_F (PadSettingsTest, AddingACueIsRefusedWithoutCuesAndWithSixtyFour)
{
    // An empty chop is itself a valid setting. Adding is refused on it even though 0.5 is a usable
    // position, so the first cue has to come from setPadChop or ensurePadChop.
    ASSERT_TRUE (session.setPadChop (samplePad, SampleChop{}));
    expectRefusedSilently ("no cues", [] (ProjectSession& s) { return s.addPadChopCue (samplePad, 0.5); });

    // 0.9 is well clear of the last cue at 0.63 and of the end, so only the full count can refuse
    // it.
    ASSERT_TRUE (session.setPadChop (samplePad, fullChop()));
    expectRefusedSilently ("64 cues", [] (ProjectSession& s) { return s.addPadChopCue (samplePad, 0.9); });
}

TEST_F (PadSettingsTest, UnchangedValuesReturnTrueWithoutMarking)
{
    // A copy of what the pad holds now, so each edit hands back exactly the stored value.
    const auto current = sampleOf (samplePad).playback;

    // Setting gate is allowed with the loop active and counts as no change, which also shows that
    // the sample already is in gate mode. Mute group is not in this list because it marks even
    // when its value stays the same.
    const NamedEdit unchanged[] = {
        {"adsr", [current] (ProjectSession& s) { return s.setPadAdsr (samplePad, current.adsr); }},
        {"region", [current] (ProjectSession& s) { return s.setPadRegion (samplePad, current.region); }},
        {"trigger", [] (ProjectSession& s) { return s.setPadTriggerMode (samplePad, SampleTriggerMode::gate); }},
        {"pitch", [current] (ProjectSession& s) { return s.setPadPitch (samplePad, current.pitchSemitones); }},
        {"pitch 0 of a pad without sample", [] (ProjectSession& s) { return s.setPadPitch (emptyPad, 0); }},
        {"ensure chop with cues", [] (ProjectSession& s) { return s.ensurePadChop (samplePad); }},
    };

    for (const auto& edit : unchanged)
        expectUnchangedSilently (edit.name, edit.edit);
}

TEST_F (PadSettingsTest, AppliedSettingsAreStoredNormalisedAndMarkedOnce)
{
    // `edit` is run under the marking check, and `check` then looks at what the pad's sample
    // holds.
    struct Case
    {
        const char* name;
        Edit edit;
        std::function<void (const AudioSampleSource&)> check;
    };

    SampleVoiceSettings voice;
    voice.allocationMode = qo::domain::VoiceAllocationMode::monophonic;
    voice.maxVoices = 64;
    voice.chokeGroup = 16;
    voice.channelMode = qo::domain::SampleChannelMode::monoRight;

    // Rate, filter and gain are each out of range, to be pulled to the nearest limit: 10 to 30, -5
    // to 0 and 150 to 99. Both modes must come through untouched.
    qo::domain::SampleCharacterSettings character;
    character.characterMode = qo::domain::CharacterMode::ostra;
    character.marlRate = 10;
    character.marlFilter = -5;
    character.marlGain = 150;
    character.ostraRate = qo::domain::OstraRateMode::lofi2;

    // Sits exactly on the limit, 0.2 + 0.3 + 0.5 = 1.0, so the sum check must accept equality.
    const AdsrEnvelope envelope{0.2, 0.9, 0.3, 0.5, 0.5};

    // Order matters, since the cases run on one session and build on each other. "Unchanged" mute
    // group needs the 0 left by the -3 case, and the cue cases at the end expect the positions
    // that the earlier moves produced.
    const Case cases[] = {
        {"adsr at the sum limit", [envelope] (ProjectSession& s) { return s.setPadAdsr (samplePad, envelope); },
         [envelope] (const AudioSampleSource& a) { EXPECT_EQ (a.playback.adsr, envelope); }},
        {"mute group 40 stores 32", [] (ProjectSession& s) { return s.setPadMuteGroup (samplePad, 40); },
         [] (const AudioSampleSource& a) { EXPECT_EQ (a.playback.muteGroup, 32); }},
        {"mute group -3 stores 0", [] (ProjectSession& s) { return s.setPadMuteGroup (samplePad, -3); },
         [] (const AudioSampleSource& a) { EXPECT_EQ (a.playback.muteGroup, 0); }},
        {"mute group unchanged still marks", [] (ProjectSession& s) { return s.setPadMuteGroup (samplePad, 0); },
         [] (const AudioSampleSource& a) { EXPECT_EQ (a.playback.muteGroup, 0); }},
        {"character clamped, modes kept",
         [character] (ProjectSession& s) { return s.setPadCharacter (samplePad, character); },
         [] (const AudioSampleSource& a)
         {
             EXPECT_EQ (a.playback.character.marlRate, 30);
             EXPECT_EQ (a.playback.character.marlFilter, 0);
             EXPECT_EQ (a.playback.character.marlGain, 99);
             // Not set on `character` above, so this is the value an untouched field ends up with.
             EXPECT_EQ (a.playback.character.marlOutput, 66);
             EXPECT_EQ (a.playback.character.characterMode, qo::domain::CharacterMode::ostra);
             EXPECT_EQ (a.playback.character.ostraRate, qo::domain::OstraRateMode::lofi2);
         }},
        {"voice with choke 16 and 64 voices", [voice] (ProjectSession& s) { return s.setPadVoice (samplePad, voice); },
         [voice] (const AudioSampleSource& a) { EXPECT_EQ (a.playback.voice, voice); }},
        {"reverse", [] (ProjectSession& s) { return s.setPadReverse (samplePad, true); },
         [] (const AudioSampleSource& a) { EXPECT_TRUE (a.playback.reverse); }},
        {"pitch not clamped", [] (ProjectSession& s) { return s.setPadPitch (samplePad, 40); },
         [] (const AudioSampleSource& a) { EXPECT_EQ (a.playback.pitchSemitones, 40); }},
        {"move cue 2 to 0.9 stops one sample before cue 3",
         [] (ProjectSession& s) { return s.movePadChopCue (samplePad, 2, 0.9); },
         [] (const AudioSampleSource& a)
         {
             // A moved cue is held between its neighbours instead of being refused: cue 3 is at
             // 0.75, so cue 2 stops at 0.75 - 0.001 = 0.749. Cue 3 does not give way, and the
             // count stays at 4.
             EXPECT_EQ (a.chop.cueCount, 4);
             EXPECT_DOUBLE_EQ (a.chop.cuePositionsNormalized[2], 0.749);
             EXPECT_DOUBLE_EQ (a.chop.cuePositionsNormalized[3], 0.75);
         }},
        {"move cue 1 to 0 stops one sample after cue 0",
         [] (ProjectSession& s) { return s.movePadChopCue (samplePad, 1, 0.0); },
         [] (const AudioSampleSource& a) { EXPECT_DOUBLE_EQ (a.chop.cuePositionsNormalized[1], 0.001); }},
        {"move cue 0 leaves every cue", [] (ProjectSession& s) { return s.movePadChopCue (samplePad, 0, 0.5); },
         [] (const AudioSampleSource& a) {
             // Cue 0 has to stay at 0, so the move to 0.5 alters no position, yet the edit still
             // counts as one mark. The middle values are the results of the two moves before.
             expectCues (a.chop, {0.0, 0.001, 0.749, 0.75});
         }},
        {"add cue after the last", [] (ProjectSession& s) { return s.addPadChopCue (samplePad, 0.99); },
         [] (const AudioSampleSource& a) {
             // Accepted because 0.99 is more than one sample after 0.75 and more than one sample
             // before the end.
             expectCues (a.chop, {0.0, 0.001, 0.749, 0.75, 0.99});
         }},
    };

    for (const auto& c : cases)
    {
        // The edit must run before the check, which reads the stored sample afresh.
        expectMarkedOnce (c.name, samplePad, c.edit);
        c.check (sampleOf (samplePad));
    }
}

TEST_F (PadSettingsTest, OneShotIsAcceptedOnceTheLoopIsOff)
{
    // A copy with only the active flag cleared, so the loop points stay as the fixture set them.
    auto loop = sampleOf (samplePad).playback.loop;
    loop.loopActive = false;
    ASSERT_TRUE (session.setPadLoop (samplePad, loop));
    // Switching the loop off leaves the trigger mode alone; one-shot becomes possible but has to
    // be chosen.
    EXPECT_EQ (sampleOf (samplePad).playback.triggerMode, SampleTriggerMode::gate);

    expectMarkedOnce ("one-shot", samplePad,
                      [] (ProjectSession& s) { return s.setPadTriggerMode (samplePad, SampleTriggerMode::oneShot); });
    EXPECT_EQ (sampleOf (samplePad).playback.triggerMode, SampleTriggerMode::oneShot);
}

TEST_F (PadSettingsTest, LoopIsFittedIntoTheRegionAndAnActiveLoopMakesTheSampleGate)
{
    // The fixture's active loop has to go first, or the one-shot setting on the next step would be
    // refused. Starting from one-shot is what makes the later switch to gate visible.
    ASSERT_TRUE (session.setPadLoop (samplePad, SampleLoopSettings{}));
    ASSERT_TRUE (session.setPadTriggerMode (samplePad, SampleTriggerMode::oneShot));
    ASSERT_TRUE (session.setPadRegion (samplePad, {0.2, 0.4}));

    SampleLoopSettings wide;
    wide.loopActive = true;
    wide.loopStartNormalized = 0.0;
    wide.loopEndNormalized = 1.0;
    wide.loopReleaseNormalized = 1.0;
    wide.crossfadeSeconds = 5.0;

    // Fitting the points, shortening the crossfade and changing the trigger mode are all part of
    // one edit and must give a single mark.
    expectMarkedOnce ("wide loop", samplePad, [wide] (ProjectSession& s) { return s.setPadLoop (samplePad, wide); });

    const auto& playback = sampleOf (samplePad).playback;
    // The loop asked for 0 to 1 and is cut to the region, 0.2 to 0.4, with the release pulled in
    // to the same end.
    EXPECT_DOUBLE_EQ (playback.loop.loopStartNormalized, 0.2);
    EXPECT_DOUBLE_EQ (playback.loop.loopEndNormalized, 0.4);
    EXPECT_DOUBLE_EQ (playback.loop.loopReleaseNormalized, 0.4);
    // Half the loop's 0.4 s on a 2 s sample.
    EXPECT_NEAR (playback.loop.crossfadeSeconds, 0.2, 1e-12);
    EXPECT_TRUE (playback.loop.loopActive);
    // The reverse of the one-shot refusal: here the loop is the newer request, so the trigger mode
    // yields to it.
    EXPECT_EQ (playback.triggerMode, SampleTriggerMode::gate);
}

TEST_F (PadSettingsTest, NarrowingTheRegionRefitsTheStoredLoop)
{
    // The fixture's loop from 0.1 to 0.9 sticks out of the new region on both sides. Region and
    // refitted loop change together under one mark.
    expectMarkedOnce ("region", samplePad, [] (ProjectSession& s) { return s.setPadRegion (samplePad, {0.3, 0.6}); });

    const auto& playback = sampleOf (samplePad).playback;
    EXPECT_EQ (playback.region, (SampleRegion{0.3, 0.6}));
    EXPECT_DOUBLE_EQ (playback.loop.loopStartNormalized, 0.3);
    EXPECT_DOUBLE_EQ (playback.loop.loopEndNormalized, 0.6);
    EXPECT_DOUBLE_EQ (playback.loop.loopReleaseNormalized, 0.6);
}

TEST_F (PadSettingsTest, EnsureChopGivesAChopWithoutCuesOneManualCueAtZero)
{
    // Starts in split mode without cues, so the expected manual mode can only come from
    // ensurePadChop and not from the setup.
    auto split = SampleChop{};
    split.creationMode = qo::domain::ChopCreationMode::split;
    ASSERT_TRUE (session.setPadChop (samplePad, split));

    expectMarkedOnce ("ensure", samplePad, [] (ProjectSession& s) { return s.ensurePadChop (samplePad); });
    expectCues (sampleOf (samplePad).chop, {0.0});
    EXPECT_EQ (sampleOf (samplePad).chop.creationMode, qo::domain::ChopCreationMode::manual);
}

TEST_F (PadSettingsTest, PitchOfAPadWithoutSampleIsMarkedButNotStored)
{
    // Unlike pitch 0 on the same pad, which passes as unchanged, 5 differs from what the pad
    // reports and is marked.
    expectMarkedOnce ("pitch", emptyPad, [] (ProjectSession& s) { return s.setPadPitch (emptyPad, 5); });
    // Without a sample there is nowhere for the pitch to stay, so the pad still reads 0 after the
    // accepted edit.
    EXPECT_EQ (session.findPadTrack (emptyPad)->pitchSemitones(), 0);
}
