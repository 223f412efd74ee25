/*
 * Each test prepares inserts on an in-process host whose test plug-ins stand in for real ones, and
 * runs a buffer of ones through them to hear which gain took effect. The saved state travels as
 * base64 text in the plug-in's description, both into a new instance and back out of a running
 * one. The host's ledger and the captured log show which calls were made and with what settings.
 */
#include "desktop/plugins/PluginRuntimeLog.h"
#include "tests/desktop/plugins/InProcessPluginHost.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

// Turning a saved plug-in state into an instance: the description when the plug-in is not in
// the known list, saved data that does not decode or that the plug-in refuses, capture.

using namespace qo::desktop;
using namespace qo::desktop::test;

namespace
{

// The state is the float's raw bytes in JUCE's own base64 form, which starts with the byte count
// and a dot. A gain of four bytes therefore begins with "4.".
std::string gainState (float gain)
{
    return juce::MemoryBlock (&gain, sizeof (gain)).toBase64Encoding().toStdString();
}

// The input is 1.0 throughout, so the returned sample is the gain itself. It stays 1.0 when no
// plug-in has processed the buffer.
float processedBy (InProcessPluginHost& host, const std::string& id)
{
    auto buffer = filledBuffer (2, 512, 1.0f);
    host->processInsert (0, 0, id, buffer);
    return buffer.getSample (0, 0);
}
} // namespace

TEST (DesktopExternalPluginHostCreation, APluginMissingFromTheKnownListLoadsFromItsSavedFields)
{
    InProcessPluginHost host;
    // The fields get values that differ from one another, so a field copied into the wrong place
    // would show in the comparison.
    auto plugin = testPlugin ("Test Gain");
    plugin.descriptiveName = "Gain, described";
    plugin.manufacturerName = "Maker";
    plugin.category = "Fx";
    plugin.version = "2.5";
    plugin.uniqueId = 1234;
    plugin.deprecatedUid = 99;

    ASSERT_TRUE (host->prepareInsert (0, 0, "insert-a", plugin, 1, 48000.0, 512, 2));

    const auto& description = host.lastDescription;
    EXPECT_EQ (description.name, "Test Gain");
    EXPECT_EQ (description.descriptiveName, "Gain, described");
    EXPECT_EQ (description.pluginFormatName, "VST3");
    EXPECT_EQ (description.fileOrIdentifier, "/test/TestGain.vst3");
    EXPECT_EQ (description.manufacturerName, "Maker");
    EXPECT_EQ (description.category, "Fx");
    EXPECT_EQ (description.version, "2.5");
    EXPECT_EQ (description.uniqueId, 1234);
    EXPECT_EQ (description.deprecatedUid, 99);
}

TEST (DesktopExternalPluginHostCreation, SavedDataIsRestoredSkippedWhenItDoesNotDecodeAndRefusalsFailTheLoad)
{
    struct Case
    {
        const char* kind;
        std::string state;
        bool loads;
        float heard;
        const char* logLine;
        const char* status;
    };

    // The first state decodes and sets the gain to 0.25. "12345" lacks the count and dot that JUCE
    // expects, so the restore is skipped and the plug-in still loads at its gain of 1.0. The third
    // state decodes as well, but the plug-in throws while restoring it, so the load fails and the
    // buffer comes out unchanged.
    const Case cases[] = {
        {"Test Gain", gainState (0.25f), true, 0.25f, "setStateInformation done plugin=Test Gain", "PLUGIN READY"},
        {"Test Gain", "12345", true, 1.0f, "setStateInformation skipped invalid-base64 plugin=Test Gain",
         "PLUGIN READY"},
        {"Test Restore Throws", gainState (0.25f), false, 1.0f,
         "setStateInformation exception plugin=Test Restore Throws message=restore refused",
         "PLUGIN STATE RESTORE FAILED: restore refused"},
    };

    for (const auto& c : cases)
    {
        // A new host and log for each case keep the status and lines of one from answering for the
        // next. The log is opened before the load so that it catches the restore.
        InProcessPluginHost host;
        const qo::test::LogCapture log (qo::desktop::pluginRuntimeLogPrefix);
        auto plugin = testPlugin (c.kind);
        plugin.stateBase64 = c.state;

        EXPECT_EQ (host->prepareInsert (0, 0, "insert-a", plugin, 1, 48000.0, 512, 2), c.loads) << c.state;
        EXPECT_FLOAT_EQ (processedBy (host, "insert-a"), c.heard) << c.state;
        EXPECT_TRUE (log.lines().contains (juce::String (qo::desktop::pluginRuntimeLogPrefix) + c.logLine)) << c.state;
        EXPECT_EQ (host->getStatus ("insert-a")->message, c.status) << c.state;
    }
}

TEST (DesktopExternalPluginHostCreation, ACapturedStateGivesANewInstanceTheSameSound)
{
    InProcessPluginHost host;
    ASSERT_TRUE (host.prepare ("insert-a", "Test Gain"));
    // The gain is changed on the instance itself, past the host, so the capture can find 0.3 only
    // by asking the plug-in for its current state.
    dynamic_cast<TestPluginInstance&> (*host.ledger.latest).gain = 0.3f;

    const auto captured = host->captureInsertState ("insert-a");
    ASSERT_TRUE (captured.isValid());
    EXPECT_EQ (captured.name, "Test Gain");
    EXPECT_EQ (captured.stateBase64.str(), gainState (0.3f));
    EXPECT_TRUE (juce::String (captured.stateBase64.str()).startsWith ("4."));

    // The captured state goes into a second slot under another id, so the sound checked below
    // comes from a newly made instance.
    ASSERT_TRUE (host->prepareInsert (0, 1, "insert-b", captured, 1, 48000.0, 512, 2));
    auto buffer = filledBuffer (2, 512, 1.0f);
    host->processInsert (0, 1, "insert-b", buffer);
    EXPECT_FLOAT_EQ (buffer.getSample (0, 0), 0.3f);

    // Nothing held under an id: an empty state.
    EXPECT_FALSE (host->captureInsertState ("insert-none").isValid());
}

TEST (DesktopExternalPluginHostCreation, PrimingUsesTheLastPreparationSettings)
{
    InProcessPluginHost host;
    const qo::test::LogCapture log (qo::desktop::pluginRuntimeLogPrefix);

    // Nothing has been prepared on this host yet, so priming falls back to 44100 Hz, blocks of 512
    // and two channels each way.
    EXPECT_EQ (host->primeInsert ("insert-p", testPlugin ("Test Gain")),
               (ExternalPluginLoadResult{true, "PLUGIN READY"}));
    EXPECT_EQ (host.ledger.events.back(), "prepare Test Gain 44100.0 512 2/2");
    EXPECT_TRUE (log.lines().contains (juce::String (qo::desktop::pluginRuntimeLogPrefix) +
                                       "prime done effect=insert-p loaded=1 message=PLUGIN READY"));

    // Preparing another insert at 96000 Hz, 128 samples and one channel replaces the settings, and
    // the next priming takes them over although its own id was never prepared.
    ASSERT_TRUE (host.prepare ("insert-a", "Test Gain", 0, 96000.0, 128, 1));
    EXPECT_TRUE (host->primeInsert ("insert-q", testPlugin ("Test Gain")).loaded);
    EXPECT_EQ (host.ledger.events.back(), "prepare Test Gain 96000.0 128 1/1");

    EXPECT_EQ (host->reprepareAfterEditorInit ("insert-q"),
               (ExternalPluginLoadResult{true, "PLUGIN READY AFTER EDITOR INIT"}));
    EXPECT_EQ (host.ledger.events.back(), "prepare Test Gain 96000.0 128 1/1");
    // An id without a slot gives a failed result with its own message, and no instance is made for
    // it.
    EXPECT_EQ (host->reprepareAfterEditorInit ("insert-none"),
               (ExternalPluginLoadResult{false, "NO EXTERNAL PLUGIN SLOT"}));
}
