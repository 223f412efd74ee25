#pragma once

#include "desktop/controller/MidiControlMessage.h"
#include "domain/MidiMapping.h"
#include "runtime/MixerInsertTarget.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <optional>

namespace qo::runtime
{
class ProjectSession;
}

namespace qo::desktop
{

/**
    MIDI learn and MIDI-mapped control, the controller's side of the project's
    MIDI mappings.

    `beginMidiLearn` arms a learn for one parameter; the next mappable control
    message (`handleMidiControlMessage`) becomes its mapping, as one undo step,
    and a learn never times out. Without a pending learn every mapping whose
    source matches the message gets the value through the session's setters.
    A stream of values for one target is one undo step: the first value opens
    a project edit, every later one joins it, and `commitWhenIdle` (the
    controller's 30 Hz timer) records it once `idleCommitMilliseconds` passed
    since the last value; a value for another target, a learn, a removal or
    a preset load records it at once. A value the session refuses drops an
    edit it just opened.

    It reaches the controller only through `Hooks` (edits, undo state, the
    clock, the footer monitor, the settings modal's rows). Message thread
    only; the session outlives it.
*/
class DesktopMidiMappedControl
{
public:
    static constexpr double idleCommitMilliseconds = 450.0;

    struct Hooks
    {
        std::function<void (const juce::String&)> beginProjectEdit;
        /** An empty name records under the name given at the beginning. */
        std::function<void (const juce::String&)> commitProjectEdit;
        std::function<void()> cancelProjectEdit;
        std::function<bool()> isProjectEditOpen;
        std::function<bool()> isPerformingUndoRedo;
        std::function<double()> nowMilliseconds;
        /** Lights the MIDI indicators and shows the text in the footer monitor. */
        std::function<void (const juce::String&)> showMidiInputActivity;
        /** Only the footer monitor's text. */
        std::function<void (const juce::String&)> setMonitorText;
        /** The project's mappings changed (the settings modal's rows follow). */
        std::function<void (const domain::MidiMappingList&)> mappingsChanged;
    };

    DesktopMidiMappedControl (runtime::ProjectSession& session, Hooks hooks);

    /** Ignored for an invalid parameter. `changesExisting` names the step "Change MIDI map for
        ..." (a row's CHANGE), else "Map MIDI <source> to ...". A new call replaces the pending
        target. */
    void beginMidiLearn (const domain::MidiMappedParameter& parameter, bool changesExisting);
    bool isLearnPending() const noexcept { return pendingTarget.has_value(); }
    const std::optional<domain::MidiMappedParameter>& getPendingTarget() const noexcept { return pendingTarget; }

    void handleMidiControlMessage (const MidiControlMessage& message);

    /** Records the open MIDI control edit under its name; nothing when none is open. */
    void finishMidiControlEdit();
    /** The timer's idle commit. */
    void commitWhenIdle();
    bool isControlEditOpen() const noexcept { return controlEditOpen; }

    /** "Remove MIDI map for ..." as one step; nothing for an invalid or unmapped parameter. */
    void removeMidiMapping (const domain::MidiMappedParameter& parameter);

    /** Sets the parameter from a 0..1 value through the session; false when its target is
        gone, the id is not one a value can set, or the session refused. */
    bool applyMidiMappedValue (const domain::MidiMappedParameter& parameter, double value);
    bool applyMidiMappedMixValue (const domain::MidiMappedParameter& parameter, double value);
    bool applyMidiMappedPadValue (const domain::MidiMappedParameter& parameter, double value);
    std::optional<runtime::MixerInsertTarget>
    resolveMidiMappingInsertTarget (const domain::MidiMappedParameter& parameter);

private:
    void completeMidiLearn (const MidiControlMessage& message);
    bool beginMidiControlEdit (const domain::MidiMapping& mapping);
    double now() const;
    void announceMappings();

    runtime::ProjectSession& session;
    Hooks hooks;

    std::optional<domain::MidiMappedParameter> pendingTarget;
    bool learnChangesExisting = false;
    bool controlEditOpen = false;
    std::optional<domain::MidiMappedParameter> controlEditTarget;
    double lastControlTime = 0.0;
};

} // namespace qo::desktop
