#pragma once

#include "audio/devices/AudioDeviceSettingsStore.h"
#include "audio/devices/MidiDevicePorts.h"
#include "tests/audio/support/FakeAudioDeviceType.h"

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <memory>
#include <set>
#include <vector>

namespace qo::test
{

/** MIDI ports for tests: a settable list of inputs and the set of enabled ones. */
class FakeMidiPorts final : public audio::MidiDevicePorts
{
public:
    std::vector<audio::MidiPortChoice> inputs;
    std::vector<audio::MidiPortChoice> outputs;
    std::set<juce::String> enabled;
    /** How many times a list was asked for. */
    int listings = 0;
    /** The store's listener: a test calls it after changing `inputs`, as a plugged keyboard
        would make the system ports do. */
    std::function<void()> inputsChanged;

    std::vector<audio::MidiPortChoice> availableInputs() override
    {
        ++listings;
        return inputs;
    }

    std::vector<audio::MidiPortChoice> availableOutputs() override
    {
        ++listings;
        return outputs;
    }

    void setInputEnabled (const juce::String& identifier, bool on) override
    {
        if (on)
            enabled.insert (identifier);
        else
            enabled.erase (identifier);
    }

    void setInputsChangedListener (std::function<void()> listener) override { inputsChanged = std::move (listener); }
};

/** The labels (or any other field) of a choice list, for comparing whole lists. */
template <typename Choice, typename Field> auto fieldsOf (const std::vector<Choice>& choices, Field Choice::*field)
{
    std::vector<std::remove_cv_t<Field>> values;

    for (const auto& choice : choices)
        values.push_back (choice.*field);

    return values;
}

/** A stereo output device with channels named "Out 1".., "In 1".. and optional inputs. */
inline FakeDeviceDescription outputDevice (const juce::String& name, int outputs = 2, int inputs = 0)
{
    FakeDeviceDescription description;
    description.name = name;

    for (int c = 0; c < outputs; ++c)
        description.outputChannels.add ("Out " + juce::String (c + 1));

    for (int c = 0; c < inputs; ++c)
        description.inputChannels.add ("In " + juce::String (c + 1));

    return description;
}

/**
    A settings file in a fresh folder, fake MIDI ports and a device manager with
    the given fake types ("Fake A", "Fake B", ... in order).
*/
class DeviceTestFixture
{
public:
    explicit DeviceTestFixture (std::vector<std::vector<FakeDeviceDescription>> typeDevices)
    {
        juce::PropertiesFile::Options options;
        options.applicationName = "QO Studio";
        options.filenameSuffix = "settings";
        options.folderName = folder.getFile().getFullPathName();
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        properties.setStorageParameters (options);

        std::vector<FakeAudioDeviceType*> types;
        char letter = 'A';

        for (auto& devices : typeDevices)
            types.push_back (new FakeAudioDeviceType ("Fake " + juce::String::charToString (letter++), devices));

        manager = std::make_unique<FakeDeviceManager> (std::move (types));
        // Creates and scans the types and picks the first one with devices, as initialise does.
        manager->getAvailableDeviceTypes();
    }

    audio::AudioDeviceStoreOptions storeOptions() const { return {{}, midi}; }

    juce::PropertiesFile& settings() { return *properties.getUserSettings(); }
    FakeAudioDeviceType& type (int index) { return manager->type (index); }

    /** Opens the named output of the current type as the chosen device (no settings stored). */
    juce::String openOutput (const juce::String& name, int firstChannel = 0)
    {
        auto setup = manager->getAudioDeviceSetup();
        setup.outputDeviceName = name;
        setup.useDefaultOutputChannels = false;
        setup.outputChannels.clear();
        setup.outputChannels.setRange (firstChannel, 2, true);
        audio::closeInputSide (setup);
        return manager->setAudioDeviceSetup (setup, true);
    }

    struct Folder
    {
        juce::File file = juce::File::getSpecialLocation (juce::File::tempDirectory)
                              .getNonexistentChildFile ("qo-device-settings", "");
        ~Folder() { file.deleteRecursively(); }
        const juce::File& getFile() const { return file; }
    } folder;
    juce::ApplicationProperties properties;
    std::shared_ptr<FakeMidiPorts> midi = std::make_shared<FakeMidiPorts>();
    std::unique_ptr<FakeDeviceManager> manager;
};

} // namespace qo::test
