#include "audio/files/AudioFileHeaderProbe.h"

#include "audio/files/AudioFileOpening.h"
#include "audio/files/FfmpegAudioDecoder.h"
#include "audio/files/PcmFileLayout.h"

namespace qo::audio
{
namespace
{
    AudioFileHeaderProbe refused (const juce::String& error)
    {
        AudioFileHeaderProbe probe;
        probe.error = error;
        return probe;
    }

    /** The declared format, under the limits every reader of `openAudioFile` is held to. */
    AudioFileHeaderProbe declared (double sampleRate, int numChannels)
    {
        if (const auto error = describeUnreadableFormat (sampleRate, numChannels); error.isNotEmpty())
            return refused (error);

        AudioFileHeaderProbe probe;
        probe.readable = true;
        probe.sampleRate = sampleRate;
        probe.numChannels = numChannels;
        return probe;
    }

    AudioFileHeaderProbe probeWithFfmpeg (const juce::File& file, const char* containers)
    {
        // Opening reads the container's header and the stream parameters; no frame is decoded
        // until `readNextBlock`, which is never called here.
        FfmpegAudioDecoder decoder;

        if (! decoder.open (file, containers))
            return refused (decoder.getError());

        return declared (decoder.getSampleRate(), decoder.getNumChannels());
    }
} // namespace

AudioFileHeaderProbe probeAudioFileHeader (const juce::File& file)
{
    if (! file.exists())
        return refused ("the file does not exist");

    // A named pipe or a device passes `existsAsFile` and would block the read for ever.
    if (! isRegularFile (file))
        return refused ("it is not a regular file");

    juce::FileInputStream stream (file);

    if (! stream.openedOk())
        return refused ("it cannot be opened");

    const auto layout = readPcmFileLayout (stream, stream.getTotalLength());

    switch (layout.verdict)
    {
    case PcmFileLayout::Verdict::refused:
        return refused (layout.error);
    case PcmFileLayout::Verdict::juceReadable:
        return declared (layout.sampleRate, layout.numChannels);
    case PcmFileLayout::Verdict::otherEncoding:
        return probeWithFfmpeg (file, layout.container == PcmFileLayout::Container::wav ? "wav" : "aiff");
    case PcmFileLayout::Verdict::notPcmContainer:
        break;
    }

    return probeWithFfmpeg (file, nullptr);
}

} // namespace qo::audio
