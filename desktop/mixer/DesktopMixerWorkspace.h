#pragma once

#include "audio/mixer/EngineMeterSnapshot.h"
#include "desktop/mixer/DesktopChannelStripComponent.h"
#include "desktop/mixer/DesktopMixerOutputSection.h"
#include "desktop/mixer/MixerChannelOperations.h"
#include "desktop/mixer/MixerMeterSource.h"
#include "desktop/mixer/MixerStripDescriptors.h"
#include "desktop/mixer/OfferedMixerRequests.h"
#include "desktop/workspace/DesktopWorkspacePage.h"
#include "domain/MixState.h"
#include "runtime/ProjectSessionListener.h"
#include "ui/theme/ThemeListener.h"
#include "ui/widgets/SettingsScrollBarLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace qo::desktop
{

/**
    The MIXER page of the lower workspace: a horizontally scrolling row of
    channel strips (each group with loaded pads, the loaded pads of the groups
    the user opened by clicking a group's name, then every song track) beside
    the fixed output section with send A, send B and master.

    It reads the project through the session and turns strip gestures into
    session edits: value drags go to pending mixes written at most once per
    33 ms (a one-shot `juce::Timer::callAfterDelay` holding a weak reference)
    and once more at the gesture's end, inside one undo step named after the
    gesture ("Change VOLUME for GROUP A"); insert, automation, rename and
    MIDI-map operations are named steps of their own. It reaches the
    controller only through the host's forwarders (`connectToHost`);
    `offeredRequests` says which of them the controller answers, and the
    strips hide the add button, CHANGE and MAP MIDI otherwise.

    The meters follow the engine's snapshot on a 24 Hz timer while the page is
    active (the host's current page, shown) and has an engine.

    A rebuild recreates every dynamic strip and may run inside a strip's
    callback; handlers copy what they need before they call the session. A
    rebuild that would destroy a strip in the middle of its gesture first
    writes the pending values and closes the gesture's undo step.

    Message thread only; the theme and the session outlive it.
*/
class DesktopMixerWorkspace final : public DesktopWorkspacePage,
                                    private ui::ThemeListener,
                                    private runtime::ProjectSessionListener,
                                    private juce::Timer,
                                    private MixerChannelOperations::Host
{
public:
    using EditKind = ChannelStripEditKind;
    using StripDescriptor = MixerStripDescriptor;
    using Strips = std::vector<std::unique_ptr<DesktopChannelStripComponent>>;
    static constexpr int meterTimerHz = 24;
    static constexpr int commitIntervalMs = 33;

    DesktopMixerWorkspace (ui::ThemeSettings& theme, runtime::ProjectSession& session);
    ~DesktopMixerWorkspace() override;

    /** Which requests the controller answers, asked at every rebuild and refresh; without it
        the page offers those whose function in the host's record is set. */
    std::function<OfferedMixerRequests()> offeredRequests;

    // DesktopWorkspacePage
    void connectToHost (const DesktopWorkspaceHostCallbacks& forwarders) override;
    void setAuditionEngine (audio::PadAuditionEngine* engine) override;
    void setDropdownMenuOverlay (ui::DropdownMenuOverlay* overlay) override;
    void setAutomationPreviewTick (std::optional<std::int64_t> tick) override;
    void setPageActive (bool active) override;

    /** The engine whose meters the page shows, or null (meters drop to zero). */
    void setMeterSource (audio::PadAuditionEngine* engine);
    /** Any source of meters and playhead, or null; it outlives the page or is replaced first. */
    void setMeterSource (MixerMeterSource* source);
    /** Strips show mix automation at this tick; refreshes on a change. */
    void setAutomationPreviewPosition (std::optional<std::int64_t> tick);

    /** Recreates every dynamic strip from the session; the scroll position stays. */
    void rebuildDynamicStrips();
    /** Pushes the session's values, chains, track names and meters into the existing strips;
        while edits are pending only the meters. */
    void refreshStripsFromSession();
    /** Pushes the displayed meters into every strip. */
    void updateMeters();

    //==============================================================================
    // Value edits: pending mixes, written by the coalesced commit.

    domain::PadTrackMixState* pendingPadMix (const domain::PadTrackId& pad);
    domain::MixState* pendingGroupMix (std::uint16_t groupNumber);
    domain::MixState* pendingAudioTrackMix (std::uint64_t trackId);
    domain::MixState* pendingSendMix (int sendIndex);
    domain::MixState& pendingMasterMix();
    /** Stores one strip value into the channel's pending mix (sends clamped to 0..1) and asks
        for the commit; dropped for a channel the session does not know. */
    void setPendingMixValue (const runtime::MixerInsertTarget& channel, EditKind kind, float value);
    void setPendingPadSendLevel (const domain::PadTrackId& pad, bool sendA, float level);
    void requestPendingMixerCommit();
    /** Writes every pending mix: pads, groups, tracks, master, send A, send B. */
    void commitPendingMixerEdits();
    bool hasPendingMixerEdits() const noexcept;

    // Undo framing: the pending values of a step belong to it.
    void beginMixerProjectEdit (const juce::String& name);
    void commitMixerProjectEdit();

    //==============================================================================
    // Named operations.

    MixerChannelOperations& getOperations() noexcept { return operations; }

    void editGroupAutomation (std::uint16_t groupNumber, EditKind kind);
    void editPadAutomation (const domain::PadTrackId& pad, EditKind kind);
    void editAudioTrackAutomation (std::uint64_t trackId, EditKind kind);
    void removeGroupAutomation (std::uint16_t groupNumber, EditKind kind);
    void removePadAutomation (const domain::PadTrackId& pad, EditKind kind);
    void removeAudioTrackAutomation (std::uint64_t trackId, EditKind kind);
    bool isGroupParameterAutomated (std::uint16_t groupNumber, EditKind kind) const;
    bool isPadParameterAutomated (const domain::PadTrackId& pad, EditKind kind) const;
    bool isAudioTrackParameterAutomated (std::uint64_t trackId, EditKind kind) const;

    void mapGroupParameterToMidi (std::uint16_t groupNumber, EditKind kind);
    void mapPadParameterToMidi (const domain::PadTrackId& pad, EditKind kind);
    void mapAudioTrackParameterToMidi (std::uint64_t trackId, EditKind kind);
    void mapMasterParameterToMidi (EditKind kind);
    void mapSendParameterToMidi (int sendIndex, EditKind kind);

    /** "Rename GROUP A PAD 03"; nothing for a blank name or the shown one. */
    void renamePad (const domain::PadTrackId& pad, const juce::String& name);
    /** "Rename AUDIO TRACK DRUMS"; the same rules. */
    void renameAudioTrack (std::uint64_t trackId, const juce::String& name);

    /** A channel's title in undo steps and MIDI labels ("GROUP A", "PAD KICK", "AUDIO 2");
        empty for a channel the session does not know. */
    juce::String channelTitle (const runtime::MixerInsertTarget& channel);

    //==============================================================================
    const Strips& getStrips() const noexcept { return strips; }
    const std::vector<StripDescriptor>& getStripDescriptors() const noexcept { return descriptors; }
    DesktopMixerOutputSection& getOutputSection() noexcept { return outputSection; }
    juce::Viewport& getViewport() noexcept { return viewport; }
    juce::Component& getContent() noexcept { return content; }
    const audio::EngineMeterSnapshot& getDisplayedMeters() const noexcept { return displayedMeters; }
    const std::set<std::uint16_t>& getExpandedGroups() const noexcept { return expandedGroups; }
    bool isMeterTimerRunning() const noexcept { return isTimerRunning(); }

    /** One meter tick: snapshot, ballistics, strips (nothing while inactive). */
    void timerCallback() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void visibilityChanged() override;

private:
    void themeChanged() override;
    void selectionChanged (runtime::ProjectSession&) override;
    void padTrackChanged (runtime::ProjectSession&, domain::PadTrackId) override;
    void projectChanged (runtime::ProjectSession&) override;
    void mixerChanged (runtime::ProjectSession&) override;
    void mixStateChanged (runtime::ProjectSession&) override;
    void insertParameterChanged (runtime::ProjectSession&, runtime::MixerInsertTarget, const std::string&,
                                 int) override;

    // MixerChannelOperations::Host
    const DesktopWorkspaceHostCallbacks& controllerRequests() const override { return controller; }
    void closeEditStep() override;
    void insertChainEdited() override;
    juce::String automationChannelName (const runtime::MixerInsertTarget& channel) override;

    void wireOutputSection();
    void wireStrip (DesktopChannelStripComponent& strip, const StripDescriptor& descriptor);
    void toggleGroupExpanded (std::uint16_t groupNumber);
    void stripGestureStarted (const juce::String& stepName);
    void stripGestureEnded();
    void closeOrphanedGesture();
    void updateMeterTimer();
    bool isMeteringActive() const;
    OfferedMixerRequests currentOfferedRequests() const;
    std::optional<std::int64_t> evaluationTick() const;
    void refreshDynamicStrip (DesktopChannelStripComponent& strip, const StripDescriptor& descriptor,
                              std::optional<std::int64_t> tick);

    ui::ThemeSettings& theme;
    runtime::ProjectSession& session;
    ui::SettingsScrollBarLookAndFeel scrollBarLook;
    juce::Component content;
    juce::Viewport viewport;
    DesktopMixerOutputSection outputSection;
    ui::DropdownMenuOverlay* dropdownOverlay = nullptr;
    /** The host's forwarders to the controller (`connectToHost`); empty until then. */
    DesktopWorkspaceHostCallbacks controller;
    Strips strips;
    std::vector<StripDescriptor> descriptors;
    std::optional<std::int64_t> automationPreviewPosition;
    std::set<std::uint16_t> expandedGroups;
    std::unique_ptr<EngineMixerMeterSource> engineMeters;
    MixerMeterSource* meterSource = nullptr;
    audio::EngineMeterSnapshot displayedMeters;

    bool committingMixerEdits = false;
    std::vector<std::pair<domain::PadTrackId, domain::PadTrackMixState>> pendingPadMixes;
    std::vector<std::pair<std::uint16_t, domain::MixState>> pendingGroupMixes;
    std::vector<std::pair<std::uint64_t, domain::MixState>> pendingAudioTrackMixes;
    std::optional<domain::MixState> pendingMaster;
    std::array<std::optional<domain::MixState>, 2> pendingSendMixes;
    bool commitScheduled = false;

    bool pageActive = false;
    /** A dynamic strip's gesture opened an undo step that its end has not closed yet. */
    bool dynamicGestureOpen = false;
    MixerChannelOperations operations{session, *this};

    JUCE_DECLARE_NON_COPYABLE (DesktopMixerWorkspace)
};

} // namespace qo::desktop
