#pragma once

#include "desktop/mixer/InsertDragPayload.h"
#include "desktop/mixer/MixerParameters.h"
#include "desktop/workspace/DesktopAutomationFocusRequest.h"
#include "desktop/workspace/DesktopWorkspaceHostCallbacks.h"
#include "domain/AutomationLane.h"
#include "domain/MidiMapping.h"
#include "runtime/MixerInsertTarget.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <string>

namespace qo::runtime
{
class ProjectSession;
}

namespace qo::desktop
{

/**
    The insert and automation operations of mixer strips, shared by the mixer
    page and the pads-page strips: each edit is one named project edit through
    the host (begin, session call, commit or cancel), its names taken from the
    session before the call. A host may rebuild its strips inside any of these,
    so callers pass values, never references into a strip.

    Insert targets are any channel; automation channels are groups, pads and
    audio tracks (other kinds find nothing). Message thread only; the session
    and the host outlive this.
*/
class MixerChannelOperations
{
public:
    using EditKind = ChannelStripEditKind;

    /** What the operations need of the strips' owner. */
    class Host
    {
    public:
        virtual ~Host() = default;

        /** The controller's requests behind the strips: undo steps, insert choosers and
            editors, automation focus, MIDI learn. A request whose function is unset is dropped. */
        virtual const DesktopWorkspaceHostCallbacks& controllerRequests() const = 0;
        /** Closes the named undo step an operation opened (the host may write what it holds
            first). */
        virtual void closeEditStep() = 0;
        /** After a committed insert edit: the host shows the session's chains. */
        virtual void insertChainEdited() = 0;
        /** The channel's name in automation step names ("GROUP A", "PAD KICK"). */
        virtual juce::String automationChannelName (const runtime::MixerInsertTarget& channel) = 0;
    };

    MixerChannelOperations (runtime::ProjectSession& session, Host& host);

    // Inserts. The slot and gap checks come first: out of range, nothing opens.
    void requestAddInsert (const runtime::MixerInsertTarget& target, const juce::String& title);
    void requestOpenInsertEditor (const runtime::MixerInsertTarget& target, const juce::String& title, int slot);
    void requestReplaceInsert (const runtime::MixerInsertTarget& target, const juce::String& title, int slot);
    /** "Bypass REVERB insert on GROUP A" or "Enable ...". */
    void toggleInsertBypass (const runtime::MixerInsertTarget& target, int slot);
    /** "Remove DELAY insert from GROUP B PAD 07". */
    void removeInsert (const runtime::MixerInsertTarget& target, int slot);
    /** "Reorder ..."; `to` is a gap (0..size), never the slot's own gaps. */
    void reorderInsert (const runtime::MixerInsertTarget& target, int from, int to);
    /** "Duplicate COMP insert from GROUP A to MASTER at position 2". */
    void duplicateInsert (const InsertDragPayload& payload, const runtime::MixerInsertTarget& destination,
                          int position);

    // Automation of a channel's mix parameters: lanes made at the current value.
    bool isParameterAutomated (const runtime::MixerInsertTarget& channel, EditKind kind) const;
    /** Makes the lane once ("Edit automation VOLUME for ..."), then asks to show it. */
    void editAutomation (const runtime::MixerInsertTarget& channel, EditKind kind);
    void removeAutomation (const runtime::MixerInsertTarget& channel, EditKind kind);

    // The same for a lane of any parameter, named by its label.
    bool hasAutomationLane (const runtime::MixerInsertTarget& channel, const std::string& parameterId) const;
    void editAutomationLane (const runtime::MixerInsertTarget& channel, const std::string& parameterId,
                             const juce::String& label, const std::function<domain::AutomationLane()>& makeLane);
    void removeAutomationLane (const runtime::MixerInsertTarget& channel, const std::string& parameterId,
                               const juce::String& label);

    /** Passes a request of a channel kind (not 0) with a parameter id to the host. */
    void showAutomationLane (const DesktopAutomationFocusRequest& request);
    /** Passes a valid parameter to the host's MIDI learn. */
    void requestMidiLearn (const domain::MidiMappedParameter& parameter);

    /** Opens the named edit, runs the session call, then commits (telling the host about the
        chain when asked) or cancels; the call's result. */
    bool runProjectEdit (const juce::String& name, const std::function<bool()>& edit, bool chainEdited);

private:
    const std::string* insertIdAt (const runtime::MixerInsertTarget& target, int slot) const;

    runtime::ProjectSession& session;
    Host& host;
};

/** The insert target of an audio (or instrument) track. */
runtime::MixerInsertTarget audioTrackInsertTarget (std::uint64_t trackId);
/** Send A for index 0, send B for any other index. */
runtime::MixerInsertTarget sendInsertTarget (int sendIndex);

/** A MIDI learn request of one parameter of a target kind, with its labels; the caller sets the
    pad, group or track id a fixed kind needs. */
domain::MidiMappedParameter makeMidiLearnRequest (domain::MidiMappingTargetKind targetKind,
                                                  const juce::String& targetLabel, std::string parameterId,
                                                  const juce::String& parameterLabel);
/** The same for a strip's mix parameter ("mix.pan", "PAN"). */
domain::MidiMappedParameter makeMidiLearnRequest (domain::MidiMappingTargetKind targetKind,
                                                  const juce::String& targetLabel, ChannelStripEditKind kind);

/** The focus request that shows a channel's lane: kind 1 group, 2 pad, 3 audio track. */
DesktopAutomationFocusRequest makeAutomationFocusRequest (const runtime::MixerInsertTarget& channel,
                                                          const std::string& parameterId);

} // namespace qo::desktop
