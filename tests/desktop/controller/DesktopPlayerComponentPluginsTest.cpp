/*
 * Checks how the controller and its plug-in host share responsibility for running plug-ins, using
 * in-process test instances that report their life to a ledger. The fixture replaces the host's
 * probe and instance factory before opening the controller. The tests then name plug-ins in the
 * session, create matching instances in the host, run a synchronisation or a save, and compare the
 * ledger, the host's slots and the project. An instance exists only after its slot is primed or
 * prepared, so that step must come before the action under test.
 */
#include "desktop/controller/DesktopPadAudition.h"
#include "desktop/controller/DesktopProjectFlows.h"
#include "tests/desktop/controller/ControllerTestFixture.h"
#include "tests/desktop/plugins/TestPluginInstance.h"

#include <gtest/gtest.h>

// The controller and its plug-in host: the engine runs plug-ins through the controller's host,
// engine synchronisation frees the slots the project no longer names, and saving writes every
// plug-in's current state into the project first.

using namespace qo::desktop;
using namespace qo::desktop::test;

namespace desktop_player_component_plugins_test
{
// Builds a description whose identifiers have no spaces while the name keeps them: "Test Gain"
// gives "VST3-TestGain" and "/test/TestGain.vst3". The ledger is later searched by the name with
// its space.
qo::domain::ExternalPluginInsertState testPlugin (const juce::String& kind)
{
    qo::domain::ExternalPluginInsertState state;
    state.name = kind.toStdString();
    state.formatName = "VST3";
    state.identifier = ("VST3-" + kind.removeCharacters (" ")).toStdString();
    state.fileOrIdentifier = ("/test/" + kind.removeCharacters (" ") + ".vst3").toStdString();
    return state;
}

// Encodes the raw bytes of the float in JUCE's own Base64 form, which differs from the standard
// one, so the result should be compared only with text from the same JUCE call.
std::string gainState (float gain)
{
    return juce::MemoryBlock (&gain, sizeof (gain)).toBase64Encoding().toStdString();
}

struct ControllerWithPlugins : ControllerFixture
{
    ControllerWithPlugins()
    {
        // Answers success without starting a probe, so the made-up file paths never have to exist.
        pluginHostOptions.probe = [] (const qo::domain::ExternalPluginInsertState&, const PluginProbeSettings&) {
            return ExternalPluginLoadResult{true, "PLUGIN PROBE OK"};
        };
        pluginHostOptions.createInstance = [this] (const juce::PluginDescription& description, double, int,
                                                   juce::String&) -> std::unique_ptr<juce::AudioPluginInstance>
        { return std::make_unique<TestPluginInstance> (description, ledger); };
        open();
    }

    // The controller's plug-ins report to the ledger until the host goes.
    ~ControllerWithPlugins() override { player.reset(); }

    DesktopExternalPluginHost& host() { return controller().getPluginHost(); }

    // Derived members are destroyed before those of the base fixture. If the player were still
    // alive then, its plug-ins would refer to a dead ledger, so the destructor resets the player
    // first.
    TestPluginLedger ledger;
};
} // namespace desktop_player_component_plugins_test

using namespace desktop_player_component_plugins_test;

TEST_F (ControllerWithPlugins, TheEngineRunsPluginsThroughTheControllersHost)
{
    EXPECT_EQ (engine().getExternalPluginProcessor(), &host());
}

TEST_F (ControllerWithPlugins, EngineSynchronisationFreesSlotsTheProjectNoLongerNames)
{
    ASSERT_TRUE (
        session().addExternalPluginInsert (qo::runtime::MixerInsertTarget::forGroup (1), testPlugin ("Test Gain")));
    const auto insertId = session().findGroup (1)->insertChain().back().id;
    // Two live instances: the first uses the id of an insert in the project, the second an id the
    // project does not contain.
    ASSERT_TRUE (host().primeInsert (insertId, testPlugin ("Test Gain")).loaded);
    ASSERT_TRUE (host().primeInsert ("insert-gone", testPlugin ("Test Gain")).loaded);
    ASSERT_EQ (ledger.countEvents ("create"), 2);

    controller().syncAudioEngineNow (true, false);

    // One of the two instances went; the state lookups below show that it was the one without an
    // insert.
    EXPECT_EQ (ledger.countEvents ("destroy"), 1);
    EXPECT_FALSE (host().captureInsertState ("insert-gone").isValid());
    EXPECT_TRUE (host().captureInsertState (insertId).isValid());
}

TEST_F (ControllerWithPlugins, SavingWritesEveryPluginsCurrentStateIntoTheProjectFirst)
{
    const auto pad = qo::domain::PadTrackId::fromGroupAndPad (1, 2);
    ASSERT_TRUE (
        session().addExternalPluginInsert (qo::runtime::MixerInsertTarget::forGroup (1), testPlugin ("Test Gain")));
    ASSERT_TRUE (session().setPadInstrumentPlugin (pad, testPlugin ("Test Synth")));
    const auto insertId = session().findGroup (1)->insertChain().back().id;
    // A copy, not a reference, so the shared instance id from before the save can be compared at
    // the end.
    const auto instrument = *session().findPadTrack (pad)->instrumentPlugin();

    ASSERT_TRUE (host().primeInsert (insertId, testPlugin ("Test Gain")).loaded);
    // The slot key is made from the instrument as the session stored it together with its pad, so
    // the save can find this instance again.
    host().prepareInstrument (makePadInstrumentSlotKey (instrument, pad), instrument, 48000.0, 512, 2);
    ASSERT_NE (ledger.findLive ("Test Gain"), nullptr);
    ASSERT_NE (ledger.findLive ("Test Synth"), nullptr);
    // Changed on the instances alone, so the project can learn these gains only by asking the
    // plug-ins. The two values differ, which would reveal states written to the wrong plug-in.
    dynamic_cast<TestPluginInstance&> (*ledger.findLive ("Test Gain")).gain = 0.3f;
    dynamic_cast<TestPluginInstance&> (*ledger.findLive ("Test Synth")).gain = 0.7f;

    // Save As captures before it asks for the name.
    controller().getProjectFlows().beginSaveProjectAs ({});

    EXPECT_EQ (session().findGroup (1)->insertChain().back().plugin.stateBase64.str(), gainState (0.3f));
    EXPECT_EQ (session().findPadTrack (pad)->instrumentPlugin()->stateBase64.str(), gainState (0.7f));
    // Writing the state must leave the instrument's shared instance id as it was.
    EXPECT_EQ (session().findPadTrack (pad)->instrumentPlugin()->sharedInstanceId, instrument.sharedInstanceId);
}
