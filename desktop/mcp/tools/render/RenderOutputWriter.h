#pragma once

#include <juce_core/juce_core.h>

/*
    The file a song render tool answers with, made from the session's
    temporary render: read back whole, converted to the asked rate by linear
    interpolation, written as WAV or as MP3 through the LAME encoder (the
    render page's writer, desktop/render/RenderFileWriting.h). Unlike the
    render page, which runs on a thread of its own, this runs inside a tool
    call on the message thread, so it refuses, before any sample buffer
    exists, a render that would need more than 512 MiB of samples.

        juce::String failure;
        if (! writeRenderOutputFile (rendered, target, "wav", 44100.0, 24, 320, failure)) ... failure ...

    Message thread; the MP3 encoder runs as a child process and is waited for.
*/
namespace qo::desktop
{

/**
    Writes `source` to `destination` as `fileType` ("mp3", anything else WAV) at `sampleRate`, WAV
    of `bitDepth` bits (32 floating point) or MP3 at `mp3BitRateKbps` from 16-bit input; one
    channel stays one, more become two. False with the reason in `failure`, and no destination,
    when it could not. The source is left as it is.
*/
bool writeRenderOutputFile (const juce::File& source, const juce::File& destination, const juce::String& fileType,
                            double sampleRate, int bitDepth, int mp3BitRateKbps, juce::String& failure);

} // namespace qo::desktop
