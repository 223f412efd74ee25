/*
 * Runs each tool by name with raw JSON text and compares refusals, answers and side effects with
 * fixed values. The shared test host supplies two ways in: `call` hands back a tool's answer, and
 * `refusal` its error text, or "<accepted>" when there was none. The host also logs undo steps,
 * transport presses and metronome arguments, so a test clears a log before a part it judges alone.
 * State carries over within a test: a real edit raises the model generation and sets the old value
 * that the next signature step is named from.
 */
#include "desktop/mcp/tools/transport/TransportTools.h"

#include "tests/audio/support/FakeAudioDevice.h"
#include "tests/desktop/mcp/McpToolTestHost.h"
#include "tests/support/RealtimeAllocationGuard.h"

#include <gtest/gtest.h>

// The transport, tempo, signature and metronome tools: the order of their checks, their exact
// texts, the one undo step of each edit and the answers read back from the engine.

namespace qo::desktop
{
namespace
{
    using Calls = std::vector<std::string>;

    class TransportToolsTest : public qo::test::McpToolTestHost
    {
    };

    TEST_F (TransportToolsTest, TempoArgumentsAreCheckedBeforeAnythingChanges)
    {
        struct Case
        {
            const char* arguments;
            std::string refusal;
        };

        // A null bpm counts as present but not a number, so it gets another text than the empty
        // object. The last case is wrong twice: "x" is no number and 7 is not the session's
        // generation 0. The stale text wins, so the generation is compared before bpm is judged.
        const Case cases[] = {
            {R"({"bpm": 29.9})", "bpm must be between 30 and 320"},
            {R"({"bpm": 320.5})", "bpm must be between 30 and 320"},
            {R"({"bpm": "120"})", "bpm must be a number"},
            {R"({"bpm": null})", "bpm must be a number"},
            {R"({})", "Missing required argument: bpm"},
            {R"({"bpm": 140, "expectedGeneration": "5"})", "expectedGeneration must be an integer"},
            {R"({"bpm": "x", "expectedGeneration": 7})", qo::test::staleGenerationRefusal (0)},
        };

        for (const auto& c : cases)
            EXPECT_EQ (refusal ("qo_set_tempo", c.arguments), c.refusal) << c.arguments;

        // A new engine runs at 120, so these checks show that the refusals above left the engine,
        // the generation and the undo log untouched.
        EXPECT_EQ (engine.getTempoBpm(), 120.0);
        EXPECT_EQ (session.getModelGeneration(), 0);
        EXPECT_TRUE (steps.calls.empty());
    }

    TEST_F (TransportToolsTest, TempoAtTheUpperBoundIsOneStepAndTheNextGeneration)
    {
        const auto before = session.getModelGeneration();
        const auto answer = call ("qo_set_tempo", R"({"bpm": 320})");

        // The expected generation is spliced in from the reading before the call, so exactly one
        // advance is asked for whatever the starting value. 320 is sent as an integer and comes
        // back as 320.0, because the tempo is a floating-point value.
        EXPECT_EQ (qo::test::oneLineJson (answer),
                   R"({"ok": true, "modelGeneration": )" + juce::String (before + 1) + R"(, "tempoBpm": 320.0})");
        EXPECT_EQ (steps.calls, (Calls{"begin Change TEMPO", "commit"}));
        EXPECT_EQ (session.getProject().tempo(), 320.0);

        // The same tempo again: the same answer, no new generation, and still the step asked for.
        steps.calls.clear();
        const auto again = call ("qo_set_tempo", R"({"bpm": 320})");
        EXPECT_EQ (again["tempoBpm"], answer["tempoBpm"]);
        EXPECT_EQ (again["modelGeneration"], answer["modelGeneration"]);
        EXPECT_EQ (steps.calls, (Calls{"begin Change TEMPO", "commit"}));

        // The lower bound is inclusive too: 30 passes where 29.9 was refused.
        EXPECT_EQ (refusal ("qo_set_tempo", R"({"bpm": 30})"), "<accepted>");
    }

    TEST_F (TransportToolsTest, TheGenerationGuardIgnoresNullTruncatesFractionsAndRefusesAStaleOne)
    {
        advanceGenerationTo (12);
        const auto tempo = engine.getTempoBpm();

        EXPECT_EQ (refusal ("qo_set_tempo", R"({"bpm": 140, "expectedGeneration": 11})"),
                   qo::test::staleGenerationRefusal (12));
        EXPECT_EQ (engine.getTempoBpm(), tempo) << "nothing changed";
        EXPECT_EQ (session.getModelGeneration(), 12);
        EXPECT_TRUE (steps.calls.empty());

        // 12.7 is cut to 12 and matches the current generation; rounded to 13 it would be refused.
        // The null in the next call has to mean "no guard", since read as 0 it could not match a
        // generation that has already reached 12.
        EXPECT_EQ (refusal ("qo_set_tempo", R"({"bpm": 140, "expectedGeneration": 12.7})"), "<accepted>");
        EXPECT_EQ (refusal ("qo_set_tempo", R"({"bpm": 141, "expectedGeneration": null})"), "<accepted>");
        EXPECT_EQ (engine.getTempoBpm(), 141.0);
    }

    TEST_F (TransportToolsTest, SignatureNamesTheStepFromTheOldAndNewValuesAndReadsThemBack)
    {
        const auto answer = call ("qo_set_signature", R"({"numerator": 6, "denominator": 8})");

        // The session starts at 4/4. The old pair has to be taken before the new one is stored,
        // otherwise the name would read 6/8 on both sides.
        EXPECT_EQ (steps.calls, (Calls{"begin Change SIGNATURE 4/4 to 6/8", "commit"}));
        EXPECT_EQ (qo::test::oneLineJson (answer),
                   R"({"ok": true, "modelGeneration": 1, "signatureNumerator": 6, "signatureDenominator": 8, )"
                   R"("signature": "6/8"})");

        struct Case
        {
            const char* arguments;
            const char* refusal;
        };

        // 17/8 and 3/0 are missing from the list of signatures as well, yet they get the range
        // text, so the ranges are checked before the list. 2/4 passes both ranges and fails at the
        // list. A boolean is refused rather than read as 1.
        const Case cases[] = {
            {R"({"numerator": 2, "denominator": 4})", "signature must be 4/4, 3/4, 7/8, 5/4, or 6/8"},
            {R"({"numerator": 17, "denominator": 8})", "numerator must be between 1 and 16"},
            {R"({"numerator": 3, "denominator": 0})", "denominator must be between 1 and 16"},
            {R"({"numerator": true, "denominator": 4})", "numerator must be an integer"},
            {R"({"denominator": 4})", "Missing required argument: numerator"},
        };

        steps.calls.clear();
        for (const auto& c : cases)
            EXPECT_EQ (refusal ("qo_set_signature", c.arguments), c.refusal) << c.arguments;

        EXPECT_TRUE (steps.calls.empty());
        EXPECT_EQ (engine.getSignatureNumerator(), 6);

        // A fraction truncates: 3.9/4.2 is 3/4.
        EXPECT_EQ (call ("qo_set_signature", R"({"numerator": 3.9, "denominator": 4.2})")["signature"], "3/4");
        // The log was cleared before the refused cases and they added nothing, so this pair
        // belongs to the 3/4 call alone. Its old value, 6/8, shows again that no refused signature
        // was stored.
        EXPECT_EQ (steps.calls, (Calls{"begin Change SIGNATURE 6/8 to 3/4", "commit"}));
    }

    TEST_F (TransportToolsTest, TransportActionsAreComparedExactlyAndPressTheFooterButtons)
    {
        // Case and surrounding space both count, and the word is quoted back untrimmed, hence the
        // two spaces before "stop". The number 5 is turned into text and fails as an unknown word,
        // not as a wrong type the way a bad bpm does.
        EXPECT_EQ (refusal ("qo_transport", R"({"action": "Play"})"), "Unknown action: Play");
        EXPECT_EQ (refusal ("qo_transport", R"({"action": " stop"})"), "Unknown action:  stop");
        EXPECT_EQ (refusal ("qo_transport", R"({"action": 5})"), "Unknown action: 5");
        EXPECT_EQ (refusal ("qo_transport", R"({})"), "Missing required argument: action");
        EXPECT_TRUE (transportCalls.empty());

        // The temporary string that holds the JSON lives until the end of the full expression, so
        // the raw pointer stays valid for the whole call.
        for (const auto* action : {"play", "pause", "stop", "record_arm", "panic"})
            call ("qo_transport", (juce::String (R"({"action": ")") + action + "\"}").toRawUTF8());

        EXPECT_EQ (transportCalls, (Calls{"play", "pause", "stop", "record_arm", "panic"}));
        EXPECT_TRUE (steps.calls.empty()) << "the transport is no project edit";

        const auto answer = call ("qo_transport", R"({"action": "stop"})");
        EXPECT_EQ (answer["ok"], juce::var (true));
        EXPECT_EQ (answer["modelGeneration"], juce::var (session.getModelGeneration()));

        // Joining the names pins both the set of keys and their order, so an added, dropped or
        // moved property fails here.
        juce::StringArray keys;
        for (const auto& property : answer["transport"].getDynamicObject()->getProperties())
            keys.add (property.name.toString());
        EXPECT_EQ (keys.joinIntoString (","), "status,isSequencerPlaying,playheadTick,playbackPatternId,"
                                              "signatureNumerator,signatureDenominator,signature,activePlaybackTarget");
    }

    TEST_F (TransportToolsTest, PlayWhileTheEngineAlreadyPlaysPressesNothing)
    {
        qo::test::FakeAudioDevice device{48000.0, 480, 2};
        qo::test::CallbackBuffers outputs{2, 480};
        engine.audioDeviceAboutToStart (&device);
        engine.play();
        {
            // One block of 480 frames, 10 ms at 48 kHz, is rendered after `play`. The braces end
            // `rendering` before the tool is called, so the tool's own work does not run under it.
            qo::test::ScopedRealtimeThread rendering;
            qo::test::runDeviceCallback (engine, nullptr, outputs, 480);
        }
        // Stops the test if the engine is idle, because there the play action does press the
        // button and the checks below would say nothing about the case meant here.
        ASSERT_TRUE (engine.isPlaying());

        const auto answer = call ("qo_transport", R"({"action": "play"})");

        EXPECT_TRUE (transportCalls.empty());
        EXPECT_EQ (answer["transport"]["isSequencerPlaying"], juce::var (true));
        // The device and its buffers are locals and go before the engine, which belongs to the
        // fixture, so the engine is told to stop while they still exist.
        engine.audioDeviceStopped();
    }

    TEST_F (TransportToolsTest, MissingTransportHooksAreSkippedSilently)
    {
        auto hooks = recordingHooks();
        // One hook is emptied in an otherwise full set, so "pause" is still a known action. The
        // tool has to test the hook before calling it, and it accepts the call instead of
        // reporting the gap.
        hooks.transportPause = nullptr;
        useHooks (std::move (hooks));

        EXPECT_EQ (refusal ("qo_transport", R"({"action": "pause"})"), "<accepted>");
        EXPECT_TRUE (transportCalls.empty());
    }

    TEST_F (TransportToolsTest, MetronomeChecksTheGenerationThenTheHostAndTurnsARefusalIntoAToolError)
    {
        advanceGenerationTo (2);
        // This is the reply the recording hook gives to the next calls. The tool looks at its `ok`
        // value, and on false raises the `error` text as its own refusal.
        metronomeAnswer = qo::test::parseToolArguments (
            R"({"ok": false, "error": "division must be one of 1/4, 1/8, 1/16", "modelGeneration": 2})");

        EXPECT_EQ (refusal ("qo_set_metronome", R"({"division": "1/2", "barAccent": 0.5})"),
                   "division must be one of 1/4, 1/8, 1/16");
        ASSERT_EQ (metronomeArguments.size(), 1u);
        EXPECT_EQ (qo::test::oneLineJson (metronomeArguments[0]), R"({"division": "1/2", "barAccent": 0.5})")
            << "the controller reads the arguments as sent";

        // A refusal without an `error` text falls back to a fixed sentence, so the caller does not
        // get an empty message.
        metronomeAnswer = qo::test::parseToolArguments (R"({"ok": false})");
        EXPECT_EQ (refusal ("qo_set_metronome", R"({})"), "Metronome settings were rejected");

        // A successful reply is passed on as it is: the 1 comes from this prepared reply and not
        // from the 1.7 that was sent.
        metronomeAnswer = qo::test::parseToolArguments (R"({"ok": true, "type": "PLAY + REC", "barAccent": 1})");
        EXPECT_EQ (qo::test::oneLineJson (call ("qo_set_metronome", R"({"type": "play_rec", "barAccent": 1.7})")),
                   R"({"ok": true, "type": "PLAY + REC", "barAccent": 1})");

        metronomeArguments.clear();
        EXPECT_EQ (refusal ("qo_set_metronome", R"({"expectedGeneration": 1})"), qo::test::staleGenerationRefusal (2));
        EXPECT_TRUE (metronomeArguments.empty()) << "the generation comes before the host";
        EXPECT_TRUE (steps.calls.empty()) << "settings are no project edit";

        auto hooks = recordingHooks();
        hooks.setMetronomeSettings = nullptr;
        useHooks (std::move (hooks));
        // Both refusals fit this call, and the stale generation still comes first. Without an
        // expected generation the empty hook is reported, whereas an empty transport hook is
        // skipped.
        EXPECT_EQ (refusal ("qo_set_metronome", R"({"expectedGeneration": 1})"), qo::test::staleGenerationRefusal (2));
        EXPECT_EQ (refusal ("qo_set_metronome", R"({})"), "Metronome settings are not available in this host");
    }

} // namespace
} // namespace qo::desktop
