#include "bench/MessageThreadBenchmarkMain.h"
#include "desktop/plugins/DesktopExternalPluginHost.h"
#include "desktop/plugins/PluginFileLocation.h"
#include "desktop/plugins/probing/PluginChildRunner.h"
#include "desktop/plugins/probing/PluginProbeRunner.h"
#include "desktop/settings/DesktopSettingsStore.h"
#include "ui/theme/ThemeSettings.h"

#include <benchmark/benchmark.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdlib>
#include <memory>

/*
    The plug-in host's costs with the gain fixture (48 kHz, 512 frames,
    stereo): `processInsert` beside the fixture's own processBlock called
    directly (the host's share is the difference of the medians; the goal is
    at most 1 us), the 32nd slot beside the first (the same), and one probe,
    from the child's start to the verdict (the goal is under 300 ms median).

    The program points HOME at a folder of its own whose ~/.vst3 holds the
    fixture, so the host's plug-in folder rule accepts it.
*/
namespace
{
using namespace qo::desktop;

constexpr double rate = 48000.0;
constexpr int block = 512;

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

juce::AudioBuffer<float> stereoBlock()
{
    juce::AudioBuffer<float> buffer (2, block);

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < block; ++i)
            buffer.setSample (channel, i, 0.25f * std::sin (0.01f * (float)i));

    return buffer;
}

void GainFixtureProcessBlockDirectly (benchmark::State& state)
{
    juce::AudioPluginFormatManager formats;
    formats.addDefaultFormats();
    juce::String error;
    auto instance = formats.createPluginInstance (gainFixture().description, rate, block, error);

    if (instance == nullptr)
    {
        state.SkipWithError (("the gain fixture did not load: " + error).toRawUTF8());
        return;
    }

    instance->setPlayConfigDetails (2, 2, rate, block);
    instance->prepareToPlay (rate, block);
    auto buffer = stereoBlock();
    juce::MidiBuffer midi;

    for (auto _ : state)
    {
        instance->processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    instance->releaseResources();
}

/** Argument: how many slots hold the fixture; the last one is run. */
void GainFixtureProcessInsert (benchmark::State& state)
{
    juce::ApplicationProperties properties;
    DesktopSettingsStore::configure (properties, gainFixture().home.getChildFile ("QO Studio"));
    qo::ui::ThemeSettings theme;
    DesktopExternalPluginHostOptions options;
    options.childExecutable = gainFixture().childExecutable;
    DesktopExternalPluginHost host (properties, theme, options);

    const auto slots = (int)state.range (0);

    for (int i = 0; i < slots; ++i)
    {
        if (! host.prepareInsert (0, i, "insert-" + std::to_string (i), gainFixture().plugin, 1, rate, block, 2))
        {
            state.SkipWithError ("the host did not prepare the gain fixture");
            return;
        }
    }

    const auto id = "insert-" + std::to_string (slots - 1);
    auto buffer = stereoBlock();

    for (auto _ : state)
    {
        host.processInsert (0, slots - 1, id, buffer);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    host.releaseAll();
    properties.closeFiles();
}

/** One probe child of the gain fixture, from its start to the verdict. */
void GainFixtureProbe (benchmark::State& state)
{
    PluginProbeRunnerOptions options;
    options.executable = gainFixture().childExecutable;
    options.pluginFolders = standardVst3Folders();

    for (auto _ : state)
    {
        const auto verdict = runPluginProbe (gainFixture().plugin, {rate, block, 2, 2, false}, options);

        if (! verdict.loaded)
        {
            state.SkipWithError (verdict.message.c_str());
            return;
        }
    }
}
} // namespace

BENCHMARK (GainFixtureProcessBlockDirectly)
    ->Unit (benchmark::kMicrosecond)
    ->Repetitions (9)
    ->ReportAggregatesOnly (true);
BENCHMARK (GainFixtureProcessInsert)
    ->Arg (1)
    ->Arg (32)
    ->Unit (benchmark::kMicrosecond)
    ->Repetitions (9)
    ->ReportAggregatesOnly (true);
BENCHMARK (GainFixtureProbe)
    ->Unit (benchmark::kMillisecond)
    ->Iterations (3)
    ->Repetitions (5)
    ->ReportAggregatesOnly (true);

int main (int argc, char** argv)
{
    // A home of the program's own: its ~/.vst3 is a plug-in folder the host accepts.
    const auto home = juce::File::createTempFile ("plugin-host-bench");
    home.createDirectory();
    ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    ::setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);

    const auto result = qo::bench::runOnMessageThread (argc, argv);
    home.deleteRecursively();
    return result;
}
