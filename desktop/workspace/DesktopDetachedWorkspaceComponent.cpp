/*
 * Builds the content of the detached window and keeps its two panes, splitter and footers in step.
 * One split ratio drives the layout: a loaded window state or a splitter drag changes it, and
 * resized() turns it into bounds for every child. Page clicks in the footer go through choosePage,
 * which switches the pane's host and then tells the owner. The menu overlay is shared by both
 * hosts and the transport footer, so it is handed out at construction and taken back at
 * destruction.
 */
#include "desktop/workspace/DesktopDetachedWorkspaceComponent.h"

#include "desktop/workspace/DetachedWorkspaceLayout.h"

#include <cmath>

namespace qo::desktop
{

void DesktopDetachedWorkspaceComponent::HorizontalSplitter::mouseUp (const juce::MouseEvent&)
{
    // A plain click also ends here without any drag before it; endSplitterDrag ignores that case.
    if (onDragEnd != nullptr)
        onDragEnd();
}

DesktopDetachedWorkspaceComponent::DesktopDetachedWorkspaceComponent (
    ui::ThemeSettings& themeToUse, runtime::ProjectSession& sessionToUse,
    std::function<void (DesktopWorkspacePane, Page)> paneSelectedCallback,
    std::function<void (float, float)> splitChangedCallback)
    : theme (themeToUse)
    , session (sessionToUse)
    , paneSelected (std::move (paneSelectedCallback))
    , topHost (theme, session)
    , bottomHost (theme, session)
    , splitter (theme)
    , transportFooter (theme, session)
    , workspaceFooter (
          theme, [this] (Page page) { choosePage (DesktopWorkspacePane::top, page); },
          [this] (Page page) { choosePage (DesktopWorkspacePane::bottom, page); })
    , dropdownOverlay (theme)
    , splitChanged (std::move (splitChangedCallback))
{
    splitter.onDrag = [this] (int proposedTop) { dragSplitter (proposedTop); };
    splitter.onDragEnd = [this] { endSplitterDrag(); };

    theme.addListener (this);

    for (auto* child :
         std::initializer_list<juce::Component*>{&topHost, &bottomHost, &splitter, &workspaceFooter, &transportFooter})
        addAndMakeVisible (*child);

    // Added last, so it lies above the other children, and added hidden, so it covers nothing
    // until it is shown.
    addChildComponent (dropdownOverlay);
    topHost.setDropdownMenuOverlay (&dropdownOverlay);
    bottomHost.setDropdownMenuOverlay (&dropdownOverlay);
    transportFooter.setMenuOverlay (&dropdownOverlay);
}

DesktopDetachedWorkspaceComponent::~DesktopDetachedWorkspaceComponent()
{
    // The menu layer goes before the hosts: their pages must not reach it after.
    dropdownOverlay.dismiss();
    // Members are destroyed in reverse order of declaration, so the overlay dies before the
    // footers and the hosts. Clearing their pointers first keeps them from using it during their
    // own destruction.
    topHost.setDropdownMenuOverlay (nullptr);
    bottomHost.setDropdownMenuOverlay (nullptr);
    transportFooter.setMenuOverlay (nullptr);
    theme.removeListener (this);
}

void DesktopDetachedWorkspaceComponent::choosePage (DesktopWorkspacePane pane, Page page)
{
    getHost (pane).showPage (page);

    if (paneSelected != nullptr)
        paneSelected (pane, page);
}

// Applies a stored state without calling paneSelected or splitChanged, so loading is not reported
// back as a user's change. The layout is run by hand because a new ratio alone does not change the
// component's size.
void DesktopDetachedWorkspaceComponent::applyWindowState (const DesktopWorkspaceWindowState& state)
{
    splitRatio = clampWorkspaceSplitRatio (state.splitRatio);
    topHost.showPage (state.leftPage);
    bottomHost.showPage (state.rightPage);
    workspaceFooter.setSelectedPages (state.leftPage, state.rightPage);
    resized();
}

void DesktopDetachedWorkspaceComponent::setAutomationPreviewTick (std::optional<std::int64_t> tick)
{
    topHost.setAutomationPreviewTick (tick);
    bottomHost.setAutomationPreviewTick (tick);
}

void DesktopDetachedWorkspaceComponent::setAuditionEngine (audio::PadAuditionEngine* engine)
{
    auditionEngine = engine;
    topHost.setAuditionEngine (engine);
    bottomHost.setAuditionEngine (engine);
    transportFooter.setEngine (engine);
}

void DesktopDetachedWorkspaceComponent::paint (juce::Graphics& g)
{
    g.fillAll (theme.getColour (ui::ThemeColourRole::appBackground));
}

void DesktopDetachedWorkspaceComponent::resized()
{
    const auto layout = computeDetachedWorkspaceLayout (getLocalBounds(), splitRatio);
    topHost.setBounds (layout.topPane);
    topHost.setPlaceholderBounds (layout.topPlaceholder);
    splitter.setBounds (layout.splitter);
    bottomHost.setBounds (layout.bottomPane);
    bottomHost.setPlaceholderBounds (layout.bottomPlaceholder);
    workspaceFooter.setBounds (layout.footer);
    workspaceFooter.setTransportGap (layout.transportGap);
    transportFooter.setBounds (layout.transportFooter);
    dropdownOverlay.setBounds (getLocalBounds());
}

void DesktopDetachedWorkspaceComponent::dragSplitter (int proposedTop)
{
    // Only the first move of a drag records the start ratio; later moves must leave it alone, or
    // the release would report just the last step.
    if (! dragging)
    {
        dragStartRatio = splitRatio;
        dragging = true;
    }

    splitRatio = splitRatioForDetachedSplitterDrag (proposedTop, getHeight(), splitter.getHeight());
    resized();
}

void DesktopDetachedWorkspaceComponent::endSplitterDrag()
{
    if (! dragging)
        return;

    dragging = false;

    // A drag from 0.5 to 0.52 is reported as (0.5, 0.52), while one from 0.5 to 0.5005 stays under
    // the threshold and counts as no change.
    if (splitChanged != nullptr && std::abs (dragStartRatio - splitRatio) > 0.001f)
        splitChanged (dragStartRatio, splitRatio);
}

} // namespace qo::desktop
