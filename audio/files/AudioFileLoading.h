#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_core/juce_core.h>

#include <memory>

/*
    Reads a whole audio file into memory for playback: timeline audio clips
    load their files through it, once per file version.

    Message thread (or any thread that is not rendering): it opens and reads
    the file. The result is shared and read only, so any number of published
    records can refer to it; whoever drops the last reference frees it, which
    must never be the audio thread.
*/
namespace qo::audio
{

/**
    The file's audio as float channels (integer formats converted), or null
    when `openAudioFile` does not open it, it has no frames or no channels,
    memory runs out or the read fails. A file whose header claims more frames
    than it holds gives the frames it holds. Channels beyond the eighth are
    dropped, and frames beyond what a decoded pad sample may hold
    (`PadSampleCache::maxDecodedSamples` over all channels) are cut off, so a
    very long recording plays its first part instead of nothing. On success `sampleRate` is the file's rate; otherwise
    it is left as it was.
*/
std::shared_ptr<const juce::AudioBuffer<float>> loadAudioFileIntoBuffer (const juce::File& file, double& sampleRate);

} // namespace qo::audio
