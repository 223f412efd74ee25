#include "desktop/controller/DesktopPlayerComponentImpl.h"

#include "desktop/chrome/DesktopMidiFooterMonitor.h"
#include "desktop/chrome/DesktopMidiMonitorSwitch.h"
#include "desktop/chrome/MidiMonitorText.h"
#include "desktop/controller/DesktopMidiOutputs.h"
#include "desktop/controller/DesktopPadAudition.h"
#include "desktop/controller/DesktopPluginSlotKeys.h"
#include "desktop/controller/MidiControlMessage.h"
#include "desktop/mcp/MidiInstrumentIoJson.h"
#include "desktop/midi/DesktopLiveMidiBounce.h"
#include "desktop/midi/DesktopMidiInputRouting.h"
#include "desktop/midimapping/DesktopMidiMappedControl.h"
#include "desktop/midimapping/DesktopMidiMappingFlow.h"
#include "desktop/settings/DesktopSettingChanges.h"
#include "desktop/settings/DesktopTimelineSettingsLink.h"
#include "desktop/settings/SettingsModal.h"
#include "desktop/timeline/DesktopTimelineWorkspace.h"
#include "desktop/workspace/DesktopDetachedWorkspaceWindow.h"
#include "ui/pads/PadsWorkspaceComponent.h"
#include "ui/pads/details/PadInstrumentSteppers.h"
#include "ui/platform/InputEventTime.h"

namespace qo::desktop
{

// The controller's MIDI: input routing and the footer monitor, MIDI learn and mapped control,
// notes recorded into the armed instrument track, the live MIDI bounce and pad audition.

//==============================================================================
// MIDI input as the controller takes it: every input's messages cross to the message thread in
// the hand-over's batches (bounded: a flood is dropped and counted, never queued without end),
// then each shows in the footer monitor, feeds mapped control and plays as a note.

namespace
{
    void forEachPadsPage (juce::Component& component, const std::function<void (ui::PadsWorkspaceComponent&)>& use)
    {
        if (auto* pads = dynamic_cast<ui::PadsWorkspaceComponent*> (&component))
        {
            use (*pads);
            return;
        }

        for (auto* child : component.getChildren())
            forEachPadsPage (*child, use);
    }
} // namespace

void DesktopPlayerComponent::Impl::createMidiInputRouting()
{
    midiInputRouting = std::make_unique<DesktopMidiInputRouting> (DesktopMidiInputRouting::Context{
        session, engine, *padAudition, *transportRecording,
        [this]() -> DesktopTimelineSettingsLink& { return settingChanges->getTimelineSettingsLink(); },
        [this]() -> DesktopLowerWorkspaceHost& { return workspaceWindow->lowerWorkspaceHostInUse(); },
        [this] { return findTimelineWorkspace(); },
        [this] { return liveMidiBounce != nullptr && liveMidiBounce->isLiveMidiBounceActive(); },
        [this] (const juce::String& text) { midiMonitor->showMidiInputActivity (text); }});
}

void DesktopPlayerComponent::Impl::handleIncomingMidiMessage (juce::MidiInput* source, const juce::MidiMessage& message)
{
    handleMidiInput (source != nullptr ? source->getIdentifier() : juce::String(), message);
}

void DesktopPlayerComponent::Impl::handleMidiInput (const juce::String& sourceIdentifier,
                                                    const juce::MidiMessage& message)
{
    midiHandOver.push (message, sourceIdentifier);
}

std::function<std::vector<ui::PadMidiOutputChoice>()> DesktopPlayerComponent::Impl::midiOutputChoicesProvider()
{
    return [this]
    {
        std::vector<ui::PadMidiOutputChoice> choices;

        for (const auto& output : deviceCoordinator.getStore().getMidiOutputChoices())
            choices.push_back ({output.identifier, output.name});

        return choices;
    };
}

void DesktopPlayerComponent::Impl::installMidiOutputChoices (DesktopLowerWorkspaceHost& host)
{
    forEachPadsPage (
        host,
        [this] (ui::PadsWorkspaceComponent& pads)
        {
            pads.setSourceChoiceProviders (
                midiOutputChoicesProvider(), [this]
                { return audioInputPairChoices (inputChannelNamesOf (deviceManager->getCurrentAudioDevice())); });
        });
}

//==============================================================================
// MIDI learn, mapped control and presets run in their flow (desktop/midimapping); the controller
// builds it after the footer monitor and the settings modal and hands it the control messages.
// Message thread only.

void DesktopPlayerComponent::Impl::createMidiMappedControl()
{
    DesktopMidiMappedControl::Hooks hooks;
    hooks.beginProjectEdit = [this] (const juce::String& name) { editTransactions.beginProjectEdit (name); };
    hooks.commitProjectEdit = [this] (const juce::String& name) { editTransactions.commitProjectEdit (name); };
    hooks.cancelProjectEdit = [this] { editTransactions.cancelProjectEdit(); };
    hooks.isProjectEditOpen = [this] { return editTransactions.isProjectEditOpen(); };
    hooks.isPerformingUndoRedo = [this] { return undoHistory.isPerformingUndoRedo(); };
    hooks.nowMilliseconds = [this] { return nowMilliseconds(); };
    hooks.showMidiInputActivity = [this] (const juce::String& text) { midiMonitor->showMidiInputActivity (text); };
    hooks.setMonitorText = [this] (const juce::String& text)
    {
        if (auto* monitor = midiMonitor->findMidiFooterMonitor())
            monitor->setMessageText (text);
    };

    midiMapping = std::make_unique<DesktopMidiMappingFlow> (DesktopMidiMappingFlow::Context{
        applicationProperties, session, *fileChoosers, getSettingsModal(), alive, std::move (hooks),
        [this] (const juce::String& text) { midiMonitor->showMidiInputActivity (text); },
        [this] (const juce::String& name) { editTransactions.beginProjectEdit (name); },
        [this] (const juce::String& name) { editTransactions.commitProjectEdit (name); }});

    midiInputRouting->isMidiLearnPending = [this] { return midiMapping->getMidiMappedControl().isLearnPending(); };
    midiInputRouting->onMidiControlMessage = [this] (const MidiControlMessage& message)
    { midiMapping->getMidiMappedControl().handleMidiControlMessage (message); };
}

//==============================================================================
// The controller's side of pad audition: the MIDI outputs with their sender thread, the
// engine's MIDI-instrument note callback, the instrument triggers of the engine's stored pad
// settings and the pad's "Choose audio file".

void DesktopPlayerComponent::Impl::createPadAudition()
{
    midiOutputs = std::make_unique<DesktopMidiOutputs> (
        services.openMidiOutput != nullptr ? MidiOutputOpener (services.openMidiOutput) : makeSystemMidiOutputOpener());
    midiOutputs->startSender();

    padAudition = std::make_unique<DesktopPadAudition> (session, engine, editTransactions, undoHistory, *midiOutputs,
                                                        assetRoots, [this] { return currentLowerPage(); });

    engine.setMidiInstrumentEventCallback ([audition = padAudition.get()] (const audio::MidiInstrumentEvent& event)
                                           { audition->handleMidiInstrumentEvent (event); });

    engineSync.buildPadPlaybackSource = [audition = padAudition.get()] (const domain::PadTrackId& pad)
    { return audition->buildPadTriggerRequest (pad, 127, 0, 0); };
}

} // namespace qo::desktop
