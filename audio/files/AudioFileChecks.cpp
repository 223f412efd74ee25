/*
 * Holds the limits that a declared sample rate and channel count must meet, and a status test that
 * tells regular files from everything else.
 */
#include "audio/files/AudioFileChecks.h"

#include "audio/files/PcmFileLayout.h"

#include <sys/stat.h>

namespace qo::audio
{

juce::String describeUnreadableFormat (double sampleRate, std::int64_t numChannels)
{
    // Written as a negated range so that a NaN rate, which fails both comparisons, is refused too.
    if (! (sampleRate >= minAudioFileSampleRate && sampleRate <= maxAudioFileSampleRate))
        return "its sample rate of " + juce::String (sampleRate, 0) + " Hz is outside " +
               juce::String (minAudioFileSampleRate, 0) + " to " + juce::String (maxAudioFileSampleRate, 0) + " Hz";

    if (numChannels < 1 || numChannels > maxAudioFileChannels)
        return "it declares " + juce::String (numChannels) + " channels (1 to " + juce::String (maxAudioFileChannels) +
               " can be read)";

    return {};
}

bool isRegularFile (const juce::File& file)
{
    struct stat status
    {
    };
    // `stat` reads the status without opening the file, so testing a pipe cannot block.
    return file.getFullPathName().isNotEmpty() && ::stat (file.getFullPathName().toRawUTF8(), &status) == 0 &&
           S_ISREG (status.st_mode);
}

} // namespace qo::audio
