/*
 * Drives the moving line over the lanes from the display's refresh. updateTimerState creates or
 * drops the vblank attachment, and each of its callbacks hands syncPlayheadOverlay the current
 * time in seconds to turn into ticks and then into an x. visibilityChanged runs both.
 */
#include "desktop/sequencer/DesktopSequenceWorkspace.h"

#include "desktop/sequencer/SequencePlayheadPosition.h"

namespace qo::desktop
{

// The playhead: a display-rate driver that exists only while the page is active, has an engine
// and shows, and the line's place on each refresh.

void DesktopSequenceWorkspace::syncPlayheadOverlay (double nowSeconds)
{
    playheadOverlay.setBounds (laneArea);

    if (engine == nullptr || ! pageActive || ! isShowing())
    {
        // The last x is passed back, so hiding the line does not move it.
        playheadOverlay.setPlayhead (playheadOverlay.getPlayheadX(), false);
        return;
    }

    const auto position = sequencePlayheadTicks (*engine, currentSequence, nowSeconds);
    const auto x = position.has_value() ? sequencePlayheadX (laneGeometry(), *position) : std::nullopt;
    playheadOverlay.setPlayhead (x.value_or (playheadOverlay.getPlayheadX()), x.has_value());
}

void DesktopSequenceWorkspace::updateTimerState()
{
    if (engine != nullptr && pageActive && isShowing())
    {
        // An attachment that already exists is kept, so repeated calls leave the running driver
        // alone.
        if (vblank == nullptr)
            vblank = std::make_unique<juce::VBlankAttachment> (
                this, [this] { syncPlayheadOverlay (juce::Time::getMillisecondCounterHiRes() / 1000.0); });

        return;
    }

    vblank.reset();
    stopTimer();
    playheadOverlay.setPlayhead (playheadOverlay.getPlayheadX(), false);
}

void DesktopSequenceWorkspace::visibilityChanged()
{
    pads.setWorkspaceVisible (pageActive && isShowing());
    updateTimerState();
    syncPlayheadOverlay (juce::Time::getMillisecondCounterHiRes() / 1000.0);
}

} // namespace qo::desktop
