/*
 * Passes the engine's mix calls straight on to the mixer, adding no state of its own. The
 * processing steps hand the caller's peaks record through by reference. None of the calls tests
 * the mixer pointer, so the mixer has to exist before the first of them.
 */
#include "audio/engine/PadAuditionEngine.h"

#include "audio/mixer/EngineMixer.h"

namespace qo::audio
{

// The mixer does the channel work; the engine decides when each step runs
// within a block.

void PadAuditionEngine::publishMixState (const EngineMixState& state, bool preparePlugins)
{
    // Publishing is the one call here bound to the owner thread; the others assert nothing.
    QO_ASSERT_OWNER_THREAD (ownerThread);
    mixer->publishMixState (state, preparePlugins);
}

std::uint64_t PadAuditionEngine::getMixStatePublicationCount() const noexcept
{
    return mixer->getMixStatePublicationCount();
}

void PadAuditionEngine::getMeterSnapshot (EngineMeterSnapshot& snapshot) const noexcept
{
    mixer->getMeterSnapshot (snapshot);
}

int PadAuditionEngine::getPluginCompensationSamples() const noexcept
{
    return mixer->getPluginCompensationSamples();
}

const EngineMixState* PadAuditionEngine::acquireMixState() noexcept
{
    return mixer->acquireMixState();
}

// Takes a start offset, so a block can be handled in pieces; the track and bus steps take only a
// length.
void PadAuditionEngine::processPadChannels (int startSample, int numSamples, EngineMeterSnapshot& peaks) noexcept
{
    mixer->processPadChannels (startSample, numSamples, peaks);
}

void PadAuditionEngine::processAudioTrackChannels (int numSamples, EngineMeterSnapshot& peaks) noexcept
{
    mixer->processAudioTrackChannels (numSamples, peaks);
}

void PadAuditionEngine::processBusesAndMaster (juce::AudioBuffer<float>& output, int numSamples,
                                               EngineMeterSnapshot& peaks) noexcept
{
    mixer->processBusesAndMaster (output, numSamples, peaks);
}

} // namespace qo::audio
