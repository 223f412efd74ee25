#include "desktop/controller/DesktopPlayerComponentImpl.h"

namespace qo::desktop
{

std::optional<audio::PadPlaybackSource>
DesktopPlayerComponent::Impl::buildPadTriggerRequest (const domain::PadTrackId& pad, int velocity, int noteOffset,
                                                      int extraValue) const
{
    return padAudition != nullptr ? padAudition->buildPadTriggerRequest (pad, velocity, noteOffset, extraValue)
                                  : std::nullopt;
}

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

void DesktopPlayerComponent::Impl::launchFileChooser (const domain::PadTrackId& pad)
{
    fileChoosers->chooseAudioFile (
        [this, pad] (juce::File chosen)
        {
            if (chosen == juce::File())
                return;

            // The import selects the pad; the engine's stored settings of the pad are rebuilt.
            const auto result = session.loadAudioFileIntoPad (pad, chosen, &engine, {}, false);

            if (result.ok)
                engineSync.refreshPadPlaybackSource (pad.toGlobalPadIndex(), pad);
            else
                showAudioImportFailed (result.message);
        });
}

} // namespace qo::desktop
