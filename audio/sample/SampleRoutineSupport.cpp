/*
 * Gives the offline routines a shared start and end: a checked reader first, then a temporary file
 * whose state is turned into text, then a finished record. Failures come back as null, a text or a
 * message-only record.
 */
#include "audio/sample/SampleRoutineSupport.h"

#include "audio/files/AudioFileOpening.h"

namespace qo::audio
{

SampleRenderResult sampleRenderFailure (const juce::String& message)
{
    SampleRenderResult result;
    result.message = message;
    return result;
}

std::unique_ptr<juce::AudioFormatReader> openSampleRoutineSource (const juce::File& source)
{
    auto reader = openAudioFile (source).reader;

    if (reader == nullptr || reader->lengthInSamples <= 0 || reader->numChannels <= 0)
        return nullptr;

    return reader;
}

juce::String temporaryOutputFailure (const TemporarySampleFile& output, const SampleRoutineTexts& texts)
{
    switch (output.getStatus())
    {
    // A finished file counts as no failure; a discarded one shares the text of a file that could
    // not be created.
    case TemporarySampleFile::Status::ready:
    case TemporarySampleFile::Status::finished:
        return {};
    case TemporarySampleFile::Status::writerFailed:
        return texts.writer;
    case TemporarySampleFile::Status::fileFailed:
    case TemporarySampleFile::Status::discarded:
        break;
    }

    return texts.temporaryFile;
}

SampleRenderResult finishSampleRender (TemporarySampleFile& output, double sampleRate, int numChannels,
                                       std::int64_t numSamples, const SampleRoutineTexts& texts)
{
    const auto file = output.finish (numSamples);

    // An empty File is how finish reports failure. The sizes are filled in only past this point,
    // so a failed record keeps its zeros.
    if (file == juce::File())
        return sampleRenderFailure (texts.writeFailure);

    SampleRenderResult result;
    result.ok = true;
    result.outputFile = file;
    result.sampleRate = sampleRate;
    result.numChannels = numChannels;
    result.numSamples = numSamples;
    result.durationSeconds = sampleDurationSeconds (numSamples, sampleRate);
    return result;
}

} // namespace qo::audio
