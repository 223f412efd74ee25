#pragma once

#include "audio/mixer/EngineMeterSnapshot.h"
#include "desktop/workspace/DesktopWorkspaceHostCallbacks.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace qo::audio
{
class PadAuditionEngine;
}

namespace qo::desktop
{

/**
    What the pads mixer strips ask of the lower workspace host that owns them: the host's
    callbacks to the controller, a place for the two strips, the engine and its meters, the
    automation playhead and the flag that keeps a mix commit from refreshing the strips under
    the gesture. Message thread only.
*/
class DesktopPadsMixerStripsHost
{
public:
    virtual ~DesktopPadsMixerStripsHost() = default;

    virtual const DesktopWorkspaceHostCallbacks& getHostCallbacks() const noexcept = 0;
    /** Takes the strips and the functions that refresh them (their content, their meters). */
    virtual void adoptPadsMixerStrips (std::unique_ptr<juce::Component> groupStrip,
                                       std::unique_ptr<juce::Component> padStrip, std::function<void()> refresh,
                                       std::function<void()> refreshMeters) = 0;
    virtual juce::Component* getGroupStrip() const noexcept = 0;
    virtual juce::Component* getPadStrip() const noexcept = 0;
    virtual audio::PadAuditionEngine* getAuditionEngine() const noexcept = 0;
    virtual std::optional<std::int64_t> getAutomationPreviewTick() const noexcept = 0;
    virtual void setMixCommitInProgress (bool inProgress) noexcept = 0;
    virtual bool isMixCommitInProgress() const noexcept = 0;
    virtual const audio::EngineMeterSnapshot& getMeterLevels() const noexcept = 0;
};

} // namespace qo::desktop
