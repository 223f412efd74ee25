/*
 * Turns a decodable audio file into a WAV or MP3 at a requested rate. Sizes are worked out from
 * the reader's length, rate and channel count alone, so an oversized job is refused before sample
 * memory is taken. WAV is streamed from the open reader, while MP3 loads all frames, resamples
 * them and hands the result to the file writer. Failures detected here go through refuseWrite,
 * which fills the caller's message and returns false.
 */
#include "desktop/mcp/tools/render/RenderOutputWriter.h"

#include "desktop/mcp/tools/render/RenderOptions.h"
#include "desktop/render/RenderFileWriting.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>

namespace qo::desktop
{

namespace
{
    constexpr auto largestBytes = std::numeric_limits<std::int64_t>::max();

    bool refuseWrite (juce::String& failure, const juce::String& message)
    {
        failure = message;
        return false;
    }

    /** a * b, or the largest value when it would not fit. */
    std::int64_t saturatingProduct (std::int64_t a, std::int64_t b) noexcept
    {
        // Dividing first avoids the signed overflow that a * b could cause; b must be above zero,
        // which the caller's 4 or 8 bytes per frame ensures.
        return a > largestBytes / b ? largestBytes : a * b;
    }
} // namespace

bool writeRenderOutputFile (const juce::File& source, const juce::File& destination, const juce::String& fileType,
                            double sampleRate, int bitDepth, int mp3BitRateKbps, juce::String& failure)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (source));

    if (reader == nullptr || reader->lengthInSamples <= 0)
        return refuseWrite (failure, "Rendered audio could not be decoded.");

    // Written as a negated comparison so that NaN is refused together with zero and negative
    // rates.
    if (! (sampleRate > 0.0))
        return refuseWrite (failure, "Render target sample rate is invalid.");

    const auto channels = std::clamp (static_cast<int> (reader->numChannels), 1, 2);
    const auto sourceRate = reader->sampleRate > 0.0 ? reader->sampleRate : sampleRate;
    const std::int64_t frames = reader->lengthInSamples;

    // The size is checked before any buffer exists: the source and its converted copy are both
    // held as floats.
    const auto targetFrames = static_cast<double> (frames) * sampleRate / sourceRate;

    if (! std::isfinite (targetFrames) || targetFrames > 9.2233720368547758e18)
        return refuseWrite (failure, renderTooLargeMessage (largestBytes));

    // A very short source can round to nothing: 1 frame from 96000 to 8000 gives 0.08, and the
    // floor keeps one frame.
    const auto converted = std::max<std::int64_t> (1, std::llround (targetFrames));
    const auto bothCopies = frames > largestBytes - converted ? largestBytes : frames + converted;
    // A float sample takes 4 bytes, so stereo costs 8 per frame; a 512 MiB limit leaves 67,108,864
    // frames for both copies together.
    const auto limitFrames = renderMemoryLimitBytes / (4 * channels);
    const auto largestBuffer = static_cast<std::int64_t> (std::numeric_limits<int>::max());

    // AudioBuffer counts samples in int, so each copy must also fit that range by itself; the cast
    // of frames below relies on it.
    if (bothCopies > limitFrames || frames > largestBuffer || converted > largestBuffer)
        return refuseWrite (
            failure, renderTooLargeMessage (saturatingProduct (bothCopies, 4 * static_cast<std::int64_t> (channels))));

    const RenderFileFormat format{
        .mp3 = fileType == "mp3", .sampleRate = sampleRate, .bitDepth = bitDepth, .mp3BitRateKbps = mp3BitRateKbps};

    if (! format.mp3)
        return streamRenderWavFile (*reader, channels, destination, format, failure);

    const auto length = static_cast<int> (frames);
    juce::AudioBuffer<float> audio (channels, length);
    audio.clear();

    if (! reader->read (&audio, 0, length, 0, true, channels == 2))
        return refuseWrite (failure, "Rendered audio could not be read.");

    reader.reset();
    return writeRenderAudioFile (resampleRenderAudio (audio, sourceRate, sampleRate), destination, format, failure);
}

} // namespace qo::desktop
