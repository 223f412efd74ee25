#include "audio/engine/PadAuditionEngine.h"

#include "audio/effects/ExternalPluginInsertProcessor.h"
#include "audio/voices/PadPlaybackSettingsBuilder.h"

#include <algorithm>

/*
    The per-pad playback settings of the engine: building them from a pad's
    source (through the decoded-sample cache), storing and publishing the
    table of all 128 pads, the audio side's adoption of it, and the live
    audition of a pad.
*/
namespace qo::audio
{
namespace
{
    bool isPadIndex (int globalPadIndex) noexcept
    {
        return globalPadIndex >= 0 && globalPadIndex < PadPlaybackSettingsExchange::padCount;
    }
} // namespace

//==============================================================================
// Message thread

PadPlaybackSettings PadAuditionEngine::buildPadPlaybackSettings (const PadPlaybackSource& source)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    return qo::audio::buildPadPlaybackSettings (source, *padSampleCache);
}

std::optional<PadSampleCacheEntry> PadAuditionEngine::loadPadSample (const PadPlaybackSource& source)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    return padSampleCache->load (source);
}

PadSampleCacheKey PadAuditionEngine::makeSampleCacheKey (const PadPlaybackSource& source)
{
    return PadSampleCache::makeKey (source);
}

bool PadAuditionEngine::updatePadPlaybackSettings (int globalPadIndex, const PadPlaybackSource& source, bool publish)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    if (! isPadIndex (globalPadIndex))
        return false;

    const auto settings = buildPadPlaybackSettings (source);

    if (! settings.valid)
        return false;

    // The instance must exist before the audio side can meet the record.
    if (settings.hasInstrumentPlugin && pluginProcessor != nullptr)
        pluginProcessor->prepareInstrument (settings.instrumentKey, settings.instrumentPlugin, sampleRate,
                                            std::max (preparedBlockSize, 1), std::max (preparedChannels, 1));

    if (padSettingsExchange->store (globalPadIndex, settings) && publish)
        publishPadPlaybackSettings();

    return true;
}

void PadAuditionEngine::resetPadPlaybackSettings (int globalPadIndex, bool publish)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    if (padSettingsExchange->reset (globalPadIndex) && publish)
        publishPadPlaybackSettings();
}

bool PadAuditionEngine::canBuildPadPlaybackSettingsWithoutReading (const PadPlaybackSource& source) const
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    return source.instrumentPlugin.has_value() || source.midiInstrument.has_value() || padSampleCache->holds (source);
}

bool PadAuditionEngine::adoptPreparedPadSample (const PreparedPadSample& prepared)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    return padSampleCache->adopt (prepared).has_value();
}

void PadAuditionEngine::publishPadPlaybackSettings()
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    padSettingsExchange->publish();

    // The publication may have dropped the last record of a replaced sample.
    releaseUnusedPadSamples();
}

void PadAuditionEngine::releaseUnusedPadSamples()
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    padSampleCache->releaseUnused();
}

const PadPlaybackSettings& PadAuditionEngine::getPadPlaybackSettings (int globalPadIndex) const noexcept
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    static const PadPlaybackSettings none;

    if (! isPadIndex (globalPadIndex))
        return none;

    return padSettingsExchange->getMessageThreadTable()[static_cast<std::size_t> (globalPadIndex)];
}

std::uint64_t PadAuditionEngine::getPadSettingsPublicationCount() const noexcept
{
    return padSettingsExchange->getPublicationCount();
}

int PadAuditionEngine::auditionPad (const PadPlaybackSource& source)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    const auto settings = buildPadPlaybackSettings (source);

    if (! settings.valid)
    {
        // Plug-in and MIDI instrument sources name no file of their own.
        const auto namesFile = ! source.instrumentPlugin.has_value() && ! source.midiInstrument.has_value();
        return namesFile && source.sampleFile.existsAsFile() ? auditionNotPlayable : auditionMissingFile;
    }

    if (settings.hasInstrumentPlugin && pluginProcessor != nullptr)
        pluginProcessor->prepareInstrument (settings.instrumentKey, settings.instrumentPlugin, sampleRate,
                                            std::max (preparedBlockSize, 1), std::max (preparedChannels, 1));

    // Stored before posting, so the pad keeps its new settings even when the
    // queue turns out to be full. A slice audition is a one-off: the pad's
    // settings stay as they were.
    if (! source.sliceAudition)
    {
        const auto index = source.padTrackId.toGlobalPadIndex();

        if (padSettingsExchange->store (index, settings))
            publishPadPlaybackSettings();
    }

    return postPadNoteOn (settings, buildAuditionTrigger (source)) ? auditionPosted : auditionQueueFull;
}

//==============================================================================
// Rendering side

void PadAuditionEngine::adoptPadPlaybackSettings() noexcept
{
    blockPadSettings = padSettingsExchange->adopt();
    adoptedPadSettingsPublication.store (padSettingsExchange->getAdoptedPublication(), std::memory_order_relaxed);
}

void PadAuditionEngine::releasePadPlaybackSettings() noexcept
{
    if (blockPadSettings == nullptr)
        return;

    blockPadSettings = nullptr;
    padSettingsExchange->release();
}

const PadPlaybackSettings* PadAuditionEngine::getBlockPadPlaybackSettings (int globalPadIndex) const noexcept
{
    if (blockPadSettings == nullptr || ! isPadIndex (globalPadIndex))
        return nullptr;

    return &(*blockPadSettings)[static_cast<std::size_t> (globalPadIndex)];
}

} // namespace qo::audio
