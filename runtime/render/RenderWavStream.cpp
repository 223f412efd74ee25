#include "runtime/render/RenderWavStream.h"

#include <algorithm>
#include <cmath>

namespace qo::runtime
{

namespace
{
    constexpr int renderWavChannels = 2;
    constexpr int renderWavBits = 32;
    // Blocks of 512 stereo float frames are 4 KB; the stream gathers 64 of them per write call.
    constexpr int renderWavStreamBytes = 256 * 1024;
} // namespace

RenderWavStream::RenderWavStream (const juce::File& fileToWrite, double sampleRate)
    : file (fileToWrite)
{
    if (file == juce::File())
        return;

    auto stream = std::make_unique<juce::FileOutputStream> (file, renderWavStreamBytes);

    if (stream->failedToOpen())
    {
        stream.reset();
        file.deleteFile();
        return;
    }

    stream->setPosition (0);
    stream->truncate();

    // The writer takes the stream only when it is made; otherwise it goes with the unique_ptr.
    juce::WavAudioFormat wav;
    writer.reset (wav.createWriterFor (stream.get(), sampleRate, renderWavChannels, renderWavBits, {}, 0));

    if (writer == nullptr)
    {
        stream.reset();
        file.deleteFile();
        failed = true;
        outcome = RenderWavOutcome::writeFailed;
        return;
    }

    stream.release();
}

RenderWavStream::~RenderWavStream()
{
    if (writer != nullptr && ! finished)
    {
        writer.reset();
        file.deleteFile();
    }
}

bool RenderWavStream::append (const float* const* channels, int frames)
{
    if (! isWriting() || finished || frames <= 0)
        return isWriting() && ! finished;

    for (int channel = 0; channel < renderWavChannels; ++channel)
    {
        const auto range = juce::FloatVectorOperations::findMinAndMax (channels[channel], frames);
        peak = std::max ({peak, std::abs (range.getStart()), std::abs (range.getEnd())});
    }

    if (! writer->writeFromFloatArrays (channels, renderWavChannels, frames))
    {
        failed = true;
        return false;
    }

    framesWritten += frames;
    return true;
}

RenderWavOutcome RenderWavStream::finish()
{
    if (finished || writer == nullptr)
        return outcome;

    finished = true;
    // The header's lengths are written as the writer goes.
    writer.reset();
    outcome = failed ? RenderWavOutcome::writeFailed : RenderWavOutcome::written;

    if (failed)
        file.deleteFile();

    return outcome;
}

} // namespace qo::runtime
