/*
 * Runs the plug-in host against built VST3 plug-ins and checks the sound, the captured state, the
 * latency, the probe results and the editor. The fixture prepares inserts through prepare(), sends
 * a constant signal through them with processed() and counts probe children from the log with
 * probeStarts(). Settings and probe exchange files live under one temporary folder for each test.
 * The last test adds a second host whose probe is answered in the test, to reach code that the
 * real probe would keep the plug-in from.
 */
#include "desktop/plugins/DesktopExternalPluginHost.h"
#include "desktop/plugins/DesktopExternalPluginHostImpl.h"
#include "desktop/plugins/PluginEditorWindow.h"
#include "desktop/plugins/PluginRuntimeLog.h"
#include "desktop/settings/DesktopSettingsStore.h"
#include "tests/desktop/plugins/PluginFixtures.h"
#include "tests/support/LogCapture.h"
#include "ui/theme/ThemeSettings.h"

#include <gtest/gtest.h>

// The host with the real VST3 fixtures: every load probed first by the application's probe
// child, passed verdicts remembered, the plug-in then run in this program.

using namespace qo::desktop;
using namespace qo::desktop::test;

namespace desktop_external_plugin_host_fixtures_test
{

// Member order matters: exchangeRoot is built from root, and host comes last so that it is
// destroyed before the properties and theme it was given.
struct HostWithFixtures : ::testing::Test
{
    void SetUp() override
    {
        // Skipping returns from SetUp() before host exists. GoogleTest still calls TearDown(),
        // where resetting an empty pointer does nothing.
        if (const auto why = whyPluginFixturesAreMissing(); why.isNotEmpty())
            GTEST_SKIP() << why;

        gain = scanFixture (installFixture (gainFixtureBundle, "QoGainFixture"));
        ASSERT_TRUE (gain.isValid());

        DesktopSettingsStore::configure (properties, root.getChildFile ("QO Studio"));
        exchangeRoot.createDirectory();
        DesktopExternalPluginHostOptions options;
        // The probe child is the application's own executable, so these tests need it built as
        // well as the fixtures.
        options.childExecutable = qo::test::findApplicationExecutable();
        options.probeExchangeRoot = exchangeRoot;
        host = std::make_unique<DesktopExternalPluginHost> (properties, theme, std::move (options));
    }

    void TearDown() override
    {
        // The host goes first because it was given properties. The settings file is closed before
        // its folder is deleted, as closing may still write to it.
        host.reset();
        properties.closeFiles();
        root.deleteRecursively();
    }

    // Position tells apart inserts that are alive together; processed() must be given the same id
    // and position as the prepare() before it. A changed block size counts as other settings for
    // the probe.
    bool prepare (const std::string& id, const qo::domain::ExternalPluginInsertState& plugin, int block = 512,
                  int position = 0)
    {
        return host->prepareInsert (0, position, id, plugin, 1, 48000.0, block, 2);
    }

    // The input is 1.0 throughout, so the returned sample equals the gain applied. An insert that
    // does not process gives back 1.0. The sample comes from the second channel, well inside the
    // block.
    float processed (const std::string& id, int position = 0)
    {
        auto buffer = juce::AudioBuffer<float> (2, 512);

        for (int channel = 0; channel < 2; ++channel)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (channel), 1.0f, 512);

        host->processInsert (0, position, id, buffer);
        return buffer.getSample (1, 200);
    }

    // Each probe child logs one start line, so this counts children. The capture must exist before
    // the first prepare() that should be counted.
    int probeStarts (const qo::test::LogCapture& log) const
    {
        return log.countStartingWith (juce::String (qo::desktop::pluginRuntimeLogPrefix) + "probe worker start");
    }

    juce::File root = juce::File::createTempFile ("host-fixtures");
    juce::File exchangeRoot = root.getChildFile ("exchange");
    juce::ApplicationProperties properties;
    qo::ui::ThemeSettings theme;
    qo::domain::ExternalPluginInsertState gain;
    std::unique_ptr<DesktopExternalPluginHost> host;
};
} // namespace desktop_external_plugin_host_fixtures_test

using namespace desktop_external_plugin_host_fixtures_test;

TEST_F (HostWithFixtures, TheGainFixtureAtHalfGainHalvesTheSignal)
{
    const qo::test::LogCapture log (qo::desktop::pluginRuntimeLogPrefix);
    auto half = gain;
    half.stateBase64 = gainFixtureStateAt (gain, 0.5f);
    // Stops here if no state could be made: without one, a wrong level further down would point at
    // the host instead of the fixture.
    ASSERT_FALSE (half.stateBase64.empty());

    ASSERT_TRUE (prepare ("insert-g", half));
    EXPECT_FLOAT_EQ (processed ("insert-g"), 0.5f);
    EXPECT_TRUE (log.lines().contains (juce::String (qo::desktop::pluginRuntimeLogPrefix) +
                                       "probe worker done plugin=QoGainFixture debugger=0"));
    EXPECT_TRUE (
        log.lines().contains (juce::String (qo::desktop::pluginRuntimeLogPrefix) + "prepare done effect=insert-g"));
    // The probe's exchange files must be gone once the verdict has been read.
    EXPECT_EQ (exchangeRoot.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);

    // Its state as the host captures it, "N." and the encoded bytes, gives a new instance the
    // same sound.
    const auto captured = host->captureInsertState ("insert-g");
    ASSERT_TRUE (captured.isValid());
    EXPECT_TRUE (juce::String (captured.stateBase64.str()).matchesWildcard ("*.*", false));
    EXPECT_TRUE (juce::String (captured.stateBase64.str())
                     .upToFirstOccurrenceOf (".", false, false)
                     .containsOnly ("0123456789"));
    // Uses another id and position, so the sound comes from a new instance restored from the
    // captured state and not from the first one.
    ASSERT_TRUE (prepare ("insert-h", captured, 512, 1));
    EXPECT_FLOAT_EQ (processed ("insert-h", 1), 0.5f);
}

// The count of children goes 1, 2, 4: three prepares with equal settings share one, a block of 256
// needs another, and two refused attempts take one each because refusals are not remembered.
TEST_F (HostWithFixtures, PassedVerdictsAreRememberedPerSettingsAndRefusalsAreProbedAgain)
{
    const qo::test::LogCapture log (qo::desktop::pluginRuntimeLogPrefix);

    ASSERT_TRUE (prepare ("insert-a", gain));
    ASSERT_TRUE (prepare ("insert-a", gain));
    ASSERT_TRUE (prepare ("insert-b", gain, 512, 1));
    EXPECT_EQ (probeStarts (log), 1) << "the same plug-in, settings and state: one child";
    EXPECT_TRUE (log.lines().joinIntoString ("\n").contains ("rate=48000.0 block=512 inputs=2 outputs=2"));

    ASSERT_TRUE (prepare ("insert-a", gain, 256));
    EXPECT_EQ (probeStarts (log), 2) << "another block size: another child";

    auto mono = gain;
    // Only the file differs from the gain fixture: the same bundle installed under a name that
    // makes it keep one channel, hence 1/1 against the expected 2/2.
    mono.fileOrIdentifier = installFixture (gainFixtureBundle, "QoGainMonoOnly").getFullPathName().toStdString();

    for (int attempt = 0; attempt < 2; ++attempt)
    {
        EXPECT_FALSE (prepare ("insert-m", mono, 512, 2));
        EXPECT_EQ (host->getStatus ("insert-m"),
                   (ExternalPluginLoadResult{false, "PLUGIN PROBE FAILED: LAYOUT-MISMATCH expected 2/2 got 1/1"}));
    }

    EXPECT_EQ (probeStarts (log), 4) << "a refusal is probed again";
    // A refused insert leaves the signal as it was, so the constant 1.0 comes back unchanged.
    EXPECT_FLOAT_EQ (processed ("insert-m", 2), 1.0f);
    EXPECT_EQ (exchangeRoot.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}

TEST_F (HostWithFixtures, TheFixturesLatencyParameterBumpsTheLatencyGeneration)
{
    const qo::test::LogCapture log (qo::desktop::pluginRuntimeLogPrefix);
    ASSERT_TRUE (prepare ("insert-a", gain));
    // Read after the first insert is ready, so that only what the second one does can move the
    // number.
    const auto before = host->getLatencyGeneration();
    EXPECT_EQ (host->getInsertLatencySamples (0, 0, "insert-a"), 0);

    auto delayed = gain;
    // Full gain with a latency of 64 samples, carried in the state, so the host learns of it while
    // preparing the insert.
    delayed.stateBase64 = gainFixtureStateAt (gain, 1.0f, 64);
    ASSERT_TRUE (prepare ("insert-b", delayed, 512, 1));

    EXPECT_EQ (host->getInsertLatencySamples (0, 1, "insert-b"), 64);
    // Exactly one step up: the delayed insert's change from 0 to 64 is reported once.
    EXPECT_EQ (host->getLatencyGeneration(), before + 1);
    EXPECT_TRUE (log.lines().contains (juce::String (qo::desktop::pluginRuntimeLogPrefix) +
                                       "latency effect=insert-b samples=64"));
}

TEST_F (HostWithFixtures, TheSineFixtureSoundsAfterANoteOnAndABlockRenderedInPiecesSoundsAsAWhole)
{
    const auto sine = scanFixture (installFixture (sineFixtureBundle, "QoSineFixture"));
    ASSERT_TRUE (sine.isValid());

    // Two instances of the synth under two keys play the same note: one renders the block in
    // one call, the other in the pieces the engine makes between its events.
    for (const auto* key : {"pad-instrument:whole", "pad-instrument:pieces"})
    {
        host->prepareInstrument (key, sine, 48000.0, 512, 2);
        ASSERT_EQ (host->getStatus (key), (ExternalPluginLoadResult{true, "PLUGIN READY"})) << key;
    }

    juce::AudioBuffer<float> whole (2, 512);
    juce::AudioBuffer<float> pieces (2, 512);
    whole.clear();
    pieces.clear();
    // Only the whole instance renders this silent block. The two must still match sample for
    // sample later, so the tone has to start from the note-on and not from the time already
    // rendered.
    host->processInstrument ("pad-instrument:whole", whole, 0, 512);
    EXPECT_EQ (whole.getMagnitude (0, 512), 0.0f) << "silent before a note-on";

    // The note is sent in the first block only. The two later blocks check that it holds and that
    // its phase carries on across block borders.
    for (int block = 0; block < 3; ++block)
    {
        if (block == 0)
        {
            host->instrumentNoteOn ("pad-instrument:whole", 69, 127, 1);
            host->instrumentNoteOn ("pad-instrument:pieces", 69, 127, 1);
        }

        // Instruments add to what the buffer holds, so without clearing, each block would be
        // summed onto the last one.
        whole.clear();
        pieces.clear();
        host->processInstrument ("pad-instrument:whole", whole, 0, 512);

        // The pieces cover the block without gap or overlap: 100 + 1 + 411 = 512. The single frame
        // is the smallest piece that can occur.
        for (const auto& [start, count] : {std::pair{0, 100}, std::pair{100, 1}, std::pair{101, 411}})
            host->processInstrument ("pad-instrument:pieces", pieces, start, count);

        EXPECT_NEAR (whole.getMagnitude (0, 512), 0.5f, 0.01f) << block;

        for (int i = 0; i < 512; ++i)
            ASSERT_FLOAT_EQ (pieces.getSample (1, i), whole.getSample (1, i)) << "block " << block << " frame " << i;
    }
}

TEST_F (HostWithFixtures, TheFixtureWhoseEditorThrowsIsRefusedByItsProbeAndShownWithTheGenericEditorInProcess)
{
    auto throwing = gain;
    throwing.fileOrIdentifier =
        installFixture (gainFixtureBundle, "QoGainThrowInEditor").getFullPathName().toStdString();
    // The same request goes to both hosts, so the different outcomes come from how each one
    // probes.
    const auto show = [&throwing] (DesktopExternalPluginHost& onHost)
    {
        return onHost.showEditorForInsert (
            "insert-t", throwing, false, [] (bool) { return true; }, [] { return true; });
    };

    // The probe child asks for the editor too, so the plug-in never loads through it.
    EXPECT_EQ (show (*host),
               (ExternalPluginLoadResult{false, "PLUGIN PROBE FAILED: HAS-EDITOR-EXCEPTION fixture editor refused"}));
    EXPECT_EQ (host->getImpl().getEditorWindowCount(), 0);

    // Loaded in this program with the probe answered here: the throw from the plug-in's
    // createEditor is caught and the window shows JUCE's generic editor of its parameters.
    DesktopExternalPluginHostOptions options;
    // Answers every probe with success and starts no child, which lets the plug-in load here and
    // reach its throwing editor.
    options.probe = [] (const qo::domain::ExternalPluginInsertState&, const PluginProbeSettings&) {
        return ExternalPluginLoadResult{true, "PLUGIN PROBE OK"};
    };
    DesktopExternalPluginHost inProcess (properties, theme, std::move (options));
    // Created after the first host's attempt, so the captured lines belong to the in-process host
    // alone.
    const qo::test::LogCapture log (qo::desktop::pluginRuntimeLogPrefix);

    EXPECT_EQ (show (inProcess), (ExternalPluginLoadResult{true, "PLUGIN WINDOW READY"}));
    auto* window = inProcess.getImpl().findEditorWindow ("insert-t");
    ASSERT_NE (window, nullptr);
    // The type tells the fallback apart from an editor of the plug-in's own; a check for non-null
    // alone would accept either.
    EXPECT_NE (dynamic_cast<juce::GenericAudioProcessorEditor*> (window->getContent()->getEditor()), nullptr);
    // The log still says QoGainFixture because only the file was changed in the copied insert
    // state, not its name.
    EXPECT_TRUE (
        log.lines().joinIntoString ("\n").contains ("exception plugin=QoGainFixture message=fixture editor refused"))
        << log.lines().joinIntoString ("\n");
    inProcess.releaseAll();
}
