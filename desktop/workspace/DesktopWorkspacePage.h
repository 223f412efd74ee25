#pragma once

#include "desktop/workspace/DesktopWorkspaceHostCallbacks.h"
#include "domain/AudioSampleSource.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <optional>

namespace qo::audio
{
class PadAuditionEngine;
}

namespace qo::ui
{
class DropdownMenuOverlay;
}

namespace qo::desktop
{

/**
    One page of the lower workspace as its host sees it. The host owns the
    page, shows it only while it is the current page, gives it the whole host
    area and hands it what it shares: the engine, the window's menu layer, the
    automation preview tick, the resolver of project audio assets and a record of host callbacks whose every member
    is set and forwards to the controller's record at call time.

    Every operation has a do-nothing default; a page overrides what it uses.
    Message thread only.
*/
class DesktopWorkspacePage : public juce::Component
{
public:
    /** The host's forwarders; the page wires the requests it makes to them. */
    virtual void connectToHost (const DesktopWorkspaceHostCallbacks& forwarders) { juce::ignoreUnused (forwarders); }

    virtual void setAuditionEngine (audio::PadAuditionEngine* engine) { juce::ignoreUnused (engine); }
    virtual void setDropdownMenuOverlay (ui::DropdownMenuOverlay* overlay) { juce::ignoreUnused (overlay); }

    /** The file of a sample's asset, as the controller resolves it for playback. */
    using AudioAssetResolver = std::function<juce::File (const domain::AudioSampleSource&)>;
    virtual void setAudioAssetResolver (const AudioAssetResolver& resolver) { juce::ignoreUnused (resolver); }

    /** Mix values shown with automation at this tick, or without a tick as stored. */
    virtual void setAutomationPreviewTick (std::optional<std::int64_t> tick) { juce::ignoreUnused (tick); }

    /** The page is the host's current page and the host is visible (timers, playheads). */
    virtual void setPageActive (bool active) { juce::ignoreUnused (active); }

    /** The page was asked to show while it already shows (the pool and sequence pages
        refresh their lists then). */
    virtual void refreshOnReshow() {}
};

} // namespace qo::desktop
