#pragma once

#include "audio/effects/EngineInsertChainState.h"
#include "audio/live/LiveEffectRack.h"
#include "audio/live/LiveEffectTypes.h"
#include "audio/mixer/EngineMixState.h"
#include "audio/voices/PadPlaybackSource.h"
#include "domain/AudioAssetReference.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <string>

/*
    What an offline print of one pad reads, and what it answers.

    The session fills a `PadRenderContext` on the message thread (the pad's
    playback source, its channel mix and insert chain, the live effect rack's
    settings and the live engine's tempo and play state) and hands it to
    `PadAuditionEngine::renderPadOffline`, which renders on the calling thread
    and writes a new temporary stereo 32-bit float WAV file. On success the
    file belongs to the caller, who deletes it when done.
*/
namespace qo::audio
{

struct PadRenderContext
{
    /** The pad's sample, region, cues, pitch, transpose (the rendered note is
        60 + transpose), trigger key, velocity (0..1), pan offset, envelope,
        voice, character, loop, reverse, trigger mode and mute group. Only the
        sample branch is printed: a plug-in or MIDI instrument in it is ignored.
    */
    audio::PadPlaybackSource source;
    /** Gain, pan and mute of the pad's channel; solo is ignored. Its
        `insertChain` is not read: the chain below is.
    */
    audio::EngineChannelMix channelMix;
    /** The pad's insert chain: up to 32 slots and a count. */
    EngineInsertChainState insertChain;
    /** The live effect rack's eight slots and mix. */
    audio::live::LiveEffectRackState liveEffects;
    /** Where the rack's random units start, so that the same context prints the same file. */
    std::uint32_t liveEffectRandomSeed = audio::live::LiveEffectRack::defaultRandomSeed;
    /** 0..127; -1 until the session assigns the pad. */
    int globalPadIndex = -1;
    /** Render rate, clamped to 8000..384000. */
    double sampleRate = 44100.0;
    /** Frames per processing block, clamped to 64..8192. */
    int blockSize = 512;
    double tempoBpm = 120.0;
    bool transportPlaying = false;
    /** Folder that receives the file; the system temporary folder when it is left
        default. The render works in a private sub-folder of it and leaves only the
        finished file behind.
    */
    juce::File temporaryFolder;
};

/** The outcome of an offline pad print. A failure has an empty file, all-zero
    metadata and the reason in `errorMessage`, and leaves no file behind.
*/
struct PadRenderResult
{
    bool succeeded = false;
    /** The written WAV file. */
    juce::File file;
    /** Render rate, 2 channels, the written frame count and its duration. */
    domain::AudioSampleMetadata metadata;
    /** Empty on success. */
    std::string errorMessage;
};

} // namespace qo::audio
