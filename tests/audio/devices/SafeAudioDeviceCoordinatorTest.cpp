/*
 * Runs the coordinator through start-up, user changes and recoveries on fake devices, comparing
 * the returned error text, the status, the number of onChanged calls, and what is open and stored.
 * An empty result means success. The status generation rises with start-up and with each recovery,
 * whether or not a device opens, but stays put for a change that lands or that fails while the
 * output keeps running. Tests that count callbacks for one call set the counter back to zero after
 * initialise, since a successful start-up calls back too.
 */
#include "audio/devices/SafeAudioDeviceCoordinator.h"

#include "tests/audio/devices/DeviceTestFixture.h"

#include <gtest/gtest.h>

using namespace qo::audio;
using qo::test::DeviceTestFixture;
using qo::test::FakeDeviceDescription;
using qo::test::outputDevice;
using Status = SafeAudioDeviceCoordinator::Status;

namespace qo::audio
{
// GoogleTest finds this by argument-dependent lookup, so it has to live in the namespace of the
// coordinator. A failed comparison of two statuses then prints their fields instead of raw bytes.
void PrintTo (const SafeAudioDeviceCoordinator::Status& status, std::ostream* out)
{
    *out << "{" << status.state << ", " << status.reason << ", " << status.error << ", " << status.generation << ", "
         << status.recovering << "}";
}
} // namespace qo::audio

namespace
{
/** A coordinator on the fixture's devices that counts `onChanged`. */
struct Coordinated
{
    // Each inner list is one device type in the manager's order; the tests see the first as "Fake
    // A" and the second as "Fake B".
    explicit Coordinated (std::vector<std::vector<FakeDeviceDescription>> types)
        : fixture (std::move (types))
        , coordinator (fixture.properties, *fixture.manager, fixture.storeOptions())
    {
        // The callback captures this, so a Coordinated must stay where it was built: a copied or
        // moved coordinator would still count into the old object. It is set before initialise
        // runs, which is why start-up shows up in the count.
        coordinator.onChanged = [this] { ++changes; };
    }

    juce::String currentOutput() const
    {
        // A device the manager still holds may be closed, so both a missing and a closed device
        // give an empty name.
        auto* device = fixture.manager->getCurrentAudioDevice();
        return device != nullptr && device->isOpen() ? device->getName() : juce::String();
    }

    // The order of these members matters. The coordinator is built from the fixture's settings and
    // manager, and members are destroyed in reverse, so it goes away while both still exist.
    DeviceTestFixture fixture;
    SafeAudioDeviceCoordinator coordinator;
    int changes = 0;
};

FakeDeviceDescription failingDevice (const juce::String& name)
{
    auto description = outputDevice (name);
    // The device is still listed but refuses to open with this text, which the tests then expect
    // back from the coordinator.
    description.openError = "device busy";
    return description;
}
} // namespace

TEST (SafeAudioDeviceCoordinator, InitialiseOpensTheDefaultDeviceAsOneRecovery)
{
    Coordinated devices ({{outputDevice ("Speakers")}});
    EXPECT_EQ (devices.coordinator.getStatus(), (Status{"UNINITIALISED", "", "", 0, false}));

    EXPECT_EQ (devices.coordinator.initialise (0, 2, true), "");

    // Start-up counts as one recovery, taking the generation from 0 to 1 under the tag
    // "initialise".
    EXPECT_EQ (devices.coordinator.getStatus(), (Status{"ACTIVE", "initialise", "", 1, false}));
    EXPECT_EQ (devices.changes, 1);
    EXPECT_TRUE (devices.coordinator.hasActiveOutput());
    EXPECT_EQ (devices.coordinator.getEffectiveProcessBlockSize(), 512);
    EXPECT_EQ (desktopAudioInitialiseLogLine ("", devices.coordinator.getStatus()), "");
}

TEST (SafeAudioDeviceCoordinator, AMissingStoredMidiInputStartsWithAWarning)
{
    Coordinated devices ({{outputDevice ("Speakers")}});
    // The id has to be stored before initialise, which restores the MIDI input. The fixture has no
    // input called "gone".
    devices.fixture.settings().setValue ("midi.inputIdentifier", "gone");

    const auto result = devices.coordinator.initialise (0, 2, true);

    // A result that isn't empty doesn't mean silence here: the status is active with a warning, so
    // the output is running and just the MIDI input is absent.
    EXPECT_EQ (result, "MIDI INPUT UNAVAILABLE");
    EXPECT_EQ (devices.coordinator.getStatus(),
               (Status{"ACTIVE WITH WARNING", "initialise", "MIDI INPUT UNAVAILABLE", 1, false}));
    EXPECT_EQ (desktopAudioInitialiseLogLine (result, devices.coordinator.getStatus()),
               "QO Studio desktop audio: stored device settings warning=MIDI INPUT UNAVAILABLE");
}

TEST (SafeAudioDeviceCoordinator, StartUpOpensTheStoredDeviceOrTheFirstThatWorksWhenTheDefaultFails)
{
    // Type A stands for the manager's first type, B for another; the default of a type is its
    // first device.
    struct Case
    {
        const char* what;
        std::vector<std::vector<FakeDeviceDescription>> types;
        // An empty stored value leaves its key unset, thanks to the guards in the loop, which is
        // different from storing an empty string. An empty expected output means that no device is
        // open.
        juce::String storedType, storedOutput, storedMidi;
        juce::String expectedType, expectedOutput, expectedResult;
        Status expectedStatus;
    };

    // The device lists are chosen so that a wrong search order shows. In the second case "system"
    // comes after "other" in its type, so a plain search would open "other"; reaching "system"
    // shows that the stored name was used. In the third case the first type's default would open,
    // so ending on "system" shows that the stored choice comes first. In the first case the
    // default's "device busy" is not returned, because a later output opened.
    const Case cases[] = {
        {"a failing default is passed over for the next output that opens",
         {{failingDevice ("default")}, {outputDevice ("system")}},
         "",
         "",
         "",
         "Fake B",
         "system",
         "",
         {"ACTIVE", "initialise", "", 1, false}},
        {"the stored type and device open although the first type's default fails",
         {{failingDevice ("default")}, {outputDevice ("other"), outputDevice ("system")}},
         "Fake B",
         "system",
         "",
         "Fake B",
         "system",
         "",
         {"ACTIVE", "initialise", "", 1, false}},
        {"the stored type opens first, not after the first type's working default",
         {{outputDevice ("default")}, {outputDevice ("system")}},
         "Fake B",
         "system",
         "",
         "Fake B",
         "system",
         "",
         {"ACTIVE", "initialise", "", 1, false}},
        {"the stored MIDI input comes back with the device",
         {{failingDevice ("default")}, {outputDevice ("system")}},
         "Fake B",
         "system",
         "jack:keys:out",
         "Fake B",
         "system",
         "",
         {"ACTIVE", "initialise", "", 1, false}},
        {"nothing opens: the error of the last output tried",
         {{failingDevice ("default")}},
         "",
         "",
         "",
         "Fake A",
         "",
         "device busy",
         {"ERROR", "initialise", "device busy", 1, false}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each case gets its own coordinator and settings, as the status, the stored keys and the
        // open device would otherwise carry over into the next one.
        Coordinated devices (c.types);
        // The MIDI input is present in each case, so an empty enabled set in the cases that store
        // none shows that start-up doesn't switch it on unasked.
        devices.fixture.midi->inputs = {{"jack:keys:out", "keys:out"}};

        if (c.storedType.isNotEmpty())
            devices.fixture.settings().setValue ("audio.deviceType", c.storedType);

        if (c.storedOutput.isNotEmpty())
            devices.fixture.settings().setValue ("audio.outputDeviceName", c.storedOutput);

        if (c.storedMidi.isNotEmpty())
            devices.fixture.settings().setValue ("midi.inputIdentifier", c.storedMidi);

        const auto result = devices.coordinator.initialise (0, 2, true);

        EXPECT_EQ (result, c.expectedResult);
        EXPECT_EQ (devices.coordinator.getStatus(), c.expectedStatus);
        EXPECT_EQ (devices.fixture.manager->getCurrentAudioDeviceType(), c.expectedType);
        EXPECT_EQ (devices.currentOutput(), c.expectedOutput);
        EXPECT_EQ (devices.fixture.midi->enabled,
                   c.storedMidi.isNotEmpty() ? std::set<juce::String>{c.storedMidi} : std::set<juce::String>{});
    }
}

TEST (SafeAudioDeviceCoordinator, AChangeThatLandsIsActiveUnderItsTagAndCallsBackOnce)
{
    Coordinated devices ({{outputDevice ("Speakers"), outputDevice ("Interface", 4)}});
    devices.coordinator.initialise (0, 2, true);
    // Drops the callback made by start-up, so that the counts below belong to the changes alone.
    devices.changes = 0;

    EXPECT_EQ (devices.coordinator.setOutputDevice ("Interface"), "");
    // The generation is still 1: a change that lands replaces the reason but isn't a recovery.
    EXPECT_EQ (devices.coordinator.getStatus(), (Status{"ACTIVE", "output-device", "", 1, false}));
    EXPECT_EQ (devices.changes, 1);

    // The number passed and the stored start differ: asking for 3 on this four-output device
    // stores 2.
    EXPECT_EQ (devices.coordinator.setOutputChannel (3), "");
    EXPECT_EQ (devices.coordinator.getStatus().reason, "output-channel");
    EXPECT_EQ (devices.fixture.settings().getIntValue ("audio.outputChannelStart"), 2);
    EXPECT_EQ (devices.changes, 2);
}

TEST (SafeAudioDeviceCoordinator, AChangeAlreadyInEffectDoesNothing)
{
    Coordinated devices ({{outputDevice ("Speakers", 4, 4)}});
    devices.fixture.midi->inputs = {{"keys", "Keys"}};
    devices.coordinator.initialise (0, 2, true);

    // The device start-up opened is not the user's choice yet: choosing it stores it.
    ASSERT_FALSE (devices.fixture.settings().containsKey ("audio.outputDeviceName"));
    ASSERT_EQ (devices.coordinator.setOutputDevice ("Speakers"), "");
    EXPECT_EQ (devices.fixture.settings().getValue ("audio.outputDeviceName"), "Speakers");

    // These set the values that are requested again below. Without them the second round would be
    // real changes.
    ASSERT_EQ (devices.coordinator.setMidiInput ("keys"), "");
    ASSERT_EQ (devices.coordinator.setInputChannels (2, 1), "");
    ASSERT_EQ (devices.coordinator.setOutputChannel (2), "");
    const auto before = devices.coordinator.getStatus();
    const auto changes = devices.changes;
    // The count of created devices catches a device that is reopened with the same settings, which
    // the status and the callbacks alone might not reveal.
    const auto created = devices.fixture.type (0).createdDevices;

    auto& coordinator = devices.coordinator;
    EXPECT_EQ (coordinator.setOutputDevice ("Speakers"), "");
    EXPECT_EQ (coordinator.setInputDevice (""), ""); // the input side is closed
    EXPECT_EQ (coordinator.setOutputChannel (2), "");
    EXPECT_EQ (coordinator.setInputChannels (2, 1), "");
    // The device already runs at 512 samples, so asking for that size must not reopen it.
    EXPECT_EQ (coordinator.setBufferSize (512), "");
    EXPECT_EQ (coordinator.setMidiInput ("keys"), "");

    EXPECT_EQ (coordinator.getStatus(), before);
    EXPECT_EQ (devices.changes, changes);
    EXPECT_EQ (devices.fixture.type (0).createdDevices, created);
}

TEST (SafeAudioDeviceCoordinator, AFailedChangeWithTheOutputRunningIsAnErrorWithoutRecovery)
{
    Coordinated devices ({{outputDevice ("Speakers")}});
    devices.fixture.midi->inputs = {{"keys", "Keys"}};
    devices.coordinator.initialise (0, 2, true);
    ASSERT_EQ (devices.coordinator.setMidiInput ("keys"), "");
    devices.changes = 0;

    // The output survives this failure, so no recovery follows: the generation stays 1, onChanged
    // isn't called, and the input enabled before stays enabled. The status still turns to an
    // error, so an error state doesn't by itself mean that the output is gone.
    EXPECT_EQ (devices.coordinator.setMidiInput ("missing"), "MIDI INPUT UNAVAILABLE");

    EXPECT_EQ (devices.coordinator.getStatus(), (Status{"ERROR", "midi-input", "MIDI INPUT UNAVAILABLE", 1, false}));
    EXPECT_EQ (devices.changes, 0);
    EXPECT_EQ (devices.fixture.midi->enabled, (std::set<juce::String>{"keys"}));
    EXPECT_EQ (devices.currentOutput(), "Speakers");
}

TEST (SafeAudioDeviceCoordinator, ClosingOpenInputsByAnEmptyNameIsRefused)
{
    Coordinated devices ({{outputDevice ("Interface", 2, 2)}});
    devices.coordinator.initialise (0, 2, true);
    // The inputs are opened through the manager directly, to reach a state where the input side is
    // really open before the empty name is passed.
    auto setup = devices.fixture.manager->getAudioDeviceSetup();
    setup.inputDeviceName = "Interface";
    setup.inputChannels.setRange (0, 2, true);
    ASSERT_EQ (devices.fixture.manager->setAudioDeviceSetup (setup, true), "");

    // An empty name succeeds when the input side is already closed, as there is nothing to do, but
    // here it would have to close open inputs and is refused with the output left running.
    EXPECT_EQ (devices.coordinator.setInputDevice (""), "NO INPUT DEVICE");
    EXPECT_EQ (devices.coordinator.getStatus(), (Status{"ERROR", "input-device", "NO INPUT DEVICE", 1, false}));
    EXPECT_EQ (devices.currentOutput(), "Interface");
}

TEST (SafeAudioDeviceCoordinator, BufferSizeZeroTakesTheSmallestChoiceOrIsRefusedWithoutChoices)
{
    Coordinated devices ({{outputDevice ("Speakers")}});
    devices.coordinator.initialise (0, 2, true);

    // Zero stands for no particular size, and the smallest choice is taken: the device goes to 256
    // samples.
    EXPECT_EQ (devices.coordinator.setBufferSize (0), "");
    EXPECT_EQ (devices.fixture.manager->getCurrentAudioDevice()->getCurrentBufferSizeSamples(), 256);
    EXPECT_EQ (devices.coordinator.getStatus().reason, "buffer-size");

    // A device whose one size is 100 and whose default is 0 ends up with an empty list of choices,
    // as the assertion below confirms, so zero has nothing to pick from.
    auto odd = outputDevice ("Odd");
    odd.bufferSizes = {100};
    odd.defaultBufferSize = 0;
    Coordinated noChoices ({{odd}});
    noChoices.coordinator.initialise (0, 2, true);
    ASSERT_TRUE (noChoices.coordinator.getStore().getBufferSizeChoices (true).empty());

    EXPECT_EQ (noChoices.coordinator.setBufferSize (0), "BLOCK SIZE UNAVAILABLE");
    EXPECT_EQ (noChoices.coordinator.getStatus(), (Status{"ERROR", "buffer-size", "BLOCK SIZE UNAVAILABLE", 1, false}));
}

TEST (SafeAudioDeviceCoordinator, TheProcessBlockSizeIsStoredWithoutTouchingDeviceOrStatus)
{
    Coordinated devices ({{outputDevice ("Speakers")}});
    devices.coordinator.initialise (0, 2, true);
    const auto before = devices.coordinator.getStatus();
    devices.changes = 0;

    // The size asked for isn't stored as it stands: 1500 becomes 1024. Unlike setBufferSize this
    // leaves the status as it was, without a new reason or a callback.
    EXPECT_EQ (devices.coordinator.setProcessBlockSize (1500), "");

    EXPECT_EQ (devices.fixture.settings().getIntValue ("audio.processBlockSize"), 1024);
    EXPECT_EQ (devices.coordinator.getEffectiveProcessBlockSize(), 1024);
    EXPECT_EQ (devices.coordinator.getStatus(), before);
    EXPECT_EQ (devices.changes, 0);

    devices.coordinator.setProcessBlockSize (-1);
    // The fallback of 99 tells a stored zero from a missing key, so this shows that -1 was written
    // as 0.
    EXPECT_EQ (devices.fixture.settings().getIntValue ("audio.processBlockSize", 99), 0);
}

TEST (SafeAudioDeviceCoordinator, AChangeThatKillsTheOutputReturnsItsOwnErrorAfterARecovery)
{
    Coordinated devices ({{outputDevice ("Speakers"), failingDevice ("Broken")}});
    devices.coordinator.initialise (0, 2, true);
    devices.changes = 0;

    // The result and the status tell different things here. The caller gets the error of the
    // change it asked for, while the status describes the recovery that followed: active again,
    // the tag extended by "-recovery", and the generation up from 1 to 2.
    EXPECT_EQ (devices.coordinator.setOutputDevice ("Broken"), "device busy");

    EXPECT_EQ (devices.coordinator.getStatus(), (Status{"ACTIVE", "output-device-recovery", "", 2, false}));
    EXPECT_EQ (devices.changes, 1);
    EXPECT_EQ (devices.currentOutput(), "Speakers");
    // The name of a device that failed to open isn't stored, so a later start won't begin with it.
    EXPECT_FALSE (devices.fixture.settings().containsKey ("audio.outputDeviceName"));
}

TEST (SafeAudioDeviceCoordinator, ALostDeviceFallsBackForThisRunAndComesBackWhenItReturns)
{
    Coordinated devices ({{outputDevice ("Speakers"), outputDevice ("Interface")}, {outputDevice ("Headphones")}});
    devices.coordinator.initialise (0, 2, true);
    ASSERT_EQ (devices.coordinator.setOutputDevice ("Interface"), "");
    devices.changes = 0;

    // The interface is unplugged and the other device of its type is busy: the watchdog's
    // recovery lands on the first output that opens, in type order.
    devices.fixture.type (0).unplug ("Interface");
    devices.fixture.type (0).description ("Speakers")->openError = "device busy";
    // Confirms that the output is really down before recovering; unplugging alone hasn't made the
    // coordinator switch devices.
    ASSERT_FALSE (devices.coordinator.hasActiveOutput());

    EXPECT_EQ (devices.coordinator.recover ("desktop-watchdog", true), "");

    EXPECT_EQ (devices.currentOutput(), "Headphones");
    EXPECT_EQ (devices.coordinator.getStatus(), (Status{"ACTIVE", "desktop-watchdog", "", 2, false}));
    EXPECT_EQ (devices.changes, 1);
    // The fallback isn't written to the settings. They still name the user's device and type, and
    // that is what lets a later recovery find the way back.
    EXPECT_EQ (devices.fixture.settings().getValue ("audio.outputDeviceName"), "Interface");
    EXPECT_EQ (devices.fixture.settings().getValue ("audio.deviceType"), "Fake A");

    // Plugged in again: the next recovery goes back to the user's device and its type.
    devices.fixture.type (0).devices.push_back (outputDevice ("Interface"));
    // Headphones are open and working at this point, yet the recovery leaves them: it goes for the
    // stored device first and doesn't stop because some output is running.
    EXPECT_EQ (devices.coordinator.recover ("desktop-device-change", true), "");
    EXPECT_EQ (devices.currentOutput(), "Interface");
    EXPECT_EQ (devices.fixture.manager->getCurrentAudioDeviceType(), "Fake A");
}

TEST (SafeAudioDeviceCoordinator, WhenNothingOpensTheStatusStaysAnErrorAndLaterRecoveriesTryAgain)
{
    Coordinated devices ({{outputDevice ("Speakers")}});
    devices.coordinator.initialise (0, 2, true);
    devices.fixture.type (0).unplug ("Speakers");
    devices.changes = 0;

    // With no device left in the list there is no open error to pass on, so the text says that the
    // default is unavailable. The failed attempt still raises the generation to 2, but onChanged
    // isn't called.
    EXPECT_EQ (devices.coordinator.recover ("desktop-watchdog", true), "DEFAULT AUDIO DEVICE UNAVAILABLE");
    EXPECT_EQ (devices.coordinator.getStatus(),
               (Status{"ERROR", "desktop-watchdog", "DEFAULT AUDIO DEVICE UNAVAILABLE", 2, false}));
    EXPECT_EQ (devices.changes, 0);

    // A change meanwhile fails and recovers without trying other outputs.
    EXPECT_EQ (devices.coordinator.setOutputDevice ("Speakers"), "No such device: Speakers");
    EXPECT_EQ (devices.coordinator.getStatus().reason, "output-device-recovery");
    EXPECT_EQ (devices.coordinator.getStatus().state, "ERROR");

    devices.fixture.type (0).devices.push_back (outputDevice ("Speakers"));
    // An error state isn't final: the same call succeeds once the device is listed again.
    EXPECT_EQ (devices.coordinator.recover ("desktop-watchdog", true), "");
    EXPECT_EQ (devices.currentOutput(), "Speakers");
}

TEST (SafeAudioDeviceCoordinator, WithNoDeviceAtAllStartUpFailsCleanly)
{
    // Two types without any devices. This differs from a listed device that refuses to open, where
    // the result is that device's own error.
    Coordinated devices ({{}, {}});

    const auto result = devices.coordinator.initialise (0, 2, true);

    EXPECT_EQ (result, "DEFAULT AUDIO DEVICE UNAVAILABLE");
    EXPECT_EQ (devices.coordinator.getStatus(),
               (Status{"ERROR", "initialise", "DEFAULT AUDIO DEVICE UNAVAILABLE", 1, false}));
    // The log line names a failure here, whereas a start that is active with a warning is logged
    // as a warning about the stored settings.
    EXPECT_EQ (desktopAudioInitialiseLogLine (result, devices.coordinator.getStatus()),
               "QO Studio desktop audio: device initialise failed error=DEFAULT AUDIO DEVICE UNAVAILABLE");
    EXPECT_EQ (devices.changes, 0);
}

TEST (SafeAudioDeviceCoordinator, TimelineInputsAreChangesOfTheirOwnThatDoNothingWhenInEffect)
{
    Coordinated devices ({{outputDevice ("Interface", 2, 8)}});
    devices.coordinator.initialise (0, 2, true);
    devices.changes = 0;

    // Opening the monitoring inputs has a tag of its own and counts as a change, not a recovery,
    // so the generation stays 1.
    EXPECT_EQ (devices.coordinator.enableInputMonitoringChannels (4), "");
    EXPECT_EQ (devices.coordinator.getStatus(), (Status{"ACTIVE", "input-monitoring-on", "", 1, false}));
    EXPECT_EQ (devices.changes, 1);

    EXPECT_EQ (devices.coordinator.enableInputMonitoringChannels (4), "");
    EXPECT_EQ (devices.changes, 1) << "already open: nothing happens";

    // A count of zero closes the inputs and reports the "off" tag, so the disableInputMonitoring
    // call below finds nothing left to do.
    EXPECT_EQ (devices.coordinator.enableInputMonitoringChannels (0), "");
    EXPECT_EQ (devices.coordinator.getStatus().reason, "input-monitoring-off");
    EXPECT_EQ (devices.changes, 2);

    EXPECT_EQ (devices.coordinator.disableInputMonitoring(), "");
    EXPECT_EQ (devices.changes, 2) << "already closed: nothing happens";
}
