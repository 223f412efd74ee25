#include "audio/engine/PadAuditionEngine.h"

/*
    Device input captured for recording onto song tracks: the device thread
    writes every block while capture is armed, the timeline input recorder
    drains it from its timer on the message thread.
*/
namespace qo::audio
{

void PadAuditionEngine::startInputCapture (bool captureOnlyWhilePlaying)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    inputCapture->start (captureOnlyWhilePlaying);
}

void PadAuditionEngine::stopInputCapture()
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    inputCapture->stop();
}

int PadAuditionEngine::readCapturedInput (juce::AudioBuffer<float>& destination)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    return inputCapture->read (destination);
}

void PadAuditionEngine::captureInputBlock (const float* const* inputChannelData, int numInputChannels, int numSamples,
                                           const BlockTiming& timing) noexcept
{
    inputCapture->captureBlock (inputChannelData, numInputChannels, numSamples, timing);
}

} // namespace qo::audio
