#pragma once

#include "audio/sample/SampleRenderResult.h"
#include "audio/sample/TemporarySampleFile.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>
#include <memory>

/*
    The steps every offline sample routine shares: opening its source, turning
    a temporary file that could not be prepared into the routine's own text,
    and handing back the finished file. Any thread but the audio thread.
*/
namespace qo::audio
{

/** The three failure texts of one routine, naming what it writes. */
struct SampleRoutineTexts
{
    const char* temporaryFile;
    const char* writer;
    const char* writeFailure;
};

inline constexpr const char* sampleSourceUnreadableMessage = "Source sample could not be read.";

/** A result that failed with `message`. */
SampleRenderResult sampleRenderFailure (const juce::String& message);

/** Null unless the file opens with at least one frame and one channel. */
std::unique_ptr<juce::AudioFormatReader> openSampleRoutineSource (const juce::File& source);

/** The routine's text for a temporary file that is not ready to write; empty while it is. */
juce::String temporaryOutputFailure (const TemporarySampleFile& output, const SampleRoutineTexts& texts);

/** Finishes the temporary file (checking what was written) and describes it, or fails with the write text. */
SampleRenderResult finishSampleRender (TemporarySampleFile& output, double sampleRate, int numChannels,
                                       std::int64_t numSamples, const SampleRoutineTexts& texts);

} // namespace qo::audio
