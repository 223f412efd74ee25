#pragma once

#include "desktop/midimapping/DesktopMidiMappedControl.h"
#include "domain/MidiMapping.h"

#include <juce_data_structures/juce_data_structures.h>

#include <atomic>
#include <functional>
#include <memory>

namespace qo::runtime
{
class ProjectSession;
}

namespace qo::desktop
{

class DesktopFileChoosers;
class SettingsModal;

/**
    MIDI learn, MIDI-mapped control and MIDI mapping presets as the controller runs them. The
    pages' and the settings modal's MAP MIDI and CHANGE arm a learn; the next control message
    maps it, later ones drive their parameters (one undo step per burst, committed by the
    controller's timer through `getMidiMappedControl`); presets are files in the settings folder,
    loaded as one undo step.

    The control object does the learning and the applying; this ties it to the edits, the clock,
    the footer monitor, the settings modal and the preset files. Message thread only; everything
    in the context outlives it, and a chooser that answers after the controller closed (its alive
    flag false) does nothing.
*/
class DesktopMidiMappingFlow
{
public:
    struct Context
    {
        juce::ApplicationProperties& applicationProperties;
        runtime::ProjectSession& session;
        DesktopFileChoosers& fileChoosers;
        /** The settings modal whose MIDI page shows the mappings and presets; null without one. */
        SettingsModal* settingsModal;
        std::shared_ptr<std::atomic<bool>> alive;
        /** The edits, clock and monitor the mapped control reaches (its `Hooks`). */
        DesktopMidiMappedControl::Hooks controlHooks;
        /** The footer's activity text ("LOADED MIDI PRESET ..."). */
        std::function<void (const juce::String&)> showMidiInputActivity;
        std::function<void (const juce::String&)> beginProjectEdit;
        std::function<void (const juce::String&)> commitProjectEdit;
    };

    /** Wires the modal's MIDI page and lists the presets on disk. */
    explicit DesktopMidiMappingFlow (Context context);

    void beginMidiLearn (const domain::MidiMappedParameter& parameter, bool changesExisting);
    void removeMidiMapping (const domain::MidiMappedParameter& parameter);
    DesktopMidiMappedControl& getMidiMappedControl() noexcept { return *midiMappedControl; }

    /** The folder "MIDI Mapping Presets" beside the settings file. */
    juce::File getMidiMappingPresetFolder() const;
    /** The presets on disk in the modal's menu, `selected` (else the current preset) chosen. */
    void refreshMidiMappingPresetList (const juce::String& selected);
    void loadMidiMappingPreset (const juce::String& name);
    void launchMidiMappingPresetLoadChooser();
    void launchMidiMappingPresetSaveChooser();
    void removeMidiMappingPreset (const juce::String& name);
    /** The project's mappings become the preset's as one step "Load MIDI mapping preset NAME". */
    void applyMidiMappingPreset (const juce::String& name, const domain::MidiMappingList& mappings);
    const juce::String& getCurrentMidiMappingPresetName() const noexcept { return currentMidiMappingPresetName; }
    /** The modal's rows when the session's mappings differ from what they show. */
    void refreshMidiMappingRows();

private:
    juce::File midiMappingPresetDesktopFolder() const;
    bool isAlive() const;

    Context context;
    std::unique_ptr<DesktopMidiMappedControl> midiMappedControl;
    juce::String currentMidiMappingPresetName;
};

} // namespace qo::desktop
