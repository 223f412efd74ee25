/*
 * Hands the project flows a host of callbacks into the controller, for quitting, problem overlays,
 * plug-in states, undo baselines and view refreshes, then builds the flows with the file choosers.
 * The callbacks capture the controller itself, so they may run only while it lives.
 */
#include "desktop/controller/DesktopPlayerComponentImpl.h"

namespace qo::desktop
{

// The controller's side of the project flows: the overlays they ask with, the outcome
// handling's reach into the rest of the controller.

void DesktopPlayerComponent::Impl::createProjectFlows()
{
    DesktopProjectFlowHost host;
    host.quitApplication = [this]
    {
        // An injected quit replaces the application's own, so a caller that supplies one decides
        // what quitting does.
        if (services.quitApplication != nullptr)
            services.quitApplication();
        else
            juce::JUCEApplicationBase::quit();
    };
    host.showProblem = [this] (const juce::String& title, const juce::String& heading, const juce::String& message)
    { showProblemOverlay (title, heading, message); };
    host.rebuildAssetRoots = [this] { rebuildAudioAssetRoots(); };
    host.capturePluginStates = [this] { capturePluginStatesIntoProject(); };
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
    host.updateProjectTitle = [this] { updateProjectTitle(); };
    host.refreshViews = [this]
    {
        refreshWorkspaces();
        notifyCommandStateChanged();
    };

    // The choosers must be in place before the flows are built, because the flows are given
    // `*fileChoosers`; without an injected factory the native ones are used.
    fileChoosers = services.makeFileChoosers != nullptr ? services.makeFileChoosers() : makeNativeFileChoosers();
    projectFlows =
        std::make_unique<DesktopProjectFlows> (session, engine, undoHistory, editTransactions, projectDecisionOverlay,
                                               projectNameOverlay, *fileChoosers, std::move (host));
}

} // namespace qo::desktop
