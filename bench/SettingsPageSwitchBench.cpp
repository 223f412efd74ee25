// Switching pages of the SETTINGS modal: one switch with the paint of the whole modal that
// follows it, at 1600 x 1000 in the software renderer on one core. The AUDIO page takes a fresh
// device snapshot on every switch to it; the fake back end offers 32 devices with 8 inputs and
// 8 outputs each (no MIDI ports). Each run alternates PROJECT with the page of its argument.
// Goal: under 8 ms per switch ("msPerSwitch"), the AUDIO page included.
#include "audio/devices/SafeAudioDeviceCoordinator.h"
#include "bench/BenchFiles.h"
#include "desktop/settings/SettingsModal.h"
#include "tests/audio/devices/DeviceTestFixture.h"
#include "tests/audio/support/FakeAudioDeviceType.h"
#include "ui/theme/ThemeSettings.h"
#include "ui/widgets/DropdownMenuOverlay.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <sched.h>

namespace
{
std::vector<qo::test::FakeDeviceDescription> thirtyTwoDevices()
{
    std::vector<qo::test::FakeDeviceDescription> devices;

    for (int d = 0; d < 32; ++d)
    {
        qo::test::FakeDeviceDescription device;
        device.name = "Interface " + juce::String (d + 1);

        for (int c = 0; c < 8; ++c)
        {
            device.inputChannels.add ("In " + juce::String (c + 1));
            device.outputChannels.add ("Out " + juce::String (c + 1));
        }

        devices.push_back (device);
    }

    return devices;
}

/** The benchmark's thread on its first allowed processor only. */
void keepToOneCore()
{
    cpu_set_t allowed;

    if (sched_getaffinity (0, sizeof (allowed), &allowed) != 0)
        return;

    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET (cpu, &allowed))
        {
            cpu_set_t one;
            CPU_ZERO (&one);
            CPU_SET (cpu, &one);
            sched_setaffinity (0, sizeof (one), &one);
            return;
        }
}
} // namespace

static void switchSettingsPage (benchmark::State& state)
{
    keepToOneCore();
    const juce::ScopedJuceInitialiser_GUI juceGui;
    const qo::bench::BenchScratchFolder scratch ("qo-settings-bench");
    juce::ApplicationProperties properties;
    juce::PropertiesFile::Options options;
    options.applicationName = "QO Studio";
    options.filenameSuffix = "settings";
    options.folderName = scratch.folder.getFullPathName();
    properties.setStorageParameters (options);

    qo::test::FakeDeviceManager manager ({new qo::test::FakeAudioDeviceType ("Fake A", thirtyTwoDevices())});
    // No MIDI ports: the machine's would make the figure depend on its MIDI system.
    qo::audio::SafeAudioDeviceCoordinator coordinator (
        properties, manager, qo::audio::AudioDeviceStoreOptions{{}, std::make_shared<qo::test::FakeMidiPorts>()});
    coordinator.initialise (0, 2, true);

    qo::ui::ThemeSettings theme;
    qo::ui::DropdownMenuOverlay overlay (theme);
    qo::desktop::SettingsModal modal (theme, properties, coordinator, {}, {});
    modal.menuOverlay = &overlay;
    modal.setBounds (0, 0, 1600, 1000);
    modal.setVisible (true);

    const auto page = static_cast<int> (state.range (0));
    modal.setActivePage (page);

    if (! modal.outputDeviceDropdown.getValueText().startsWith ("Interface") && page == 2)
    {
        state.SkipWithError ("the fake device did not open");
        return;
    }

    juce::Image image (juce::Image::ARGB, 1600, 1000, true, juce::SoftwareImageType());
    const auto switchAndPaint = [&] (int pageId)
    {
        modal.setActivePage (pageId);
        juce::Graphics g (image);
        modal.paintEntireComponent (g, false);
    };

    const auto start = std::chrono::steady_clock::now();

    for (auto _ : state)
    {
        switchAndPaint (1);
        switchAndPaint (page);
    }

    const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;

    if (state.iterations() > 0)
        state.counters["msPerSwitch"] = elapsed.count() / (2.0 * static_cast<double> (state.iterations()));
}
BENCHMARK (switchSettingsPage)->ArgName ("page")->DenseRange (2, 8)->Unit (benchmark::kMillisecond);
