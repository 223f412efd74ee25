#pragma once

#include "desktop/controller/DesktopPlayerComponent.h"
#include "tests/audio/devices/DeviceTestFixture.h"

#include <memory>

/*
    The services a benchmark's player is built with: one fake output device
    ("Speakers" of the type "Fake A") and no MIDI ports, so that no figure
    depends on the machine's sound or MIDI system.
*/
namespace qo::bench
{

inline qo::desktop::DesktopPlayerServices fakeDevicePlayerServices()
{
    qo::desktop::DesktopPlayerServices services;
    services.makeDeviceManager = []
    {
        return std::make_unique<qo::test::FakeDeviceManager> (std::vector<qo::test::FakeAudioDeviceType*>{
            new qo::test::FakeAudioDeviceType ("Fake A", {qo::test::outputDevice ("Speakers")})});
    };
    services.midiPorts = std::make_shared<qo::test::FakeMidiPorts>();
    return services;
}

} // namespace qo::bench
