/*
 * Connects the settings modal's MIDI page to the learning control, the project session and the
 * preset files on disk. Modal callbacks arrive here and go either to the mapped control, which
 * reports changed mappings back through its `mappingsChanged` hook, or to the preset methods. Both
 * ways of loading a preset end in `applyMidiMappingPreset`, which swaps the session's mappings
 * inside one project edit and then brings the modal up to date. The two choosers answer later
 * through callbacks, so each one asks `isAlive` before it touches anything else. The current
 * preset name is shared state: it picks the menu's selection and the file name a save proposes.
 */
#include "desktop/midimapping/DesktopMidiMappingFlow.h"

#include "desktop/controller/DesktopFileChoosers.h"
#include "desktop/diagnostics/DesktopDiagnosticsService.h"
#include "desktop/midimapping/MidiMappingPresetFiles.h"
#include "desktop/settings/SettingsModal.h"
#include "runtime/ProjectSession.h"

namespace qo::desktop
{

DesktopMidiMappingFlow::DesktopMidiMappingFlow (Context contextToUse)
    : context (std::move (contextToUse))
{
    // A copy is changed here, so the hooks kept in the context stay as they came. Whatever the
    // context put in `mappingsChanged` is replaced by the row refresh.
    auto hooks = context.controlHooks;
    hooks.mappingsChanged = [this] (const domain::MidiMappingList&) { refreshMidiMappingRows(); };
    midiMappedControl = std::make_unique<DesktopMidiMappedControl> (context.session, std::move (hooks));

    if (auto* modal = context.settingsModal)
    {
        auto& host = modal->host;
        host.onChangeMidiMapping = [this] (domain::MidiMappedParameter parameter) { beginMidiLearn (parameter, true); };
        host.onRemoveMidiMapping = [this] (domain::MidiMappedParameter parameter) { removeMidiMapping (parameter); };
        host.onLoadMidiMappingPreset = [this] (juce::String name) { loadMidiMappingPreset (name); };
        host.onLoadMidiMappingPresetFile = [this] { launchMidiMappingPresetLoadChooser(); };
        host.onSaveMidiMappingPreset = [this] { launchMidiMappingPresetSaveChooser(); };
        host.onRemoveMidiMappingPreset = [this] (juce::String name) { removeMidiMappingPreset (name); };
        // The first fill is unconditional; later ones go through `refreshMidiMappingRows`, which
        // compares first.
        modal->setMidiMappings (context.session.getMidiMappings());
    }

    refreshMidiMappingPresetList ({});
}

bool DesktopMidiMappingFlow::isAlive() const
{
    // A missing flag counts as closed, so the chooser callbacks then do nothing.
    return context.alive != nullptr && context.alive->load();
}

void DesktopMidiMappingFlow::beginMidiLearn (const domain::MidiMappedParameter& parameter, bool changesExisting)
{
    if (midiMappedControl != nullptr)
        midiMappedControl->beginMidiLearn (parameter, changesExisting);
}

void DesktopMidiMappingFlow::removeMidiMapping (const domain::MidiMappedParameter& parameter)
{
    if (midiMappedControl != nullptr)
        midiMappedControl->removeMidiMapping (parameter);
}

void DesktopMidiMappingFlow::refreshMidiMappingRows()
{
    // Setting the rows only when they differ lets callers ask freely: a preset load may reach this
    // both through its own call and through a hook, and the second call finds nothing to do.
    if (auto* modal = context.settingsModal;
        modal != nullptr && modal->getMidiMappings() != context.session.getMidiMappings())
        modal->setMidiMappings (context.session.getMidiMappings());
}

//==============================================================================
juce::File DesktopMidiMappingFlow::getMidiMappingPresetFolder() const
{
    // Beside the settings file: the folder the program keeps its settings in.
    if (auto* settings = context.applicationProperties.getUserSettings())
        return midiMappingPresetFolder (settings->getFile().getParentDirectory());

    return midiMappingPresetFolder (DesktopDiagnosticsService::defaultProductFolder());
}

juce::File DesktopMidiMappingFlow::midiMappingPresetDesktopFolder() const
{
    return juce::File::getSpecialLocation (juce::File::userDesktopDirectory);
}

void DesktopMidiMappingFlow::refreshMidiMappingPresetList (const juce::String& selected)
{
    // An empty `selected` keeps the current preset chosen, so callers that only want the folder
    // read again need not know its name.
    if (context.settingsModal != nullptr)
        context.settingsModal->setMidiMappingPresets (listMidiMappingPresetNames (getMidiMappingPresetFolder()),
                                                      selected.isNotEmpty() ? selected : currentMidiMappingPresetName);
}

void DesktopMidiMappingFlow::applyMidiMappingPreset (const juce::String& name, const domain::MidiMappingList& mappings)
{
    // An open burst of control values is recorded first; otherwise the preset's step would begin
    // while that edit is still open, and the two could not be undone separately.
    if (midiMappedControl != nullptr)
        midiMappedControl->finishMidiControlEdit();

    const auto stepName = "Load MIDI mapping preset " + name.toUpperCase();
    // The replacement must fall between begin and commit to be part of the undo step. Both calls
    // get the same name, built from the upper-case preset name.
    context.beginProjectEdit (stepName);
    context.session.replaceMidiMappings (mappings);
    currentMidiMappingPresetName = name;
    context.commitProjectEdit (stepName);

    refreshMidiMappingRows();
    refreshMidiMappingPresetList (name);
    context.showMidiInputActivity ("LOADED MIDI PRESET " + name.toUpperCase());
}

void DesktopMidiMappingFlow::loadMidiMappingPreset (const juce::String& wanted)
{
    // The name is sanitised just as it is when saving, so that both arrive at the same file in the
    // preset folder.
    const auto name = sanitiseMidiMappingPresetName (wanted);
    juce::String error;

    // Nothing is changed until the file has been read: a failed read leaves the mappings, the undo
    // history and the current preset name as they were.
    if (const auto mappings =
            readMidiMappingPresetFile (midiMappingPresetFile (getMidiMappingPresetFolder(), name), error))
        applyMidiMappingPreset (name, *mappings);
    else
        context.showMidiInputActivity ("MIDI PRESET LOAD FAILED: " + error);
}

void DesktopMidiMappingFlow::launchMidiMappingPresetLoadChooser()
{
    context.fileChoosers.chooseMidiMappingPresetToLoad (
        [this] (juce::File chosen)
        {
            if (! isAlive())
                return;

            // An empty file means that the chooser was dismissed, which is not an error and shows
            // no message.
            if (chosen == juce::File())
                return;

            juce::String error;
            const auto mappings = readMidiMappingPresetFile (chosen, error);

            if (! mappings.has_value())
            {
                context.showMidiInputActivity ("MIDI PRESET LOAD FAILED: " + error);
                return;
            }

            // A chosen file named like another preset joins under a free name, never over it.
            const auto folder = getMidiMappingPresetFolder();
            const auto name = chooseMidiMappingPresetCopyName (
                folder, sanitiseMidiMappingPresetName (chosen.getFileNameWithoutExtension()), *mappings, chosen);

            // The copy is written before the mappings are applied. If writing fails, the project
            // is untouched and the current name never points to a preset that is absent from the
            // folder.
            if (! writeMidiMappingPresetFile (midiMappingPresetFile (folder, name), *mappings, error))
            {
                context.showMidiInputActivity ("MIDI PRESET COPY FAILED: " + error);
                return;
            }

            applyMidiMappingPreset (name, *mappings);
        });
}

void DesktopMidiMappingFlow::launchMidiMappingPresetSaveChooser()
{
    auto defaultName = currentMidiMappingPresetName;

    // Without a current preset the project name supplies the proposal: a project called "Demo"
    // gives "Demo MIDI Mapping" before sanitising.
    if (defaultName.isEmpty())
        defaultName = juce::String (context.session.getProjectName()).trim() + " MIDI Mapping";

    const auto initialFile = midiMappingPresetDesktopFolder()
                                 .getChildFile (sanitiseMidiMappingPresetName (defaultName))
                                 .withFileExtension (midiMappingPresetExtension);

    context.fileChoosers.chooseMidiMappingPresetSaveTarget (
        initialFile,
        [this] (juce::File chosen)
        {
            if (! isAlive())
                return;

            if (chosen == juce::File())
                return;

            // A different extension is replaced rather than added to, so "Set.txt" is saved as
            // "Set" with the preset extension.
            const auto target = chosen.hasFileExtension (midiMappingPresetExtension)
                                    ? chosen
                                    : chosen.withFileExtension (midiMappingPresetExtension);
            const auto name = sanitiseMidiMappingPresetName (target.getFileNameWithoutExtension());
            // Taken when the chooser answers, not when it opened, and held as one copy so that
            // both files written below have the same content.
            const auto mappings = context.session.getMidiMappings();
            juce::String error;

            if (! writeMidiMappingPresetFile (target, mappings, error))
            {
                context.showMidiInputActivity ("MIDI PRESET SAVE FAILED: " + error);
                return;
            }

            // The preset menu lists only the internal folder, so a preset saved elsewhere needs a
            // second copy there. When the chosen target is already that file, one write is enough.
            // If the second write fails, the chosen file remains but the current name and the menu
            // do not change.
            if (const auto internal = midiMappingPresetFile (getMidiMappingPresetFolder(), name);
                internal != target && ! writeMidiMappingPresetFile (internal, mappings, error))
            {
                context.showMidiInputActivity ("MIDI PRESET INTERNAL SAVE FAILED: " + error);
                return;
            }

            currentMidiMappingPresetName = name;
            refreshMidiMappingPresetList (name);
            context.showMidiInputActivity ("SAVED MIDI PRESET " + name.toUpperCase());
        });
}

void DesktopMidiMappingFlow::removeMidiMappingPreset (const juce::String& wanted)
{
    const auto name = sanitiseMidiMappingPresetName (wanted);
    const auto file = midiMappingPresetFile (getMidiMappingPresetFolder(), name);

    // Checked separately because `deleteFile` also reports success for a file that does not exist.
    // The list is read again here since the menu offered a preset that is no longer on disk.
    if (! file.existsAsFile())
    {
        context.showMidiInputActivity ("MIDI PRESET REMOVE FAILED");
        refreshMidiMappingPresetList ({});
        return;
    }

    if (! file.deleteFile())
    {
        context.showMidiInputActivity ("MIDI PRESET REMOVE FAILED");
        return;
    }

    // Must come before the refresh, which falls back on this name when given an empty one. The
    // project's mappings stay as they are; only the file and the selection go.
    if (currentMidiMappingPresetName == name)
        currentMidiMappingPresetName.clear();

    refreshMidiMappingPresetList ({});
    context.showMidiInputActivity ("REMOVED MIDI PRESET " + name.toUpperCase());
}

} // namespace qo::desktop
