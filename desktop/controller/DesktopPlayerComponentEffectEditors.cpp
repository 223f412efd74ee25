#include "desktop/controller/DesktopPlayerComponentImpl.h"
#include "desktop/controller/EditorAudioDragCallbacks.h"
#include "desktop/timeline/DesktopTimelineCommands.h"

// The controller's side of the editor windows: the internal effect windows' modal it owns and
// the plug-in host's editor windows (the insert flows open them). Message thread only.
namespace qo::desktop
{

void DesktopPlayerComponent::Impl::connectEffectEditors()
{
    insertEffectEditorModal = std::make_unique<DesktopInsertEffectEditorModal> (theme, session);
    auto& modal = *insertEffectEditorModal;
    modal.togglePlayback = [this] { return transportRecording->togglePlayback(); };
    modal.beginProjectEdit = [this] (juce::String name) { beginProjectEdit (name); };
    modal.commitProjectEdit = [this] { commitProjectEdit ({}); };
    modal.cancelProjectEdit = [this] { cancelProjectEdit(); };
    modal.performUndoableAction = [this] (std::unique_ptr<juce::UndoableAction> action, juce::String name)
    { undoHistory.perform (std::move (action), name, true); };
    modal.handleKeyPress = [this] (const juce::KeyPress& key)
    { return handleShortcutKey != nullptr && handleShortcutKey (key); };
    modal.focusAutomation = [this] (DesktopAutomationFocusRequest request)
    { timelineCommands->focusAutomationLane (request); };
    // MAP MIDI is offered only where the controller can learn, as on the strips.
    if (makeWorkspaceHostCallbacks().beginMidiLearn != nullptr)
        modal.beginMidiLearn = [this] (domain::MidiMappedParameter parameter)
        {
            if (auto learn = makeWorkspaceHostCallbacks().beginMidiLearn; learn != nullptr)
                learn (std::move (parameter));
        };
    addChildComponent (modal);

    pluginHost.setOnKeyPressed ([this] (const juce::KeyPress& key)
                                { return handleShortcutKey != nullptr && handleShortcutKey (key); });
    pluginHost.setParameterUndoRecorder ([this] (std::unique_ptr<juce::UndoableAction> action, juce::String name)
                                         { undoHistory.perform (std::move (action), name, true); });
    // Song audio clips, song bounces and pads dropped on an editor become rendered WAV files.
    pluginHost.setEditorDragHandlers (
        isExternalAudioDragDescription,
        makeEditorAudioDragStart (
            {.prepareFile = [this] (const juce::var& description) { return prepareExternalAudioDrag (description); },
             .holdEditorWindows = [this] { pluginHost.raiseEditorWindowsTemporarily(); },
             .performFileDrag = {}}));

    engineSync.onPlayheadChanged = [this, previous = engineSync.onPlayheadChanged] (std::optional<std::int64_t> tick)
    {
        if (previous != nullptr)
            previous (tick);

        if (insertEffectEditorModal != nullptr)
            insertEffectEditorModal->setAutomationPreviewTick (tick);
    };
}

void DesktopPlayerComponent::Impl::refreshEffectEditorsAfterUndoRedo()
{
    if (insertEffectEditorModal != nullptr)
        insertEffectEditorModal->refreshWindowsFromSession();
}

} // namespace qo::desktop
