#include "desktop/mixer/DesktopMixerWorkspace.h"

#include "desktop/mixer/MixerChannelValues.h"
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
    const auto channel = stripChannel (descriptor);
    const auto mix = findChannelMix (session, channel, tick);

    if (! mix.has_value())
        return;

    showChannelMix (strip, *mix);

    if (const auto* chain = session.findInsertChain (channel))
        strip.setInsertSlots (makeInsertSlotViews (*chain));

    // Tracks are renamed on the song page too; their strips follow without a rebuild.
    if (const auto* track = descriptor.kind == ChannelStripKind::audioTrack
                                ? session.findAudioTrack (descriptor.audioTrackId)
                                : nullptr)
    {
        strip.setStripName (audioTrackDisplayName (*track));
        strip.repaint();
    }
}

void DesktopMixerWorkspace::updateMeters()
{
    showMeter (outputSection.getMasterStrip(), displayedMeters.master);
    showMeter (outputSection.getSendAStrip(), displayedMeters.sends[0]);
    showMeter (outputSection.getSendBStrip(), displayedMeters.sends[1]);

    for (std::size_t i = 0; i < strips.size() && i < descriptors.size(); ++i)
        showMeter (*strips[i], channelMeterPair (displayedMeters, stripChannel (descriptors[i])));
}

} // namespace qo::desktop
