#pragma once

#include "desktop/controller/DesktopPlayerComponent.h"
#include "desktop/controller/DesktopPlayerComponentImpl.h"
#include "desktop/diagnostics/DesktopDiagnosticsService.h"
#include "desktop/settings/DesktopSettingsStore.h"
#include "runtime/PerformanceStatusProvider.h"
#include "tests/support/MessageLoop.h"

#include <gtest/gtest.h>

#include <memory>
#include <tuple>
#include <vector>

namespace qo::desktop::test
{

/** A device coordinator that opens nothing: it writes down how it was asked and answers
    what the test set. */
struct TestDeviceCoordination final : DesktopAudioDeviceCoordination
{
    juce::String initialiseResult;
    juce::String stateAfterInitialise{"ACTIVE"};
    juce::String state{"UNINITIALISED"};
    std::vector<std::tuple<int, int, bool>> initialiseCalls;
    int deviceChanges = 0;

    juce::String initialise (int inputs, int outputs, bool selectDefault) override
    {
        initialiseCalls.emplace_back (inputs, outputs, selectDefault);
        state = stateAfterInitialise;
        return initialiseResult;
    }

    juce::String getState() const override { return state; }
    int getEffectiveProcessBlockSize() const override { return 1024; }
    void handleDeviceManagerChange() override { ++deviceChanges; }
};

/** Keeps every line written to the JUCE logger while it is installed. */
struct CapturingLogger final : juce::Logger
{
    CapturingLogger() { juce::Logger::setCurrentLogger (this); }
    ~CapturingLogger() override { juce::Logger::setCurrentLogger (nullptr); }

    void logMessage (const juce::String& message) override { lines.add (message); }

    int countStartingWith (const juce::String& prefix) const
    {
        int count = 0;
        for (const auto& line : lines)
            count += line.startsWith (prefix) ? 1 : 0;
        return count;
    }

    juce::StringArray lines;
};

/** The player with its controller over a private settings folder, a test device coordinator
    and a clock the test moves. */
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

    void open (const juce::String& deviceResult = {}, const juce::String& stateAfter = "ACTIVE")
    {
        DesktopPlayerServices services;
        services.makeDeviceCoordination = [this, deviceResult, stateAfter] (juce::AudioDeviceManager&)
        {
            auto made = std::make_unique<TestDeviceCoordination>();
            made->initialiseResult = deviceResult;
            made->stateAfterInitialise = stateAfter;
            coordination = made.get();
            return made;
        };
        services.nowMilliseconds = [this] { return now; };
        player =
            std::make_unique<DesktopPlayerComponent> (properties, statusProvider, diagnostics, std::move (services));
    }

    DesktopPlayerComponent::Impl& controller() { return player->getController(); }
    runtime::ProjectSession& session() { return controller().getSession(); }
    audio::PadAuditionEngine& engine() { return controller().getEngine(); }
    std::uint64_t publications() { return engine().getMixStatePublicationCount(); }

    bool setGroupLevel (double decibels)
    {
        auto mix = session().findGroup (1)->mix();
        mix.levelDecibels = decibels;
        return session().setGroupMix (1, mix);
    }

    double groupLevel() { return session().findGroup (1)->mix().levelDecibels; }

    juce::File root = juce::File::createTempFile ("controller");
    juce::File productFolder = root.getChildFile ("QO Studio");
    juce::ApplicationProperties properties;
    DesktopDiagnosticsService diagnostics{DesktopDiagnosticsEnvironment{productFolder, {}}};
    runtime::PerformanceStatusProvider statusProvider;
    TestDeviceCoordination* coordination = nullptr;
    double now = 100000.0;
    std::unique_ptr<DesktopPlayerComponent> player;
};

} // namespace qo::desktop::test
