/*
 * Checks how stored audio settings and the abilities of faked devices turn into the sizes, names,
 * channel choices and snapshot that a settings page can show. Tests that need a store build a
 * DeviceTestFixture first, then a store over its properties and device manager, so the store is
 * destroyed before what it was built on. Settings are written through the store under keys such as
 * "audio.processBlockSize" and read back through its getters, which normalise them. Tests about
 * the open device call openOutput before asking the store, and its empty result means success.
 */
#include "audio/devices/AudioDeviceSettingsStore.h"

#include "tests/audio/devices/DeviceTestFixture.h"

#include <gtest/gtest.h>

using namespace qo::audio;
using qo::test::DeviceTestFixture;
using qo::test::FakeDeviceDescription;
using qo::test::outputDevice;

TEST (AudioDeviceSettingsStore, ProcessBlockSizesNormaliseToTheNearestSmallerOnATie)
{
    // Zero or less gives 0, the automatic choice. 768 lies 256 from both 512 and 1024 and goes
    // down to 512, while 1500 is 476 from 1024 but 548 from 2048. Sizes outside the range end at
    // 512 or 4096.
    const std::pair<int, int> cases[] = {{-5, 0},      {0, 0},       {700, 512},   {768, 512}, {1500, 1024},
                                         {1536, 1024}, {3000, 2048}, {9000, 4096}, {1, 512}};

    for (const auto& [size, expected] : cases)
        EXPECT_EQ (AudioDeviceSettingsStore::normaliseProcessBlockSize (size), expected) << size;
}

TEST (AudioDeviceSettingsStore, TheAutomaticBlockSizeHoldsTheDeviceBufferAndAStoredOneWins)
{
    DeviceTestFixture fixture ({});
    AudioDeviceSettingsStore store (fixture.properties, *fixture.manager, fixture.storeOptions());

    // With nothing stored, the result is the smallest choice that holds the whole device buffer:
    // 513 no longer fits 512 and gives 1024. A buffer of 8192 exceeds the largest choice, so it
    // stays at 4096.
    const std::pair<int, int> cases[] = {{0, 512}, {256, 512}, {512, 512}, {513, 1024}, {4096, 4096}, {8192, 4096}};

    for (const auto& [buffer, expected] : cases)
        EXPECT_EQ (store.getEffectiveProcessBlockSize (buffer), expected) << buffer;

    // A stored size is used even where the device buffer is larger, here 2048 against 8192.
    store.setIntSetting ("audio.processBlockSize", 2048);
    EXPECT_EQ (store.getEffectiveProcessBlockSize (8192), 2048);

    store.setIntSetting ("audio.processBlockSize", 3000); // a hand-edited file reads normalised
    EXPECT_EQ (store.getStoredProcessBlockSize(), 2048);
}

TEST (AudioDeviceSettingsStore, SizeLabels)
{
    // The first argument is the stored choice, where 0 means automatic; only then does the second,
    // effective size appear in the label.
    EXPECT_EQ (formatProcessBlockSizeLabel (0, 1024), "AUTO (1024 SAMPLES)");
    EXPECT_EQ (formatProcessBlockSizeLabel (2048, 1024), "2048 SAMPLES");
    EXPECT_EQ (formatBlockSizeLabel (0), "NOT AVAILABLE");
    EXPECT_EQ (formatBlockSizeLabel (-3), "NOT AVAILABLE");

    const auto choices = AudioDeviceSettingsStore::getProcessBlockSizeChoices();
    // Must stop the test on a mismatch, since choices[4] below would otherwise read past the end.
    ASSERT_EQ (choices.size(), 5u);
    EXPECT_EQ (choices[0], (AudioSizeChoice{0, "AUTO"}));
    EXPECT_EQ (choices[4], (AudioSizeChoice{4096, "4096 SAMPLES"}));
}

TEST (AudioDeviceSettingsStore, BufferChoicesAreStandardSizesPlusTheDevicesOwnDefault)
{
    auto description = outputDevice ("Odd");
    // 480 is offered by the device but is not a standard size, so it is left out; 441 is just as
    // odd but stays because it is the device's default.
    description.bufferSizes = {128, 256, 480};
    description.defaultBufferSize = 441;
    DeviceTestFixture fixture ({{description}});
    AudioDeviceSettingsStore store (fixture.properties, *fixture.manager, fixture.storeOptions());
    ASSERT_EQ (fixture.openOutput ("Odd"), "");

    const auto choices = store.getBufferSizeChoices (false);
    EXPECT_EQ (qo::test::fieldsOf (choices, &AudioSizeChoice::value), (std::vector<int>{128, 256, 441}));
    EXPECT_EQ (choices[0].label, "128 SAMPLES");
    EXPECT_EQ (choices[2].label, "441 SAMPLES");

    // Requests snap to the nearest of 128, 256 and 441. 192 is 64 from both neighbours and takes
    // the smaller; 400 is 41 from 441 but 144 from 256.
    EXPECT_EQ (store.normaliseBufferSize (192), 128);
    EXPECT_EQ (store.normaliseBufferSize (0), 128);
    EXPECT_EQ (store.normaliseBufferSize (400), 441);
    EXPECT_EQ (store.normaliseBufferSize (5000), 441);
}

TEST (AudioDeviceSettingsStore, WithoutAnyChoiceBufferSizesKeepAtLeastSixteen)
{
    DeviceTestFixture fixture ({});
    AudioDeviceSettingsStore store (fixture.properties, *fixture.manager, fixture.storeOptions());

    // No device means no list to snap to, so a requested size passes through unchanged apart from
    // the lower bound of 16.
    EXPECT_TRUE (store.getBufferSizeChoices (true).empty());
    EXPECT_EQ (store.normaliseBufferSize (8), 16);
    EXPECT_EQ (store.normaliseBufferSize (300), 300);
}

TEST (AudioDeviceSettingsStore, ProbedSizesComeFromOtherTypesOfTheSameDeviceAndAreCached)
{
    auto direct = outputDevice ("USB Interface");
    direct.bufferSizes = {256};
    direct.defaultBufferSize = 256;
    // The name differs in case and has a suffix, yet must count as the same hardware. It sits in
    // the second device type, which is type (1) of the fixture.
    auto other = outputDevice ("usb interface (other driver)");
    other.bufferSizes = {64, 96};
    other.defaultBufferSize = 96;
    DeviceTestFixture fixture ({{direct}, {other}});
    AudioDeviceSettingsStore store (fixture.properties, *fixture.manager, fixture.storeOptions());
    ASSERT_EQ (fixture.openOutput ("USB Interface"), "");

    EXPECT_EQ (qo::test::fieldsOf (store.getBufferSizeChoices (false), &AudioSizeChoice::value),
               (std::vector<int>{256}));
    // Passing true adds the sizes found by probing the other type, merged in ascending order with
    // the open device's 256.
    EXPECT_EQ (qo::test::fieldsOf (store.getBufferSizeChoices (true), &AudioSizeChoice::value),
               (std::vector<int>{64, 96, 256}));

    // Taken after the first probing call, so an unchanged count shows that the repeat was answered
    // from the cache. Once the cache is cleared, exactly one more device is created.
    const auto created = fixture.type (1).createdDevices;
    store.getBufferSizeChoices (true);
    EXPECT_EQ (fixture.type (1).createdDevices, created);

    store.clearProbeCache();
    store.getBufferSizeChoices (true);
    EXPECT_EQ (fixture.type (1).createdDevices, created + 1);
}

TEST (AudioDeviceSettingsStore, DeviceNameMatchFindsTheSameDeviceSpelledOtherwise)
{
    const juce::StringArray names{"Speakers (Realtek)", "USB Interface", "usb interface 2"};

    // "usb interface 2" also contains this text when case is ignored, so the exact name has to
    // win.
    EXPECT_EQ (matchDeviceName ("USB Interface", names), "USB Interface");
    // Otherwise a match ignores case and works in both directions: the wanted text may lie within
    // a listed name, or a listed name within the wanted text.
    EXPECT_EQ (matchDeviceName ("REALTEK", names), "Speakers (Realtek)");
    EXPECT_EQ (matchDeviceName ("Speakers (Realtek) 7.1", names), "Speakers (Realtek)");
    // An empty text is contained in every name, so it needs its own answer of no match.
    EXPECT_EQ (matchDeviceName ("", names), "");
    EXPECT_EQ (matchDeviceName ("Headphones", names), "");
}

TEST (AudioDeviceSettingsStore, DeviceNamesOfAllTypesWithoutBlanksOrRepeats)
{
    // Each inner list is one device type. The blank name and the second "A" are dropped, and the
    // first occurrence sets the order. None of these devices has inputs, so the input list is
    // empty.
    DeviceTestFixture fixture ({{outputDevice ("A"), outputDevice (" ")}, {outputDevice ("B"), outputDevice ("A")}});
    AudioDeviceSettingsStore store (fixture.properties, *fixture.manager, fixture.storeOptions());

    EXPECT_EQ (store.getDeviceNames (false), (juce::StringArray{"A", "B"}));
    EXPECT_EQ (store.firstDeviceName (false), "A");
    EXPECT_TRUE (store.getDeviceNames (true).isEmpty());
    EXPECT_EQ (store.firstDeviceName (true), "");
}

TEST (AudioDeviceSettingsStore, InputChannelChoicesOfUnnamedAndNamedChannels)
{
    auto unnamed = outputDevice ("Three", 2, 0);
    unnamed.inputChannels = {"", "", ""};
    auto named = outputDevice ("Named", 2, 0);
    named.inputChannels = {"L", "R"};
    DeviceTestFixture fixture ({{unnamed, named}});
    AudioDeviceSettingsStore store (fixture.properties, *fixture.manager, fixture.storeOptions());

    // The stored input name alone selects the device whose channels are listed; nothing is opened
    // in this test.
    store.setStringSetting ("audio.inputDeviceName", "Three");
    EXPECT_EQ (qo::test::fieldsOf (store.getInputChannelChoices(), &AudioChannelChoice::label),
               (std::vector<juce::String>{"1 (MONO)", "2 (MONO)", "3 (MONO)", "1/2"}));
    // The odd last channel comes alone, ahead of the pairs.
    EXPECT_EQ (qo::test::fieldsOf (store.getChannelPairChoices (true), &AudioChannelChoice::label),
               (std::vector<juce::String>{"3 (MONO)", "1/2"}));

    store.setStringSetting ("audio.inputDeviceName", "Named");
    EXPECT_EQ (qo::test::fieldsOf (store.getChannelPairChoices (true), &AudioChannelChoice::label),
               (std::vector<juce::String>{"1/2 - L / R"}));
}

TEST (AudioDeviceSettingsStore, OutputPairChoicesKeepTheirOrder)
{
    DeviceTestFixture fixture ({{outputDevice ("Three", 3)}});
    AudioDeviceSettingsStore store (fixture.properties, *fixture.manager, fixture.storeOptions());
    ASSERT_EQ (fixture.openOutput ("Three"), "");

    // Unlike the input list, the output list leaves the odd last channel after the pairs.
    EXPECT_EQ (qo::test::fieldsOf (store.getChannelPairChoices (false), &AudioChannelChoice::label),
               (std::vector<juce::String>{"1/2 - Out 1 / Out 2", "3 (MONO) - Out 3"}));
}

TEST (AudioDeviceSettingsStore, InputRangesAreClampedToTheDevice)
{
    // Starts count from zero, so start 2 is the channel labelled 3.
    struct Case
    {
        int start, count, channels, expectedStart, expectedCount;
    };

    // Counts are limited to 1 or 2, and a pair starts on an even channel: {3, 5, 8} becomes two
    // channels from 2. {5, 2, 5} is first held to the last channel, 4, where only one channel is
    // left. With no channels at all the result is the default, two from 0.
    const Case cases[] = {
        {1, 2, 2, 0, 2}, {2, 2, 3, 2, 1},  {3, 2, 4, 2, 2}, {0, 2, 1, 0, 1}, {5, 2, 4, 2, 2},
        {5, 2, 5, 4, 1}, {-3, 1, 4, 0, 1}, {9, 1, 4, 3, 1}, {7, 1, 0, 0, 2}, {3, 5, 8, 2, 2},
    };

    for (const auto& c : cases)
    {
        // The call changes both arguments in place, so it works on copies and the messages can
        // still print the original case.
        auto start = c.start;
        auto count = c.count;
        AudioDeviceSettingsStore::normaliseInputChannelRange (start, count, c.channels);
        EXPECT_EQ (start, c.expectedStart) << c.start << " " << c.count << " of " << c.channels;
        EXPECT_EQ (count, c.expectedCount) << c.start << " " << c.count << " of " << c.channels;
    }
}

TEST (AudioDeviceSettingsStore, StoredValuesReadWithDefaultsAndNormalised)
{
    DeviceTestFixture fixture ({});
    AudioDeviceSettingsStore store (fixture.properties, *fixture.manager, fixture.storeOptions());

    EXPECT_EQ (store.getStoredInputChannelStart(), 0);
    EXPECT_EQ (store.getStoredInputChannelCount(), 2);

    store.setIntSetting ("audio.inputChannelStart", -4);
    store.setIntSetting ("audio.inputChannelCount", 0);
    EXPECT_EQ (store.getStoredInputChannelStart(), 0);
    EXPECT_EQ (store.getStoredInputChannelCount(), 1);

    // Without a usable stored count, the choices at the start decide.
    store.setIntSetting ("audio.inputChannelCount", 7);
    // The stored 7 is out of range, so the choice starting at 2 supplies its count of 1. Start 0
    // has no entry here, and an empty list has none either, so both fall back to 2.
    const std::vector<AudioChannelChoice> monoOnly{{2, 1, "3 (MONO)"}};
    EXPECT_EQ (store.getStoredInputChannelCountFor (monoOnly, 2), 1);
    EXPECT_EQ (store.getStoredInputChannelCountFor (monoOnly, 0), 2);
    EXPECT_EQ (store.getStoredInputChannelCountFor ({}, 2), 2);

    // Every write reaches the file on disk.
    store.setStringSetting ("audio.outputDeviceName", "Speakers");
    // Parses the file itself rather than asking the store, which could answer from memory.
    const auto saved = juce::parseXML (fixture.settings().getFile());
    ASSERT_NE (saved, nullptr);
    EXPECT_TRUE (saved->toString().contains ("Speakers"));
}

TEST (AudioDeviceSettingsStore, SnapshotReportsTheOpenDeviceAndStoredChoices)
{
    auto description = outputDevice ("Interface", 4, 2);
    // 480 samples at 48000 Hz are the 10 ms expected below. The input latency of 96 would be 2 ms,
    // but must not show while only outputs are open.
    description.outputLatency = 480;
    description.inputLatency = 96;
    description.bufferSizes = {256};
    description.defaultBufferSize = 256;
    DeviceTestFixture fixture ({{description}});
    fixture.midi->inputs = {{"midi-1", "Keys"}, {"midi-2", "Pads"}};
    AudioDeviceSettingsStore store (fixture.properties, *fixture.manager, fixture.storeOptions());
    // Opens the pair starting at channel 2, not the first one, so the reported start cannot be
    // mistaken for a default of 0.
    ASSERT_EQ (fixture.openOutput ("Interface", 2), "");
    store.setStringSetting ("midi.inputIdentifier", "midi-2");

    const auto snapshot = store.getDeviceSnapshot();

    EXPECT_TRUE (snapshot.audioDeviceOpen);
    EXPECT_EQ (snapshot.deviceName, "Interface");
    EXPECT_EQ (snapshot.outputDeviceName, "Interface");
    EXPECT_EQ (snapshot.inputDeviceName, "Interface"); // the preferred input: the output device has inputs
    EXPECT_EQ (snapshot.outputChannelStart, 2);        // nothing stored: the open pair
    EXPECT_DOUBLE_EQ (snapshot.sampleRate, 48000.0);
    EXPECT_EQ (snapshot.bufferSize, 256);
    EXPECT_DOUBLE_EQ (snapshot.outputLatencyMs, 10.0);
    EXPECT_DOUBLE_EQ (snapshot.inputLatencyMs, 0.0); // no input side is open
    // No process block size is stored, so the 256-sample buffer gets the smallest choice, 512,
    // which is about 10.67 ms at this rate.
    EXPECT_EQ (snapshot.effectiveProcessBlockSize, 512);
    EXPECT_EQ (snapshot.processLatencySamples, 512);
    EXPECT_NEAR (snapshot.processLatencyMs, 512 * 1000.0 / 48000.0, 1e-9);
    EXPECT_EQ (snapshot.midiInputName, "Pads");
    EXPECT_EQ (snapshot.outputChannelChoices.size(), 2u);
    // Two inputs give two mono choices and one pair, whereas the four outputs above give just two
    // pairs.
    EXPECT_EQ (snapshot.inputChannelChoices.size(), 3u);
    EXPECT_FALSE (snapshot.pluginCompensationKnown);
}

TEST (AudioDeviceSettingsStore, AClosedDeviceIsNeverAskedForItsFacts)
{
    // JACK's device stays with its manager as a closed object when its server dies; its
    // latency calls would reach libjack without a client.
    auto description = outputDevice ("Interface");
    // A latency other than zero, so that the 0 expected in the snapshot proves the closed device's
    // value was not used.
    description.outputLatency = 480;
    DeviceTestFixture fixture ({{description}});
    AudioDeviceSettingsStore store (fixture.properties, *fixture.manager, fixture.storeOptions());
    ASSERT_EQ (fixture.openOutput ("Interface"), "");

    fixture.type (0).unplug ("Interface");
    // The manager must still hold the closed device, or the test would only cover the simpler case
    // of having no device.
    ASSERT_NE (fixture.manager->getCurrentAudioDevice(), nullptr);

    const auto snapshot = store.getDeviceSnapshot();
    EXPECT_FALSE (snapshot.audioDeviceOpen);
    EXPECT_EQ (snapshot.deviceName, "");
    EXPECT_EQ (snapshot.outputLatencySamples, 0);
    EXPECT_DOUBLE_EQ (snapshot.sampleRate, 0.0);
}
