#include "desktop/controller/DesktopPlayerComponentImpl.h"

#include "desktop/diagnostics/DesktopDiagnosticsFlows.h"

#include "desktop/controller/DesktopPlayerLayout.h"

namespace qo::desktop
{

// The controller paints only its background and places every child from one layout
// computation; modals and overlays cover the whole controller.

void DesktopPlayerComponent::Impl::paint (juce::Graphics& g)
{
    g.fillAll (theme.getColour (ui::ThemeColourRole::appBackground));
}

void DesktopPlayerComponent::Impl::resized()
{
    const auto layout = computeDesktopPlayerLayout (getLocalBounds(), splitRatio,
                                                    workspaceWindow->isLowerWorkspaceHidden(), isMidiMonitorShown());
    const auto& window = layout.window;

    if (header != nullptr)
        header->setBounds (window.headerArea);

    if (timelineWorkspace != nullptr)
        timelineWorkspace->setBounds (window.upperPaneArea);

    placeTimelineWorkspace (window);

    if (splitter != nullptr)
    {
        splitter->setBounds (window.splitterArea);
        splitter->setVisible (layout.splitterVisible);
    }

    if (modeBar != nullptr)
    {
        placeModeBar (window);
        modeBar->setBounds (window.footerArea);
    }

    if (midiFooterMonitor != nullptr)
    {
        midiFooterMonitor->setBounds (window.midiMonitorArea);
        midiFooterMonitor->setVisible (layout.midiMonitorVisible);
    }

    lowerWorkspaceHost.setBounds (window.lowerPaneArea);
    lowerWorkspaceHost.setPlaceholderBounds (layout.hostContentArea);
    // An open MIDI clip editor takes the lower pane in the host's place.
    const auto editorShown = placeMidiClipEditor (window.lowerPaneArea, layout.lowerPaneVisible);
    lowerWorkspaceHost.setVisible (layout.lowerPaneVisible && ! editorShown);
    lowerWorkspaceHost.repaint();

    if (transportFooter != nullptr)
        transportFooter->setBounds (window.transportArea);

    for (auto* overlay : std::initializer_list<juce::Component*>{
             &undoHistoryModal, &projectDecisionOverlay, &projectNameOverlay, &mcpModal, &insertEffectChooser,
             &instrumentPluginChooser, &problemOverlay, &padContextModal, &dropdownOverlay})
        overlay->setBounds (getLocalBounds());

    if (diagnosticsFlows != nullptr)
        diagnosticsFlows->playerResized();

    if (stemSeparations != nullptr)
        stemSeparations->getOverlay().setBounds (getLocalBounds());

    if (settingsModal != nullptr)
        settingsModal->getModalComponent().setBounds (getLocalBounds());

    keepFloatingWindowInside();
    keepKeyboardModalInside();
    keepMetronomeModalInside();
}

void DesktopPlayerComponent::Impl::handleSplitterDrag (int y)
{
    if (workspaceWindow->isLowerWorkspaceHidden())
        return;

    splitRatio = splitRatioForSplitterDrag (getLocalBounds(), y);
    resized();
}

} // namespace qo::desktop
