#include "desktop/controller/DesktopPlayerComponentImpl.h"

namespace qo::desktop
{

// What the controller adds to the engine synchronisation: the asset roots the timeline audio
// resolves against and the publication of the song's audio clips.

void DesktopPlayerComponent::Impl::syncAudioEngineNow (bool refreshPlugins, bool prepareInstruments)
{
    engineSync.syncNow (refreshPlugins, prepareInstruments);
}

void DesktopPlayerComponent::Impl::rebuildAudioAssetRoots()
{
    assetRoots.emplace (session.getSessionDirectory(), session.getProjectLocation());
}

void DesktopPlayerComponent::Impl::publishTimelineAudioClipsToAuditionEngine()
{
    if (! assetRoots.has_value())
    {
        engine.discardPendingTimelineAudioState();
        return;
    }

    engine.publishTimelineAudioClips ([roots = *assetRoots] (const domain::AudioAssetReference& asset)
                                      { return roots.resolveAssetFile (asset); });
}

} // namespace qo::desktop
