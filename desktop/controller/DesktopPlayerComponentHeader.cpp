/*
 * Builds the header bar and connects it to the objects that do its work. One tempo and signature
 * object stands behind both value fields, and the bar reaches it only through small callbacks for
 * text, steps and the start and end of a change. The hooks that let this object repaint the
 * timeline, report a failed stretch and hear of a cancelled project edit are set before the bar is
 * made. The finished bar goes into the header slot and the title is updated after that.
 */
#include "desktop/controller/DesktopPlayerComponentImpl.h"

#include "desktop/chrome/DesktopHeader.h"
#include "desktop/chrome/DesktopTempoSignatureChanges.h"
#include "desktop/mcp/DesktopMcpServerSwitch.h"

namespace qo::desktop
{

// The controller's header: TEMPO and SIG through the tempo and signature operations, the
// project's name in the title, the phone opening the import from the phone app over the
// settings modal, the gear opening the settings modal and the tool server's panel.

void DesktopPlayerComponent::Impl::createHeader()
{
    tempoSignatureChanges =
        std::make_unique<DesktopTempoSignatureChanges> (session, engine, editTransactions, undoHistory);
    tempoSignatureChanges->showStretchFailure = [this] (const juce::String& message)
    { showAudioImportFailed (message); };
    tempoSignatureChanges->repaintTimeline = [this]
    {
        // The constructor builds the header before the timeline workspace, so a repaint asked for
        // early must cope with an empty slot.
        if (timelineWorkspace != nullptr)
            timelineWorkspace->repaint();
    };
    editTransactions.onProjectEditCancelled = [this]
    {
        if (tempoSignatureChanges != nullptr)
            tempoSignatureChanges->projectEditCancelled();
    };

    // Both callback sets keep this reference, so the object must stay in place for as long as the
    // header can call it.
    auto& changes = *tempoSignatureChanges;
    DesktopHeader::ValueCallbacks tempo{[&changes] { return changes.tempoText(); },
                                        [&changes] (int delta) { changes.stepTempo (delta); },
                                        [&changes] (int direction) { return changes.canStepTempo (direction); },
                                        [&changes] (juce::String text) { changes.commitTempoText (text); },
                                        [&changes] { changes.beginTempoChange(); },
                                        [&changes] { changes.finishTempoChange(); }};
    // Tempo asks canStepTempo for each direction; the signature reports both directions as open at
    // every value.
    DesktopHeader::ValueCallbacks signature{[&changes] { return changes.signatureText(); },
                                            [&changes] (int delta) { changes.stepSignature (delta); },
                                            [] (int) { return true; },
                                            [&changes] (juce::String text) { changes.commitSignatureText (text); },
                                            [&changes] { changes.beginSignatureChange(); },
                                            [&changes] { changes.finishSignatureChange(); }};

    auto bar = std::make_unique<DesktopHeader> (
        theme, std::move (tempo), std::move (signature), [this] { openImportFromPhone(); },
        [this] { mcpServerSwitch->showMcpModal(); }, [this] { openPreferences(); });
    setChromeComponent (ChromeSlot::header, std::move (bar));
    updateProjectTitle();
}

DesktopHeader* DesktopPlayerComponent::Impl::findHeader() const
{
    // Null while the slot is empty, so callers test the result.
    return dynamic_cast<DesktopHeader*> (header.get());
}

} // namespace qo::desktop
