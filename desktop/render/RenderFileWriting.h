#pragma once

#include "desktop/controller/SettingsRenderRequest.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <atomic>

namespace juce
{
class AudioFormatReader;
}

/*
    The file a user asked for, made from an offline render's temporary
    32-bit float WAV file: converted to the chosen rate by linear
    interpolation and written as a WAV file of the chosen bit depth a stretch
    at a time, or read back whole for a constant bit rate MP3 file through the
    LAME encoder.

        juce::String failure;
        if (! writeRenderFile (rendered.file, target, request, failure)) ... show failure ...

    The target's name is chosen free by the caller, and a failure leaves no
    target behind. The whole render is held in memory twice (source and
    converted). Any thread but a rendering one: the render flow's thread, or
    the message thread for an AI render tool.
*/
namespace qo::desktop
{

/** 48000 for index 1, 44100 for any other. */
int renderFileSampleRate (int sampleRateIndex) noexcept;
/** 16 for index 0, 32 (floating point) for index 2, 24 for any other. */
int renderFileBitDepth (int bitDepthIndex) noexcept;
/** 128, 192, 256 for indexes 0, 1, 2; 320 for any other. */
int mp3BitRateKbps (int mp3BitRateIndex) noexcept;

/**
    The audio at `targetRate`: max(1, round(L x target / source)) frames, frame i interpolated
    linearly at i x source / target; a source rate of 0 or less counts as the target's, and equal
    rates copy the samples unchanged.
*/
juce::AudioBuffer<float> resampleRenderAudio (const juce::AudioBuffer<float>& audio, double sourceRate,
                                              double targetRate);

/** What a render file is written as: a WAV file of `bitDepth` bits (16, 24 integer; 32 floating
    point) or, with `mp3`, a constant bit rate MP3 file of `mp3BitRateKbps`, at `sampleRate`. */
struct RenderFileFormat
{
    bool mp3 = false;
    double sampleRate = 44100.0;
    int bitDepth = 24;
    int mp3BitRateKbps = 320;
};

/** The request's format, its indexes turned into values. */
RenderFileFormat renderFileFormatOf (const SettingsRenderRequest& request) noexcept;

/** Writes audio already at the format's rate (1 or 2 channels) as the format asks. False with the
    reason in `failure`, and no target, when it could not. `stop`, when given, ends the encoder. */
bool writeRenderAudioFile (const juce::AudioBuffer<float>& audio, const juce::File& target,
                           const RenderFileFormat& format, juce::String& failure,
                           const std::atomic<bool>* stop = nullptr);

/** Reads the decoded render (its first `channels`, 1 or 2) and writes it as a WAV file of the
    format's rate and depth, a stretch at a time: the file holds exactly what `resampleRenderAudio`
    of the whole render and `writeRenderAudioFile` give, without either copy existing whole. False
    with the reason in `failure`, and no target, when it could not. */
bool streamRenderWavFile (juce::AudioFormatReader& reader, int channels, const juce::File& target,
                          const RenderFileFormat& format, juce::String& failure);

/** Converts the temporary render into the target as the request's file type, rate and depth ask.
    False with the reason in `failure`, and no target, when it could not. */
bool writeRenderFile (const juce::File& temporaryFile, const juce::File& target, const SettingsRenderRequest& request,
                      juce::String& failure, const std::atomic<bool>* stop = nullptr);

/** The samples (rate, 1 or 2 channels) as an MP3 file at the bit rate in kbit/s. False with the
    reason in `failure`, and no target, when it could not: also when the encoder failed, ran out of
    time or wrote nothing. `stop`, when given, ends the encoder. */
bool writeMp3RenderFile (const juce::AudioBuffer<float>& samples, const juce::File& target, double sampleRate,
                         int channels, int kbps, juce::String& failure, const std::atomic<bool>* stop = nullptr);

} // namespace qo::desktop
