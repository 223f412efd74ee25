/*
 * Reads and writes the stored audio and MIDI device settings, and turns what JUCE's device manager
 * reports into choice lists, corrected values and one combined snapshot. A question about sizes or
 * channels goes to the open device first, then to the manager's setup or the stored settings, and
 * for channel names and probed sizes to device objects created only to be asked. The helpers at
 * the top build size lists, labels and name matches that the methods share. The state kept between
 * calls is the cache of probed buffer sizes and the flag for an awaited MIDI input. The MIDI ports
 * call back into the store, so the constructor registers a listener and the destructor takes it
 * away.
 */
#include "audio/devices/AudioDeviceSettingsStore.h"

#include "audio/devices/InputSourceIds.h"

#include <algorithm>
#include <cmath>

namespace qo::audio
{
namespace
{
    namespace Keys = AudioDeviceSettingKeys;

    bool isStandardBufferSize (int size)
    {
        const auto& sizes = AudioDeviceSettingsStore::standardBufferSizes;
        return std::find (std::begin (sizes), std::end (sizes), size) != std::end (sizes);
    }

    /** A candidate list keeps each size once; a standard add takes only the standard sizes. */
    void addStandardSize (std::vector<int>& sizes, int size)
    {
        if (isStandardBufferSize (size) && std::find (sizes.begin(), sizes.end(), size) == sizes.end())
            sizes.push_back (size);
    }

    // Zero and negative sizes are dropped here, because a device may report no usable default.
    void addAnySize (std::vector<int>& sizes, int size)
    {
        if (size > 0 && std::find (sizes.begin(), sizes.end(), size) == sizes.end())
            sizes.push_back (size);
    }

    // The list of available sizes is filtered to the standard ones, but the device's own default
    // gets in even when it is not standard. A default of 441, say, stays selectable.
    void addDeviceSizes (std::vector<int>& sizes, juce::AudioIODevice& device)
    {
        for (const auto size : device.getAvailableBufferSizes())
            addStandardSize (sizes, size);

        addAnySize (sizes, device.getDefaultBufferSize());
    }

    /** The nearest value of an ascending list; the earlier (smaller) one on equal distance. */
    template <typename Values> int nearestValue (int size, const Values& values)
    {
        // The first value is read unconditionally, so callers must pass a list with at least one
        // entry.
        auto best = *std::begin (values);

        for (const auto value : values)
            if (std::abs (value - size) < std::abs (best - size))
                best = value;

        return best;
    }

    // Channel indexes count from 0 and labels from 1, so channel 0 named Mic reads "1 (MONO) -
    // Mic". Without a name the dash part is left out.
    juce::String monoLabel (int channel, const juce::String& name)
    {
        auto label = juce::String (channel + 1) + " (MONO)";

        if (name.isNotEmpty())
            label << " - " << name;

        return label;
    }

    // Channel 2 with the names A and B reads "3/4 - A / B". One known name is enough to show the
    // name part.
    juce::String pairLabel (int channel, const juce::String& first, const juce::String& second)
    {
        auto label = juce::String (channel + 1) + "/" + juce::String (channel + 2);

        if (first.isNotEmpty() || second.isNotEmpty())
            label << " - " << first << " / " << second;

        return label;
    }

    std::vector<AudioChannelChoice> pairChoices (const juce::StringArray& names)
    {
        std::vector<AudioChannelChoice> choices;

        // Pairs start on even channels only, and a last channel without a partner is left out:
        // five names give pairs at 0 and 2, and channel 4 is up to the caller.
        for (int c = 0; c + 1 < names.size(); c += 2)
            choices.push_back ({c, 2, pairLabel (c, names[c], names[c + 1])});

        return choices;
    }

    std::unique_ptr<juce::AudioIODevice> createDevice (juce::AudioIODeviceType& type, const juce::String& outputName,
                                                       const juce::String& inputName)
    {
        // JUCE hands over a raw pointer that the caller owns, so it is wrapped at once. The result
        // is null when the type cannot create the device. Note the order: output name first, then
        // input name.
        return std::unique_ptr<juce::AudioIODevice> (type.createDevice (outputName, inputName));
    }
} // namespace

//==============================================================================
juce::String formatBlockSizeLabel (int samples)
{
    return samples > 0 ? juce::String (samples) + " SAMPLES" : juce::String ("NOT AVAILABLE");
}

// With nothing stored the label shows what automatic resolves to, for example "AUTO (512
// SAMPLES)".
juce::String formatProcessBlockSizeLabel (int storedSize, int effectiveSize)
{
    if (storedSize > 0)
        return formatBlockSizeLabel (storedSize);

    return "AUTO (" + formatBlockSizeLabel (effectiveSize) + ")";
}

// Device types may spell the same hardware differently, so an exact match is tried first and then
// a match without case where either name contains the other. "USB Audio" finds "Speakers (usb
// audio)". The first fitting name in list order wins, and an empty result means no match.
juce::String matchDeviceName (const juce::String& wanted, const juce::StringArray& names)
{
    if (wanted.isEmpty())
        return {};

    if (names.contains (wanted))
        return wanted;

    const auto upperWanted = wanted.toUpperCase();

    for (const auto& name : names)
    {
        const auto upperName = name.toUpperCase();

        if (upperName.contains (upperWanted) || upperWanted.contains (upperName))
            return name;
    }

    return {};
}

// Finds the setup's devices under the names another device type gives them. Each side the setup
// names must be found, or the whole match fails; a side it leaves empty stays empty in the result.
std::optional<MatchedDevices> matchSetupDevices (juce::AudioIODeviceType& type,
                                                 const juce::AudioDeviceManager::AudioDeviceSetup& setup)
{
    if (setup.inputDeviceName.isEmpty() && setup.outputDeviceName.isEmpty())
        return std::nullopt;

    // JUCE requires a scan before a type is asked for its device names.
    type.scanForDevices();

    MatchedDevices matched{matchDeviceName (setup.outputDeviceName, type.getDeviceNames (false)),
                           matchDeviceName (setup.inputDeviceName, type.getDeviceNames (true))};

    if ((setup.inputDeviceName.isNotEmpty() && matched.input.isEmpty()) ||
        (setup.outputDeviceName.isNotEmpty() && matched.output.isEmpty()))
        return std::nullopt;

    return matched;
}

// Only pairs starting on an even channel below 64 count. With channels 1, 2 and 3 set, pair 0
// lacks channel 0, so the result is 2. Zero also stands for "no complete pair", so callers cannot
// tell that from the first pair.
int firstEvenChannelPair (const juce::BigInteger& channels)
{
    for (int c = 0; c < 64; c += 2)
        if (channels[c] && channels[c + 1])
            return c;

    return 0;
}

// Changes only the setup passed in; the caller still has to apply it. The three fields cleared
// here are the same ones isInputSideInState checks for a closed input.
void closeInputSide (juce::AudioDeviceManager::AudioDeviceSetup& setup)
{
    setup.inputDeviceName.clear();
    setup.inputChannels.clear();
    // Left on, this flag would let JUCE choose default input channels in place of the cleared set.
    setup.useDefaultInputChannels = false;
}

//==============================================================================
AudioDeviceSettingsStore::AudioDeviceSettingsStore (juce::ApplicationProperties& applicationProperties,
                                                    juce::AudioDeviceManager& manager,
                                                    AudioDeviceStoreOptions storeOptions)
    : properties (applicationProperties)
    , deviceManager (manager)
    , options (std::move (storeOptions))
{
    // Callers may supply their own way to save; otherwise the user settings file is written when
    // it has changes.
    if (! options.saveSettings)
        options.saveSettings = [] (juce::ApplicationProperties& settings)
        {
            if (auto* file = settings.getUserSettings())
                file->saveIfNeeded();
        };

    // This default is built on the device manager, so it has to come before the listener is
    // registered below.
    if (options.midiPorts == nullptr)
        options.midiPorts = std::make_shared<SystemMidiDevicePorts> (deviceManager);

    options.midiPorts->setInputsChangedListener (
        [this]
        {
            // Port changes matter only while a stored input is still being waited for; otherwise
            // the callback leaves the MIDI setup alone.
            if (! storedMidiInputAwaited)
                return;

            const auto identifier = getStringSetting (Keys::midiInputIdentifier);

            // An empty string returned here counts as success, so the log line is written only
            // then.
            if (applyStoredMidiInput().isEmpty())
                juce::Logger::writeToLog ("QO Studio MIDI: the stored input came and is enabled identifier=" +
                                          identifier);
        });
}

AudioDeviceSettingsStore::~AudioDeviceSettingsStore()
{
    // The listener captures this store, and the ports are held by a shared pointer that may
    // outlive it. Without the reset, a later port change would call into a destroyed object.
    options.midiPorts->setInputsChangedListener ({});
}

juce::PropertiesFile* AudioDeviceSettingsStore::settingsFile() const
{
    // Can be null, which is why the getters below fall back to defaults and the setters do nothing
    // without a file.
    return properties.getUserSettings();
}

int AudioDeviceSettingsStore::getIntSetting (const juce::String& key, int defaultValue) const
{
    auto* file = settingsFile();
    return file != nullptr ? file->getIntValue (key, defaultValue) : defaultValue;
}

juce::String AudioDeviceSettingsStore::getStringSetting (const juce::String& key) const
{
    auto* file = settingsFile();
    return file != nullptr ? file->getValue (key) : juce::String();
}

bool AudioDeviceSettingsStore::hasSetting (const juce::String& key) const
{
    auto* file = settingsFile();
    return file != nullptr && file->containsKey (key);
}

void AudioDeviceSettingsStore::setIntSetting (const juce::String& key, int value)
{
    if (auto* file = settingsFile())
    {
        file->setValue (key, value);
        // Each change is passed on for saving at once, not gathered for shutdown.
        options.saveSettings (properties);
    }
}

void AudioDeviceSettingsStore::setStringSetting (const juce::String& key, const juce::String& value)
{
    if (auto* file = settingsFile())
    {
        file->setValue (key, value);
        options.saveSettings (properties);
    }
}

int AudioDeviceSettingsStore::getStoredInputChannelStart() const
{
    return std::max (0, getIntSetting (Keys::inputChannelStart, 0));
}

int AudioDeviceSettingsStore::getStoredInputChannelCount() const
{
    // A missing key counts as stereo. Stored values below 2, zero and negatives included, become
    // 1, and larger ones become 2.
    return getIntSetting (Keys::inputChannelCount, 2) < 2 ? 1 : 2;
}

int AudioDeviceSettingsStore::getStoredProcessBlockSize() const
{
    // Zero means automatic. A positive stored number is moved to the nearest listed size, so
    // callers never see a size outside the list.
    return normaliseProcessBlockSize (getIntSetting (Keys::processBlockSize, 0));
}

// An explicit stored 1 or 2 wins. Otherwise the count follows the choices at this start channel,
// with stereo preferred: with four inputs, start 2 gives 2 because a pair begins there, while
// start 1 has only a mono choice and gives 1. A start without a choice gives 2.
int AudioDeviceSettingsStore::getStoredInputChannelCountFor (const std::vector<AudioChannelChoice>& choices,
                                                             int start) const
{
    if (hasSetting (Keys::inputChannelCount))
        if (const auto stored = getIntSetting (Keys::inputChannelCount, 0); stored == 1 || stored == 2)
            return stored;

    if (choices.empty())
        return 2;

    const auto hasChoice = [&] (bool stereo)
    {
        return std::any_of (choices.begin(), choices.end(),
                            [&] (const AudioChannelChoice& choice)
                            { return choice.firstChannel == start && (choice.channelCount > 1) == stereo; });
    };

    if (hasChoice (true))
        return 2;

    return hasChoice (false) ? 1 : 2;
}

void AudioDeviceSettingsStore::storeBufferSize (int size)
{
    auto* device = openDevice();
    // The driver may have settled on another size than the one requested, so an open device's
    // actual size is stored. The argument counts only when no device is open.
    setIntSetting (Keys::bufferSize, device != nullptr ? device->getCurrentBufferSizeSamples() : size);
}

//==============================================================================
juce::AudioIODevice* AudioDeviceSettingsStore::openDevice() const
{
    auto* device = deviceManager.getCurrentAudioDevice();
    // A device that exists but is not open is treated as no device, so callers need just one null
    // check.
    return device != nullptr && device->isOpen() ? device : nullptr;
}

juce::String AudioDeviceSettingsStore::currentTypeName() const
{
    return deviceManager.getCurrentAudioDeviceType();
}

juce::AudioIODeviceType* AudioDeviceSettingsStore::findType (const juce::String& typeName)
{
    for (auto* type : deviceManager.getAvailableDeviceTypes())
        if (type->getTypeName() == typeName)
            return type;

    return nullptr;
}

// Collects sizes from the open device, the setup and, on request, the same hardware under other
// device types. Probing creates device objects, so its result is kept until the device type or one
// of the device names changes.
std::vector<AudioSizeChoice> AudioDeviceSettingsStore::getBufferSizeChoices (bool includeProbed)
{
    std::vector<int> sizes;
    const auto setup = deviceManager.getAudioDeviceSetup();

    if (auto* device = openDevice())
    {
        addDeviceSizes (sizes, *device);
        addStandardSize (sizes, device->getCurrentBufferSizeSamples());
    }

    addStandardSize (sizes, setup.bufferSize);

    if (includeProbed)
    {
        // The key holds two line breaks even when all three names are empty, so it cannot equal
        // the empty key that clearProbeCache leaves, and a cleared cache is always probed again.
        const auto key = currentTypeName() + "\n" + setup.inputDeviceName + "\n" + setup.outputDeviceName;

        if (key != probeCacheKey)
        {
            probedBufferSizes.clear();
            probeOtherDeviceTypes (setup, probedBufferSizes);
            probeCacheKey = key;
        }

        for (const auto size : probedBufferSizes)
            addAnySize (sizes, size);
    }

    // Sizes arrive in source order. Sorting also makes nearestValue in normaliseBufferSize pick
    // the smaller size on a tie.
    std::sort (sizes.begin(), sizes.end());

    std::vector<AudioSizeChoice> choices;

    for (const auto size : sizes)
        choices.push_back ({size, formatBlockSizeLabel (size)});

    return choices;
}

void AudioDeviceSettingsStore::probeOtherDeviceTypes (const juce::AudioDeviceManager::AudioDeviceSetup& setup,
                                                      std::vector<int>& sizes)
{
    const auto current = currentTypeName();

    for (auto* type : deviceManager.getAvailableDeviceTypes())
    {
        // The current type is skipped because the open device already answers for it.
        if (type->getTypeName() == current)
            continue;

        const auto matched = matchSetupDevices (*type, setup);

        if (! matched)
            continue;

        // The device is created only to be asked for its sizes; it is not opened here and goes
        // away at the end of the statement.
        if (auto device = createDevice (*type, matched->output, matched->input))
            addDeviceSizes (sizes, *device);
    }
}

void AudioDeviceSettingsStore::clearProbeCache()
{
    probeCacheKey.clear();
    probedBufferSizes.clear();
}

int AudioDeviceSettingsStore::normaliseBufferSize (int size)
{
    const auto choices = getBufferSizeChoices (true);

    // With nothing to compare against, the requested size is kept, but not below 16.
    if (choices.empty())
        return std::max (size, 16);

    std::vector<int> values;

    for (const auto& choice : choices)
        values.push_back (choice.value);

    return nearestValue (size, values);
}

int AudioDeviceSettingsStore::normaliseProcessBlockSize (int size)
{
    return size <= 0 ? 0 : nearestValue (size, processBlockSizes);
}

// Falls from the open device to the manager's setup and then to the stored setting. Zero means
// that none of them knows a size.
int AudioDeviceSettingsStore::getDeviceBufferSize() const
{
    if (auto* device = openDevice())
        return device->getCurrentBufferSizeSamples();

    if (const auto setupSize = deviceManager.getAudioDeviceSetup().bufferSize; setupSize >= 1)
        return setupSize;

    return getIntSetting (Keys::bufferSize, 0);
}

int AudioDeviceSettingsStore::getEffectiveProcessBlockSize (int deviceBufferSize) const
{
    if (const auto stored = getStoredProcessBlockSize(); stored > 0)
        return stored;

    // Automatic never aims below 512 and never below the device buffer: a buffer of 256 asks for
    // 512, one of 700 asks for 700. The loop then takes the first listed size that is large
    // enough, which is the smallest only because the list ascends.
    const auto needed = std::max (512, deviceBufferSize);

    for (const auto size : processBlockSizes)
        if (size >= needed)
            return size;

    // A device buffer larger than every listed size gets the last, largest one.
    return std::end (processBlockSizes)[-1];
}

std::vector<AudioSizeChoice> AudioDeviceSettingsStore::getProcessBlockSizeChoices()
{
    std::vector<AudioSizeChoice> choices{{0, "AUTO"}};

    for (const auto size : processBlockSizes)
        choices.push_back ({size, formatBlockSizeLabel (size)});

    return choices;
}

//==============================================================================
juce::StringArray AudioDeviceSettingsStore::getDeviceNames (bool isInput)
{
    juce::StringArray names;

    for (auto* type : deviceManager.getAvailableDeviceTypes())
    {
        type->scanForDevices();

        for (const auto& name : type->getDeviceNames (isInput))
            if (name.trim().isNotEmpty() && ! names.contains (name))
                names.add (name);
    }

    return names;
}

juce::String AudioDeviceSettingsStore::firstDeviceName (bool isInput)
{
    // JUCE returns an empty string for an index outside the array, so an empty list gives an empty
    // name.
    return getDeviceNames (isInput)[0];
}

// An input with the same name as the current output is preferred, as both are then likely to be
// one interface; otherwise the first input found is taken.
juce::String AudioDeviceSettingsStore::preferredInputDeviceName()
{
    const auto output = deviceManager.getAudioDeviceSetup().outputDeviceName;

    if (output.isNotEmpty() && getDeviceNames (true).contains (output))
        return output;

    return firstDeviceName (true);
}

// The manager's setup comes before the stored name. Only the input side goes on to a preferred
// device, so an output name can come back empty.
juce::String AudioDeviceSettingsStore::resolveDeviceName (bool isInput)
{
    const auto setup = deviceManager.getAudioDeviceSetup();
    auto name = isInput ? setup.inputDeviceName : setup.outputDeviceName;

    if (name.isEmpty())
        name = getStringSetting (isInput ? Keys::inputDeviceName : Keys::outputDeviceName);

    if (name.isEmpty() && isInput)
        name = preferredInputDeviceName();

    return name;
}

juce::StringArray AudioDeviceSettingsStore::getChannelNames (bool isInput)
{
    if (auto* device = openDevice())
    {
        const auto names = isInput ? device->getInputChannelNames() : device->getOutputChannelNames();

        // An open device may have no channels on this side, such as an output-only device asked
        // for inputs. The search then goes on by device name.
        if (! names.isEmpty())
            return names;
    }

    auto name = resolveDeviceName (isInput);

    if (name.isEmpty())
        name = firstDeviceName (isInput);

    return probeDeviceChannelNames (isInput, name);
}

// Asks each device type that lists the name, and moves on to the next type when the device cannot
// be created or reports no channels.
juce::StringArray AudioDeviceSettingsStore::probeDeviceChannelNames (bool isInput, const juce::String& deviceName)
{
    if (deviceName.isEmpty())
        return {};

    for (auto* type : deviceManager.getAvailableDeviceTypes())
    {
        type->scanForDevices();

        if (! type->getDeviceNames (isInput).contains (deviceName))
            continue;

        if (auto device =
                createDevice (*type, isInput ? juce::String() : deviceName, isInput ? deviceName : juce::String()))
        {
            const auto names = isInput ? device->getInputChannelNames() : device->getOutputChannelNames();

            if (! names.isEmpty())
                return names;
        }
    }

    return {};
}

// Offers each channel on its own as well as each even pair: three inputs give three mono choices
// and one pair.
std::vector<AudioChannelChoice> AudioDeviceSettingsStore::getInputChannelChoices()
{
    const auto names = getChannelNames (true);
    std::vector<AudioChannelChoice> choices;

    for (int c = 0; c < names.size(); ++c)
        choices.push_back ({c, 1, monoLabel (c, names[c])});

    for (auto& pair : pairChoices (names))
        choices.push_back (std::move (pair));

    sortInputChannelChoices (choices);
    return choices;
}

// Unlike getInputChannelChoices, single channels are left out except for the last one of an odd
// count: three names give 1/2 and 3 (MONO).
std::vector<AudioChannelChoice> AudioDeviceSettingsStore::getChannelPairChoices (bool isInput)
{
    const auto names = getChannelNames (isInput);
    auto choices = pairChoices (names);

    if (names.size() % 2 == 1)
        choices.push_back ({names.size() - 1, 1, monoLabel (names.size() - 1, names[names.size() - 1])});

    if (isInput)
        sortInputChannelChoices (choices);

    return choices;
}

// Forces a range onto channels that exist, in place. Stereo start 3 of 4 channels becomes the pair
// at 2; start 3 of 5 also becomes 2, but start 4 of 5 stays and turns mono. A mono start is only
// clamped, so 7 of 4 becomes 3.
void AudioDeviceSettingsStore::normaliseInputChannelRange (int& start, int& count, int numChannels)
{
    const auto stereo = count >= 2;
    count = stereo ? 2 : 1;

    // With no channels known, even a mono request is reset to the default of a stereo pair at 0.
    if (numChannels <= 0)
    {
        start = 0;
        count = 2;
        return;
    }

    if (! stereo)
    {
        start = start < 0 ? 0 : std::min (start, numChannels - 1);
        return;
    }

    auto s = 0;

    if (numChannels >= 2)
    {
        s = start < 0 ? 0 : std::min (start, numChannels - 1);

        // The last channel of an odd device stays on its own; any other start falls to its pair.
        if (numChannels % 2 == 0 || s != numChannels - 1)
            s = std::max (0, std::min (s, numChannels - 2) / 2 * 2);
    }

    start = s;

    // Reached with no partner channel to the right: a device with one channel, or the last channel
    // of an odd device.
    if (s + 1 >= numChannels)
        count = 1;
}

bool AudioDeviceSettingsStore::hasActiveInputChannels() const
{
    auto* device = openDevice();
    return device != nullptr && ! device->getActiveInputChannels().isZero();
}

// The two states are judged from different sources. Open means that the running device really has
// active input channels, while closed means that the setup asks for none.
bool AudioDeviceSettingsStore::isInputSideInState (bool open) const
{
    if (open)
        return hasActiveInputChannels();

    const auto setup = deviceManager.getAudioDeviceSetup();
    return setup.inputDeviceName.isEmpty() && setup.inputChannels.isZero() && ! setup.useDefaultInputChannels;
}

// For a count of 2, channels 0 and 1 must be set and 2 to 63 clear. A count of zero or less asks
// whether the input side is closed.
bool AudioDeviceSettingsStore::hasExactlyFirstInputChannels (int numChannels) const
{
    if (numChannels <= 0)
        return isInputSideInState (false);

    const auto setup = deviceManager.getAudioDeviceSetup();
    const auto first = std::min (numChannels, 64);

    // While default channels are in use, the setup's channel set does not decide what is opened,
    // so it proves nothing.
    if (setup.inputDeviceName.isEmpty() || setup.useDefaultInputChannels)
        return false;

    for (int c = 0; c < 64; ++c)
        if (setup.inputChannels[c] != (c < first))
            return false;

    return true;
}

//==============================================================================
std::vector<MidiPortChoice> AudioDeviceSettingsStore::getMidiInputChoices()
{
    return options.midiPorts->availableInputs();
}

std::vector<MidiPortChoice> AudioDeviceSettingsStore::getMidiOutputChoices()
{
    return options.midiPorts->availableOutputs();
}

std::vector<RecordingInputSourceChoice> AudioDeviceSettingsStore::getRecordingInputSourceChoices()
{
    return makeRecordingInputSourceChoices (getInputChannelChoices());
}

// The order matters here: channel choices and start come before the channel count, and the open
// device's buffer size and rate before the process block values. Settings are only read, so the
// corrected values stay in the snapshot.
AudioDeviceSnapshot AudioDeviceSettingsStore::getDeviceSnapshot()
{
    AudioDeviceSnapshot snapshot;
    const auto setup = deviceManager.getAudioDeviceSetup();

    snapshot.inputDeviceNames = getDeviceNames (true);
    snapshot.outputDeviceNames = getDeviceNames (false);
    snapshot.inputChannelChoices = getInputChannelChoices();
    snapshot.outputChannelChoices = getChannelPairChoices (false);
    // Probed sizes are left out, which spares a snapshot from creating devices of other types for
    // their sizes.
    snapshot.bufferSizeChoices = getBufferSizeChoices (false);
    snapshot.processBlockSizeChoices = getProcessBlockSizeChoices();
    snapshot.midiInputs = getMidiInputChoices();
    snapshot.midiOutputs = getMidiOutputChoices();
    // The input name falls back to a stored or preferred device, while the output name below is
    // just what the setup holds.
    snapshot.inputDeviceName = setup.inputDeviceName.isNotEmpty() ? setup.inputDeviceName : resolveDeviceName (true);
    snapshot.outputDeviceName = setup.outputDeviceName;

    // The stored start wins; the setup's first active pair serves only as the default when nothing
    // is stored.
    snapshot.inputChannelStart =
        std::max (0, getIntSetting (Keys::inputChannelStart, firstEvenChannelPair (setup.inputChannels)));
    snapshot.inputChannelCount =
        getStoredInputChannelCountFor (snapshot.inputChannelChoices, snapshot.inputChannelStart);
    // Stored values may come from a device with more channels, so they are fitted to the present
    // one.
    normaliseInputChannelRange (snapshot.inputChannelStart, snapshot.inputChannelCount, getChannelNames (true).size());
    snapshot.outputChannelStart = getIntSetting (Keys::outputChannelStart, firstEvenChannelPair (setup.outputChannels));

    snapshot.midiInputIdentifier = getStringSetting (Keys::midiInputIdentifier);

    // The name stays empty when the stored port is not among those offered now, while its
    // identifier is still reported.
    for (const auto& input : snapshot.midiInputs)
        if (input.identifier == snapshot.midiInputIdentifier)
            snapshot.midiInputName = input.name;

    // At 48000 Hz, 480 samples give 10 ms. Without an open device the rate is 0, and the check
    // avoids a division by zero.
    const auto rateMs = [] (int samples, double rate) { return rate > 0.0 ? samples * 1000.0 / rate : 0.0; };

    if (auto* device = openDevice())
    {
        snapshot.deviceName = device->getName();
        snapshot.sampleRate = device->getCurrentSampleRate();
        snapshot.bufferSize = device->getCurrentBufferSizeSamples();
        snapshot.inputLatencySamples = device->getInputLatencyInSamples();
        snapshot.outputLatencySamples = device->getOutputLatencyInSamples();
        snapshot.inputLatencyMs = rateMs (snapshot.inputLatencySamples, snapshot.sampleRate);
        snapshot.outputLatencyMs = rateMs (snapshot.outputLatencySamples, snapshot.sampleRate);
        snapshot.audioDeviceOpen = true;
    }

    snapshot.processBlockSize = getStoredProcessBlockSize();
    // Without an open device the buffer size is still 0 here, so automatic works from its minimum
    // of 512.
    snapshot.effectiveProcessBlockSize = getEffectiveProcessBlockSize (snapshot.bufferSize);
    snapshot.processLatencySamples = snapshot.effectiveProcessBlockSize;
    snapshot.processLatencyMs = rateMs (snapshot.processLatencySamples, snapshot.sampleRate);
    return snapshot;
}

} // namespace qo::audio
