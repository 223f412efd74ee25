#pragma once

#include "desktop/mixer/DesktopChannelStripComponent.h"
#include "desktop/mixer/MixerChannelOperations.h"
#include "desktop/workspace/DesktopAutomationFocusRequest.h"
#include "domain/MidiMapping.h"
#include "domain/MixState.h"
#include "runtime/MixerInsertTarget.h"

#include <juce_core/juce_core.h>

#include <functional>

namespace qo::runtime
{
class ProjectSession;
}

namespace qo::ui
{
class ThemeSettings;
class DropdownMenuOverlay;
class PadsWorkspaceComponent;
} // namespace qo::ui

namespace qo::desktop
{

class DesktopPadsMixerStripsHost;

/**
    The two mixer strips beside the pads page of a lower workspace host (the
    selected group's and the selected pad's) and the host operations behind
    them: mix edits, insert edits, automation lanes and MIDI learn, each a
    named project edit through the host's callbacks, one undo step per
    gesture. The insert and automation operations are the mixer page's own
    (`MixerChannelOperations`), naming groups by their label and pads by
    "GROUP A PAD 07".

    Built by the host at its construction; the strips go to the host, which
    shows them on PADS and asks for their refresh. Every callback looks the
    selection up again, so nothing here holds a group or a pad. Requests
    whose targets are missing (no insert chooser, no editor, no automation
    focus, no MIDI learn) are dropped; the strips hide the controls that would
    lead to them. Message thread only; the host outlives this.
*/
class DesktopPadsMixerStrips : private MixerChannelOperations::Host
{
public:
    using EditKind = ChannelStripEditKind;

    DesktopPadsMixerStrips (DesktopPadsMixerStripsHost& host, ui::ThemeSettings& theme,
                            runtime::ProjectSession& session);

    DesktopChannelStripComponent* getGroupStrip() const;
    DesktopChannelStripComponent* getPadStrip() const;

    void setDropdownMenuOverlay (ui::DropdownMenuOverlay* overlay);

    /** Answers the pads page's automation requests for its controls (by label) with the
        selected pad's lanes; MAP MIDI is offered only while something learns. */
    void connectPadsPage (ui::PadsWorkspaceComponent& pads);

    /** Pushes the session's selected group and pad (mix, names, inserts, meters) into the strips. */
    void refresh();
    /** The meter timer's refresh: the meters and the mix (at the playhead while automation
        plays) of the selected group and pad; names, insert slots and targets are left to
        `refresh`, which every change of them calls. */
    void refreshMeters();

    // Mix edits of the selected channel; the strips' values go through
    // `storeMixerParameterValue`, the rest is the session's to check.
    void editGroupMix (const std::function<void (domain::MixState&)>& change);
    void editPadMix (const std::function<void (domain::MixState&)>& change);

    // Insert operations (each one named project edit).
    void requestAddInsert (const runtime::MixerInsertTarget& target, const juce::String& targetName);
    void requestOpenInsertEditor (const runtime::MixerInsertTarget& target, const juce::String& targetName, int slot);
    void requestReplaceInsert (const runtime::MixerInsertTarget& target, const juce::String& targetName, int slot);
    void reorderInsert (const runtime::MixerInsertTarget& target, int from, int to);
    void duplicateInsert (const InsertDragPayload& payload, const runtime::MixerInsertTarget& destination,
                          int position);
    void removeInsert (const runtime::MixerInsertTarget& target, int slot);
    void toggleInsertBypass (const runtime::MixerInsertTarget& target, int slot);

    // Automation of the strips' parameters and of the pads page's controls.
    void editGroupAutomation (int groupNumber, EditKind kind);
    void editPadAutomation (const domain::PadTrackId& pad, EditKind kind);
    void editPadParameterAutomation (const juce::String& controlLabel);
    bool isGroupParameterAutomated (int groupNumber, EditKind kind) const;
    bool isPadParameterAutomated (const domain::PadTrackId& pad, EditKind kind) const;
    bool isPadControlAutomated (const juce::String& controlLabel);
    void removeGroupAutomation (int groupNumber, EditKind kind);
    void removePadAutomation (const domain::PadTrackId& pad, EditKind kind);
    void removePadParameterAutomation (const juce::String& controlLabel);

    // MIDI learn of the selection (the mapping follows the selected group or pad).
    void mapGroupMixParameterToMidi (int groupNumber, EditKind kind);
    void mapPadMixParameterToMidi (const domain::PadTrackId& pad, EditKind kind);
    void mapPadParameterToMidi (const juce::String& controlLabel);

    /** "GROUP A PAD 07" for the selected pad, "PAD 07" without its group, "PAD" without a pad. */
    juce::String getCurrentPadStripName();
    /** The label of the selected group, "GROUP" without one. */
    juce::String getCurrentGroupLabel();

private:
    void configure (DesktopChannelStripComponent& strip, bool isGroup);
    runtime::MixerInsertTarget groupTarget();
    runtime::MixerInsertTarget padTarget();

    // MixerChannelOperations::Host: the controller's record, through this host.
    const DesktopWorkspaceHostCallbacks& controllerRequests() const override;
    void closeEditStep() override;
    void insertChainEdited() override;
    juce::String automationChannelName (const runtime::MixerInsertTarget& channel) override;
    void beginProjectEdit (const juce::String& name);
    void refreshGroupStrip (DesktopChannelStripComponent& strip);
    void refreshPadStrip (DesktopChannelStripComponent& strip);
    /** The channel's mix (at the playhead while automation plays) and meters. */
    void showMixAndMeters (DesktopChannelStripComponent& strip, const runtime::MixerInsertTarget& channel);
    std::vector<InsertSlotView> slotsOf (const runtime::MixerInsertTarget& target) const;

    DesktopPadsMixerStripsHost& host;
    runtime::ProjectSession& session;
    MixerChannelOperations operations{session, *this};
};

} // namespace qo::desktop
