#include "desktop/controller/DesktopPlayerComponentImpl.h"

#include "desktop/chrome/DesktopMidiFooterMonitor.h"
#include "desktop/diagnostics/DesktopDiagnosticsService.h"
#include "desktop/midimapping/MidiMappingPresetFiles.h"
#include "desktop/settings/SettingsModal.h"

namespace qo::desktop
{

// MIDI learn, MIDI-mapped control and MIDI mapping presets as the controller runs them: the
// control object does the learning and the applying, this file ties it to the edits, the undo
// history, the clock, the footer monitor, the settings modal and the preset files. Message
// thread only.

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
    hooks.setMonitorText = [this] (const juce::String& text)
    {
        if (auto* monitor = findMidiFooterMonitor())
            monitor->setMessageText (text);
    };
    hooks.mappingsChanged = [this] (const domain::MidiMappingList&) { refreshMidiMappingRows(); };
    midiMappedControl = std::make_unique<DesktopMidiMappedControl> (session, std::move (hooks));

    isMidiLearnPending = [this] { return midiMappedControl->isLearnPending(); };
    onMidiControlMessage = [this] (const MidiControlMessage& message)
    { midiMappedControl->handleMidiControlMessage (message); };

    if (auto* modal = ownedSettingsModal.get())
    {
        auto& host = modal->host;
        host.onChangeMidiMapping = [this] (domain::MidiMappedParameter parameter) { beginMidiLearn (parameter, true); };
        host.onRemoveMidiMapping = [this] (domain::MidiMappedParameter parameter) { removeMidiMapping (parameter); };
        host.onLoadMidiMappingPreset = [this] (juce::String name) { loadMidiMappingPreset (name); };
        host.onLoadMidiMappingPresetFile = [this] { launchMidiMappingPresetLoadChooser(); };
        host.onSaveMidiMappingPreset = [this] { launchMidiMappingPresetSaveChooser(); };
        host.onRemoveMidiMappingPreset = [this] (juce::String name) { removeMidiMappingPreset (name); };
        modal->setMidiMappings (session.getMidiMappings());
    }

    refreshMidiMappingPresetList ({});
}

void DesktopPlayerComponent::Impl::beginMidiLearn (const domain::MidiMappedParameter& parameter, bool changesExisting)
{
    if (midiMappedControl != nullptr)
        midiMappedControl->beginMidiLearn (parameter, changesExisting);
}

void DesktopPlayerComponent::Impl::removeMidiMapping (const domain::MidiMappedParameter& parameter)
{
    if (midiMappedControl != nullptr)
        midiMappedControl->removeMidiMapping (parameter);
}

void DesktopPlayerComponent::Impl::refreshMidiMappingRows()
{
    if (auto* modal = ownedSettingsModal.get();
        modal != nullptr && modal->getMidiMappings() != session.getMidiMappings())
        modal->setMidiMappings (session.getMidiMappings());
}

//==============================================================================
juce::File DesktopPlayerComponent::Impl::getMidiMappingPresetFolder() const
{
    // Beside the settings file: the folder the program keeps its settings in.
    if (auto* settings = applicationProperties.getUserSettings())
        return midiMappingPresetFolder (settings->getFile().getParentDirectory());

    return midiMappingPresetFolder (DesktopDiagnosticsService::defaultProductFolder());
}

juce::File DesktopPlayerComponent::Impl::midiMappingPresetDesktopFolder() const
{
    return juce::File::getSpecialLocation (juce::File::userDesktopDirectory);
}

void DesktopPlayerComponent::Impl::refreshMidiMappingPresetList (const juce::String& selected)
{
    if (ownedSettingsModal != nullptr)
        ownedSettingsModal->setMidiMappingPresets (listMidiMappingPresetNames (getMidiMappingPresetFolder()),
                                                   selected.isNotEmpty() ? selected : currentMidiMappingPresetName);
}

void DesktopPlayerComponent::Impl::applyMidiMappingPreset (const juce::String& name,
                                                           const domain::MidiMappingList& mappings)
{
    if (midiMappedControl != nullptr)
        midiMappedControl->finishMidiControlEdit();

    const auto stepName = "Load MIDI mapping preset " + name.toUpperCase();
    beginProjectEdit (stepName);
    session.replaceMidiMappings (mappings);
    currentMidiMappingPresetName = name;
    commitProjectEdit (stepName);

    refreshMidiMappingRows();
    refreshMidiMappingPresetList (name);
    showMidiInputActivity ("LOADED MIDI PRESET " + name.toUpperCase());
}

void DesktopPlayerComponent::Impl::loadMidiMappingPreset (const juce::String& wanted)
{
    const auto name = sanitiseMidiMappingPresetName (wanted);
    juce::String error;

    if (const auto mappings =
            readMidiMappingPresetFile (midiMappingPresetFile (getMidiMappingPresetFolder(), name), error))
        applyMidiMappingPreset (name, *mappings);
    else
        showMidiInputActivity ("MIDI PRESET LOAD FAILED: " + error);
}

void DesktopPlayerComponent::Impl::launchMidiMappingPresetLoadChooser()
{
    fileChoosers->chooseMidiMappingPresetToLoad (
        [this, weakAlive = std::weak_ptr<std::atomic<bool>> (alive)] (juce::File chosen)
        {
            if (const auto stillAlive = weakAlive.lock(); stillAlive == nullptr || ! stillAlive->load())
                return;

            if (chosen == juce::File())
                return;

            juce::String error;
            const auto mappings = readMidiMappingPresetFile (chosen, error);

            if (! mappings.has_value())
            {
                showMidiInputActivity ("MIDI PRESET LOAD FAILED: " + error);
                return;
            }

            // A chosen file named like another preset joins under a free name, never over it.
            const auto folder = getMidiMappingPresetFolder();
            const auto name = chooseMidiMappingPresetCopyName (
                folder, sanitiseMidiMappingPresetName (chosen.getFileNameWithoutExtension()), *mappings, chosen);

            if (! writeMidiMappingPresetFile (midiMappingPresetFile (folder, name), *mappings, error))
            {
                showMidiInputActivity ("MIDI PRESET COPY FAILED: " + error);
                return;
            }

            applyMidiMappingPreset (name, *mappings);
        });
}

void DesktopPlayerComponent::Impl::launchMidiMappingPresetSaveChooser()
{
    auto defaultName = currentMidiMappingPresetName;

    if (defaultName.isEmpty())
        defaultName = juce::String (session.getProjectName()).trim() + " MIDI Mapping";

    const auto initialFile = midiMappingPresetDesktopFolder()
                                 .getChildFile (sanitiseMidiMappingPresetName (defaultName))
                                 .withFileExtension (midiMappingPresetExtension);

    fileChoosers->chooseMidiMappingPresetSaveTarget (
        initialFile,
        [this, weakAlive = std::weak_ptr<std::atomic<bool>> (alive)] (juce::File chosen)
        {
            if (const auto stillAlive = weakAlive.lock(); stillAlive == nullptr || ! stillAlive->load())
                return;

            if (chosen == juce::File())
                return;

            const auto target = chosen.hasFileExtension (midiMappingPresetExtension)
                                    ? chosen
                                    : chosen.withFileExtension (midiMappingPresetExtension);
            const auto name = sanitiseMidiMappingPresetName (target.getFileNameWithoutExtension());
            const auto mappings = session.getMidiMappings();
            juce::String error;

            if (! writeMidiMappingPresetFile (target, mappings, error))
            {
                showMidiInputActivity ("MIDI PRESET SAVE FAILED: " + error);
                return;
            }

            if (const auto internal = midiMappingPresetFile (getMidiMappingPresetFolder(), name);
                internal != target && ! writeMidiMappingPresetFile (internal, mappings, error))
            {
                showMidiInputActivity ("MIDI PRESET INTERNAL SAVE FAILED: " + error);
                return;
            }

            currentMidiMappingPresetName = name;
            refreshMidiMappingPresetList (name);
            showMidiInputActivity ("SAVED MIDI PRESET " + name.toUpperCase());
        });
}

void DesktopPlayerComponent::Impl::removeMidiMappingPreset (const juce::String& wanted)
{
    const auto name = sanitiseMidiMappingPresetName (wanted);
    const auto file = midiMappingPresetFile (getMidiMappingPresetFolder(), name);

    if (! file.existsAsFile())
    {
        showMidiInputActivity ("MIDI PRESET REMOVE FAILED");
        refreshMidiMappingPresetList ({});
        return;
    }

    if (! file.deleteFile())
    {
        showMidiInputActivity ("MIDI PRESET REMOVE FAILED");
        return;
    }

    if (currentMidiMappingPresetName == name)
        currentMidiMappingPresetName.clear();

    refreshMidiMappingPresetList ({});
    showMidiInputActivity ("REMOVED MIDI PRESET " + name.toUpperCase());
}

} // namespace qo::desktop
