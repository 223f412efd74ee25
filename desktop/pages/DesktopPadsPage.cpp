#include "desktop/pages/DesktopPadsPage.h"

namespace qo::desktop
{

DesktopPadsPage::DesktopPadsPage (ui::ThemeSettings& theme, runtime::ProjectSession& session, ui::UiClockFactory clocks)
    : pads (theme, session, ui::PadsWorkspaceComponent::LayoutMode::desktop, true, std::move (clocks))
{
    setName ("PADS");
    addAndMakeVisible (pads);
}

void DesktopPadsPage::connectToHost (const DesktopWorkspaceHostCallbacks& host)
{
    pads.onPadContextRequest = host.onPadContextRequest;
    pads.onPadAuditionRequest = host.onPadAuditionRequest;
    pads.onLoadPadSampleRequest = host.onLoadPadSampleRequest;
    pads.onOpenPadInstrumentEditor = host.onOpenPadInstrumentEditor;
    pads.replacePadSample = host.replacePadSample;
    pads.onPadWaveformEditBegin = host.onPadWaveformEditBegin;
    pads.onPadWaveformEditEnd = host.onPadWaveformEditEnd;
    pads.beginProjectEdit = host.beginProjectEdit;
    pads.commitProjectEdit = host.commitProjectEdit;
    pads.cancelProjectEdit = host.cancelProjectEdit;
    pads.onPadChopSliceTrigger = host.onPadChopSliceTrigger;
    pads.onAudioImportFailed = host.onAudioImportFailed;
    pads.setTimelineDropRenderer (host.padTimelineDrops);
    // Instrument plug-ins dragged from the sample browser land on a pad through the host.
    pads.setPadInstrumentPlugin = host.setPadInstrumentPlugin;
    // SEPARATE STEMS reaches the controller's pad stem separation.
    pads.onPadStemSeparationRequest = host.onPadStemSeparationRequest;
    // The instrument editor arrives with its own service; until then the instrument card is inert.
}

void DesktopPadsPage::setAuditionEngine (audio::PadAuditionEngine* engine)
{
    pads.setAuditionEngine (engine);
}

void DesktopPadsPage::setDropdownMenuOverlay (ui::DropdownMenuOverlay* overlay)
{
    pads.setDropdownMenuOverlay (overlay);
}

void DesktopPadsPage::setAudioAssetResolver (const AudioAssetResolver& resolver)
{
    pads.setAudioAssetResolver (resolver);
}

void DesktopPadsPage::setPageActive (bool active)
{
    pads.setWorkspaceVisible (active);
}

void DesktopPadsPage::resized()
{
    pads.setBounds (getLocalBounds());
}

} // namespace qo::desktop
