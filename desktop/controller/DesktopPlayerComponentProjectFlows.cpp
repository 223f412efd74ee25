#include "desktop/controller/DesktopPlayerComponentImpl.h"

namespace qo::desktop
{

// The controller's side of the project flows: the overlays they ask with, the outcome
// handling's reach into the rest of the controller, and the problem overlay.

void DesktopPlayerComponent::Impl::createProjectFlows()
{
    DesktopProjectFlowHost host;
    host.quitApplication = [this]
    {
        if (services.quitApplication != nullptr)
            services.quitApplication();
        else
            juce::JUCEApplicationBase::quit();
    };
    host.showProblem = [this] (const juce::String& title, const juce::String& heading, const juce::String& message)
    { showProblemOverlay (title, heading, message); };
    host.rebuildAssetRoots = [this] { rebuildAudioAssetRoots(); };
    host.resetHeldState = [this]
    {
        padAudition->resetHeldState();
        transportRecording->resetHeldState();
    };
    host.rebuildUndoBaselines = [this]
    {
        rebuildPadBaselines();
        resetSequencerUndoBaseline();
    };
    host.refreshViews = [this]
    {
        refreshWorkspaces();
        notifyCommandStateChanged();
    };

    fileChoosers = services.makeFileChoosers != nullptr ? services.makeFileChoosers() : makeNativeFileChoosers();
    projectFlows =
        std::make_unique<DesktopProjectFlows> (session, engine, undoHistory, editTransactions, projectDecisionOverlay,
                                               projectNameOverlay, *fileChoosers, std::move (host));
}

void DesktopPlayerComponent::Impl::showProblemOverlay (const juce::String& title, const juce::String& heading,
                                                       const juce::String& message)
{
    problemOverlay.setBounds (getLocalBounds());
    problemOverlay.showProblem (title, heading, message);
}

void DesktopPlayerComponent::Impl::showAudioImportFailed (const juce::String& message)
{
    showProblemOverlay (DesktopProjectFlows::problemTitle, "Audio import failed",
                        message.isNotEmpty() ? message : juce::String ("Selected file could not be imported."));
}

} // namespace qo::desktop
