#include "desktop/controller/DesktopPlayerComponentImpl.h"

#include "desktop/mixer/InsertEffectNames.h"

// The controller's side of the editor windows: the internal effect windows' modal it owns,
// the plug-in host's editor windows, and the insert editors the mixer strips open. Message
// thread only.
namespace qo::desktop
{

namespace
{
    void writeInsertLoadLog (const juce::String& line)
    {
        juce::Logger::writeToLog ("QO Studio insert load: " + line);
    }
} // namespace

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
    modal.focusAutomation = [this] (DesktopAutomationFocusRequest request) { focusAutomationLane (request); };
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
    // No drag of this program carries a description an editor window could turn into a file
    // yet: windows answer no internal drag.
    pluginHost.setEditorDragHandlers ([] (const juce::var&) { return false; },
                                      [] (const juce::var&, juce::Component&) { return false; });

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

void DesktopPlayerComponent::Impl::openInsertEffectEditor (const runtime::MixerInsertTarget& target,
                                                           const juce::String& label, const std::string& effectId)
{
    if (const auto* chain = session.findInsertChain (target))
    {
        for (const auto& insert : *chain)
        {
            if (insert.id != effectId || ! insert.isExternalPlugin())
                continue;

            const auto copy = insert;

            if (const auto result = openExternalPluginWindow (target, copy); ! result.loaded)
            {
                // The plug-in load problem: the plug-in's name over the host's message.
                auto heading = juce::String::fromUTF8 (insertDisplayName (copy).toRawUTF8());
                showProblemOverlay ("EXTERNAL PLUGIN", heading.isNotEmpty() ? heading : "Plugin load problem",
                                    result.message.empty() ? juce::String ("The plugin could not be loaded.")
                                                           : juce::String::fromUTF8 (result.message.c_str()));
            }

            return;
        }
    }

    insertEffectEditorModal->setBounds (getLocalBounds());
    insertEffectEditorModal->showForInsert (target, label, effectId);
}

ExternalPluginLoadResult
DesktopPlayerComponent::Impl::openExternalPluginWindow (const runtime::MixerInsertTarget& target,
                                                        const domain::InsertEffectState& insert)
{
    auto name = insert.plugin.displayName();

    if (name.empty())
        name = insert.plugin.identifier;

    const auto upperName = juce::String::fromUTF8 (name.c_str()).toUpperCase();
    const auto insertId = insert.id;

    auto onBypassChanged = [this, target, insertId, upperName] (bool bypassed)
    {
        beginProjectEdit ((bypassed ? "Bypass " : "Enable ") + upperName + " insert");

        if (session.setInsertBypassed (target, insertId, bypassed))
        {
            commitProjectEdit ({});
            return true;
        }

        cancelProjectEdit();
        return false;
    };

    const auto result =
        pluginHost.showEditorForInsert (insert.id, insert.plugin, insert.bypassed, std::move (onBypassChanged),
                                        [this] { return transportRecording->togglePlayback(); });

    writeInsertLoadLog ("external editor result effect=" + juce::String (insert.id) + " loaded=" +
                        (result.loaded ? "1" : "0") + " message=" + juce::String::fromUTF8 (result.message.c_str()));
    return result;
}

} // namespace qo::desktop
