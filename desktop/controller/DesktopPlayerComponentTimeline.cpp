#include "desktop/controller/DesktopPlayerComponentImpl.h"

#include "desktop/timeline/DesktopTimelineWorkspace.h"

namespace qo::desktop
{

// The controller's SONG page: built after the header into the timeline slot, given the engine
// and the asset roots, laid out on the upper pane's body, and handed the waveform detail
// switches through the timeline settings link. A test may put another component in the slot:
// every step finds the page again and does nothing without it.

void DesktopPlayerComponent::Impl::createTimelineWorkspace()
{
    auto page = std::make_unique<DesktopTimelineWorkspace> (theme, session);
    page->onBeginProjectEdit = [this] (const juce::String& stepName) { beginProjectEdit (stepName); };
    page->onCommitProjectEdit = [this] { commitProjectEdit(); };
    page->onCancelProjectEdit = [this] { cancelProjectEdit(); };
    page->onSelectionChanged = [this] { notifyCommandStateChanged(); };
    page->getTrackArea().getAssetRoots = [this] { return assetRoots; };
    page->setAuditionEngine (&engine);

    setChromeComponent (ChromeSlot::timelineWorkspace, std::move (page));
    setTimelineSettingsLink (makeTimelineSettingsLink());
}

DesktopTimelineWorkspace* DesktopPlayerComponent::Impl::findTimelineWorkspace() const
{
    return dynamic_cast<DesktopTimelineWorkspace*> (timelineWorkspace.get());
}

DesktopTimelineSettingsLink DesktopPlayerComponent::Impl::makeTimelineSettingsLink()
{
    // The track inputs stay with the stand-in until the track menus set them on the timeline.
    auto link = timelineSettingsStandIn.makeLink();
    link.waveformLodSwitches = [this]
    {
        if (auto* page = findTimelineWorkspace())
            return page->getTrackArea().getWaveformLodSwitches();

        return timelineSettingsStandIn.getWaveformLodSwitches();
    };
    link.setWaveformLodSwitches =
        [this, toStandIn = link.setWaveformLodSwitches] (const TimelineWaveformLodSwitches& switches)
    {
        if (auto* page = findTimelineWorkspace())
            page->getTrackArea().setWaveformLodSwitches (switches);
        else if (toStandIn != nullptr)
            toStandIn (switches);
    };
    return link;
}

void DesktopPlayerComponent::Impl::placeTimelineWorkspace (const ui::MainWindowLayout& window)
{
    if (auto* page = findTimelineWorkspace())
        page->layoutTrackArea (window.upperBodyArea - window.upperPaneArea.getPosition(),
                               window.upperLeftColumnArea.getWidth());
}

void DesktopPlayerComponent::Impl::refreshTimelineAfterUndoRedo()
{
    if (auto* page = findTimelineWorkspace())
        page->getTrackArea().repaint();
}

} // namespace qo::desktop
