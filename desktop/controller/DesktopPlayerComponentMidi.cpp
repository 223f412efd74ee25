#include "desktop/controller/DesktopPlayerComponentImpl.h"

#include "desktop/settings/DesktopSettingChanges.h"

#include "desktop/chrome/MidiMonitorText.h"
#include "desktop/mcp/MidiInstrumentIoJson.h"
#include "desktop/workspace/DesktopDetachedWorkspaceWindow.h"
#include "ui/pads/PadsWorkspaceComponent.h"
#include "ui/platform/InputEventTime.h"

namespace qo::desktop
{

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

void DesktopPlayerComponent::Impl::createMidiNoteRouter()
{
    midiNoteRouter = std::make_unique<DesktopMidiNoteRouter> (
        session, *padAudition, [this]() -> DesktopLowerWorkspaceHost& { return lowerWorkspaceHostInUse(); });
    midiNoteRouter->midiArmedTrack = [this]
    {
        return settingChanges->getTimelineSettingsLink().midiArmedTrack != nullptr
                   ? settingChanges->getTimelineSettingsLink().midiArmedTrack()
                   : std::optional<std::uint64_t>{};
    };
    midiNoteRouter->routeToRecordingTrack =
        [this] (int note, int velocity, bool isNoteOn, const juce::String& source, std::optional<double> played)
    { return routeMidiNoteToRecordingTrack (note, velocity, isNoteOn, source, played); };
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

void DesktopPlayerComponent::Impl::deliverMidiMessage (const DesktopMidiInputHandOver::Message& delivered)
{
    const auto& message = delivered.message;
    const auto control = makeMidiControlMessage (message);

    // A learn waiting for a message reports its own result for a mappable one.
    if (isMidiLearnPending != nullptr && isMidiLearnPending())
    {
        if (! control.has_value())
            showMidiInputActivity ("MAP MIDI: UNSUPPORTED " + formatMidiMonitorLine (message));
    }
    else
    {
        showMidiInputActivity (formatMidiMonitorLine (message));
    }

    if (control.has_value() && onMidiControlMessage != nullptr)
        onMidiControlMessage (*control);

    const auto played = ui::midiMessageEngineSeconds (message.getTimeStamp());

    if (message.isNoteOn())
        midiNoteRouter->handleMidiNoteMessage (message.getNoteNumber(), message.getVelocity(), true,
                                               delivered.sourceIdentifier, played);
    else if (message.isNoteOff (true))
        midiNoteRouter->handleMidiNoteMessage (message.getNoteNumber(), 127, false, delivered.sourceIdentifier, played);

    if (onMidiMessage != nullptr)
        onMidiMessage (delivered);
}

void DesktopPlayerComponent::Impl::handleMidiNoteMessage (int note, int velocity, bool isNoteOn,
                                                          const juce::String& sourceIdentifier)
{
    midiNoteRouter->handleMidiNoteMessage (note, velocity, isNoteOn, sourceIdentifier);
}

void DesktopPlayerComponent::Impl::handleComputerKeyboardNote (int note, unsigned int padIndex, bool isNoteOn)
{
    midiNoteRouter->handleComputerKeyboardNote (note, padIndex, isNoteOn);
}

bool DesktopPlayerComponent::Impl::armedTrackUsesInternalKeyboard() const
{
    return midiNoteRouter->armedTrackUsesInternalKeyboard();
}

bool DesktopPlayerComponent::Impl::routeMidiNoteToRecordingTrack (int note, int velocity, bool isNoteOn,
                                                                  const juce::String& sourceIdentifier,
                                                                  std::optional<double> playedAtSeconds)
{
    if (note < 0 || note > 127 || settingChanges->getTimelineSettingsLink().routeMidiNoteToRecordingTrack == nullptr)
        return false;

    return settingChanges->getTimelineSettingsLink().routeMidiNoteToRecordingTrack (note, velocity, isNoteOn,
                                                                                    sourceIdentifier, playedAtSeconds);
}

void DesktopPlayerComponent::Impl::releaseMidiPadNote (int note)
{
    padAudition->releaseMidiPadNote (note);
}

DesktopLowerWorkspaceHost& DesktopPlayerComponent::Impl::lowerWorkspaceHostInUse()
{
    auto* detached = workspaceWindow->getDetachedWorkspaceWindow();

    if (detached == nullptr)
        return lowerWorkspaceHost;

    auto& content = detached->getContent();

    if (content.getTopHost().findPadsPageOnScreen() == nullptr &&
        content.getBottomHost().findPadsPageOnScreen() != nullptr)
        return content.getBottomHost();

    return content.getTopHost();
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

} // namespace qo::desktop
