#include "desktop/controller/DesktopPlayerComponentImpl.h"

#include "desktop/chrome/DesktopMidiFooterMonitor.h"
#include "desktop/chrome/DesktopWorkspaceModeBar.h"
#include "desktop/pages/DesktopPadsPage.h"
#include "desktop/pages/DesktopPianoPage.h"
#include "desktop/pages/DesktopStepsPage.h"
#include "desktop/undo/SequencerChangeNames.h"

namespace qo::desktop
{

// The lower workspace host's wiring to the controller, the mode bar's page choice, and the
// MIDI indicators: the mode bar's MIDI toggle and the footer monitor. Message thread.

namespace
{
    constexpr int midiToggleKind = 3;

    /** The pads workspaces a host holds: its own PADS page's and those embedded in STEPS and
        PIANO (the browser page's joins them once the host has one). */
    std::vector<ui::PadsWorkspaceComponent*> padsWorkspacesOf (const DesktopLowerWorkspaceHost& host)
    {
        std::vector<ui::PadsWorkspaceComponent*> workspaces;

        if (auto* pads = dynamic_cast<DesktopPadsPage*> (host.getPage (Page::pads)))
            workspaces.push_back (&pads->getPads());

        if (auto* steps = dynamic_cast<DesktopStepsPage*> (host.getPage (Page::steps)))
            workspaces.push_back (&steps->getWorkspace().getPads());

        if (auto* piano = dynamic_cast<DesktopPianoPage*> (host.getPage (Page::piano)))
            workspaces.push_back (&piano->getWorkspace().getPads());

        return workspaces;
    }
} // namespace

void DesktopPlayerComponent::Impl::wireLowerWorkspaceHost (DesktopLowerWorkspaceHost& host,
                                                           ui::DropdownMenuOverlay& overlay)
{
    host.setHostCallbacks (makeWorkspaceHostCallbacks());
    host.setAuditionEngine (&engine);
    host.setDropdownMenuOverlay (&overlay);
    // The pages show the files the engine plays: one resolution, against the controller's roots.
    host.setAudioAssetResolver (padAudition->audioAssetResolver());
    applyInvertPadsSetting (host);
}

void DesktopPlayerComponent::Impl::applyInvertPadsSetting (DesktopLowerWorkspaceHost& host)
{
    auto* settings = applicationProperties.getUserSettings();
    const auto inverted = settings != nullptr && settings->getBoolValue ("desktop.ui.invertPads", false);

    for (auto* pads : padsWorkspacesOf (host))
        pads->setPadsInverted (inverted);
}

void DesktopPlayerComponent::Impl::handleModeBarPageChoice (Page page)
{
    showWorkspacePage (page);

    // What changed while another page showed is no step of the editor shown now.
    if (isSequencerEditorPage (page))
        resetSequencerUndoBaseline();

    publishDiagnosticsSnapshot();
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
    midiMonitorShown = shown;

    if (auto* monitor = findMidiFooterMonitor())
        monitor->setSignalShown (shown);

    resized();
}

void DesktopPlayerComponent::Impl::showMidiInputActivity (const juce::String& text)
{
    // The first message lights the MIDI toggle, whose callback shows the monitor and lays the
    // player out again; later ones find it lit and only change the text, so a stream of clock
    // messages repaints the monitor alone.
    if (auto* bar = findModeBar())
        bar->setToggleOn (midiToggleKind, true);

    if (! midiMonitorShown)
        setMidiMonitorShown (true);

    if (auto* monitor = findMidiFooterMonitor())
        monitor->setMessageText (text);
}

} // namespace qo::desktop
