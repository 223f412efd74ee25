/*
 * Builds the MIDI mapping flow and connects it to the controller in both directions. The hooks let
 * mapped control open, commit or cancel project edits and ask about undo state, while two
 * controller callbacks pass control messages and the learn question into the flow.
 */
#include "desktop/controller/DesktopPlayerComponentImpl.h"

#include "desktop/chrome/DesktopMidiFooterMonitor.h"
#include "desktop/midimapping/DesktopMidiMappingFlow.h"
#include "desktop/settings/SettingsModal.h"

namespace qo::desktop
{

// MIDI learn, mapped control and presets run in their flow (desktop/midimapping); the controller
// builds it after the footer monitor and the settings modal and hands it the control messages.
// Message thread only.

void DesktopPlayerComponent::Impl::createMidiMappedControl()
{
    DesktopMidiMappedControl::Hooks hooks;
    hooks.beginProjectEdit = [this] (const juce::String& name) { beginProjectEdit (name); };
    hooks.commitProjectEdit = [this] (const juce::String& name) { commitProjectEdit (name); };
    hooks.cancelProjectEdit = [this] { cancelProjectEdit(); };
    hooks.isProjectEditOpen = [this] { return editTransactions.isProjectEditOpen(); };
    hooks.isPerformingUndoRedo = [this] { return undoHistory.isPerformingUndoRedo(); };
    hooks.nowMilliseconds = [this] { return nowMilliseconds(); };
    hooks.showMidiInputActivity = [this] (const juce::String& text) { showMidiInputActivity (text); };
    // The monitor is looked up on each call, so text that arrives while there is no footer monitor
    // is simply dropped.
    hooks.setMonitorText = [this] (const juce::String& text)
    {
        if (auto* monitor = findMidiFooterMonitor())
            monitor->setMessageText (text);
    };

    // The file choosers are dereferenced here, so they must already exist; the settings modal goes
    // in as a plain pointer. The hooks are moved, so each one has to be filled in above.
    midiMapping = std::make_unique<DesktopMidiMappingFlow> (DesktopMidiMappingFlow::Context{
        applicationProperties, session, *fileChoosers, ownedSettingsModal.get(), alive, std::move (hooks),
        [this] (const juce::String& text) { showMidiInputActivity (text); },
        [this] (const juce::String& name) { beginProjectEdit (name); },
        [this] (const juce::String& name) { commitProjectEdit (name); }});

    // Set after the flow exists, because both callbacks dereference it without a null check.
    isMidiLearnPending = [this] { return midiMapping->getMidiMappedControl().isLearnPending(); };
    onMidiControlMessage = [this] (const MidiControlMessage& message)
    { midiMapping->getMidiMappedControl().handleMidiControlMessage (message); };
}

} // namespace qo::desktop
