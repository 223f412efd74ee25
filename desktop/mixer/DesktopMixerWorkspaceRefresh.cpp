#include "desktop/mixer/DesktopMixerWorkspace.h"

#include "desktop/mixer/MixerStripNames.h"
#include "runtime/ProjectSession.h"

#include <algorithm>

// Keeping the strips showing the session: values (at the automation tick while one applies),
// chains, track names and meters. Strip setters compare first, so a refresh of an unchanged
// mixer repaints only the track names. Message thread.

namespace qo::desktop
{

namespace
{
    void showMix (DesktopChannelStripComponent& strip, const domain::MixState& mix, bool withSolo)
    {
        strip.setPan (static_cast<float> (mix.pan));
        strip.setLevel (static_cast<float> (mix.levelDecibels));
        strip.setSendLevels (static_cast<float> (mix.sendALevel), static_cast<float> (mix.sendBLevel));
        strip.setMuteSolo (mix.muted, withSolo && mix.soloed);
    }

    void showMeter (DesktopChannelStripComponent& strip, const audio::EngineMeterPair& pair)
    {
        strip.setMeterLevels (pair.left, pair.right);
    }
} // namespace

std::optional<std::int64_t> DesktopMixerWorkspace::evaluationTick() const
{
    if (automationPreviewPosition.has_value())
        return automationPreviewPosition;

    return meterSource != nullptr ? meterSource->runningPlayheadTick() : std::nullopt;
}

void DesktopMixerWorkspace::refreshStripsFromSession()
{
    // The user's values stay until they are written; a later refresh shows the session's.
    if (hasPendingMixerEdits())
    {
        updateMeters();
        return;
    }

    const auto offered = currentOfferedRequests();
    auto& master = outputSection.getMasterStrip();
    const auto& masterMix = session.getProject().masterMix();
    master.setPan (static_cast<float> (masterMix.pan));
    master.setLevel (static_cast<float> (masterMix.levelDecibels));
    master.setMuteSolo (masterMix.muted, false);
    master.setInsertSlots (makeInsertSlotViews (session.getProject().masterInsertChain()));
    offered.applyTo (master);

    for (int send = 0; send < 2; ++send)
    {
        auto& strip = send == 0 ? outputSection.getSendAStrip() : outputSection.getSendBStrip();
        const auto& mix = session.getSendReturnMix (send);
        strip.setPan (static_cast<float> (mix.pan));
        strip.setLevel (static_cast<float> (mix.levelDecibels));
        strip.setMuteSolo (mix.muted, false);
        offered.applyTo (strip);

        if (const auto* chain = session.findInsertChain (sendInsertTarget (send)))
            outputSection.setSendInsertSlots (send, makeInsertSlotViews (*chain));
    }

    const auto tick = evaluationTick();

    for (std::size_t i = 0; i < strips.size() && i < descriptors.size(); ++i)
    {
        offered.applyTo (*strips[i]);
        refreshDynamicStrip (*strips[i], descriptors[i], tick);
    }

    updateMeters();
}

void DesktopMixerWorkspace::refreshDynamicStrip (DesktopChannelStripComponent& strip, const StripDescriptor& descriptor,
                                                 std::optional<std::int64_t> tick)
{
    switch (descriptor.kind)
    {
    case ChannelStripKind::group:
        if (const auto* group = session.findGroup (descriptor.groupNumber))
        {
            const auto evaluated =
                tick.has_value() ? session.groupMixAtTick (descriptor.groupNumber, *tick) : std::nullopt;
            showMix (strip, evaluated.value_or (group->mix()), true);
            strip.setInsertSlots (makeInsertSlotViews (group->insertChain()));
        }
        break;

    case ChannelStripKind::pad:
        if (const auto* pad = session.findPadTrack (descriptor.padTrackId))
        {
            const auto evaluated =
                tick.has_value() ? session.padTrackMixAtTick (descriptor.padTrackId, *tick) : std::nullopt;
            showMix (strip, evaluated.value_or (pad->mix().mixState()), true);
            strip.setInsertSlots (makeInsertSlotViews (pad->insertChain()));
        }
        break;

    case ChannelStripKind::audioTrack:
        if (const auto* track = session.findAudioTrack (descriptor.audioTrackId))
        {
            const auto evaluated =
                tick.has_value() ? session.audioTrackMixAtTick (descriptor.audioTrackId, *tick) : std::nullopt;
            showMix (strip, evaluated.value_or (track->mix()), true);
            strip.setInsertSlots (makeInsertSlotViews (track->insertChain()));
            // Tracks are renamed on the song page too; their strips follow without a rebuild.
            strip.setStripName (audioTrackDisplayName (*track));
            strip.repaint();
        }
        break;

    case ChannelStripKind::send:
    case ChannelStripKind::master:
        break;
    }
}

void DesktopMixerWorkspace::updateMeters()
{
    showMeter (outputSection.getMasterStrip(), displayedMeters.master);
    showMeter (outputSection.getSendAStrip(), displayedMeters.sends[0]);
    showMeter (outputSection.getSendBStrip(), displayedMeters.sends[1]);

    for (std::size_t i = 0; i < strips.size() && i < descriptors.size(); ++i)
        showMeter (*strips[i], stripMeterPair (displayedMeters, descriptors[i]));
}

} // namespace qo::desktop
