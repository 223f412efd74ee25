#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <memory>

/*
    The JACK back end of the device manager (PipeWire serves JACK too), our
    own rather than JUCE's: JACK may end a client at any time (its server
    stopped, crashed or restarted), and JUCE's JACK device then goes on
    calling libjack for a client that no longer exists (port queries from a
    pending message-thread update, latencies), which libjack answers with an
    abort. This device stops using libjack the moment JACK reports the
    shutdown: it closes itself, reports the stop to its callback on JACK's
    thread (the device manager sends its change message, the engine hands
    the release to the message thread) and stays behind as a closed object
    until the manager replaces it.

    Devices are JACK clients: an output device is a client with input ports
    (usually "system", the playback side), an input device one with output
    ports. Our own client is named "QO Studio".

    Message thread, except where a function says otherwise.
*/
namespace qo::audio
{

/** The JACK device type; its type name is "JACK". */
std::unique_ptr<juce::AudioIODeviceType> makeJackAudioDeviceType();

/**
    The device manager the program uses: JACK (ours), then ALSA. Everything
    else is JUCE's `juce::AudioDeviceManager`.
*/
class PlatformAudioDeviceManager final : public juce::AudioDeviceManager
{
public:
    void createAudioDeviceTypes (juce::OwnedArray<juce::AudioIODeviceType>& types) override;
};

} // namespace qo::audio
