#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

/*
    The checks every reader of an audio file passes before it reads, whichever decoder it is
    (the opening door, the header probe and FFmpeg's decoder each apply them). Pure functions
    but for the file's status: any thread.
*/
namespace qo::audio
{

/** Why a file of this declared rate and channel count is refused, as the end of a sentence;
    empty when every reader may take it. */
juce::String describeUnreadableFormat (double sampleRate, std::int64_t numChannels);

/** True for an existing regular file (following links); false for folders, pipes and devices. */
bool isRegularFile (const juce::File& file);

} // namespace qo::audio
