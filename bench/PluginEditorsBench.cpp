#include "bench/MessageThreadBenchmarkMain.h"
#include "desktop/plugins/DesktopExternalPluginHost.h"
#include "desktop/plugins/DesktopExternalPluginHostImpl.h"
#include "desktop/plugins/PluginFileLocation.h"
#include "desktop/plugins/probing/PluginChildRunner.h"
#include "desktop/plugins/probing/PluginProbeRunner.h"
#include "desktop/settings/DesktopSettingsStore.h"
#include "ui/platform/X11WindowManagerAtoms.h"
#include "ui/theme/ThemeSettings.h"

#include <benchmark/benchmark.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>

/*
    The plug-in host's editor costs (Xvfb: the windows are real):

    - one host timer tick with 32 plug-ins of 2,048 parameters each, nothing
      moving: the parameter monitors' poll under the slot locks and the
      tick's other chores (the goal is under 0.5 ms);
    - showing the open editor of the gain fixture again (under 5 ms);
    - the first open of the gain fixture's editor, its probe verdict already
      remembered: load, prepare, window made and shown (under 150 ms).

    The 2,048-parameter plug-ins are in-process instances (no child could
    load them: the probe is answered here). The gain fixture runs in this
    program after one real probe child; the program points HOME at a folder
    of its own whose ~/.vst3 holds the fixture.
*/
namespace
{
using namespace qo::desktop;
using Clock = std::chrono::steady_clock;

constexpr int pluginCount = 32;
constexpr int parametersPerPlugin = 2048;

/** An effect of many float parameters that passes its audio through. */
class ManyParameterPlugin final : public juce::AudioPluginInstance
{
public:
    explicit ManyParameterPlugin (const juce::PluginDescription& descriptionToUse)
        : juce::AudioPluginInstance (BusesProperties()
                                         .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                         .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
        , description (descriptionToUse)
    {
        for (int i = 0; i < parametersPerPlugin; ++i)
            addHostedParameter (std::make_unique<juce::AudioParameterFloat> (
                juce::ParameterID ("p" + juce::String (i), 1), "Parameter " + juce::String (i), 0.0f, 1.0f, 0.5f));
    }

    const juce::String getName() const override { return description.name; }
    void fillInPluginDescription (juce::PluginDescription& target) const override { target = description; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    using juce::AudioPluginInstance::processBlock;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

private:
    juce::PluginDescription description;
};

qo::domain::ExternalPluginInsertState manyParameterPlugin()
{
    qo::domain::ExternalPluginInsertState state;
    state.name = "Many Parameters";
    state.formatName = "VST3";
    state.identifier = "VST3-ManyParameters-1-2";
    state.fileOrIdentifier = "/bench/ManyParameters.vst3";
    state.version = "1.0";
    return state;
}

/** JUCE's GUI (the editor windows are real), the settings file and the theme a host needs,
    in the program's home. */
struct HostSettings
{
    HostSettings()
    {
        DesktopSettingsStore::configure (
            properties, juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("QO Studio"));
    }

    ~HostSettings() { properties.closeFiles(); }

    const juce::ScopedJuceInitialiser_GUI gui;
    juce::ApplicationProperties properties;
    qo::ui::ThemeSettings theme;
};

/** The gain fixture installed in ~/.vst3 and described by the probe child's scan. */
struct GainFixture
{
    GainFixture()
    {
        const auto installed = home.getChildFile (".vst3/QoGainFixture.vst3");
        installed.getParentDirectory().createDirectory();
        juce::File (QO_GAIN_FIXTURE_BUNDLE).copyDirectoryTo (installed);

        const auto result = home.getChildFile ("scan.xml");
        runPluginChild (childExecutable,
                        {"--qostudio-scan-vst3", installed.getFullPathName(), result.getFullPathName()}, {});

        if (const auto xml = juce::parseXML (result); xml != nullptr && xml->getChildByName ("PLUGIN") != nullptr)
            description.loadFromXml (*xml->getChildByName ("PLUGIN"));

        plugin.name = description.name.toStdString();
        plugin.formatName = description.pluginFormatName.toStdString();
        plugin.identifier = description.createIdentifierString().toStdString();
        plugin.fileOrIdentifier = description.fileOrIdentifier.toStdString();
        plugin.version = description.version.toStdString();
        plugin.uniqueId = description.uniqueId;
        plugin.deprecatedUid = description.deprecatedUid;
    }

    juce::File home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    juce::File childExecutable{QO_PLUGIN_PROBE_CHILD};
    juce::PluginDescription description;
    qo::domain::ExternalPluginInsertState plugin;
};

GainFixture& gainFixture()
{
    static GainFixture fixture;
    return fixture;
}

/** A host whose probes are real children, counted. */
struct GainFixtureHost
{
    GainFixtureHost()
    {
        DesktopExternalPluginHostOptions options;
        options.probe =
            [this] (const qo::domain::ExternalPluginInsertState& plugin, const PluginProbeSettings& probeSettings)
        {
            ++probes;
            PluginProbeRunnerOptions runner;
            runner.executable = gainFixture().childExecutable;
            runner.pluginFolders = standardVst3Folders();
            return runPluginProbe (plugin, probeSettings, runner);
        };
        host = std::make_unique<DesktopExternalPluginHost> (settings.properties, settings.theme, std::move (options));
    }

    ExternalPluginLoadResult show (const std::string& effectId)
    {
        return host->showEditorForInsert (
            effectId, gainFixture().plugin, false, [] (bool) { return true; }, [] { return true; });
    }

    HostSettings settings;
    int probes = 0;
    std::unique_ptr<DesktopExternalPluginHost> host;
};

double millisecondsSince (Clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
}

bool gainFixtureReady (benchmark::State& state)
{
    if (gainFixture().plugin.identifier.empty())
    {
        state.SkipWithError ("the gain fixture was not scanned");
        return false;
    }

    return true;
}
} // namespace

/** One host tick with 32 plug-ins of 2,048 parameters whose values stand still. */
static void HostTickPolling32PluginsOf2048Parameters (benchmark::State& state)
{
    HostSettings settings;
    DesktopExternalPluginHostOptions options;
    options.probe = [] (const qo::domain::ExternalPluginInsertState&, const PluginProbeSettings&) {
        return ExternalPluginLoadResult{true, "PLUGIN PROBE OK"};
    };
    options.createInstance = [] (const juce::PluginDescription& description, double, int,
                                 juce::String&) -> std::unique_ptr<juce::AudioPluginInstance>
    { return std::make_unique<ManyParameterPlugin> (description); };
    DesktopExternalPluginHost host (settings.properties, settings.theme, std::move (options));
    auto steps = 0;
    // A recorder: without one the host polls nothing.
    host.setParameterUndoRecorder ([&steps] (std::unique_ptr<juce::UndoableAction>, juce::String) { ++steps; });

    for (int i = 0; i < pluginCount; ++i)
    {
        if (! host.prepareInsert (0, i, "insert-" + std::to_string (i), manyParameterPlugin(), 1, 48000.0, 512, 2))
        {
            state.SkipWithError ("the host did not prepare the plug-in");
            return;
        }
    }

    for (auto _ : state)
        host.getImpl().runTimerTick();

    state.counters["parameters"] = pluginCount * parametersPerPlugin;

    if (steps != 0)
        state.SkipWithError ("still parameters made an undo step");

    host.releaseAll();
}
BENCHMARK (HostTickPolling32PluginsOf2048Parameters)
    ->Unit (benchmark::kMicrosecond)
    ->Repetitions (5)
    ->ReportAggregatesOnly (true);

/** The gain fixture's editor shown again while its window is open. */
static void GainFixtureEditorReopen (benchmark::State& state)
{
    if (! gainFixtureReady (state))
        return;

    GainFixtureHost fixture;

    if (const auto first = fixture.show ("insert-gain"); ! first.loaded)
    {
        state.SkipWithError (first.message.c_str());
        return;
    }

    for (auto _ : state)
    {
        if (! fixture.show ("insert-gain").loaded)
            state.SkipWithError ("a reopen failed");
    }

    if (fixture.host->getImpl().getEditorWindowCount() != 1)
        state.SkipWithError ("a reopen made another window");

    fixture.host->releaseAll();
}
BENCHMARK (GainFixtureEditorReopen)->Unit (benchmark::kMillisecond);

/** The first open of the gain fixture's editor with its probe verdict remembered: each
    iteration after a release of everything (not timed), up to the window shown. */
static void GainFixtureEditorFirstOpen (benchmark::State& state)
{
    if (! gainFixtureReady (state))
        return;

    GainFixtureHost fixture;

    // The one probe child, outside the measure.
    if (const auto first = fixture.show ("insert-gain"); ! first.loaded)
    {
        state.SkipWithError (first.message.c_str());
        return;
    }

    for (auto _ : state)
    {
        fixture.host->releaseAll();
        fixture.host->getImpl().runTimerTick();

        const auto start = Clock::now();
        const auto shown = fixture.show ("insert-gain");
        const auto elapsed = millisecondsSince (start);
        state.SetIterationTime (elapsed / 1000.0);

        auto* window = fixture.host->getImpl().findEditorWindow ("insert-gain");

        if (! shown.loaded || window == nullptr || ! window->isVisible())
            state.SkipWithError ("the window was not shown");
    }

    state.counters["probes"] = fixture.probes;

    if (fixture.probes != 1)
        state.SkipWithError ("the probe verdict was not remembered");

    fixture.host->releaseAll();
}
BENCHMARK (GainFixtureEditorFirstOpen)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (20);

int main (int argc, char** argv)
{
    // A home of the program's own: its ~/.vst3 is a plug-in folder the host accepts.
    const auto home = juce::File::createTempFile ("plugin-editors-bench");
    home.createDirectory();
    ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    ::setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);

    // The editor windows are real: on a bare X server (Xvfb, no window manager) the protocol
    // atoms JUCE looks up must exist before its first window, or the server ends the program.
    qo::ui::prepareX11WindowManagerAtoms();
    const auto result = qo::bench::runOnMessageThread (argc, argv);
    home.deleteRecursively();
    return result;
}
