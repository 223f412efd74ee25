#pragma once

#include <juce_core/juce_core.h>

/*
    A look at an audio file's header only, for deciding quickly whether a file
    is worth handing to the import: a drag over the window asks it for every
    file under the pointer, on the message thread, so it never decodes the
    audio. WAV and AIFF chunk lists are walked with the same checks as
    `openAudioFile`; every other file (and a WAV or AIFF of an encoding JUCE
    does not read) is opened by FFmpeg's demuxer as far as its stream
    parameters, over every audio container the import's fallback decodes
    (AAC in ".m4a"...).

    A file that passes may still fail to decode (a damaged body): the import
    decodes it and says so. A file that fails here would fail there too.

    Any thread but the audio thread; reads the header, no state.
*/
namespace qo::audio
{

struct AudioFileHeaderProbe
{
    bool readable = false;
    /** The rate and channel count the header declares; 0 when not readable. */
    double sampleRate = 0.0;
    int numChannels = 0;
    /** Why the file is not readable, as the end of a sentence; empty when it is. */
    juce::String error;
};

AudioFileHeaderProbe probeAudioFileHeader (const juce::File& file);

} // namespace qo::audio
