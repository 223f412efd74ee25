/*
 * Checks the OSTRA import from the XML text up to the finished project. Tests of the reader change
 * attributes in a fixture, turn it into text and compare the resulting state, including defaults,
 * clamps and the messages of refused documents. Others call the row decoder and the effect mapping
 * directly. The last one runs a complete import and follows samples, trims, pitch, inserts and
 * mute groups into the pads.
 */
#include "project/ForeignProjectImport.h"
#include "project/foreign/OstraBase64.h"
#include "project/foreign/OstraInsertMapping.h"
#include "project/foreign/OstraProjectReader.h"

#include "tests/project/foreign/ForeignImportTestSupport.h"
#include "tests/project/support/ForeignProjectFixtures.h"

#include <gtest/gtest.h>

namespace qo::project
{
namespace
{
    namespace fixtures = qo::test::foreign;
    using test::CleanImportFolders;

    // Returns the message of the error, or an empty string when the text is read without one, so a
    // comparison with an expected message also fails if nothing was thrown. Exceptions not derived
    // from std::runtime_error pass through and fail the test.
    std::string failureOf (const juce::String& text)
    {
        try
        {
            readOstraProjectStateFromText (text);
        }
        catch (const std::runtime_error& error)
        {
            return error.what();
        }

        return {};
    }

    // Slots count from 1, as in the "ostra-pad-5" ids, while the fixture's pads count from 0:
    // pads[12] is slot 13, found at groups()[1], padTracks()[4]. A bank fills eight pads of its
    // group. Slot 0 is not valid, as its index would be negative before the cast.
    const domain::PadTrack& padSlot (const ProjectOperationOutcome& outcome, int slot)
    {
        return outcome.project.groups()[(size_t)((slot - 1) / 8)].padTracks()[(size_t)((slot - 1) % 8)];
    }

    TEST (OstraProject, ThirtyTwoPadsAloneReadWithEveryDefault)
    {
        fixtures::OstraFixture ostra;
        const auto state = readOstraProjectStateFromText (ostra.text());

        EXPECT_DOUBLE_EQ (state.bpm, 120.0);
        EXPECT_EQ (state.pads.size(), 32u);
        EXPECT_TRUE (state.patternSlots.empty());
        EXPECT_TRUE (state.songEntries.empty());
        EXPECT_EQ (state.bankChoke, (std::array<bool, 4>{}));
        EXPECT_EQ (state.pads[0].page.slotTypes, (std::array<std::int32_t, 6>{0, 1, 2, 3, 4, 5}));
        // Pads, banks and the master each start from their own slot layout, so a default cannot be
        // shared between the kinds of page.
        EXPECT_EQ (state.bankPages[2].slotTypes, (std::array<std::int32_t, 6>{6, 3, 4, 8, 9, 10}));
        EXPECT_EQ (state.masterPage.slotTypes, (std::array<std::int32_t, 6>{7, 6, 3, 8, 9, 10}));
        EXPECT_EQ (state.pads[3].page.controls, ostraNeutralControls());

        ostra.pads.push_back ({});
        EXPECT_EQ (readOstraProjectStateFromText (ostra.text()).pads.size(), 32u) << "a 33rd pad is counted only";
        // Goes from 33 pads to 31, one short of the minimum. Too many pads are tolerated, too few
        // are an error.
        ostra.pads.resize (31);
        EXPECT_EQ (failureOf (ostra.text()), "OSTRA project must contain 32 pad slots.");
    }

    TEST (OstraProject, AttributesAreReadWithTheirDefaultsAndClamps)
    {
        fixtures::OstraFixture ostra;
        ostra.params = {{"manualBpm", "400"}, {"other", "90"}};
        // Several attributes compete here. pitchControl and timeControl win over the general page
        // controls, so control 0 is 1.3 held at 1.0 and not 0.2. The insert effect is enabled with
        // type 7, so its effectControl of 0.8 replaces the 0.1 in control 7. Slot types are held
        // within 0 to 19.
        ostra.pads[0] = {{"pitchControl", "1.3"},   {"effectPageControl0", "0.2"}, {"insertEffectType", "7"},
                         {"effectEnabled", "1"},    {"effectControl", "0.8"},      {"effectPageControl7", "0.1"},
                         {"effectSlotType0", "-2"}, {"effectSlotType5", "25"},     {"lengthInSamples", "4000"},
                         {"timeControl", "0.3"}};
        // Without insertEffectType the type is taken from effectType. The effect is not enabled,
        // so its 0.8 must not reach a page control.
        ostra.pads[1] = {{"effectType", "14"}, {"effectControl", "0.8"}, {"effectPageControl7", "0.1"}};
        // Step counts are held within 1 to 64 and swing within 50 to 75 percent; the two slots try
        // both ends.
        ostra.withPatternSlot (0, {}, {{"patternSwingPercent", "30"}});
        ostra.withPatternSlot (100, {}, {{"patternSwingPercent", "90"}});
        // Pairs of pattern index and repeat count. Repeats are raised to at least 1, but the
        // negative index is kept as it is, so code using the state has to expect one.
        ostra.songEntries = {{5, 0}, {-2, -3}, {1, 4}};
        // Bank C is index 2 in the state. A switch counts as on for 0.5 too, and the enabled
        // effect of type 6 writes its control, held at 1, into control 6.
        ostra.uiState = {{"bankCChokeEnabled", "0.5"}, {"bankCEffectType", "6"}, {"bankCEffectEnabled", "1"},
                         {"bankCEffectControl", "2"},  {"bankCSlotType1", "12"}, {"masterControl19", "-4"}};

        const auto state = readOstraProjectStateFromText (ostra.text());

        EXPECT_DOUBLE_EQ (state.bpm, 320.0);
        const auto& first = state.pads[0];
        EXPECT_FLOAT_EQ (first.page.controls[0], 1.0f);
        EXPECT_FLOAT_EQ (first.page.controls[1], 0.3f);
        EXPECT_FLOAT_EQ (first.page.controls[7], 0.8f);
        EXPECT_EQ (first.page.slotTypes[0], 0);
        EXPECT_EQ (first.page.slotTypes[5], 19);
        // No trimEndSample is given, so the end of the trim is the length of the sample.
        EXPECT_EQ (first.trimEndSample, 4000);
        EXPECT_EQ (state.pads[1].page.insertEffectType, 14);
        EXPECT_FLOAT_EQ (state.pads[1].page.controls[7], 0.1f) << "a legacy effect that is off changes nothing";
        EXPECT_EQ (state.patternSlots[0].stepCount, 1);
        EXPECT_EQ (state.patternSlots[0].swingPercent, 50);
        EXPECT_EQ (state.patternSlots[1].stepCount, 64);
        EXPECT_EQ (state.patternSlots[1].swingPercent, 75);
        ASSERT_EQ (state.songEntries.size(), 3u);
        EXPECT_EQ (state.songEntries[0].songRepeatCount, 1);
        EXPECT_EQ (state.songEntries[1].songPatternIndex, -2);
        EXPECT_EQ (state.songEntries[1].songRepeatCount, 1);
        EXPECT_EQ (state.songEntries[2].songRepeatCount, 4);
        EXPECT_EQ (state.bankChoke, (std::array<bool, 4>{false, false, true, false}));
        EXPECT_EQ (state.bankPages[2].insertEffectType, 6);
        EXPECT_FLOAT_EQ (state.bankPages[2].controls[6], 1.0f);
        EXPECT_EQ (state.bankPages[2].slotTypes[1], 12);
        EXPECT_FLOAT_EQ (state.masterPage.controls[19], 0.0f);

        ostra.params = {{"manualBpm", "5"}};
        EXPECT_DOUBLE_EQ (readOstraProjectStateFromText (ostra.text()).bpm, 20.0);
        ostra.params.clear();
        // Values that are not finite give the default instead of a limit: an infinite gain becomes
        // 0 dB, not the loudest level allowed.
        ostra.pads[0] = {{"pitchControl", "nan"}, {"gainDb", "inf"}};
        EXPECT_DOUBLE_EQ (readOstraProjectStateFromText (ostra.text()).pads[0].pitchControl, 0.5);
        EXPECT_DOUBLE_EQ (readOstraProjectStateFromText (ostra.text()).pads[0].gainDb, 0.0);
    }

    TEST (OstraProject, RowsDecodeNeverBeyondWhatTheirCharactersCarry)
    {
        // Gives back the bytes along with the result, so that a refused row can also be shown to
        // leave the output empty.
        const auto row = [] (const char* text)
        {
            std::vector<std::uint8_t> bytes;
            const bool decoded = decodeOstraBase64 (text, bytes);
            return std::make_pair (decoded, bytes);
        };

        const std::string sample = "\x01\x00\xff\x7f\x80";
        std::vector<std::uint8_t> expected (sample.begin(), sample.end());
        EXPECT_EQ (row (fixtures::ostraBase64 (sample).toRawUTF8()), std::make_pair (true, expected));
        // The number before the dot is the claimed size, and each character after it carries 6
        // bits. Two characters hold 12 bits, which is one whole byte whatever size is claimed.
        EXPECT_EQ (row ("2000000000.AB").second.size(), 1u);
        EXPECT_EQ (row ("3.AB").second.size(), 1u);
        // A negative size yields no bytes, even though the characters could carry some.
        EXPECT_EQ (row ("-4.ABCDEF").second.size(), 0u);
        EXPECT_FALSE (row ("ABCDEF").first);
        EXPECT_TRUE (row ("ABCDEF").second.empty());

        // A row that JUCE would decode to 2 GB costs a byte.
        fixtures::OstraFixture ostra;
        ostra.patternSlots.push_back ({{"patternRowMask0", "2000000000.AB"}, {"patternRowPans3", "no dot"}});
        const auto state = readOstraProjectStateFromText (ostra.text());
        EXPECT_EQ (state.patternSlots[0].rowMask[0].size(), 1u);
        // A row that cannot be decoded ends up empty and does not fail the document.
        EXPECT_TRUE (state.patternSlots[0].rowPans[3].empty());
    }

    TEST (OstraProject, DocumentsThatCouldReachOutsideOrExplodeAreRefused)
    {
        test::ScratchFolder scratch;
        // The file really exists, so the refusal below cannot be the result of an entity that
        // failed to load.
        test::writeBytes (scratch.child ("secret.txt"), "secret");
        const auto text = fixtures::OstraFixture().text();
        // Cuts off the XML declaration, because the cases put a declaration or a doctype of their
        // own in front.
        const auto body = text.fromFirstOccurrenceOf ("?>", false, false);

        // Two kinds of excess: one nests 100000 levels deep, which would cost a recursive parser a
        // stack frame per level, and the other is flat but has 400000 elements.
        std::string deep, tiny = "<OSTRAState>";

        for (int i = 0; i < 100000; ++i)
            deep += "<a>";

        for (int i = 0; i < 400000; ++i)
            tiny += "<a/>";

        const std::pair<const char*, juce::String> cases[] = {
            {"external entity", "<?xml version=\"1.0\"?><!DOCTYPE OSTRAState [<!ENTITY x SYSTEM \"" +
                                    scratch.child ("secret.txt").getFullPathName() + "\">]>" +
                                    body.replace ("<Pads>", "<Pads>&x;")},
            {"lower-case doctype", "<!doctype OSTRAState>" + body},
            {"deep", "<OSTRAState>" + juce::String (deep)},
            {"not XML", "OSTRA"},
            {"other root", "<Other/>"},
        };

        for (const auto& [name, document] : cases)
            EXPECT_EQ (failureOf (document), "Selected file is not an OSTRA project.") << name;

        // This document is well formed once closed and its root is right, so only its size is left
        // to object to, and that has a message of its own.
        EXPECT_EQ (failureOf (juce::String (tiny + "</OSTRAState>")), "OSTRA project is too large to import.");
        EXPECT_EQ (failureOf ("<OSTRAState/>"), "OSTRA project is missing ProjectState.");
    }

    TEST (OstraProject, EffectControlsMapOntoInsertParameters)
    {
        domain::InsertChain chain;
        // An effect at its neutral value adds nothing, and that value depends on the type: 0.5 for
        // type 1, the upper end for type 3, where 1.2 counts as fully open. Type 0 is pitch and
        // adds nothing at any value.
        EXPECT_FALSE (appendOstraInsert (chain, 1, 0.5f, "neutral", 120.0));
        EXPECT_FALSE (appendOstraInsert (chain, 0, 0.9f, "pitch is never an insert", 120.0));
        EXPECT_FALSE (appendOstraInsert (chain, 3, 1.2f, "open filter", 120.0));
        EXPECT_TRUE (appendOstraInsert (chain, 1, 0.9f, "ostra-pad-5-slot-2", 120.0));
        // Also shows that the three refused calls left the chain untouched.
        ASSERT_EQ (chain.size(), 1u);
        EXPECT_EQ (chain[0].type, domain::InsertEffectType::reverb);
        EXPECT_NEAR (chain[0].params[0], 0.693333f, 1e-5f);
        EXPECT_FLOAT_EQ (chain[0].params[1], 0.9f);
        EXPECT_FLOAT_EQ (chain[0].params[3], 1.0f);

        // At 120 bpm a beat lasts 0.5 seconds; control 0 gives an eighth of it, 0.0625, and
        // control 1 the whole beat.
        EXPECT_FLOAT_EQ (ostraTempoSyncedDelayTime (0.0f, 120.0, 1.0), 0.0625f);
        EXPECT_FLOAT_EQ (ostraTempoSyncedDelayTime (1.0f, 120.0, 1.0), 0.5f);
        // A beat at 40 bpm would be 1.5 seconds and comes out as 1. At 320 bpm it would be 0.1875
        // and comes out as 0.2. The 0.0625 above shows that this lower limit does not apply to the
        // final delay time.
        EXPECT_FLOAT_EQ (ostraTempoSyncedDelayTime (1.0f, 40.0, 1.0), 1.0f);
        EXPECT_FLOAT_EQ (ostraTempoSyncedDelayTime (1.0f, 320.0, 1.0), 0.2f);
        EXPECT_FLOAT_EQ (mapOstraEffectControl (2, 1.0f, 120.0)[1], 0.5f);

        OstraEffectPage bank (OstraEffectPage::Kind::bank);
        bank.controls[6] = 0.5f;
        bank.enabled = true;
        // Type 6 already sits in the first slot of a bank page, so the enabled effect must not be
        // added a second time.
        bank.insertEffectType = 6;
        const auto one = buildOstraPageInsertChain (bank, "ostra-group-2", 120.0);
        ASSERT_EQ (one.size(), 1u);
        EXPECT_EQ (one[0].id, "ostra-group-2-slot-1");

        // No slot of a bank page holds type 7, so it gets an insert of its own after those of the
        // slots. Without this its setting would be lost.
        bank.insertEffectType = 7;
        bank.control = 0.3f;
        const auto two = buildOstraPageInsertChain (bank, "ostra-group-2", 120.0);
        ASSERT_EQ (two.size(), 2u);
        EXPECT_EQ (two[1].id, "ostra-group-2-legacy");
        EXPECT_EQ (two[1].type, domain::InsertEffectType::limit);

        // Type 0 means no such effect even while enabled stays true, which leaves just the insert
        // from slot 1.
        bank.insertEffectType = 0;
        EXPECT_EQ (buildOstraPageInsertChain (bank, "ostra-group-2", 120.0).size(), 1u);
        EXPECT_TRUE (buildOstraPadInsertChain (OstraEffectPage{}, "ostra-pad-1", 120.0).empty());
    }

    TEST (OstraProject, PadsBecomeSampledPadsWithTheirInsertsAndMuteGroups)
    {
        CleanImportFolders folders;
        fixtures::OstraFixture ostra;
        // Equal names test how assets are shared: the first two samples also match in length and
        // use one file, while the third is shorter and needs its own, "Kick-2.wav".
        ostra.withSample (0, "Kick", 4000).withSample (1, "Kick", 4000).withSample (2, "Kick", 3000);
        ostra.pads[0].push_back ({"trimStartSample", "1000"});
        ostra.pads[0].push_back ({"trimEndSample", "3000"});
        ostra.pads[0].push_back ({"pitchControl", "0.75"});
        ostra.pads[0].push_back ({"qualityMode", "7"});
        ostra.pads[0].push_back ({"gainDb", "-200"});
        // The start lies after the end, so the trim is ignored and the whole sample plays.
        ostra.pads[1].push_back ({"trimStartSample", "3000"});
        ostra.pads[1].push_back ({"trimEndSample", "1000"});
        // Type 11 in a slot changes the pitch of the pad and does not become an insert.
        ostra.pads[1].push_back ({"effectSlotType2", "11"});
        ostra.pads[1].push_back ({"effectPageControl11", "0.25"});
        ostra.pads[1].push_back ({"channelMode", "0"});
        ostra.pads[1].push_back ({"directionMode", "1"});
        ostra.withSample (4, "", 4410).withSample (12, "Hat: open/closed", 4410).withSample (20, "Ride", 4410);
        ostra.pads[4].push_back ({"effectPageControl1", "0.9"});
        // A pad with data but a length of 0 counts as empty, and then its effect setting must not
        // create an insert either.
        ostra.pads[5] = {{"lengthInSamples", "0"},
                         {"embeddedSampleData", fixtures::ostraBase64 ("x")},
                         {"effectPageControl1", "0.9"}};
        ostra.uiState = {{"bankBChokeEnabled", "1"}, {"bankCChokeEnabled", "1"}};

        const auto outcome = importOstraProject (ostra.writeTo (folders.scratch.child ("Pads.ostra")));

        ASSERT_TRUE (outcome.succeeded) << outcome.message;
        // The names come in byte order, which puts "Kick-2.wav" before "Kick.wav". Colon and slash
        // turn into dashes, and the nameless sample is called after its slot.
        EXPECT_EQ (test::assetNames (outcome.packageDirectory),
                   (std::vector<std::string>{"Hat- open-closed.wav", "Kick-2.wav", "Kick.wav", "Ride.wav",
                                             "ostra-pad-5.wav"}));
        EXPECT_TRUE (outcome.project.activePlaybackTarget().isSong());

        const auto first = padSlot (outcome, 1).audioSampleSource();
        const auto second = padSlot (outcome, 2).audioSampleSource();
        ASSERT_TRUE (first.has_value() && second.has_value());
        EXPECT_EQ (first->asset.packageRelativeAssetPath, "assets/Kick.wav");
        EXPECT_EQ (second->asset, first->asset);
        EXPECT_EQ (padSlot (outcome, 3).audioSampleSource()->asset.packageRelativeAssetPath, "assets/Kick-2.wav");
        // Trim positions are divided by the length: 1000 / 4000 and 3000 / 4000.
        EXPECT_EQ (first->playback.region, (domain::SampleRegion{0.25, 0.75}));
        EXPECT_EQ (second->playback.region, domain::SampleRegion{});
        // Both results fit 24 semitones spread over the control range with 0.5 as the centre:
        // (0.75 - 0.5) * 24 is 6 and (0.25 - 0.5) * 24 is -6.
        EXPECT_EQ (first->playback.pitchSemitones, 6);
        EXPECT_EQ (second->playback.pitchSemitones, -6);
        EXPECT_EQ (first->playback.character.characterMode, domain::CharacterMode::ostra);
        // The quality mode 7 in the file is not a known one and falls back to the standard rate.
        EXPECT_EQ (first->playback.character.ostraRate, domain::OstraRateMode::standard);
        EXPECT_EQ (first->playback.voice.channelMode, domain::SampleChannelMode::stereo);
        EXPECT_EQ (second->playback.voice.channelMode, domain::SampleChannelMode::mono);
        EXPECT_TRUE (second->playback.reverse);
        // The metadata describes the whole sample, not the trimmed part, so it still has 4000
        // frames.
        EXPECT_EQ (first->metadata, (domain::AudioSampleMetadata{44100.0, 2, 4000, 4000 / 44100.0}));
        EXPECT_DOUBLE_EQ (padSlot (outcome, 1).mix().levelDecibels, -96.0);

        // Chokes on banks B and C: mute groups 0, 1, 2, 0.
        EXPECT_EQ (padSlot (outcome, 1).audioSampleSource()->playback.muteGroup, 0);
        // Groups are numbered in the order of the banks that choke, not by bank: B is the second
        // bank but gets group 1.
        EXPECT_EQ (padSlot (outcome, 13).audioSampleSource()->playback.muteGroup, 1);
        EXPECT_EQ (padSlot (outcome, 21).audioSampleSource()->playback.muteGroup, 2);

        const auto& reverbPad = padSlot (outcome, 5);
        ASSERT_EQ (reverbPad.insertChain().size(), 1u);
        EXPECT_EQ (reverbPad.insertChain()[0].id, "ostra-pad-5-slot-2");
        EXPECT_EQ (reverbPad.insertChain()[0].type, domain::InsertEffectType::reverb);
        EXPECT_NEAR (reverbPad.insertChain()[0].params[0], 0.693333f, 1e-5f);
        EXPECT_EQ (reverbPad.audioSampleSource()->asset.displayName, "ostra-pad-5");
        EXPECT_FALSE (padSlot (outcome, 6).audioSampleSource().has_value());
        EXPECT_TRUE (padSlot (outcome, 6).insertChain().empty());
        EXPECT_TRUE (padSlot (outcome, 2).insertChain().empty()) << "free pitch is never an insert";
    }

} // namespace
} // namespace qo::project
