#include "audio/devices/AudioDeviceSettingsStore.h"

#include "tests/audio/devices/DeviceTestFixture.h"

#include <gtest/gtest.h>

using namespace qo::audio;
using qo::test::DeviceTestFixture;
using qo::test::outputDevice;

namespace
{
// Reads the setup the manager holds, one bit per output: 0b1100 means outputs 2 and 3, counted
// from zero.
juce::BigInteger outputBits (juce::AudioDeviceManager& manager)
{
    return manager.getAudioDeviceSetup().outputChannels;
}
} // namespace

TEST (AudioDeviceSettingsStoreChanges, AChosenOutputBringsItsTypeAndIsStoredWithThePairThatOpened)
{
    // ALSA and JACK list different devices: a name only the second type has must still open.
    DeviceTestFixture fixture ({{outputDevice ("hw:0")}, {outputDevice ("system", 4)}});
    AudioDeviceSettingsStore store (fixture.properties, *fixture.manager, fixture.storeOptions());
    // Opened through the fixture and not the store, so the starting device leaves no output name
    // in the settings.
    ASSERT_EQ (fixture.openOutput ("hw:0"), "");
    // Stored before the switch: "system" has four outputs, so the pair starting at 2 fits and must
    // be the one that opens.
    store.setIntSetting ("audio.outputChannelStart", 2);

    // The first argument picks the side: false is output, true is input.
    EXPECT_EQ (store.applyDevice (false, "system"), "");

    // Only the second type lists "system", so finding it by name must switch the type as well.
    EXPECT_EQ (fixture.manager->getCurrentAudioDeviceType(), "Fake B");
    EXPECT_EQ (fixture.manager->getCurrentAudioDevice()->getName(), "system");
    EXPECT_EQ (fixture.settings().getValue ("audio.outputDeviceName"), "system");
    EXPECT_EQ (fixture.settings().getValue ("audio.deviceType"), "Fake B");
    EXPECT_EQ (fixture.settings().getIntValue ("audio.outputChannelStart"), 2);
    EXPECT_EQ (fixture.manager->getCurrentAudioDevice()->getActiveOutputChannels().toInteger(), 0b1100);
}

TEST (AudioDeviceSettingsStoreChanges, AFailingOutputIsRetriedOnTheFirstPairOnly)
{
    DeviceTestFixture fixture ({{outputDevice ("Broken"), outputDevice ("Good")}});
    // Set after the fixture is built, through the device's description, so the type still lists
    // the device but opening it fails.
    fixture.type (0).description ("Broken")->openError = "device busy";
    AudioDeviceSettingsStore store (fixture.properties, *fixture.manager, fixture.storeOptions());
    ASSERT_EQ (fixture.openOutput ("Good"), "");

    // The device's own message comes back unchanged, even though the first pair was tried as well.
    EXPECT_EQ (store.applyDevice (false, "Broken"), "device busy");
    // A device that never opened must not become the stored choice, or the next start would try it
    // again.
    EXPECT_FALSE (fixture.settings().containsKey ("audio.outputDeviceName"));
    // An empty name is refused before any device is involved, with a message for the side asked
    // about.
    EXPECT_EQ (store.applyDevice (false, ""), "NO OUTPUT DEVICE");
    EXPECT_EQ (store.applyDevice (true, ""), "NO INPUT DEVICE");
}

TEST (AudioDeviceSettingsStoreChanges, AnInputDeviceIsStoredWithANormalisedRangeButNotOpened)
{
    // The microphone has no outputs and three inputs, counted 0 to 2.
    DeviceTestFixture fixture ({{outputDevice ("Speakers"), outputDevice ("Mic", 0, 3)}});
    AudioDeviceSettingsStore store (fixture.properties, *fixture.manager, fixture.storeOptions());
    ASSERT_EQ (fixture.openOutput ("Speakers"), "");
    store.setIntSetting ("audio.inputChannelStart", 2);

    EXPECT_EQ (store.applyDevice (true, "Mic"), "");

    EXPECT_EQ (fixture.settings().getValue ("audio.inputDeviceName"), "Mic");
    EXPECT_EQ (fixture.settings().getIntValue ("audio.inputChannelStart"), 2);
    // Starting at input 2 of three leaves room for one channel, so the usual pair shrinks to a
    // count of 1.
    EXPECT_EQ (fixture.settings().getIntValue ("audio.inputChannelCount"), 1);
    // Choosing an input just stores it: the input side stays closed and the running output is left
    // alone.
    EXPECT_TRUE (store.isInputSideInState (false));
    EXPECT_FALSE (store.hasActiveInputChannels());
    EXPECT_EQ (fixture.manager->getCurrentAudioDevice()->getName(), "Speakers");
}

TEST (AudioDeviceSettingsStoreChanges, ChannelLayouts)
{
    struct Case
    {
        bool isInput;
        int deviceChannels, start, count;
        const char* storedKey;
        int storedStart;
        /** The device's open outputs: the chosen pair, as far as the device has it. */
        int openOutputs;
    };

    // The stored start is first held within the device's channels, then lowered to an even number
    // so that it begins a pair. Start 5 on four inputs goes to 3 and then 2; on five inputs it
    // goes to 4, which is already even. Start -1 goes to 0. With three outputs the pair at 2 has
    // just its first half, so the mask is 0b100.
    const Case cases[] = {
        {true, 4, 5, 2, "audio.inputChannelStart", 2, 0},       {true, 5, 5, 2, "audio.inputChannelStart", 4, 0},
        {false, 3, 2, 2, "audio.outputChannelStart", 2, 0b100}, {false, 4, 3, 2, "audio.outputChannelStart", 2, 0b1100},
        {false, 6, -1, 2, "audio.outputChannelStart", 0, 0b11},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.isInput ? "input " : "output ") + juce::String (c.start) + " of " +
                      juce::String (c.deviceChannels));
        // Input rows get two outputs as well, since the device has to open as an output first;
        // output rows have no inputs.
        DeviceTestFixture fixture (
            {{outputDevice ("Device", c.isInput ? 2 : c.deviceChannels, c.isInput ? c.deviceChannels : 0)}});
        AudioDeviceSettingsStore store (fixture.properties, *fixture.manager, fixture.storeOptions());
        ASSERT_EQ (fixture.openOutput ("Device"), "");
        // The layout call takes no device name and no input is open, so the settings have to say
        // which input device is meant.
        store.setStringSetting ("audio.inputDeviceName", "Device");

        EXPECT_EQ (store.applyChannelLayout (c.isInput, c.start, c.count), "");
        EXPECT_EQ (fixture.settings().getIntValue (c.storedKey), c.storedStart);

        // An input layout is stored without opening anything, so the check is that inputs stay
        // closed; the output mask counts only for output rows.
        if (c.isInput)
            EXPECT_TRUE (store.isInputSideInState (false));
        else
            EXPECT_EQ (outputBits (*fixture.manager).toInteger(), c.openOutputs);
    }
}

TEST (AudioDeviceSettingsStoreChanges, ChannelLayoutsNeedChannels)
{
    DeviceTestFixture fixture ({{outputDevice ("Speakers")}});
    AudioDeviceSettingsStore store (fixture.properties, *fixture.manager, fixture.storeOptions());
    ASSERT_EQ (fixture.openOutput ("Speakers"), "");

    // The speakers have no inputs to lay out.
    EXPECT_EQ (store.applyChannelLayout (true, 0, 2), "NO INPUT CHANNELS");

    // With no device types at all, even the output side has nothing to offer.
    DeviceTestFixture empty ({});
    AudioDeviceSettingsStore emptyStore (empty.properties, *empty.manager, empty.storeOptions());
    EXPECT_EQ (emptyStore.applyChannelLayout (false, 0, 2), "NO OUTPUT CHANNELS");
}

TEST (AudioDeviceSettingsStoreChanges, ABufferSizeLandsAndTheSizeInUseIsStored)
{
    DeviceTestFixture fixture ({{outputDevice ("Speakers")}});
    AudioDeviceSettingsStore store (fixture.properties, *fixture.manager, fixture.storeOptions());
    ASSERT_EQ (fixture.openOutput ("Speakers"), "");

    // A request the device can't meet exactly still succeeds: 300 lands on 256, and the size in
    // use is stored, not the one asked for.
    EXPECT_EQ (store.applyBufferSize (300), "");
    EXPECT_EQ (fixture.manager->getCurrentAudioDevice()->getCurrentBufferSizeSamples(), 256);
    EXPECT_EQ (fixture.settings().getIntValue ("audio.bufferSize"), 256);

    DeviceTestFixture empty ({});
    AudioDeviceSettingsStore emptyStore (empty.properties, *empty.manager, empty.storeOptions());
    // Without a device there is no size to read back, so the call fails and stores nothing.
    EXPECT_EQ (emptyStore.applyBufferSize (256), "BLOCK SIZE UNAVAILABLE");
    EXPECT_FALSE (empty.settings().containsKey ("audio.bufferSize"));
}

TEST (AudioDeviceSettingsStoreChanges, ASizeOnlyAnotherTypeOffersSwitchesTheType)
{
    // Two types offer what stands for the same hardware under different names and with separate
    // size ranges, so 64 can be had from the second type only.
    auto direct = outputDevice ("Interface");
    direct.bufferSizes = {256, 512};
    auto other = outputDevice ("Interface (low latency)");
    other.bufferSizes = {64, 128};
    // Differs from the 64 asked for below, so reading back 64 proves that the request was passed
    // on and not replaced by the default.
    other.defaultBufferSize = 128;
    DeviceTestFixture fixture ({{direct}, {other}});
    AudioDeviceSettingsStore store (fixture.properties, *fixture.manager, fixture.storeOptions());
    ASSERT_EQ (fixture.openOutput ("Interface"), "");

    EXPECT_EQ (store.applyBufferSize (64), "");

    EXPECT_EQ (fixture.manager->getCurrentAudioDeviceType(), "Fake B");
    // The device name changes along with the type, as the second type doesn't list the old name.
    EXPECT_EQ (fixture.manager->getCurrentAudioDevice()->getName(), "Interface (low latency)");
    EXPECT_EQ (fixture.settings().getIntValue ("audio.bufferSize"), 64);
}

TEST (AudioDeviceSettingsStoreChanges, WhenNoTypeRunsTheSizeThePreviousTypeAndSetupComeBack)
{
    auto direct = outputDevice ("Interface");
    direct.bufferSizes = {256, 512};
    auto other = outputDevice ("Interface (low latency)");
    other.bufferSizes = {64, 128};
    // The second type lists the size but refuses to open, so the store has already left the
    // working type when it fails.
    other.openError = "exclusive mode refused";
    DeviceTestFixture fixture ({{direct}, {other}});
    AudioDeviceSettingsStore store (fixture.properties, *fixture.manager, fixture.storeOptions());
    ASSERT_EQ (fixture.openOutput ("Interface"), "");

    // The message of the failed attempt is returned although the way back succeeds; the user
    // learns why the size was not taken.
    EXPECT_EQ (store.applyBufferSize (64), "exclusive mode refused");

    EXPECT_EQ (fixture.manager->getCurrentAudioDeviceType(), "Fake A");
    // Stops here if there is no device, since the next lines read through the pointer.
    ASSERT_NE (fixture.manager->getCurrentAudioDevice(), nullptr);
    EXPECT_TRUE (fixture.manager->getCurrentAudioDevice()->isOpen());
    EXPECT_EQ (fixture.manager->getCurrentAudioDevice()->getName(), "Interface");
    // The size never ran, so it must not be stored.
    EXPECT_FALSE (fixture.settings().containsKey ("audio.bufferSize"));
}

TEST (AudioDeviceSettingsStoreChanges, AMissingMidiInputLeavesTheWorkingOneOn)
{
    DeviceTestFixture fixture ({});
    // Each entry is an identifier and a display name; the store selects and saves by identifier.
    fixture.midi->inputs = {{"keys", "Keys"}, {"pads", "Pads"}};
    AudioDeviceSettingsStore store (fixture.properties, *fixture.manager, fixture.storeOptions());

    EXPECT_EQ (store.applyMidiInput ("keys", true), "");
    EXPECT_EQ (fixture.midi->enabled, (std::set<juce::String>{"keys"}));

    // An unknown identifier must change neither the enabled port nor the stored one, or a mistyped
    // choice would silence a working keyboard.
    EXPECT_EQ (store.applyMidiInput ("unplugged", true), "MIDI INPUT UNAVAILABLE");
    EXPECT_EQ (fixture.midi->enabled, (std::set<juce::String>{"keys"}));
    EXPECT_EQ (fixture.settings().getValue ("midi.inputIdentifier"), "keys");

    EXPECT_EQ (store.applyMidiInput ("pads", true), "");
    // Choosing another input turns the earlier one off: one is enabled at a time.
    EXPECT_EQ (fixture.midi->enabled, (std::set<juce::String>{"pads"}));

    EXPECT_EQ (store.applyMidiInput ("", true), "");
    EXPECT_TRUE (fixture.midi->enabled.empty());
    // OFF is stored as an empty string, not removed. Had the key been absent, the fallback "unset"
    // would come back instead.
    EXPECT_EQ (fixture.settings().getValue ("midi.inputIdentifier", "unset"), "");
}

TEST (AudioDeviceSettingsStoreChanges, AStoredMidiInputThatComesLaterIsEnabledUntilTheUserChoosesAnother)
{
    struct Case
    {
        const char* what;
        /** What the user chooses while the stored input is missing; nullptr: nothing. */
        const char* chosen;
        // What must be on once the stored keyboard appears: the keyboard itself if nothing was
        // chosen, otherwise the user's later choice.
        std::set<juce::String> enabledWhenKeysCome;
    };

    for (const auto& test :
         {Case{"nothing chosen", nullptr, {"keys"}}, Case{"OFF chosen", "", {}}, Case{"pads chosen", "pads", {"pads"}}})
    {
        SCOPED_TRACE (test.what);
        DeviceTestFixture fixture ({});
        fixture.midi->inputs = {{"pads", "Pads"}};
        AudioDeviceSettingsStore store (fixture.properties, *fixture.manager, fixture.storeOptions());
        // Writes the setting without touching the ports, as if an earlier run had left it there.
        store.setStringSetting ("midi.inputIdentifier", "keys");
        // The store hangs its own callback on the ports when it is built; the test calls it below,
        // so it must exist.
        ASSERT_NE (fixture.midi->inputsChanged, nullptr);

        // The missing input is reported at once, but the store remembers that it is still waiting
        // for it.
        EXPECT_EQ (store.applyStoredMidiInput(), "MIDI INPUT UNAVAILABLE");
        EXPECT_TRUE (store.isStoredMidiInputAwaited());
        EXPECT_TRUE (fixture.midi->enabled.empty());

        // A change that does not bring the keyboard leaves it awaited.
        fixture.midi->inputsChanged();
        EXPECT_TRUE (store.isStoredMidiInputAwaited());

        // Null means no choice was made, while an empty string is the choice OFF; the two must not
        // be mixed up.
        if (test.chosen != nullptr)
        {
            EXPECT_EQ (store.applyMidiInput (test.chosen, true), "");
        }

        // The port is listed before the callback runs, because the store looks for the awaited
        // input when it is told of a change.
        fixture.midi->inputs.push_back ({"keys", "Keys"});
        fixture.midi->inputsChanged();

        EXPECT_EQ (fixture.midi->enabled, test.enabledWhenKeysCome);
        // No row is left waiting: the input was either found or given up when the user chose
        // something else.
        EXPECT_FALSE (store.isStoredMidiInputAwaited());
    }

    // The store gone, the ports call no one.
    DeviceTestFixture fixture ({});
    {
        AudioDeviceSettingsStore store (fixture.properties, *fixture.manager, fixture.storeOptions());
    }
    // The store takes its callback away when it is destroyed; otherwise a later port change would
    // call into an object that no longer exists.
    EXPECT_EQ (fixture.midi->inputsChanged, nullptr);
}

TEST (AudioDeviceSettingsStoreChanges, StoredSettingsComeBackAndAFallbackIsNotStored)
{
    DeviceTestFixture fixture ({{outputDevice ("Interface", 4), outputDevice ("Speakers")}});
    fixture.midi->inputs = {{"keys", "Keys"}};
    AudioDeviceSettingsStore store (fixture.properties, *fixture.manager, fixture.storeOptions());
    // Starts on the other device, so the stored settings have to cause a real switch.
    ASSERT_EQ (fixture.openOutput ("Speakers"), "");
    store.setStringSetting ("audio.outputDeviceName", "Interface");
    store.setIntSetting ("audio.outputChannelStart", 2);
    store.setIntSetting ("audio.bufferSize", 256);
    store.setStringSetting ("midi.inputIdentifier", "keys");

    // One call brings back device, channel pair, buffer size and MIDI input together.
    EXPECT_EQ (store.applyStoredSettings(), "");
    EXPECT_EQ (fixture.manager->getCurrentAudioDevice()->getName(), "Interface");
    EXPECT_EQ (outputBits (*fixture.manager).toInteger(), 0b1100);
    EXPECT_EQ (fixture.manager->getCurrentAudioDevice()->getCurrentBufferSizeSamples(), 256);
    EXPECT_EQ (fixture.midi->enabled, (std::set<juce::String>{"keys"}));

    EXPECT_EQ (fixture.settings().getIntValue ("audio.outputChannelStart"), 2);
}

TEST (AudioDeviceSettingsStoreChanges, AFallbackServesThisRunWithoutReplacingTheStoredChoice)
{
    auto speakers = outputDevice ("Speakers");
    // Makes the device refuse a setup that names channels it lacks. It has two outputs, so the
    // stored start of 2 cannot open.
    speakers.refuseMissingChannels = true;
    DeviceTestFixture fixture ({{speakers}});
    AudioDeviceSettingsStore store (fixture.properties, *fixture.manager, fixture.storeOptions());
    store.setStringSetting ("audio.outputDeviceName", "Speakers");
    store.setIntSetting ("audio.outputChannelStart", 2); // chosen while a wider device was in

    EXPECT_EQ (store.applyStoredSettings(), "");

    // The first pair opens instead, so there is sound in this run.
    EXPECT_EQ (outputBits (*fixture.manager).toInteger(), 0b11);
    // The stored start survives the fallback, so the wider device gets its old pair back when it
    // returns.
    EXPECT_EQ (fixture.settings().getIntValue ("audio.outputChannelStart"), 2);
}

TEST (AudioDeviceSettingsStoreChanges, WithNothingStoredTheCurrentSetupIsAppliedWithInputsClosed)
{
    DeviceTestFixture fixture ({{outputDevice ("Interface", 2, 2)}});
    AudioDeviceSettingsStore store (fixture.properties, *fixture.manager, fixture.storeOptions());
    // Opens the inputs through the manager directly, bypassing the store, to reach a state that
    // the store then has to clean up.
    auto setup = fixture.manager->getAudioDeviceSetup();
    setup.outputDeviceName = setup.inputDeviceName = "Interface";
    // With these flags on, JUCE would put its default channels in place of the ranges set below.
    setup.useDefaultInputChannels = setup.useDefaultOutputChannels = false;
    setup.inputChannels.setRange (0, 2, true);
    setup.outputChannels.setRange (0, 2, true);
    ASSERT_EQ (fixture.manager->setAudioDeviceSetup (setup, true), "");
    // Confirms the starting state; without open inputs the checks below would pass without proving
    // anything.
    ASSERT_TRUE (store.hasActiveInputChannels());

    EXPECT_EQ (store.applyStoredSettings(), "");

    EXPECT_TRUE (store.isInputSideInState (false));
    EXPECT_FALSE (store.hasActiveInputChannels());
    // Closing the inputs must leave the output running.
    EXPECT_TRUE (fixture.manager->getCurrentAudioDevice()->isOpen());
}

TEST (AudioDeviceSettingsStoreChanges, TheFirstWorkingOutputInTypeOrderOpensForThisRunOnly)
{
    auto broken = outputDevice ("Broken");
    broken.openError = "device busy";
    DeviceTestFixture fixture ({{broken}, {outputDevice ("Headphones", 4)}});
    AudioDeviceSettingsStore store (fixture.properties, *fixture.manager, fixture.storeOptions());
    // No type lists this device, so it can be told apart from the one that is opened as a
    // replacement.
    store.setStringSetting ("audio.outputDeviceName", "Interface");

    // Passes over the broken device of the first type and goes on to the second.
    EXPECT_EQ (store.openFirstWorkingOutputDevice(), "");

    EXPECT_EQ (fixture.manager->getCurrentAudioDevice()->getName(), "Headphones");
    // The headphones have four outputs, but a replacement opens on the first pair only.
    EXPECT_EQ (outputBits (*fixture.manager).toInteger(), 0b11);
    EXPECT_EQ (fixture.settings().getValue ("audio.outputDeviceName"), "Interface");

    DeviceTestFixture brokenOnly ({{broken}});
    AudioDeviceSettingsStore brokenStore (brokenOnly.properties, *brokenOnly.manager, brokenOnly.storeOptions());
    // When each candidate fails, the reason the device gave is returned; the store's own message
    // is kept for having no device at all, as below.
    EXPECT_EQ (brokenStore.openFirstWorkingOutputDevice(), "device busy");

    DeviceTestFixture none ({});
    AudioDeviceSettingsStore noneStore (none.properties, *none.manager, none.storeOptions());
    EXPECT_EQ (noneStore.openFirstWorkingOutputDevice(), "NO OUTPUT DEVICE");
}

TEST (AudioDeviceSettingsStoreChanges, TimelineInputsOpenOnTheRunningDeviceWithoutChangingItsSizeOrTheStoredOne)
{
    auto interface = outputDevice ("Interface", 2, 8);
    interface.bufferSizes = {128, 256, 512};
    DeviceTestFixture fixture ({{interface}});
    AudioDeviceSettingsStore store (fixture.properties, *fixture.manager, fixture.storeOptions());
    ASSERT_EQ (fixture.openOutput ("Interface"), "");
    ASSERT_EQ (store.applyBufferSize (128), "");
    // The running size is 128 and the stored one 256, kept different so that a reopening with the
    // stored size would show up.
    store.setIntSetting ("audio.bufferSize", 256); // what the user keeps for other runs

    EXPECT_EQ (store.enableInputMonitoringChannels (4), "");

    // This pointer is used again after the inputs close, so the test relies on the manager keeping
    // the same device object.
    auto* device = fixture.manager->getCurrentAudioDevice();
    ASSERT_NE (device, nullptr);
    EXPECT_EQ (device->getActiveInputChannels().countNumberOfSetBits(), 4);
    EXPECT_EQ (device->getCurrentBufferSizeSamples(), 128) << "the device keeps its block size";
    EXPECT_EQ (fixture.settings().getIntValue ("audio.bufferSize"), 256) << "nothing is stored over";
    EXPECT_TRUE (store.hasExactlyFirstInputChannels (4));
    EXPECT_EQ (fixture.manager->getAudioDeviceSetup().inputDeviceName, "Interface")
        << "the input named like the output";

    // Counts the device objects made so far; a repeated request must not add one, as reopening
    // would interrupt the audio.
    const auto created = fixture.type (0).createdDevices;
    EXPECT_EQ (store.enableInputMonitoringChannels (4), "");
    EXPECT_EQ (fixture.type (0).createdDevices, created) << "exactly those channels already: nothing reopens";

    EXPECT_EQ (store.disableInputMonitoring(), "");
    EXPECT_FALSE (store.hasActiveInputChannels());
    EXPECT_TRUE (store.isInputSideInState (false));
    EXPECT_EQ (device->getCurrentBufferSizeSamples(), 128);
    // Closing inputs that are already closed is a success, so callers need not check first.
    EXPECT_EQ (store.disableInputMonitoring(), "");
}

TEST (AudioDeviceSettingsStoreChanges, TimelineInputsNeedAnInputDevice)
{
    DeviceTestFixture fixture ({{outputDevice ("Speakers")}});
    AudioDeviceSettingsStore store (fixture.properties, *fixture.manager, fixture.storeOptions());
    ASSERT_EQ (fixture.openOutput ("Speakers"), "");

    // The speakers have no inputs, so asking for two fails.
    EXPECT_EQ (store.enableInputMonitoringChannels (2), "NO INPUT DEVICE");
    EXPECT_EQ (store.enableInputMonitoringChannels (0), "") << "none needed closes the (closed) input side";
}
