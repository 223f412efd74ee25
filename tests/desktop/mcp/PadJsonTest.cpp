/*
 * Puts sources and inserts on pads of a new eight-group project and reads each pad back through
 * padToJson. The fixture owns the session, so every test starts from an untouched project. Edits
 * go through the session or the pad's own track, and the following read must show them at once.
 * Small helpers supply a plug-in and a sample with known values, which the expected texts repeat.
 */
#include "desktop/mcp/PadJson.h"
#include "domain/ProjectFactory.h"
#include "tests/desktop/mcp/McpToolArgumentsTestSupport.h"

#include <gtest/gtest.h>

// One pad in full as the pad reader shows it: its address, which source part it shows, its
// mixer channel and the inserts that play.

namespace qo::desktop
{
namespace
{
    domain::ExternalPluginInsertState instrumentPlugin()
    {
        domain::ExternalPluginInsertState plugin;
        plugin.name = "Keys";
        plugin.formatName = "VST3";
        plugin.identifier = "keys-1";
        return plugin;
    }

    // The values differ from the defaults where the expected JSON has to prove that they were
    // carried over. cueCount is 2, so only positions 0 and 1 are listed: position 0 keeps its
    // default 0.0, position 1 is 0.5, and the 0.9 at position 2 must not appear.
    domain::AudioSampleSource sineSample()
    {
        domain::AudioSampleSource sample;
        sample.asset.displayName = "SINE";
        sample.metadata.lengthInSamples = 48000;
        sample.metadata.numChannels = 2;
        sample.playback.triggerMode = domain::SampleTriggerMode::gate;
        sample.playback.pitchSemitones = -3;
        sample.playback.region = {0.25, 0.75};
        sample.chop.cueCount = 2;
        sample.chop.cuePositionsNormalized[1] = 0.5;
        sample.chop.cuePositionsNormalized[2] = 0.9;
        return sample;
    }

    struct PadJsonTest : ::testing::Test
    {
        // Reads the pad afresh on each call, so a test sees the edits it made just before.
        juce::var pad (int group, int padNumber) { return padToJson (session, group, padNumber); }
        // Takes the same 1-based numbers as pad(), so an edit and the read after it address the
        // same pad.
        domain::PadTrackId idOf (int group, int padNumber)
        {
            return domain::PadTrackId::fromGroupAndPad (static_cast<std::uint16_t> (group),
                                                        static_cast<std::uint16_t> (padNumber));
        }

        runtime::ProjectSession session{domain::makeNewProjectWithEightGroups()};
    };

    TEST_F (PadJsonTest, TheAddressReadsBackWithItsGlobalIndexAndAMissingPadIsRefused)
    {
        // The global index counts from 0 over groups of 16 pads: (group - 1) * 16 + pad - 1. Group
        // 1 pad 1 gives 0, and group 8 pad 16 gives 7 * 16 + 15 = 127, the last one.
        EXPECT_EQ (qo::test::oneLineJson (pad (1, 1)),
                   R"({"ok": true, "modelGeneration": 0, "groupIndex": 1, "padIndex": 1, "globalPadIndex": 0, )"
                   R"("name": "EMPTY", "hasSample": false, "hasInstrument": false, "hasMidiInstrument": false, )"
                   R"("sourceKind": "empty", "mix": {"levelDecibels": 0.0, "pan": 0.0, "sendALevel": 0.0, )"
                   R"("sendBLevel": 0.0, "muted": false, "soloed": false}, "insertEffectCount": 0})");
        EXPECT_EQ (static_cast<int> (pad (8, 16)["globalPadIndex"]), 127);
        // Group 9 is one past the eight groups of the project, and the message repeats the numbers
        // as the caller gave them.
        EXPECT_EQ (qo::test::toolRefusal ([&] { pad (9, 1); }), "No pad at groupIndex 9, padIndex 1");
    }

    TEST_F (PadJsonTest, ASampleIsShownBeforeAnInstrumentPartThePadAlsoKeeps)
    {
        // The source starts as a sample and then gets a plug-in as well, so one pad holds both
        // parts.
        auto source = domain::PadTrackSource::fromAudioSample (sineSample());
        source.plugin = instrumentPlugin();
        ASSERT_TRUE (session.setPadSource (idOf (2, 3), source));

        const auto json = pad (2, 3);

        EXPECT_EQ (json["sourceKind"].toString(), "audioSample");
        EXPECT_TRUE (static_cast<bool> (json["hasSample"]));
        EXPECT_TRUE (static_cast<bool> (json["hasInstrument"]));
        // Both "has" flags are true, but only the part named by sourceKind is written out in full.
        // A reader must therefore not expect an "instrument" object just because hasInstrument is
        // true.
        EXPECT_FALSE (json.hasProperty ("instrument"));
        EXPECT_EQ (
            qo::test::oneLineJson (json["sample"]),
            R"({"displayName": "SINE", "lengthInSamples": 48000, "numChannels": 2, "triggerMode": "gate", )"
            R"("pitchSemitones": -3, "reverse": false, "muteGroup": 0, )"
            R"("region": {"startNormalized": 0.25, "endNormalized": 0.75}, )"
            R"("adsr": {"attackFraction": 0.0, "attackLevel": 1.0, "decayFraction": 0.0, "sustainLevel": 1.0, )"
            R"("releaseFraction": 0.0}, "loop": {"active": false, "startNormalized": 0.0, "endNormalized": 1.0}, )"
            R"("analysis": {"analyzed": false}, "chopCuesNormalized": [0.0, 0.5]})");
    }

    TEST_F (PadJsonTest, AnInstrumentOrAMidiInstrumentIsShownWhenThereIsNoSample)
    {
        ASSERT_TRUE (
            session.setPadSource (idOf (1, 2), domain::PadTrackSource::fromInstrumentPlugin (instrumentPlugin())));
        // Root note, input channel and latency are not set, so the expected text also fixes their
        // defaults. The input channel -1 stands for no audio input and goes with hasAudioInput
        // false.
        domain::MidiInstrumentSource midi;
        midi.midiOutputIdentifier = "out-7";
        midi.midiOutputName = "Synth";
        ASSERT_TRUE (session.setPadSource (idOf (1, 3), domain::PadTrackSource::fromMidiInstrument (midi)));

        const auto plugin = pad (1, 2);
        const auto external = pad (1, 3);

        EXPECT_EQ (plugin["sourceKind"].toString(), "instrumentPlugin");
        EXPECT_EQ (plugin["instrument"]["identifier"].toString(), "keys-1");
        EXPECT_FALSE (plugin.hasProperty ("sample"));
        EXPECT_EQ (external["sourceKind"].toString(), "midiInstrument");
        EXPECT_EQ (qo::test::oneLineJson (external["midiInstrument"]),
                   R"({"midiOutputIdentifier": "out-7", "midiOutputName": "Synth", "rootNoteMidi": 60, )"
                   R"("audioInputFirstChannel": -1, "audioInputName": "", "latencyCompensationMs": 0, )"
                   R"("hasMidiOutput": true, "hasAudioInput": false})");
    }

    TEST_F (PadJsonTest, OnlyInsertsThatAreNotBypassedCount)
    {
        // Two inserts are in the chain and one of them is bypassed, so a count of 1 shows that
        // bypassed ones are skipped.
        auto bypassed = domain::makeInternalInsertEffect (domain::InsertEffectType::delay);
        bypassed.bypassed = true;
        // The chain is set on the track itself, and the pointer is asserted first because the next
        // step goes through it.
        auto* padTrack = session.findPadTrack (idOf (1, 1));
        ASSERT_NE (padTrack, nullptr);
        ASSERT_TRUE (
            padTrack->setInsertChain ({domain::makeInternalInsertEffect (domain::InsertEffectType::reverb), bypassed}));

        EXPECT_EQ (static_cast<int> (pad (1, 1)["insertEffectCount"]), 1);
    }

} // namespace
} // namespace qo::desktop
