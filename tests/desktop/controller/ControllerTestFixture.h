#pragma once

#include "audio/devices/SystemAudioCapture.h"
#include "desktop/controller/DesktopFileChoosers.h"
#include "desktop/controller/DesktopMidiOutputs.h"
#include "desktop/controller/DesktopPlayerComponent.h"
#include "desktop/controller/DesktopPlayerComponentImpl.h"
#include "desktop/diagnostics/DesktopDiagnosticsService.h"
#include "desktop/settings/DesktopSettingChanges.h"
#include "desktop/settings/DesktopSettingsStore.h"
#include "runtime/PerformanceStatusProvider.h"
#include "tests/audio/devices/DeviceTestFixture.h"
#include "tests/support/MessageLoop.h"

#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace qo::desktop::test
{

/** The player with its controller over a private settings folder, fake audio devices and MIDI
    ports, and a clock the test moves. */
struct ControllerFixture : ::testing::Test
{
    ControllerFixture() { DesktopSettingsStore::configure (properties, productFolder); }

    ~ControllerFixture() override
    {
        player.reset();
        qo::test::drainPostedMessages();
        properties.closeFiles();
        root.deleteRecursively();
    }

    /** Opens the player on one fake device type offering `devices` (none: no device at all). */
    void open (std::vector<qo::test::FakeDeviceDescription> devices = {qo::test::outputDevice ("Speakers")})
    {
        DesktopPlayerServices services;
        services.makeDeviceManager = [this, devices]
        {
            auto manager = std::make_unique<qo::test::FakeDeviceManager> (
                std::vector<qo::test::FakeAudioDeviceType*>{new qo::test::FakeAudioDeviceType ("Fake A", devices)});
            deviceManager = manager.get();
            return manager;
        };
        services.midiPorts = midiPorts;
        services.nowMilliseconds = [this] { return now; };
        services.makeFileChoosers = makeFileChoosers;
        services.quitApplication = [this] { ++quitRequests; };
        services.openMidiOutput = openMidiOutput;
        services.makeSystemAudioCapture = makeSystemAudioCapture;
        services.pluginHost = pluginHostOptions;
        services.keyboardKeyState = keyboardKeyState;
#ifdef QO_STUDIO_EXECUTABLE
        // The plug-in host's probe child is the application, not this test program.
        if (services.pluginHost.childExecutable == juce::File())
            services.pluginHost.childExecutable = juce::File (QO_STUDIO_EXECUTABLE);
#endif
        player =
            std::make_unique<DesktopPlayerComponent> (properties, statusProvider, diagnostics, std::move (services));
    }

    DesktopPlayerComponent::Impl& controller()
    {
        return player->getController();
    }
    runtime::ProjectSession& session()
    {
        return controller().getSession();
    }
    audio::PadAuditionEngine& engine()
    {
        return controller().getEngine();
    }
    std::uint64_t publications()
    {
        return engine().getMixStatePublicationCount();
    }

    bool setGroupLevel (double decibels)
    {
        auto mix = session().findGroup (1)->mix();
        mix.levelDecibels = decibels;
        return session().setGroupMix (1, mix);
    }

    double groupLevel()
    {
        return session().findGroup (1)->mix().levelDecibels;
    }

    juce::File root = juce::File::createTempFile ("controller");
    juce::File productFolder = root.getChildFile ("QO Studio");
    juce::ApplicationProperties properties;
    DesktopDiagnosticsService diagnostics{DesktopDiagnosticsEnvironment{productFolder, {}}};
    runtime::PerformanceStatusProvider statusProvider;
    std::shared_ptr<qo::test::FakeMidiPorts> midiPorts = std::make_shared<qo::test::FakeMidiPorts>();
    qo::test::FakeDeviceManager* deviceManager = nullptr;
    double now = 100000.0;
    /** The plug-in host's seams (its probe child is the built application by default). */
    DesktopExternalPluginHostOptions pluginHostOptions;
    /** The project flows' choosers; the native ones when unset. */
    std::function<std::unique_ptr<DesktopFileChoosers>()> makeFileChoosers;
    int quitRequests = 0;
    /** The MIDI outputs of external instrument pads; the system's when unset. */
    std::function<std::unique_ptr<MidiOutputPort> (const juce::String&)> openMidiOutput;
    /** The system audio capture; the platform's when unset. */
    std::function<std::unique_ptr<audio::SystemAudioCapture>()> makeSystemAudioCapture;
    /** The keys the keyboard window's poll finds down; JUCE's reading when unset. */
    std::function<bool (int keyCode)> keyboardKeyState;
    std::unique_ptr<DesktopPlayerComponent> player;
};

} // namespace qo::desktop::test
