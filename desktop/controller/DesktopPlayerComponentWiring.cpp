#include "desktop/controller/DesktopPlayerComponentImpl.h"

#include "desktop/settings/DesktopSettingChanges.h"

#include "desktop/diagnostics/DesktopDiagnosticsFlows.h"

#include "desktop/chrome/DesktopMidiFooterMonitor.h"
#include "desktop/chrome/DesktopWorkspaceModeBar.h"
#include "desktop/pages/DesktopPadsPage.h"
#include "desktop/pages/DesktopPianoPage.h"
#include "desktop/pages/DesktopStepsPage.h"
#include "desktop/undo/SequencerChangeNames.h"
#include "desktop/workspace/HorizontalWorkspaceSplitter.h"

namespace qo::desktop
{

// The lower workspace host's wiring to the controller, the mode bar's page choice, and the
// MIDI indicators: the mode bar's MIDI toggle and the footer monitor. Message thread.

namespace
{
    constexpr int midiToggleKind = 3;
} // namespace

void DesktopPlayerComponent::Impl::wireLowerWorkspaceHost (DesktopLowerWorkspaceHost& host,
                                                           ui::DropdownMenuOverlay& overlay)
{
    host.setHostCallbacks (makeWorkspaceHostCallbacks());
    host.setAuditionEngine (&engine);
    host.setDropdownMenuOverlay (&overlay);
    // The pages show the files the engine plays: one resolution, against the controller's roots.
    host.setAudioAssetResolver (padAudition->audioAssetResolver());
    settingChanges->applyInvertPadsTo (host);
}

DesktopWorkspaceWindowFlow::Context DesktopPlayerComponent::Impl::makeWorkspaceWindowContext()
{
    return {theme,
            session,
            engine,
            undoHistory,
            applicationProperties,
            lowerWorkspaceHost,
            alive,
            [this] { return findModeBar(); },
            [this] { resized(); },
            [this] { closeMidiClipEditor (false); },
            [this] { return currentLowerPage(); },
            [this] (DesktopLowerWorkspaceHost& host)
            {
                host.setHostCallbacks (makeWorkspaceHostCallbacks());
                installWorkspacePages (host);
                host.setAudioAssetResolver (padAudition->audioAssetResolver());
            },
            [this] (DesktopTransportFooter& footer) { wireTransportFooter (footer); }};
}

void DesktopPlayerComponent::Impl::createWorkspaceWindowControls()
{
    auto divider = std::make_unique<HorizontalWorkspaceSplitter> (theme);
    divider->onDrag = [this] (int proposedTop) { handleSplitterDrag (proposedTop); };
    setChromeComponent (ChromeSlot::splitter, std::move (divider));
    workspaceWindow->start();
}

void DesktopPlayerComponent::Impl::handleModeBarPageChoice (Page page)
{
    closeMidiClipEditor (false);
    showWorkspacePage (page);

    // What changed while another page showed is no step of the editor shown now.
    if (isSequencerEditorPage (page))
        resetSequencerUndoBaseline();

    diagnosticsFlows->publishDiagnosticsSnapshot();
}

//==============================================================================
void DesktopPlayerComponent::Impl::createMidiFooterMonitor()
{
    setChromeComponent (ChromeSlot::midiFooterMonitor, std::make_unique<DesktopMidiFooterMonitor> (theme));
}

DesktopMidiFooterMonitor* DesktopPlayerComponent::Impl::findMidiFooterMonitor() const
{
    return dynamic_cast<DesktopMidiFooterMonitor*> (midiFooterMonitor.get());
}

void DesktopPlayerComponent::Impl::setMidiMonitorShown (bool shown)
{
    if (auto* bar = findModeBar())
        bar->setToggleOn (midiToggleKind, shown);
}

void DesktopPlayerComponent::Impl::toggleMidiMonitor()
{
    setMidiMonitorShown (! isMidiMonitorShown());
}

bool DesktopPlayerComponent::Impl::isMidiMonitorShown() const
{
    const auto* bar = findModeBar();
    return bar != nullptr && bar->isToggleOn (midiToggleKind);
}

void DesktopPlayerComponent::Impl::handleMidiToggle (bool on)
{
    if (auto* monitor = findMidiFooterMonitor())
        monitor->setSignalShown (on);

    resized();
}

void DesktopPlayerComponent::Impl::showMidiInputActivity (const juce::String& text)
{
    // The first message lights the MIDI toggle, whose callback shows the monitor and lays the
    // player out again; later ones find it lit and only change the text, so a stream of clock
    // messages repaints the monitor alone.
    setMidiMonitorShown (true);

    if (auto* monitor = findMidiFooterMonitor())
        monitor->setMessageText (text);
}

} // namespace qo::desktop
