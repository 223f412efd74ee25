/*
 * Covers the JSON of what a pad plays: an audio sample with its playback, analysis and chop, an
 * instrument plug-in, or a MIDI instrument. Tests with a full sample go from writer to text to
 * reader and expect equality, while tables of short JSON texts pin how the readers treat missing,
 * mistyped, out-of-range and legacy values. Playback cases describe their result as changes to
 * default settings. The later tests work one level up, on the pad object, whose own keys can
 * supply the pitch or the whole sample.
 */
#include "project/PadSourceJson.h"

#include "domain/PadTrack.h"
#include "tests/project/ProjectJsonTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using qo::test::keysOf;
using qo::test::parseJson;
namespace domain = qo::domain;
namespace project = qo::project;

namespace
{
// Compares playback settings field by field so that a failure names the field and prints the JSON
// given as context. A field added to SamplePlaybackSettings goes unchecked by the table test until
// it gets a line here.
void expectSamePlayback (const domain::SamplePlaybackSettings& actual, const domain::SamplePlaybackSettings& expected,
                         const std::string& context)
{
    // Scaled envelope fractions may be off in the last bits: 0.6 divided by 1.5 need not equal the
    // literal 0.4 exactly. Integers, enums and switches are compared exactly.
    constexpr double tolerance = 1e-12;
    EXPECT_NEAR (actual.region.startNormalized, expected.region.startNormalized, tolerance) << context;
    EXPECT_NEAR (actual.region.endNormalized, expected.region.endNormalized, tolerance) << context;
    EXPECT_EQ (actual.triggerMode, expected.triggerMode) << context;
    EXPECT_EQ (actual.pitchSemitones, expected.pitchSemitones) << context;
    EXPECT_NEAR (actual.adsr.attackFraction, expected.adsr.attackFraction, tolerance) << context;
    EXPECT_NEAR (actual.adsr.attackLevel, expected.adsr.attackLevel, tolerance) << context;
    EXPECT_NEAR (actual.adsr.decayFraction, expected.adsr.decayFraction, tolerance) << context;
    EXPECT_NEAR (actual.adsr.sustainLevel, expected.adsr.sustainLevel, tolerance) << context;
    EXPECT_NEAR (actual.adsr.releaseFraction, expected.adsr.releaseFraction, tolerance) << context;
    EXPECT_EQ (actual.loop.loopActive, expected.loop.loopActive) << context;
    EXPECT_NEAR (actual.loop.loopStartNormalized, expected.loop.loopStartNormalized, tolerance) << context;
    EXPECT_NEAR (actual.loop.loopEndNormalized, expected.loop.loopEndNormalized, tolerance) << context;
    EXPECT_NEAR (actual.loop.crossfadeSeconds, expected.loop.crossfadeSeconds, tolerance) << context;
    EXPECT_NEAR (actual.loop.loopReleaseNormalized, expected.loop.loopReleaseNormalized, tolerance) << context;
    EXPECT_EQ (actual.reverse, expected.reverse) << context;
    EXPECT_EQ (actual.voice, expected.voice) << context;
    EXPECT_EQ (actual.character, expected.character) << context;
    EXPECT_EQ (actual.muteGroup, expected.muteGroup) << context;
}

// Builds a sample with all optional parts filled. Its values lie where the reader leaves them
// alone, so it must come back equal; changing one to a value that gets clamped or scaled would
// break the round-trip tests.
domain::AudioSampleSource richSample()
{
    domain::AudioSampleSource sample;
    sample.asset = {"asset-7", "assets/kick.wav", "KICK", "wav", "sha256:abcd"};
    sample.metadata = {48000.0, 2, 96000, 2.0};

    auto& playback = sample.playback;
    playback.region = {0.125, 0.875};
    // Gate is needed because the loop below is active: the reader turns the trigger mode of a
    // looping sample into gate, so oneShot would not survive.
    playback.triggerMode = domain::SampleTriggerMode::gate;
    playback.pitchSemitones = -7;
    // The attack, decay and release fractions add up to 0.1 + 0.2 + 0.3 = 0.6. A sum above 1 would
    // be scaled down on reading.
    playback.adsr = {0.1, 0.9, 0.2, 0.6, 0.3};
    playback.loop = {true, 0.25, 0.75, 0.01, 0.8};
    playback.reverse = true;
    playback.voice = {domain::VoiceAllocationMode::monophonic, 4, 3, domain::SampleChannelMode::monoRight};
    // The rate 150 lies within 30 to 200 and the next four values within 0 to 99, the ranges the
    // reader clamps to.
    playback.character = {domain::CharacterMode::marl, 150, 40, 50, 60, 70, domain::OstraRateMode::lofi2};
    playback.muteGroup = 5;

    domain::AudioSampleAnalysis analysis;
    analysis.bpm = 128.5;
    analysis.bpmConfidence = 0.75f;
    analysis.keyRoot = 9;
    analysis.keyMode = domain::KeyMode::minor;
    analysis.keyConfidence = 0.5f;
    analysis.analysisVersion = 3;
    analysis.assetContentHash = "sha256:abcd";
    sample.analysis = analysis;

    // The cues go through the same kind of normalising as on reading: they are already sorted,
    // distinct and start at 0.0, and 96000 matches the length in the metadata.
    sample.chop = domain::normalizeChopCuePositions ({0.0, 0.25, 0.5}, 96000);
    // The mode is set after normalising, because the assignment above replaces the whole chop.
    sample.chop.creationMode = domain::ChopCreationMode::detect;
    return sample;
}
} // namespace

//==============================================================================
TEST (PadSourceJson, SampleSourceRoundTripsWithEveryPartAndKeyOrder)
{
    const auto sample = richSample();
    const auto value = project::writeAudioSampleSource (sample);

    // Key lists are compared in order at each level, so the layout of the text is fixed as well as
    // its content.
    EXPECT_EQ (keysOf (value), (std::vector<std::string>{"asset", "metadata", "playback", "analysis", "chop"}));
    EXPECT_EQ (keysOf (value["asset"]), (std::vector<std::string>{"assetId", "packageRelativeAssetPath", "displayName",
                                                                  "fileExtension", "contentHash"}));
    EXPECT_EQ (keysOf (value["playback"]),
               (std::vector<std::string>{"region", "triggerMode", "pitchSemitones", "adsr", "loop", "reverse",
                                         "muteGroup", "voice", "character"}));
    EXPECT_EQ (keysOf (value["playback"]["voice"]),
               (std::vector<std::string>{"allocationMode", "maxVoices", "chokeGroup", "channelMode"}));
    EXPECT_EQ (keysOf (value["playback"]["character"]),
               (std::vector<std::string>{"activeEngine", "characterMode", "ostraRate", "marlRate", "marlFilter",
                                         "marlAaFilter", "marlGain", "marlOutput", "clean", "marl", "ostra"}));
    EXPECT_EQ (keysOf (value["analysis"]),
               (std::vector<std::string>{"analysisVersion", "bpm", "bpmConfidence", "keyRoot", "keyMode",
                                         "keyConfidence", "assetContentHash"}));
    EXPECT_EQ (keysOf (value["chop"]),
               (std::vector<std::string>{"cueCount", "cuePositionsNormalized", "creationMode"}));

    // The 0 passed here must not override the sample's own stored pitch of -7.
    const auto readBack = project::readAudioSampleSource (parseJson (qo::test::jsonText (value)), 0);
    ASSERT_TRUE (readBack.has_value());
    EXPECT_EQ (*readBack, sample);
}

TEST (PadSourceJson, OptionalSampleKeysAreLeftOutWhenEmpty)
{
    // Nothing optional is set: no content hash, tempo, key, choke group or cues. Each of these
    // must be missing from the output instead of appearing as null or a dummy value.
    domain::AudioSampleSource sample;
    sample.asset = {"a", "assets/a.wav", "A", "wav", ""};
    domain::AudioSampleAnalysis noTempoNoKey;
    sample.analysis = noTempoNoKey;

    const auto value = project::writeAudioSampleSource (sample);
    EXPECT_EQ (keysOf (value), (std::vector<std::string>{"asset", "metadata", "playback", "analysis"}));
    EXPECT_EQ (keysOf (value["asset"]),
               (std::vector<std::string>{"assetId", "packageRelativeAssetPath", "displayName", "fileExtension"}));
    // Without a key root the key mode is left out too, while both confidences are still written.
    EXPECT_EQ (keysOf (value["analysis"]),
               (std::vector<std::string>{"analysisVersion", "bpmConfidence", "keyConfidence"}));
    EXPECT_FALSE (value["playback"]["voice"].hasProperty ("chokeGroup"));

    sample.analysis->bpm = 5.0; // invalid: not written at all
    // One invalid field drops the whole analysis, not just the tempo, and the rest of the sample
    // is still written.
    EXPECT_FALSE (project::writeAudioSampleSource (sample).hasProperty ("analysis"));
}

TEST (PadSourceJson, CharacterEngineValuesAreWrittenFlatAndInTheirSubObjects)
{
    domain::SamplePlaybackSettings playback;
    // The numbers are all different, so a value written under a neighbour's key would show up in
    // the text. The rate is 31 because smaller numbers such as 5 lie below its minimum of 30.
    playback.character = {domain::CharacterMode::ostra, 31, 1, 2, 3, 4, domain::OstraRateMode::standard};
    // The copied var holds its own reference to the character object, so it stays valid after the
    // temporary playback value is gone.
    const auto character = project::writeSamplePlayback (playback)["character"];

    // Comparing the full text also fixes spacing and the empty "clean" object, which is written
    // although it has no values. The reader accepts both forms, and the flat keys win where they
    // disagree.
    EXPECT_EQ (qo::test::jsonText (character),
               R"({"activeEngine": "ostra", "characterMode": "ostra", "ostraRate": "standard", "marlRate": 31, )"
               R"("marlFilter": 1, "marlAaFilter": 2, "marlGain": 3, "marlOutput": 4, "clean": {}, )"
               R"("marl": {"rate": 31, "filter": 1, "aaFilter": 2, "gain": 3, "output": 4}, )"
               R"("ostra": {"rateMode": "standard"}})");
}

//==============================================================================
TEST (PadSourceJson, PlaybackReaderAppliesDefaultsClampsAndLegacyKeys)
{
    using Settings = domain::SamplePlaybackSettings;

    struct Case
    {
        const char* json;
        // Pitch to use when the JSON has no integer pitch. It is clamped to -24 to 24 like a
        // stored one, so 40 gives 24.
        std::int32_t fallbackPitch;
        // Turns default settings with pitch 0 into the expected result, so a case states only what
        // differs. An empty function means that the JSON has no effect.
        std::function<void (Settings&)> expectedChanges;
    };

    // A pitch of 2.5 is not an integer, so the fallback -5 is used instead of a rounded value.
    // Mute groups are held between 0 and 32: 40 gives 32 and -3 gives 0. A
    // "marlTargetSampleRateHz" is divided by 100 to get the rate, then clamped: 20000 gives 200,
    // and 1000 gives 10, which is raised to 30. A flat "marlRate" of 120 beats that key.
    const Case cases[] = {
        {"null", 0, [] (Settings&) {}},
        {"{}", 0, [] (Settings&) {}},
        {R"({"pitchSemitones": 30})", 0, [] (Settings& s) { s.pitchSemitones = 24; }},
        {R"({"pitchSemitones": -30})", 0, [] (Settings& s) { s.pitchSemitones = -24; }},
        {R"({})", -5, [] (Settings& s) { s.pitchSemitones = -5; }},
        {"null", -5, [] (Settings& s) { s.pitchSemitones = -5; }},
        {"null", 40, [] (Settings& s) { s.pitchSemitones = 24; }},
        {R"({"pitchSemitones": 2})", -5, [] (Settings& s) { s.pitchSemitones = 2; }},
        {R"({"pitchSemitones": 2.5})", -5, [] (Settings& s) { s.pitchSemitones = -5; }},
        {R"({"adsr": {"attackFraction": 0.6, "decayFraction": 0.6, "releaseFraction": 0.3}})", 0,
         [] (Settings& s) {
             // The fractions add up to 0.6 + 0.6 + 0.3 = 1.5, so each is divided by 1.5, giving
             // 0.4, 0.4 and 0.2. Their proportions stay the same, and the absent levels take their
             // default 1.0.
             s.adsr = {0.4, 1.0, 0.4, 1.0, 0.2};
         }},
        {R"({"adsr": {"attackFraction": -0.5, "attackLevel": 2, "sustainLevel": -1, "releaseFraction": 0.25}})", 0,
         [] (Settings& s) {
             // Each value is clamped to 0 to 1 on its own. The fractions then add up to 0.25,
             // which is below 1, so no scaling follows and the release stays as stored.
             s.adsr = {0.0, 1.0, 0.0, 0.0, 0.25};
         }},
        {R"({"adsr": "soft"})", 0, [] (Settings&) {}},
        {R"({"triggerMode": "oneShot", "loop": {"loopActive": true}})", 0,
         [] (Settings& s)
         {
             // An active loop overrides the stored "oneShot": the sample must be in gate mode to
             // loop.
             s.loop.loopActive = true;
             s.triggerMode = domain::SampleTriggerMode::gate;
         }},
        {R"({"loop": {"mode": "forward"}})", 0,
         [] (Settings& s)
         {
             // The key "mode" with the text "forward" also switches the loop on, but only while
             // "loopActive" is absent. An explicit false wins in the next case, and "pingpong" has
             // no effect.
             s.loop.loopActive = true;
             s.triggerMode = domain::SampleTriggerMode::gate;
         }},
        {R"({"loop": {"mode": "forward", "loopActive": false}})", 0, [] (Settings&) {}},
        {R"({"loop": {"mode": "pingpong"}})", 0, [] (Settings&) {}},
        {R"({"region": {"startNormalized": 0.25, "endNormalized": 0.75}})", 0,
         [] (Settings& s)
         {
             // Loop points that are not stored follow the region: the start takes 0.25, and the
             // end and the release point both take 0.75.
             s.region = {0.25, 0.75};
             s.loop.loopStartNormalized = 0.25;
             s.loop.loopEndNormalized = 0.75;
             s.loop.loopReleaseNormalized = 0.75;
         }},
        {R"({"region": {"startNormalized": -0.5, "endNormalized": 2}, "loop": {"loopStartNormalized": 3,
              "loopEndNormalized": -1, "crossfadeSeconds": -2, "loopReleaseNormalized": 9}})",
         0,
         [] (Settings& s)
         {
             // Region and loop positions are not clamped or put in order, unlike the envelope.
             // Code that uses them must be ready for values outside 0 to 1 and for an end before
             // the start.
             s.region = {-0.5, 2.0};
             s.loop = {false, 3.0, -1.0, -2.0, 9.0};
         }},
        {R"({"triggerMode": "gate"})", 0, [] (Settings& s) { s.triggerMode = domain::SampleTriggerMode::gate; }},
        {R"({"triggerMode": "Gate"})", 0, [] (Settings&) {}},
        {R"({"muteGroup": 40})", 0, [] (Settings& s) { s.muteGroup = 32; }},
        {R"({"muteGroup": -3})", 0, [] (Settings&) {}},
        {R"({"reverse": 1})", 0, [] (Settings& s) { s.reverse = true; }},
        {R"({"voice": {"allocationMode": "monophonic", "maxVoices": 100, "chokeGroup": 3, "channelMode": "monoRight"}})",
         0,
         [] (Settings& s) {
             // A voice limit of 100 is kept as stored, as is 0 in the later case; the reader sets
             // no bounds on it.
             s.voice = {domain::VoiceAllocationMode::monophonic, 100, 3, domain::SampleChannelMode::monoRight};
         }},
        {R"({"voice": {"allocationMode": "Monophonic", "channelMode": "left", "chokeGroup": "3"}})", 0,
         [] (Settings&) {}},
        {R"({"voice": {"channelMode": "mono", "maxVoices": 0}})", 0,
         [] (Settings& s) {
             // No choke group is stored, so it stays unset, which is different from a group number
             // 0. In the case above, the text "3" is not converted and leaves it unset as well.
             s.voice = {domain::VoiceAllocationMode::polyphonic, 0, std::nullopt, domain::SampleChannelMode::mono};
         }},
        {R"({"character": {"activeEngine": "marl"}})", 0,
         [] (Settings& s) { s.character.characterMode = domain::CharacterMode::marl; }},
        {R"({"character": {"characterMode": "clean", "activeEngine": "marl"}})", 0, [] (Settings&) {}},
        {R"({"character": {"characterMode": null, "activeEngine": "ostra"}})", 0,
         [] (Settings& s) { s.character.characterMode = domain::CharacterMode::ostra; }},
        {R"({"character": {"characterMode": "MARL"}})", 0, [] (Settings&) {}},
        {R"({"character": {"marl": {"marlTargetSampleRateHz": 20000}}})", 0,
         [] (Settings& s) { s.character.marlRate = 200; }},
        {R"({"character": {"marl": {"marlTargetSampleRateHz": 3000}}})", 0,
         [] (Settings& s) { s.character.marlRate = 30; }},
        {R"({"character": {"marl": {"marlTargetSampleRateHz": 1000}}})", 0,
         [] (Settings& s) { s.character.marlRate = 30; }},
        {R"({"character": {"marl": {"marlTargetSampleRateHz": "fast"}}})", 0, [] (Settings&) {}},
        {R"({"character": {"marlRate": 120, "marl": {"marlTargetSampleRateHz": 3000}}})", 0,
         [] (Settings& s) { s.character.marlRate = 120; }},
        {R"({"character": {"marlRate": 250}})", 0, [] (Settings& s) { s.character.marlRate = 200; }},
        {R"({"character": {"marlRate": 5}})", 0, [] (Settings& s) { s.character.marlRate = 30; }},
        {R"({"character": {"marlGain": -4, "marlOutput": 500}})", 0,
         [] (Settings& s)
         {
             // Gain and output are limited to 0 to 99. In the next case the flat gain 20 beats the
             // nested 10, values missing from the flat keys come from "marl", and its filter 120
             // is clamped to 99.
             s.character.marlGain = 0;
             s.character.marlOutput = 99;
         }},
        {R"({"character": {"marlGain": 20, "marl": {"rate": 50, "gain": 10, "filter": 120, "aaFilter": 7, "output": 8}}})",
         0,
         [] (Settings& s)
         { s.character = {domain::CharacterMode::clean, 50, 99, 7, 20, 8, domain::OstraRateMode::hifi}; }},
        {R"({"character": {"ostra": {"rateMode": "lofi"}}})", 0,
         [] (Settings& s) { s.character.ostraRate = domain::OstraRateMode::lofi; }},
        {R"({"character": {"ostraRate": "standard", "ostra": {"rateMode": "lofi"}}})", 0,
         [] (Settings& s) { s.character.ostraRate = domain::OstraRateMode::standard; }},
        {R"({"character": {"ostraRate": "LOFI"}})", 0, [] (Settings&) {}},
    };

    for (const auto& testCase : cases)
    {
        Settings expected;
        // The expected pitch starts at 0 whatever the fallback is, so a case with a fallback other
        // than 0 must set the pitch in its changes.
        expected.pitchSemitones = 0;
        testCase.expectedChanges (expected);
        // The JSON text is passed as context, since a failing line number alone would not tell
        // which case went wrong.
        expectSamePlayback (project::readSamplePlayback (parseJson (testCase.json), testCase.fallbackPitch), expected,
                            testCase.json);
    }
}

TEST (PadSourceJson, OstraRateModeTextsAreExact)
{
    // Rate mode texts are matched exactly, case included, and a text that is not recognised gives
    // hifi. Key modes and chop creation modes are read more loosely, ignoring case and outer
    // spaces.
    EXPECT_EQ (project::parseOstraRateMode ("standard"), domain::OstraRateMode::standard);
    EXPECT_EQ (project::parseOstraRateMode ("lofi"), domain::OstraRateMode::lofi);
    EXPECT_EQ (project::parseOstraRateMode ("lofi2"), domain::OstraRateMode::lofi2);
    EXPECT_EQ (project::parseOstraRateMode ("hifi"), domain::OstraRateMode::hifi);
    EXPECT_EQ (project::parseOstraRateMode ("Standard"), domain::OstraRateMode::hifi);
    EXPECT_EQ (project::parseOstraRateMode (""), domain::OstraRateMode::hifi);
}

//==============================================================================
TEST (PadSourceJson, AnalysisReaderKeepsOnlyValidAnalyses)
{
    struct Case
    {
        const char* json;
        // Whether a result is expected at all. When false, the fields below are not compared.
        bool kept;
        // 0.0 stands for no known tempo.
        double bpm;
        // -1 stands for no known key.
        std::int32_t keyRoot;
        domain::KeyMode keyMode;
        float bpmConfidence;
        float keyConfidence;
    };

    // An empty object is a valid analysis made of defaults, whereas null and an array give none. A
    // tempo of 10 or 320.5, a key root of 12 or a version of 0 refuses the whole analysis.
    // Confidences are more forgiving: 3 becomes 1 and -1 becomes 0.
    const Case cases[] = {
        {"{}", true, 0.0, -1, domain::KeyMode::major, 0.0f, 0.0f},
        {R"({"bpm": 10})", false, 0.0, -1, domain::KeyMode::major, 0.0f, 0.0f},
        {R"({"bpm": 320.5})", false, 0.0, -1, domain::KeyMode::major, 0.0f, 0.0f},
        {R"({"bpm": 128.5})", true, 128.5, -1, domain::KeyMode::major, 0.0f, 0.0f},
        {R"({"keyRoot": 4, "keyMode": "MINOR"})", true, 0.0, 4, domain::KeyMode::minor, 0.0f, 0.0f},
        {R"({"keyRoot": 4, "keyMode": " minor "})", true, 0.0, 4, domain::KeyMode::minor, 0.0f, 0.0f},
        {R"({"keyRoot": 12})", false, 0.0, -1, domain::KeyMode::major, 0.0f, 0.0f},
        {R"({"analysisVersion": 0})", false, 0.0, -1, domain::KeyMode::major, 0.0f, 0.0f},
        {R"({"bpmConfidence": 3, "keyConfidence": -1})", true, 0.0, -1, domain::KeyMode::major, 1.0f, 0.0f},
        {"null", false, 0.0, -1, domain::KeyMode::major, 0.0f, 0.0f},
        {"[]", false, 0.0, -1, domain::KeyMode::major, 0.0f, 0.0f},
    };

    for (const auto& testCase : cases)
    {
        const auto analysis = project::readSampleAnalysis (parseJson (testCase.json));
        // A mismatch ends the test here, before an empty optional could be dereferenced below. The
        // check after it skips cases where the absence was expected.
        ASSERT_EQ (analysis.has_value(), testCase.kept) << testCase.json;
        if (! analysis.has_value())
            continue;

        EXPECT_EQ (analysis->bpm, testCase.bpm) << testCase.json;
        EXPECT_EQ (analysis->keyRoot, testCase.keyRoot) << testCase.json;
        EXPECT_EQ (analysis->keyMode, testCase.keyMode) << testCase.json;
        EXPECT_EQ (analysis->bpmConfidence, testCase.bpmConfidence) << testCase.json;
        EXPECT_EQ (analysis->keyConfidence, testCase.keyConfidence) << testCase.json;
    }
}

//==============================================================================
TEST (PadSourceJson, ChopCuesAreNormalisedWhateverTheStoredCountSays)
{
    struct Case
    {
        const char* json;
        // Expected cues in order, without unused entries of the stored positions.
        std::vector<double> cues;
        domain::ChopCreationMode mode;
    };

    // The first case loses 1.0 and -0.1 as out of range, merges the two 0.25 and gains a leading
    // 0.0, leaving three cues where the stored count says 9. The text "0.5" is accepted as a
    // number. An empty array keeps its creation mode, but when the positions are not an array the
    // stored "split" is ignored and the default manual applies.
    const Case cases[] = {
        {R"({"cueCount": 9, "cuePositionsNormalized": [0.5, 0.25, 1.0, -0.1, 0.25]})",
         {0.0, 0.25, 0.5},
         domain::ChopCreationMode::manual},
        {R"({"cuePositionsNormalized": ["0.5", true, null], "creationMode": " Split "})",
         {0.0, 0.5},
         domain::ChopCreationMode::split},
        {R"({"cuePositionsNormalized": [0.5], "creationMode": "DETECT"})",
         {0.0, 0.5},
         domain::ChopCreationMode::detect},
        {R"({"cuePositionsNormalized": [], "creationMode": "split"})", {}, domain::ChopCreationMode::split},
        {R"({"cuePositionsNormalized": 0.5, "creationMode": "split"})", {}, domain::ChopCreationMode::manual},
        {R"({"cuePositionsNormalized": [0.5], "creationMode": "random"})",
         {0.0, 0.5},
         domain::ChopCreationMode::manual},
        {"[0.5]", {}, domain::ChopCreationMode::manual},
    };

    for (const auto& testCase : cases)
    {
        const auto chop = project::readSampleChop (parseJson (testCase.json), 44100);
        // Only the first cueCount positions are cues, so the comparison stops there and leaves the
        // rest of the container aside.
        const std::vector<double> cues (chop.cuePositionsNormalized.begin(),
                                        chop.cuePositionsNormalized.begin() + chop.cueCount);
        EXPECT_EQ (cues, testCase.cues) << testCase.json;
        EXPECT_EQ (chop.creationMode, testCase.mode) << testCase.json;
    }
}

TEST (PadSourceJson, ChopKeepsAtMost64CuesAndLooksAtMost4096Positions)
{
    // The positions run from 0 to 69/70, all in range and 44100 / 70 = 630 samples apart. None is
    // dropped or merged for its value, so the result of 64 comes from the limit alone.
    juce::Array<juce::var> seventy;
    for (int index = 0; index < 70; ++index)
        seventy.add (index / 70.0);
    auto object = std::make_unique<juce::DynamicObject>();
    object->setProperty ("cuePositionsNormalized", seventy);
    // The var takes over the released object and counts references to it, so nothing else needs to
    // delete it.
    EXPECT_EQ (project::readSampleChop (juce::var (object.release()), 44100).cueCount, 64);

    // Positions past the first 4096 are not looked at, even when they are the only usable ones.
    juce::Array<juce::var> late;
    // These fill the first 4096 places with positions that are out of range. The usable 0.5 then
    // sits at index 4096, just past the last one looked at.
    for (int index = 0; index < 4096; ++index)
        late.add (-1.0);
    late.add (0.5);
    auto lateObject = std::make_unique<juce::DynamicObject>();
    lateObject->setProperty ("cuePositionsNormalized", late);
    // Had 0.5 been read, the count would be 2, because a leading 0.0 is added to it.
    EXPECT_EQ (project::readSampleChop (juce::var (lateObject.release()), 44100).cueCount, 0);
}

TEST (PadSourceJson, ChopIsWrittenOnlyWithItsCues)
{
    // A chop without cues gives a void value and not an empty object.
    EXPECT_TRUE (project::writeSampleChop (domain::SampleChop{}).isVoid());

    auto chop = domain::normalizeChopCuePositions ({0.0, 0.5}, 1000);
    chop.creationMode = domain::ChopCreationMode::split;
    EXPECT_EQ (qo::test::jsonText (project::writeSampleChop (chop)),
               R"({"cueCount": 2, "cuePositionsNormalized": [0.0, 0.5], "creationMode": "split"})");
}

//==============================================================================
TEST (PadSourceJson, SampleReaderFindsTheAssetNestedOrFlatAndTheMetadataUnderEitherKey)
{
    // The asset's keys stand directly in the source here. The content hash is not taken from this
    // flat form, and a missing display name becomes "AUDIO SAMPLE".
    const auto flat = project::readAudioSampleSource (
        parseJson (R"({"kind": "audioSample", "assetId": "a1", "packageRelativeAssetPath": "assets/a1.wav",
                       "fileExtension": "wav", "contentHash": "ignored"})"),
        0);
    ASSERT_TRUE (flat.has_value());
    EXPECT_EQ (flat->asset, (domain::AudioAssetReference{"a1", "assets/a1.wav", "AUDIO SAMPLE", "wav", ""}));
    // With no "playback" object the settings are the plain defaults.
    EXPECT_EQ (flat->playback, domain::SamplePlaybackSettings{});
    EXPECT_FALSE (flat->analysis.has_value());

    // A nested "asset" wins over flat keys that are just as complete. Because "metadata" is null,
    // the reader goes on to "audioMetadata".
    const auto nested =
        project::readAudioSampleSource (parseJson (R"({"assetId": "flat", "packageRelativeAssetPath": "assets/flat.wav",
                       "asset": {"assetId": "n", "packageRelativeAssetPath": "assets/n.wav", "contentHash": "h"},
                       "metadata": null,
                       "audioMetadata": {"sampleRate": 44100, "numChannels": 2, "lengthInSamples": 88200.0,
                                         "durationSeconds": 2.0}})"),
                                        0);
    ASSERT_TRUE (nested.has_value());
    EXPECT_EQ (nested->asset, (domain::AudioAssetReference{"n", "assets/n.wav", "AUDIO SAMPLE", "", "h"}));
    // The length is stored as 88200.0 and still accepted as a whole number of samples, although
    // other integer fields, such as the pitch, refuse fractional notation.
    EXPECT_EQ (nested->metadata, (domain::AudioSampleMetadata{44100.0, 2, 88200, 2.0}));

    // When both metadata keys hold objects, "metadata" is used: 48000 and not 44100.
    const auto metadataWins =
        project::readAudioSampleSource (parseJson (R"({"asset": {"assetId": "n", "packageRelativeAssetPath": "p"},
                       "metadata": {"sampleRate": 48000.0}, "audioMetadata": {"sampleRate": 44100}})"),
                                        0);
    ASSERT_TRUE (metadataWins.has_value());
    EXPECT_EQ (metadataWins->metadata.sampleRate, 48000.0);
}

TEST (PadSourceJson, SampleWithoutAssetIdOrPathIsNoSample)
{
    // Id and path are both required, so one without the other gives no sample. In the last object
    // "asset" is text, which sends the reader to the flat keys, and there the id is the number 5
    // and is not turned into text.
    for (const auto* json : {R"({"kind": "audioSample"})", R"({"asset": {"assetId": "a"}})",
                             R"({"asset": {"packageRelativeAssetPath": "assets/a.wav"}})",
                             R"({"asset": {"assetId": "", "packageRelativeAssetPath": "assets/a.wav"}})",
                             R"({"asset": "a", "assetId": 5, "packageRelativeAssetPath": "p"})", "null"})
        EXPECT_FALSE (project::readAudioSampleSource (parseJson (json), 0).has_value()) << json;
}

//==============================================================================
TEST (PadSourceJson, PadSourceReaderFollowsTheKindAndTheLegacyPadKeys)
{
    struct Case
    {
        const char* padJson;
        domain::PadTrackSourceKind kind;
        // Compared only when a sample was read; for other kinds it is left at 0.
        std::int32_t pitch;
    };

    // A "source" object decides alone, so kind "empty" wins even beside a complete legacy sample.
    // Without it, "state" and "audioSampleSource" are used together. Kinds are matched with their
    // case, and an unknown kind or a sample without id or path gives an empty pad. The pad's own
    // pitch of -5 fills in for a sample without one but gives way to a stored 2.
    const Case cases[] = {
        {R"({"source": {"kind": "audioSample"}})", domain::PadTrackSourceKind::empty, 0},
        {R"({"source": {"kind": "empty", "assetId": "a", "packageRelativeAssetPath": "p"}})",
         domain::PadTrackSourceKind::empty, 0},
        {R"({"source": {"kind": "AudioSample", "assetId": "a", "packageRelativeAssetPath": "p"}})",
         domain::PadTrackSourceKind::empty, 0},
        {R"({"source": {"kind": "audioSample", "assetId": "a", "packageRelativeAssetPath": "p"}})",
         domain::PadTrackSourceKind::audioSample, 0},
        {R"({"pitchSemitones": -5, "source": {"kind": "audioSample", "assetId": "a", "packageRelativeAssetPath": "p"}})",
         domain::PadTrackSourceKind::audioSample, -5},
        {R"({"pitchSemitones": -5, "source": {"kind": "audioSample", "assetId": "a", "packageRelativeAssetPath": "p",
              "playback": {"pitchSemitones": 2}}})",
         domain::PadTrackSourceKind::audioSample, 2},
        {R"({"pitchSemitones": -5, "state": "audioSample",
              "audioSampleSource": {"assetId": "a", "packageRelativeAssetPath": "p"}})",
         domain::PadTrackSourceKind::audioSample, -5},
        {R"({"state": "audioSample", "audioSampleSource": {"assetId": "a"}})", domain::PadTrackSourceKind::empty, 0},
        {R"({"state": "audioSample", "source": {"kind": "empty"},
              "audioSampleSource": {"assetId": "a", "packageRelativeAssetPath": "p"}})",
         domain::PadTrackSourceKind::empty, 0},
        {R"({"state": "empty", "audioSampleSource": {"assetId": "a", "packageRelativeAssetPath": "p"}})",
         domain::PadTrackSourceKind::empty, 0},
        {R"({"source": {"kind": "midiInstrument"}})", domain::PadTrackSourceKind::midiInstrument, 0},
        {R"({"source": {"kind": "instrumentPlugin"}})", domain::PadTrackSourceKind::instrumentPlugin, 0},
        {R"({"source": {"kind": "somethingNew"}})", domain::PadTrackSourceKind::empty, 0},
        {R"({})", domain::PadTrackSourceKind::empty, 0},
    };

    for (const auto& testCase : cases)
    {
        const auto source = project::readPadTrackSource (parseJson (testCase.padJson));
        EXPECT_EQ (source.kind, testCase.kind) << testCase.padJson;
        if (source.audioSample.has_value())
        {
            EXPECT_EQ (source.audioSample->playback.pitchSemitones, testCase.pitch) << testCase.padJson;
        }
    }
}

TEST (PadSourceJson, MidiInstrumentReaderClampsRootNoteAndLatency)
{
    struct Case
    {
        const char* json;
        domain::MidiInstrumentSource expected;
    };

    // Expected values are listed as output identifier, output name, root note, first input
    // channel, input name and latency. The root note is held between 36 and 96 and the latency
    // between 0 and 100, so 20 gives 36 and 250 gives 100. The first input channel is not clamped:
    // -40 is kept, and -1 is its default.
    const Case cases[] = {
        {"null", {}},
        {R"({"rootNoteMidi": 20, "latencyCompensationMs": 250})", {"", "", 36, -1, "", 100}},
        {R"({"rootNoteMidi": 100, "latencyCompensationMs": -5})", {"", "", 96, -1, "", 0}},
        {R"({"midiOutputIdentifier": "out-1", "midiOutputName": "Synth", "audioInputFirstChannel": 7,
              "audioInputName": "In 7-8", "latencyCompensationMs": 12})",
         {"out-1", "Synth", 60, 7, "In 7-8", 12}},
        {R"({"audioInputFirstChannel": -40})", {"", "", 60, -40, "", 0}},
    };

    for (const auto& testCase : cases)
        EXPECT_EQ (project::readMidiInstrumentSource (parseJson (testCase.json)), testCase.expected) << testCase.json;

    // The same object nested in a pad goes through the same limits, so both ways of reading agree.
    const auto source = project::readPadTrackSource (parseJson (R"({"source": {"kind": "midiInstrument",
        "midiInstrument": {"rootNoteMidi": 20, "latencyCompensationMs": 250}}})"));
    ASSERT_TRUE (source.midiInstrument.has_value());
    EXPECT_EQ (source.midiInstrument->rootNoteMidi, 36);
    EXPECT_EQ (source.midiInstrument->latencyCompensationMs, 100);
}

TEST (PadSourceJson, InstrumentPadWithIncompletePluginLoadsWithoutPluginAndWritesOnlyItsKind)
{
    // The plug-in has no identifier and is therefore incomplete. The pad still keeps its kind, so
    // it remains an instrument pad that has no plug-in loaded.
    const auto source = project::readPadTrackSource (
        parseJson (R"({"source": {"kind": "instrumentPlugin", "plugin": {"name": "Keys", "formatName": "VST3"}}})"));

    const domain::PadTrack pad (domain::PadTrackId::fromGroupAndPad (1, 1), 1, "KEYS", domain::PadTrackNameMode::custom,
                                source, {}, {}, {});
    EXPECT_EQ (pad.sourceKind(), domain::PadTrackSourceKind::instrumentPlugin);
    EXPECT_FALSE (pad.instrumentPlugin().has_value());

    // No "plugin" key is written for the missing plug-in. The short form is still readable and
    // gives the same kind again.
    EXPECT_EQ (qo::test::jsonText (project::writePadTrackSource (pad.source())), R"({"kind": "instrumentPlugin"})");
}

TEST (PadSourceJson, EachSourceKindIsWrittenWithItsOwnPartAndReadBack)
{
    domain::ExternalPluginInsertState plugin;
    plugin.name = "Keys";
    plugin.formatName = "VST3";
    plugin.identifier = "VST3-Keys";
    // The shared id must be set here. Without it the reader would generate a new one for this
    // complete plug-in, and the comparison at the end would fail.
    plugin.sharedInstanceId = "00000000000000000000000000000001";

    // Root note 48 and latency 10 lie inside the reader's limits, so they come back unchanged.
    const domain::MidiInstrumentSource midi{"out", "Synth", 48, 2, "In 3-4", 10};

    // The first entry is a default source, which stands for an empty pad and is written with its
    // kind alone.
    const domain::PadTrackSource sources[] = {
        {},
        domain::PadTrackSource::fromAudioSample (richSample()),
        domain::PadTrackSource::fromInstrumentPlugin (plugin),
        domain::PadTrackSource::fromMidiInstrument (midi),
    };
    // Entry by entry these belong to the sources above, so a source added there needs its key list
    // at the same index here.
    const std::vector<std::string> expectedKeys[] = {
        {"kind"},
        {"kind", "asset", "metadata", "playback", "analysis", "chop"},
        {"kind", "plugin"},
        {"kind", "midiInstrument"},
    };

    for (size_t index = 0; index < std::size (sources); ++index)
    {
        const auto value = project::writePadTrackSource (sources[index]);
        EXPECT_EQ (keysOf (value), expectedKeys[index]);

        // The writer gives just the source, but the reader expects the pad around it, so the value
        // is put under "source" first.
        auto pad = std::make_unique<juce::DynamicObject>();
        // Going through text and parsing it again also tests number formatting and key spelling,
        // which passing the var on directly would not.
        pad->setProperty ("source", parseJson (qo::test::jsonText (value)));
        EXPECT_EQ (project::readPadTrackSource (juce::var (pad.release())), sources[index]) << index;
    }
}
