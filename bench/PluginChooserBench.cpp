// A keystroke in a plug-in chooser with 2,000 known plug-ins: the search text changes and the
// chooser repaints what that change repaints (its lists) at 1280 x 720 in the software
// renderer, filtering the list it built from the host's known list when it opened (a copy
// under the known-list lock, classified, filtered by the disabled identifiers, sorted; built
// again only when the host's revision of it changes) by the search and painting the visible
// rows. Run with the
// insert chooser (its VST section open) and the instrument chooser; "duringScan" runs the same
// while a scan child of the host sleeps (the known list stays readable).
// Goal: under 5 ms per keystroke ("msPerKeystroke"), also during a scan.
#include "desktop/mixer/DesktopInsertEffectChooserModal.h"
#include "desktop/plugins/DesktopExternalPluginHost.h"
#include "desktop/plugins/DesktopInstrumentPluginChooserModal.h"
#include "desktop/settings/DesktopSettingsStore.h"
#include "domain/ProjectFactory.h"
#include "runtime/ProjectSession.h"
#include "ui/theme/ThemeSettings.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <sys/stat.h>

namespace
{
/** 2,000 described plug-ins, half effects, half instruments, as a stored known list. */
std::unique_ptr<juce::XmlElement> twoThousandKnownPlugins()
{
    juce::KnownPluginList list;

    for (int i = 0; i < 2000; ++i)
    {
        juce::PluginDescription description;
        description.name = (i % 2 == 0 ? "Effect " : "Synth ") + juce::String (i);
        description.manufacturerName = "Maker " + juce::String (i % 37);
        description.pluginFormatName = "VST3";
        description.category = i % 2 == 0 ? "Fx" : "Instrument|Synth";
        description.isInstrument = i % 2 != 0;
        description.numInputChannels = i % 2 == 0 ? 2 : 0;
        description.numOutputChannels = 2;
        description.fileOrIdentifier = "/plugins/" + description.name + ".vst3";
        description.uniqueId = i + 1;
        list.addType (description);
    }

    return list.createXml();
}

struct Fixture
{
    explicit Fixture (bool duringScan)
    {
        root.createDirectory();
        qo::desktop::DesktopSettingsStore::configure (properties, root.getChildFile ("QO Studio"));
        properties.getUserSettings()->setValue ("desktop.externalPlugins.knownList", twoThousandKnownPlugins().get());

        qo::desktop::DesktopExternalPluginHostOptions options;

        if (duringScan)
        {
            // A scan child that sleeps on the only plug-in file of the only folder.
            const auto child = root.getChildFile ("sleeping-child.sh");
            child.replaceWithText ("#!/bin/sh\nsleep 600\n", false, false, "\n");
            ::chmod (child.getFullPathName().toRawUTF8(), 0700);
            root.getChildFile ("vst3/Slow.vst3").createDirectory();
            options.childExecutable = child;
            options.defaultScanFolders = [folder = root.getChildFile ("vst3")]
            { return std::vector<juce::File>{folder}; };
        }

        host = std::make_unique<qo::desktop::DesktopExternalPluginHost> (properties, theme, std::move (options));

        if (duringScan)
            host->startPluginScan ({});

        insertChooser.pluginChoicesProvider = [this] { return host->getAvailableEffectPlugins(); };
        instrumentChooser.choicesProvider = [this] { return host->getAvailableInstrumentPlugins(); };
        insertChooser.pluginChoicesRevision = [this] { return host->getPluginChoicesRevision(); };
        instrumentChooser.choicesRevision = [this] { return host->getPluginChoicesRevision(); };
        insertChooser.setBounds (0, 0, 1280, 720);
        instrumentChooser.setBounds (0, 0, 1280, 720);
        insertChooser.showForTarget ({}, "MASTER", {});
        insertChooser.setPluginExpanded (true);
        instrumentChooser.show ("PAD A01");
    }

    ~Fixture()
    {
        host.reset();
        properties.closeFiles();
        root.deleteRecursively();
    }

    juce::File root = juce::File::createTempFile ("chooser-bench");
    juce::ApplicationProperties properties;
    qo::ui::ThemeSettings theme;
    std::unique_ptr<qo::desktop::DesktopExternalPluginHost> host;
    qo::runtime::ProjectSession session{qo::domain::makeNewProjectWithEightGroups()};
    qo::desktop::DesktopInsertEffectChooserModal insertChooser{theme, session};
    qo::desktop::DesktopInstrumentPluginChooserModal instrumentChooser{theme};
    juce::Image image{juce::Image::ARGB, 1280, 720, true, juce::SoftwareImageType()};
};

void keystrokes (benchmark::State& state, bool insert, bool duringScan)
{
    juce::ScopedJuceInitialiser_GUI gui;
    Fixture fixture (duringScan);
    const juce::StringArray searches{"", "e", "ef", "eff", "effe", "m", "ma", "mak", "maker 1", "vst"};
    int index = 0;
    double total = 0.0;
    std::int64_t count = 0;

    for (auto _ : state)
    {
        const auto started = std::chrono::steady_clock::now();
        const auto& text = searches[index++ % searches.size()];
        juce::Graphics g (fixture.image);
        // What a change of the search repaints.
        g.reduceClipRegion (insert ? fixture.insertChooser.getListArea() : fixture.instrumentChooser.getListArea());

        if (insert)
        {
            fixture.insertChooser.getSearchEditor().setText (text);
            fixture.insertChooser.paint (g);
        }
        else
        {
            fixture.instrumentChooser.getSearchField().setText (text);
            fixture.instrumentChooser.paint (g);
        }

        total += std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - started).count();
        ++count;
    }

    state.counters["msPerKeystroke"] = count > 0 ? total / (double)count : 0.0;
}

void BM_InsertChooserKeystroke (benchmark::State& state)
{
    keystrokes (state, true, state.range (0) != 0);
}
void BM_InstrumentChooserKeystroke (benchmark::State& state)
{
    keystrokes (state, false, state.range (0) != 0);
}
} // namespace

BENCHMARK (BM_InsertChooserKeystroke)->ArgName ("duringScan")->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_InstrumentChooserKeystroke)->ArgName ("duringScan")->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);
