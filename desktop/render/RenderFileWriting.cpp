/*
 * Converts a rendered temporary audio file into the WAV or MP3 file the user asked for. The
 * request's indices become a format first; WAV output is then converted and written in stretches,
 * while MP3 output is read whole, resampled, written as a 16-bit WAV in a private folder, encoded
 * there and moved to the target. Functions that can fail return false with a message in `failure`.
 * Once writing has begun, a failure also deletes the target, so no partial file is left under its
 * name.
 */
#include "desktop/render/RenderFileWriting.h"

#include "desktop/render/LameMp3Encoder.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>

namespace qo::desktop
{

namespace
{
    constexpr const char* notDecodedMessage = "Rendered audio could not be decoded.";
    constexpr const char* notReadMessage = "Rendered audio could not be read.";
    constexpr const char* noRenderFileMessage = "Could not create the render file.";
    constexpr const char* renderNotWrittenMessage = "Could not write the render file.";
    constexpr const char* noLameMessage =
        "Could not find the LAME MP3 encoder. Install lame or set QOSTUDIO_LAME_PATH.";
    constexpr const char* noMp3FileMessage = "Could not create the MP3 render file.";
    constexpr const char* mp3NotWrittenMessage = "Could not write the MP3 render file.";
    constexpr const char* noMp3OutputMessage = "LAME did not produce an MP3 file.";
    // Frames of a WAV render converted and written at a time.
    constexpr int streamedFrames = 16384;

    /** Writes the buffer as a WAV file of that depth; false (the file deleted) when it could not. */
    enum class WavWrite
    {
        written,
        noStream,
        failed
    };

    WavWrite writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double rate, int bits)
    {
        // juce::FileOutputStream appends to an existing file, so an old one has to go first.
        file.deleteFile();
        auto stream = std::make_unique<juce::FileOutputStream> (file);

        if (stream->failedToOpen())
            return WavWrite::noStream;

        // The writer takes the stream only when it is made; otherwise it goes with the unique_ptr.
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (stream.get(), rate, static_cast<unsigned int> (audio.getNumChannels()), bits, {}, 0));

        if (writer == nullptr)
        {
            // The stream is closed before its file is deleted.
            stream.reset();
            file.deleteFile();
            return WavWrite::failed;
        }

        // The writer owns the stream from here on; keeping it in the unique_ptr too would delete
        // it twice.
        stream.release();
        const auto written = writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
        // Destroying the writer completes the WAV header and closes the file, so it comes before
        // both the delete and the successful return.
        writer.reset();

        if (! written)
        {
            file.deleteFile();
            return WavWrite::failed;
        }

        return WavWrite::written;
    }

    juce::File makePrivateWorkFolder()
    {
        // mkdtemp replaces the X's in place, so the path has to be a writable string, and it is
        // read back only after the call. An empty file tells the caller that no folder was made.
        auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                           .getChildFile ("qo-studio-mp3-XXXXXX")
                           .getFullPathName()
                           .toStdString();

        if (::mkdtemp (pattern.data()) == nullptr)
            return {};

        return juce::File (juce::String (pattern));
    }

    // Returns false so that a caller can set the message and leave in one statement.
    bool fail (juce::String& failure, const char* message)
    {
        failure = message;
        return false;
    }
} // namespace

int renderFileSampleRate (int sampleRateIndex) noexcept
{
    // An index other than 1, even one out of range, gives 44100.
    return sampleRateIndex == 1 ? 48000 : 44100;
}

int renderFileBitDepth (int bitDepthIndex) noexcept
{
    if (bitDepthIndex == 0)
        return 16;

    // 24 bits is the fallback: index 1 and unknown values both end here.
    return bitDepthIndex == 2 ? 32 : 24;
}

int mp3BitRateKbps (int mp3BitRateIndex) noexcept
{
    switch (mp3BitRateIndex)
    {
    case 0:
        return 128;
    case 1:
        return 192;
    case 2:
        return 256;
    default:
        return 320;
    }
}

// Resamples by linear interpolation between neighbouring source frames, with no filtering. Two
// frames {0, 1} taken from 24000 to 48000 become four: the step is 0.5, the positions are 0, 0.5,
// 1 and 1.5, and the output is 0, 0.5, 1, 1.
juce::AudioBuffer<float> resampleRenderAudio (const juce::AudioBuffer<float>& audio, double sourceRate,
                                              double targetRate)
{
    // A source without a valid rate is taken to be at the target rate already and comes back
    // unchanged.
    const auto source = sourceRate > 0.0 ? sourceRate : targetRate;
    const auto length = audio.getNumSamples();

    if (source == targetRate || length <= 0)
        return audio;

    // Rounding could bring a very short source to 0 frames, so at least one is kept.
    const auto frames = std::max<std::int64_t> (1, std::llround (static_cast<double> (length) * targetRate / source));
    juce::AudioBuffer<float> converted (audio.getNumChannels(), static_cast<int> (frames));
    const auto step = source / targetRate;

    for (int channel = 0; channel < audio.getNumChannels(); ++channel)
    {
        const auto* in = audio.getReadPointer (channel);
        auto* out = converted.getWritePointer (channel);

        for (int i = 0; i < static_cast<int> (frames); ++i)
        {
            const auto position = static_cast<double> (i) * step;
            const auto k = std::clamp (static_cast<int> (std::floor (position)), 0, length - 1);
            // The last source frame has no successor and is paired with itself, which holds its
            // value to the end.
            const auto next = std::min (k + 1, length - 1);
            out[i] = in[k] + (in[next] - in[k]) * static_cast<float> (position - k);
        }
    }

    return converted;
}

// Writes the WAV without holding the whole render in memory: it reads a stretch, converts it if
// the rates differ, and appends it. It must keep to the arithmetic of `resampleRenderAudio`, so a
// change to positions, rounding or clamping belongs in both.
bool streamRenderWavFile (juce::AudioFormatReader& reader, int channels, const juce::File& target,
                          const RenderFileFormat& format, juce::String& failure)
{
    const auto length = reader.lengthInSamples;

    // Source frames are indexed with int below, so longer files are turned away before the target
    // is touched.
    if (length <= 0 || length > std::numeric_limits<int>::max())
        return fail (failure, notDecodedMessage);

    target.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (target);

    if (stream->failedToOpen())
        return fail (failure, noRenderFileMessage);

    // The writer takes the stream only when it is made; otherwise it goes with the unique_ptr.
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (
        stream.get(), format.sampleRate, static_cast<unsigned int> (channels), format.bitDepth, {}, 0));

    if (writer == nullptr)
    {
        stream.reset();
        target.deleteFile();
        return fail (failure, renderNotWrittenMessage);
    }

    stream.release();
    // Closes the writer before deleting the target, and returns false so that each failing step in
    // the loop can return it directly.
    const auto abandon = [&writer, &target, &failure] (const char* message)
    {
        writer.reset();
        target.deleteFile();
        return fail (failure, message);
    };

    const auto sourceRate = reader.sampleRate > 0.0 ? reader.sampleRate : format.sampleRate;
    const auto sourceFrames = static_cast<int> (length);
    const auto step = sourceRate / format.sampleRate;
    // Equal rates keep the frame count exactly; otherwise one second at 44100 becomes 48000 frames
    // at 48000.
    const auto frames = sourceRate == format.sampleRate
                            ? std::int64_t{sourceFrames}
                            : std::max<std::int64_t> (1, std::llround (static_cast<double> (sourceFrames) *
                                                                       format.sampleRate / sourceRate));
    const auto firstSourceFrame = [step, sourceFrames] (std::int64_t frame)
    { return std::clamp (static_cast<int> (std::floor (static_cast<double> (frame) * step)), 0, sourceFrames - 1); };

    // Each stretch of output reads the source frames its interpolation touches, the same
    // arithmetic frame by frame as the whole-buffer conversion.
    const auto stretch = std::int64_t{streamedFrames};
    // The extra two frames leave room for the rounding of the first position and for the
    // right-hand neighbour of the last. From 48000 to 44100 a stretch spans 16384 x 1.0884 =
    // 17832.9 source frames, so the buffer holds 17833 + 2 = 17835.
    const auto mostSource = sourceRate == format.sampleRate
                                ? streamedFrames
                                : static_cast<int> (std::ceil (static_cast<double> (stretch) * step)) + 2;
    juce::AudioBuffer<float> source (channels, mostSource);
    juce::AudioBuffer<float> converted (channels, streamedFrames);

    for (std::int64_t first = 0; first < frames; first += stretch)
    {
        const auto count = static_cast<int> (std::min (stretch, frames - first));

        if (sourceRate == format.sampleRate)
        {
            // The last two arguments choose the reader's left and right channels; the right one is
            // wanted only for a stereo buffer.
            if (! reader.read (&source, 0, count, first, true, channels == 2))
                return abandon (notReadMessage);

            if (! writer->writeFromAudioSampleBuffer (source, 0, count))
                return abandon (renderNotWrittenMessage);

            continue;
        }

        // Neighbouring stretches may read the same source frames again. From 48000 to 44100 the
        // first stretch needs frames 0 to 17832, and the second starts at 17832.
        const auto from = firstSourceFrame (first);
        const auto to = std::min (firstSourceFrame (first + count - 1) + 1, sourceFrames - 1);
        const auto read = std::min (to - from + 1, mostSource);

        if (! reader.read (&source, 0, read, from, true, channels == 2))
            return abandon (notReadMessage);

        for (int channel = 0; channel < channels; ++channel)
        {
            const auto* in = source.getReadPointer (channel);
            auto* out = converted.getWritePointer (channel);

            for (int i = 0; i < count; ++i)
            {
                // The position is worked out from the absolute output frame, not added up from the
                // stretch's start, so no rounding error builds up and the joins between stretches
                // are seamless.
                const auto position = static_cast<double> (first + i) * step;
                const auto k = std::clamp (static_cast<int> (std::floor (position)), 0, sourceFrames - 1);
                const auto next = std::min (k + 1, sourceFrames - 1);
                // `source` begins at frame `from`, so absolute indices are shifted by it.
                out[i] = in[k - from] + (in[next - from] - in[k - from]) * static_cast<float> (position - k);
            }
        }

        if (! writer->writeFromAudioSampleBuffer (converted, 0, count))
            return abandon (renderNotWrittenMessage);
    }

    // The header is completed here, before the caller is told that the file is ready.
    writer.reset();
    return true;
}

// Opens the temporary file and picks the path by format. `stop` goes only to the MP3 path, where
// it can end the encoder.
bool writeRenderFile (const juce::File& temporaryFile, const juce::File& target, const SettingsRenderRequest& request,
                      juce::String& failure, const std::atomic<bool>* stop)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (temporaryFile));

    if (reader == nullptr || reader->lengthInSamples <= 0 || reader->lengthInSamples > std::numeric_limits<int>::max())
        return fail (failure, notDecodedMessage);

    // One or two channels are written; a source with more is read as stereo.
    const auto channels = std::clamp (static_cast<int> (reader->numChannels), 1, 2);
    const auto length = static_cast<int> (reader->lengthInSamples);
    const auto format = renderFileFormatOf (request);

    if (! format.mp3)
        return streamRenderWavFile (*reader, channels, target, format, failure);

    juce::AudioBuffer<float> audio (channels, length);
    audio.clear();

    if (! reader->read (&audio, 0, length, 0, true, channels == 2))
        return fail (failure, notReadMessage);

    const auto converted = resampleRenderAudio (audio, reader->sampleRate, format.sampleRate);
    // The temporary file is closed before the encoder starts, as its samples are already in
    // memory.
    reader.reset();
    return writeRenderAudioFile (converted, target, format, failure, stop);
}

// Only file type 1 means MP3; other values give WAV. The fields are filled in for both kinds, and
// the writer ignores those it has no use for.
RenderFileFormat renderFileFormatOf (const SettingsRenderRequest& request) noexcept
{
    return {.mp3 = request.fileType == 1,
            .sampleRate = static_cast<double> (renderFileSampleRate (request.sampleRateIndex)),
            .bitDepth = renderFileBitDepth (request.bitDepthIndex),
            .mp3BitRateKbps = mp3BitRateKbps (request.mp3BitRateIndex)};
}

bool writeRenderAudioFile (const juce::AudioBuffer<float>& audio, const juce::File& target,
                           const RenderFileFormat& format, juce::String& failure, const std::atomic<bool>* stop)
{
    // The bit depth is not passed on, because the encoder's input is 16-bit whatever was asked
    // for.
    if (format.mp3)
        return writeMp3RenderFile (audio, target, format.sampleRate, audio.getNumChannels(), format.mp3BitRateKbps,
                                   failure, stop);

    switch (writeWav (target, audio, format.sampleRate, format.bitDepth))
    {
    case WavWrite::noStream:
        return fail (failure, noRenderFileMessage);
    case WavWrite::failed:
        return fail (failure, renderNotWrittenMessage);
    case WavWrite::written:
        break;
    }

    return true;
}

// Runs in a fixed order: find the encoder, open the target, make the work folder, write the input,
// encode, move. The first two failures return at once; later ones remove both the work folder and
// the target, since opening the target may have created it empty.
bool writeMp3RenderFile (const juce::AudioBuffer<float>& samples, const juce::File& target, double sampleRate,
                         int channels, int kbps, juce::String& failure, const std::atomic<bool>* stop)
{
    const auto lame = findLameExecutable();

    if (! lame.existsAsFile())
        return fail (failure, noLameMessage);

    {
        // The target is made first, so a folder that takes no file fails before anything runs.
        juce::FileOutputStream probe (target);

        if (probe.failedToOpen())
            return fail (failure, noMp3FileMessage);
    }

    // The encoder's input and output live in a private folder of their own (made 0700 under an
    // unpredictable name); only a finished MP3 file reaches the target.
    const auto folder = makePrivateWorkFolder();
    // When no folder was made, the two paths below mean nothing; `made` is tested before either is
    // used.
    const auto made = folder != juce::File();
    const auto input = folder.getChildFile ("render.wav");
    const auto output = folder.getChildFile ("render.mp3");
    const auto cleanUp = [&folder]
    {
        if (folder != juce::File())
            folder.deleteRecursively();
    };

    juce::AudioBuffer<float> encoderInput (std::clamp (channels, 1, 2), samples.getNumSamples());

    // A second output channel without one in `samples` copies the last there is, so mono audio
    // asked for as stereo has the same signal on both sides.
    for (int channel = 0; channel < encoderInput.getNumChannels(); ++channel)
        encoderInput.copyFrom (channel, 0, samples, std::min (channel, samples.getNumChannels() - 1), 0,
                               samples.getNumSamples());

    if (! made || writeWav (input, encoderInput, sampleRate, 16) != WavWrite::written)
    {
        cleanUp();
        target.deleteFile();
        return fail (failure, mp3NotWrittenMessage);
    }

    // The length sets the encoder's time limit: 480000 frames at 48000 are 10 s, which allows 40 s
    // in all. Without a valid rate only the base limit applies.
    const auto seconds = sampleRate > 0.0 ? samples.getNumSamples() / sampleRate : 0.0;

    if (! runLameEncoder (lame, input, output, kbps, seconds, stop))
    {
        cleanUp();
        target.deleteFile();
        return fail (failure, noMp3OutputMessage);
    }

    // The move must come before the clean-up, which deletes the folder the MP3 was made in.
    const auto moved = output.moveFileTo (target);
    cleanUp();

    if (! moved)
    {
        target.deleteFile();
        return fail (failure, mp3NotWrittenMessage);
    }

    return true;
}

} // namespace qo::desktop
