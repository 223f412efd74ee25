/*
 * Chooses a decoder by what the file's header holds, not by its extension. `openAudioFile` rejects
 * what is not a regular file, walks the header, and sends plain PCM to JUCE's WAV or AIFF reader
 * through a `PcmDataView`, and the rest to FFmpeg. Both routes end in `checked`, so the same
 * format limits apply whichever decoder made the reader.
 */
#include "audio/files/AudioFileOpening.h"

#include "audio/files/FfmpegAudioFormatReader.h"
#include "audio/files/PcmDataView.h"
#include "audio/files/PcmFileLayout.h"

#include <algorithm>

namespace qo::audio
{
namespace
{
    // The compressed formats of the shared format manager, as FFmpeg names their containers.
    constexpr const char* sharedManagerContainers = "flac,ogg,mp3";

    AudioFileOpening failed (const juce::String& error, bool refused)
    {
        AudioFileOpening opening;
        opening.error = error;
        opening.refused = refused;
        return opening;
    }

    /** The checks every reader passes, whichever decoder made it. */
    AudioFileOpening checked (std::unique_ptr<juce::AudioFormatReader> reader)
    {
        const auto channels = static_cast<std::int64_t> (reader->numChannels);

        // A count of zero is raised to 1 and so passes here; `loadAudioFileIntoBuffer` tests for
        // it itself.
        if (const auto error = describeUnreadableFormat (reader->sampleRate, std::max<std::int64_t> (channels, 1));
            error.isNotEmpty())
            return failed (error, true);

        AudioFileOpening opening;
        opening.reader = std::move (reader);
        return opening;
    }

    AudioFileOpening openWithFfmpeg (const juce::File& file, const char* containers,
                                     const AudioFileOpenOptions& options)
    {
        juce::String error;
        auto reader = FfmpegAudioFormatReader::open (file, containers, options.cancelTest, error);

        // Not marked as refused: FFmpeg failing to open a file leaves the caller free to try
        // another decoder, whereas a format outside the limits, found by `checked`, does not.
        if (reader == nullptr)
            return failed (error.isNotEmpty() ? error : juce::String ("no decoder reads it"), false);

        return checked (std::move (reader));
    }

    AudioFileOpening openPcm (std::unique_ptr<juce::FileInputStream> stream, const PcmFileLayout& layout)
    {
        // Counted in whole frames, so a partial frame at the end stays outside the view: at 4
        // bytes a frame, 1,000 frames give 4,000 bytes.
        const auto dataBytes = layout.numFrames * layout.bytesPerFrame();
        auto* view = new PcmDataView (std::move (stream), makeCanonicalPcmHeader (layout), layout.dataStart, dataBytes);

        std::unique_ptr<juce::AudioFormat> format;

        if (layout.container == PcmFileLayout::Container::wav)
            format = std::make_unique<juce::WavAudioFormat>();
        else
            format = std::make_unique<juce::AiffAudioFormat>();

        // The reader owns the view from here, and deletes it when it refuses it.
        std::unique_ptr<juce::AudioFormatReader> reader (format->createReaderFor (view, true));

        if (reader == nullptr)
            return failed ("its header cannot be read", true);

        // The canonical header's 32-bit size fields cannot name more than 4 GiB of data.
        reader->lengthInSamples = layout.numFrames;
        return checked (std::move (reader));
    }
} // namespace

AudioFileOpening openAudioFile (const juce::File& file, const AudioFileOpenOptions& options)
{
    if (! file.exists())
        return failed ("the file does not exist", false);

    // A named pipe or a device passes `existsAsFile` and would block the open for ever.
    if (! isRegularFile (file))
        return failed ("it is not a regular file", true);

    auto stream = std::make_unique<juce::FileInputStream> (file);

    if (! stream->openedOk())
        return failed ("it cannot be opened", false);

    const auto layout = readPcmFileLayout (*stream, stream->getTotalLength());
    const auto wav = layout.container == PcmFileLayout::Container::wav;

    switch (layout.verdict)
    {
    case PcmFileLayout::Verdict::refused:
        return failed (layout.error, true);
    case PcmFileLayout::Verdict::juceReadable:
        return openPcm (std::move (stream), layout);
    case PcmFileLayout::Verdict::otherEncoding:
        // FFmpeg opens the file again by its path, so this handle is closed first.
        stream.reset();
        return openWithFfmpeg (file, wav ? "wav" : "aiff", options);
    case PcmFileLayout::Verdict::notPcmContainer:
        break;
    }

    stream.reset();
    // A null list lifts the restriction to the shared formats; the WAV and AIFF cases above name
    // their one container instead, since the header walk already identified it.
    return openWithFfmpeg (file, options.anyAudioContainer ? nullptr : sharedManagerContainers, options);
}

} // namespace qo::audio
