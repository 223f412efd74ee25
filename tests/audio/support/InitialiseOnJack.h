#pragma once

#include "audio/devices/SafeAudioDeviceCoordinator.h"
#include "tests/audio/support/PrivateJackServer.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <chrono>

/*
    The program's audio start on a private JACK server, as the program makes it.
    Its start-up waits a bounded time for the device's first JACK client; on a
    loaded machine libjack's open can take longer, and the program then starts
    without a device and opens it when the client is ready: the JACK type lists
    its devices then, and the manager's change message starts the recovery. A
    test that needs the device waits for that state, not for the bound.

    Message thread.
*/
namespace qo::test
{

/** `initialise (0, 2, true)`, then, when no output opened, the recovery on each change message of
    the manager (as the program runs it) until one is open or `deadline` passes. Empty once an
    output is open; otherwise the last error. */
inline juce::String initialiseOnJack (audio::SafeAudioDeviceCoordinator& coordinator, juce::AudioDeviceManager& manager,
                                      std::chrono::milliseconds deadline = std::chrono::seconds (60))
{
    auto error = coordinator.initialise (0, 2, true);

    if (error.isEmpty() || coordinator.hasActiveOutput())
        return {};

    struct RecoveryOnChange final : juce::ChangeListener
    {
        RecoveryOnChange (audio::SafeAudioDeviceCoordinator& c, juce::AudioDeviceManager& m, juce::String& e)
            : coordinator (c)
            , manager (m)
            , lastError (e)
        {
        }

        void changeListenerCallback (juce::ChangeBroadcaster*) override
        {
            if (recovering || coordinator.hasActiveOutput())
                return;

            const juce::ScopedValueSetter<bool> inProgress (recovering, true);
            lastError = coordinator.recover ("desktop-device-change", true);

            // The recovery's own device changes are answered by it already (the program does the same).
            manager.dispatchPendingMessages();
        }

        audio::SafeAudioDeviceCoordinator& coordinator;
        juce::AudioDeviceManager& manager;
        juce::String& lastError;
        bool recovering = false;
    };

    RecoveryOnChange recovery (coordinator, manager, error);
    manager.addChangeListener (&recovery);
    const auto opened = waitFor ([&] { return coordinator.hasActiveOutput(); }, deadline);
    manager.removeChangeListener (&recovery);
    return opened ? juce::String() : error;
}

} // namespace qo::test
