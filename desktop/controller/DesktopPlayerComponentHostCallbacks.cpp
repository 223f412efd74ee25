#include "desktop/controller/DesktopPlayerComponentImpl.h"

#include "desktop/undo/UndoStepNames.h"

namespace qo::desktop
{

// The record through which the lower workspace pages reach the controller. Every function
// captures only the controller, which outlives every page holding a copy. Requests whose
// targets are not part of the controller yet (instrument editors,
// stem separation, insert choosers and editors, automation focus, MIDI learn) stay unset:
// pages call a member only when it is set.

DesktopWorkspaceHostCallbacks DesktopPlayerComponent::Impl::makeWorkspaceHostCallbacks()
{
    DesktopWorkspaceHostCallbacks callbacks;

    callbacks.onPadAuditionRequest = [this] (const ui::PadAuditionRequest& request)
    { padAudition->handlePadAuditionRequest (request); };
    callbacks.onPadChopSliceTrigger = [this] (const ui::PadChopSliceTriggerRequest& request)
    { padAudition->handlePadChopSliceTrigger (request); };
    callbacks.onLoadPadSampleRequest = [this] (domain::PadTrackId pad)
    {
        if (session.findPadTrack (pad) != nullptr)
            launchFileChooser (pad);
    };
    callbacks.onAudioImportFailed = [this] (juce::String message) { showAudioImportFailed (message); };

    callbacks.replacePadSample = [this] (domain::PadTrackId pad, const juce::File& file, juce::String name)
    { return session.loadAudioFileIntoPad (pad, file, &engine, name, false); };

    callbacks.onPadWaveformEditBegin = [this]
    {
        const auto* pad = session.findSelectedPadTrack();
        editTransactions.beginWaveformGesture (pad != nullptr ? describePad (session, pad->id()) : juce::String());
    };
    callbacks.onPadWaveformEditEnd = [this] { editTransactions.endWaveformGesture(); };

    callbacks.beginSequencerEdit = [this] { beginSequencerEdit ({}); };
    callbacks.beginNamedSequencerEdit = [this] (juce::String name) { beginSequencerEdit (name); };
    callbacks.commitSequencerEdit = [this] { commitSequencerEdit(); };

    callbacks.beginProjectEdit = [this] (juce::String name) { beginProjectEdit (name); };
    callbacks.commitProjectEdit = [this] { commitProjectEdit ({}); };
    callbacks.cancelProjectEdit = [this] { cancelProjectEdit(); };

    callbacks.performUndoableAction = [this] (std::unique_ptr<juce::UndoableAction> action, juce::String name)
    { undoHistory.perform (std::move (action), name, true); };

    return callbacks;
}

} // namespace qo::desktop
