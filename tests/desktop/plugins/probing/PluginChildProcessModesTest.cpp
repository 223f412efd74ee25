/*
 * Starts the built application in its scan and probe modes and checks the exit code together with
 * the XML result file. Each test installs its plug-in bundles first, then run() clears the result
 * file, starts the child and parses what it left; probe() comes before that step, building a
 * request from a scan and letting the test alter it. A null result therefore means that this very
 * child left no readable XML. The runs of one test share the same request and result paths, so
 * they must follow one another.
 */
#include "desktop/plugins/probing/PluginProbeRequest.h"
#include "tests/desktop/plugins/PluginFixtures.h"

#include <gtest/gtest.h>

// The application's scan and probe child modes, run as the host runs them: the built
// application in a child process of its own, on the VST3 fixtures in the private ~/.vst3.

using namespace qo::desktop;
using namespace qo::desktop::test;

namespace plugin_child_process_modes_test
{
struct ChildOutcome
{
    // Stays -1 until run() copies the child's code, so an unfilled outcome cannot pass for a
    // success, which is 0.
    int exitCode = -1;
    std::unique_ptr<juce::XmlElement> result;
};

struct PluginChildModes : ::testing::Test
{
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp: nothing is installed and the test body does not run, but
        // TearDown still does.
        if (const auto why = whyPluginFixturesAreMissing(); why.isNotEmpty())
            GTEST_SKIP() << why;

        gain = installFixture (gainFixtureBundle, "QoGainFixture");
        sine = installFixture (sineFixtureBundle, "QoSineFixture");
        // A fatal failure in SetUp keeps the test body from running on bundles that were not
        // installed.
        ASSERT_TRUE (gain.isDirectory());
        ASSERT_TRUE (sine.isDirectory());
    }

    void TearDown() override { folder.deleteRecursively(); }

    ChildOutcome run (const juce::StringArray& arguments)
    {
        // The path is reused within a test. Without the delete, a child that writes nothing would
        // seem to have produced the result of the run before it.
        resultFile.deleteFile();
        // The child gets 60 seconds, and the empty second member means that no stop callback is
        // given.
        const auto child =
            runPluginChild (qo::test::findApplicationExecutable(), arguments, {std::chrono::seconds (60), {}});
        ChildOutcome outcome;
        outcome.exitCode = child.exitCode;

        // parseXML returns null for malformed text, so a damaged file and an absent one look alike
        // to the tests.
        if (resultFile.existsAsFile())
            outcome.result = juce::parseXML (resultFile);

        return outcome;
    }

    /** A probe of the plug-in with the request the host would write, changed by `edit`. */
    ChildOutcome probe (const juce::File& bundle, const std::function<void (juce::XmlElement&)>& edit = {})
    {
        // ASSERT macros need a function returning void, so a failed scan is recorded here with
        // EXPECT and the probe still goes on.
        const auto plugin = scanFixture (bundle);
        EXPECT_TRUE (plugin.isValid()) << bundle.getFullPathName();
        // The settings are rate, block size, inputs, outputs and instrument layout. Later checks
        // rest on them, such as the reported block size of 256 and the "expected 2/2" of the
        // layout failure.
        auto request = createProbeRequestXml (plugin, {48000.0, 256, 2, 2, false});

        // Calling an empty std::function throws, so a probe without an edit has to skip the call.
        if (edit != nullptr)
            edit (*request);

        request->writeTo (requestFile);
        return run ({"--qostudio-probe-vst3", requestFile.getFullPathName(), resultFile.getFullPathName()});
    }

    // The order of these members matters: the two files below take their paths from the folder,
    // and members are initialised in the order of declaration.
    juce::File folder = juce::File::createTempFile ("child-modes");
    juce::File requestFile = folder.getChildFile ("request.xml");
    juce::File resultFile = folder.getChildFile ("result.xml");
    juce::File gain;
    juce::File sine;
    // createTempFile only picks an unused name. This initialiser makes the directory, so it exists
    // before any child has to write into it.
    bool folderMade = folder.createDirectory();
};
} // namespace plugin_child_process_modes_test

using namespace plugin_child_process_modes_test;

TEST_F (PluginChildModes, TheScanListsTheGainFixtureAsOneStereoVst3Plugin)
{
    const auto scanned = run ({"--qostudio-scan-vst3", gain.getFullPathName(), resultFile.getFullPathName()});

    EXPECT_EQ (scanned.exitCode, 0);
    ASSERT_NE (scanned.result, nullptr);
    EXPECT_TRUE (scanned.result->hasTagName ("QOSTUDIO_PLUGIN_SCAN_RESULT"));
    EXPECT_EQ (scanned.result->getStringAttribute ("status"), "ok");
    EXPECT_EQ (scanned.result->getStringAttribute ("count"), "1");
    EXPECT_EQ (scanned.result->getStringAttribute ("format"), "VST3");
    EXPECT_EQ (scanned.result->getStringAttribute ("plugin"), gain.getFullPathName());
    // The count attribute is the child's own figure; this checks that the list really holds one
    // element.
    ASSERT_EQ (scanned.result->getNumChildElements(), 1);

    const auto* plugin = scanned.result->getChildByName ("PLUGIN");
    ASSERT_NE (plugin, nullptr);
    EXPECT_EQ (plugin->getStringAttribute ("format"), "VST3");
    EXPECT_EQ (plugin->getStringAttribute ("name"), "QoGainFixture");
    EXPECT_EQ (plugin->getIntAttribute ("numInputs"), 2);
    EXPECT_EQ (plugin->getIntAttribute ("numOutputs"), 2);
    EXPECT_EQ (plugin->getStringAttribute ("isInstrument"), "0");
}

TEST_F (PluginChildModes, ScanFormsArgumentsAndFormatNames)
{
    // One argument: no result path, nothing written.
    const auto short_ = run ({"--qostudio-scan-vst3", resultFile.getFullPathName()});
    // The lone argument is the result path itself, so a child that mistook it for its output file
    // would be caught by the null check.
    EXPECT_EQ (short_.exitCode, 1);
    EXPECT_EQ (short_.result, nullptr);

    // The format name is matched ignoring case; the general form wins over the VST3 one.
    const auto anyCase = run ({"--qostudio-scan-vst3", "/nowhere", "/nowhere.xml", "--qostudio-scan-plugin", "vst3",
                               gain.getFullPathName(), resultFile.getFullPathName()});
    // The VST3 switch stands first and names /nowhere.xml as its output. A child that obeyed it
    // would leave nothing at the path read here, so this result must come from the general form.
    EXPECT_EQ (anyCase.exitCode, 0);
    ASSERT_NE (anyCase.result, nullptr);
    EXPECT_EQ (anyCase.result->getStringAttribute ("status"), "ok");
    EXPECT_EQ (anyCase.result->getChildByName ("PLUGIN")->getStringAttribute ("format"), "VST3");

    const auto missing =
        run ({"--qostudio-scan-plugin", "AudioUnit", gain.getFullPathName(), resultFile.getFullPathName()});
    // Unlike too few arguments, an unavailable format still leaves a result, with the format name
    // as it was given, although the exit code is 1 in both cases.
    EXPECT_EQ (missing.exitCode, 1);
    ASSERT_NE (missing.result, nullptr);
    EXPECT_EQ (missing.result->getStringAttribute ("status"), "missing-format");
    EXPECT_EQ (missing.result->getStringAttribute ("format"), "AudioUnit");
}

TEST_F (PluginChildModes, AProbeOfTheGainFixturePassesEveryStepAndReportsItsEditor)
{
    const auto probed = probe (gain);

    EXPECT_EQ (probed.exitCode, 0);
    ASSERT_NE (probed.result, nullptr);
    const auto& result = *probed.result;
    EXPECT_TRUE (result.hasTagName ("QOSTUDIO_PLUGIN_PROBE_RESULT"));
    EXPECT_EQ (result.getStringAttribute ("status"), "ok");
    // A pass leaves the error attribute out altogether instead of writing it empty.
    EXPECT_FALSE (result.hasAttribute ("error"));
    EXPECT_EQ (result.getStringAttribute ("plugin"), gain.getFullPathName());
    EXPECT_EQ (result.getStringAttribute ("name"), "QoGainFixture");
    EXPECT_EQ (result.getStringAttribute ("descriptionCount"), "1");
    EXPECT_EQ (result.getStringAttribute ("hasEditor"), "1");
    EXPECT_EQ (result.getStringAttribute ("editorCreated"), "1");
    EXPECT_EQ (result.getIntAttribute ("editorWidth"), 240);
    EXPECT_EQ (result.getIntAttribute ("editorHeight"), 200);
    EXPECT_EQ (result.getIntAttribute ("blockSize"), 256);
    EXPECT_EQ (result.getStringAttribute ("instrumentLayout"), "0");
    EXPECT_FALSE (result.hasAttribute ("stateBytes"));
}

TEST_F (PluginChildModes, ProbeSettingsAreClampedAndDefaulted)
{
    // Overwrites one attribute of the request with a value, then names the attribute of the result
    // to read back and the text it must hold.
    struct Case
    {
        const char* attribute;
        const char* value;
        const char* reported;
        const char* expected;
    };

    // Twelve outputs come down to 8, while zero passes, a zero block and a negative rate all come
    // up to 1. The rate is reported with one decimal, hence "1.0".
    const Case cases[] = {
        {"outputChannels", "12", "outputChannels", "8"},
        {"processPasses", "0", "processPasses", "1"},
        {"blockSize", "0", "blockSize", "1"},
        {"sampleRate", "-5", "sampleRate", "1.0"},
    };

    for (const auto& c : cases)
    {
        // The edit runs before probe() returns, so capturing the loop variable by reference is
        // enough.
        const auto probed =
            probe (gain, [&c] (juce::XmlElement& request) { request.setAttribute (c.attribute, c.value); });
        ASSERT_NE (probed.result, nullptr) << c.attribute;
        EXPECT_EQ (probed.result->getStringAttribute (c.reported), c.expected) << c.attribute;
    }

    // No inputs and no layout attribute: an instrument layout, and the synth passes with the
    // note sent in the first pass.
    const auto synth = probe (sine,
                              [] (juce::XmlElement& request)
                              {
                                  request.setAttribute ("inputChannels", 0);
                                  // The request was made with the instrument layout off, so the
                                  // attribute has to go; only then does the child derive the
                                  // layout from the zero inputs.
                                  request.removeAttribute ("instrumentLayout");
                              });
    EXPECT_EQ (synth.exitCode, 0);
    ASSERT_NE (synth.result, nullptr);
    EXPECT_EQ (synth.result->getStringAttribute ("instrumentLayout"), "1");
    EXPECT_EQ (synth.result->getStringAttribute ("hasEditor"), "0");
    // Without an editor the size is left out, not reported as 0.
    EXPECT_FALSE (synth.result->hasAttribute ("editorWidth"));
}

TEST_F (PluginChildModes, ProbeFailuresNameTheFirstFailingStep)
{
    // The same gain bundle is installed under several names, and the name decides how the plug-in
    // misbehaves.
    const auto mono = installFixture (gainFixtureBundle, "QoGainMonoOnly");
    const auto monoProbe = probe (mono);
    EXPECT_EQ (monoProbe.exitCode, 1);
    ASSERT_NE (monoProbe.result, nullptr);
    EXPECT_EQ (monoProbe.result->getStringAttribute ("status"), "layout-mismatch");
    // The pairs are inputs/outputs: probe() asked for 2 and 2, and the plug-in stayed at 1 and 1.
    EXPECT_EQ (monoProbe.result->getStringAttribute ("error"), "expected 2/2 got 1/1");
    // The missing attribute shows that probing stopped at the layout, before the question about
    // the editor.
    EXPECT_FALSE (monoProbe.result->hasAttribute ("hasEditor"));

    const auto throwing = installFixture (gainFixtureBundle, "QoGainThrowInEditor");
    const auto editorProbe = probe (throwing);
    EXPECT_EQ (editorProbe.exitCode, 1);
    ASSERT_NE (editorProbe.result, nullptr);
    // JUCE's VST3 hosting answers "has an editor" by asking the plug-in for its view, which
    // makes the editor: the first step to fail is has-editor.
    EXPECT_EQ (editorProbe.result->getStringAttribute ("status"), "has-editor-exception");
    // The text of the plug-in's own exception is passed on as the error.
    EXPECT_EQ (editorProbe.result->getStringAttribute ("error"), "fixture editor refused");

    // Another root; an empty plug-in: only the root element is written.
    requestFile.replaceWithText ("<SOMETHING_ELSE/>");
    // This calls run() directly because probe() would write a proper request over the one made by
    // hand.
    const auto otherRoot = run ({"--qostudio-probe-vst3", requestFile.getFullPathName(), resultFile.getFullPathName()});
    EXPECT_EQ (otherRoot.exitCode, 1);
    ASSERT_NE (otherRoot.result, nullptr);
    EXPECT_EQ (otherRoot.result->getStringAttribute ("status"), "invalid-request");
    EXPECT_EQ (otherRoot.result->getStringAttribute ("error"), "probe request could not be parsed");

    const auto empty = probe (gain, [] (juce::XmlElement& request) { request.setAttribute ("fileOrIdentifier", ""); });
    EXPECT_EQ (empty.exitCode, 1);
    ASSERT_NE (empty.result, nullptr);
    // There is not even a status here, so only the exit code of 1 tells that the probe failed.
    EXPECT_EQ (empty.result->getNumAttributes(), 0);
}
