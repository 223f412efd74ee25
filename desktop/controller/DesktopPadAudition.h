#pragma once

#include "audio/playback/MidiInstrumentEventCallback.h"
#include "audio/voices/PadPlaybackSource.h"
#include "desktop/undo/DesktopEditTransactions.h"
#include "desktop/workspace/Page.h"
#include "domain/MidiInstrumentSource.h"
#include "domain/PadTrackId.h"
#include "project/ProjectAssetRoots.h"
#include "ui/pads/PadRequests.h"

#include <juce_core/juce_core.h>

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace qo::audio
{
class PadAuditionEngine;
}

namespace qo::runtime
{
class ProjectSession;
}

namespace qo::desktop
{

class DesktopMidiOutputs;
class DesktopUndoHistory;

/** The pad instrument slot key of the plug-in host: "pad-instrument:" and the state's shared
    instance id, or the pad's id text when that is empty. */
std::string makePadInstrumentSlotKey (const domain::ExternalPluginInsertState& plugin, const domain::PadTrackId& pad);

/**
    How the controller sounds pads: every pad press and release of the pads
    pages and the MIDI note input arrives here, becomes one engine trigger
    (a sample or a hosted instrument plug-in) or MIDI notes on an external
    instrument's output, and, while the transport records, a hit written into
    the pattern. Held recorded hits keep one sequencer edit open, owned here,
    until the last of them is released.

    Also resolves project audio assets to files against the controller's
    asset roots, read at each call, so a rebuild of the roots takes effect at
    once.

    Message thread only, except `handleMidiInstrumentEvent` (audio thread),
    which only queues the note for the MIDI outputs' sender. Everything given
    to the constructor outlives it.
*/
class DesktopPadAudition final
{
public:
    DesktopPadAudition (runtime::ProjectSession& session, audio::PadAuditionEngine& engine,
                        DesktopEditTransactions& editTransactions, DesktopUndoHistory& undoHistory,
                        DesktopMidiOutputs& midiOutputs, const std::optional<project::ProjectAssetRoots>& assetRoots,
                        std::function<Page()> currentPage);
    ~DesktopPadAudition();

    void handlePadAuditionRequest (const ui::PadAuditionRequest& request);
    /** True when the engine took the trigger or the MIDI notes were sent. */
    bool auditionPadFromRequest (const ui::PadAuditionRequest& request);
    void recordPadAuditionHit (const ui::PadAuditionRequest& request);
    void handlePadChopSliceTrigger (const ui::PadChopSliceTriggerRequest& request);

    /** The MIDI note input pressed a pad with this incoming note (0..127). */
    void holdMidiPad (int note, const domain::PadTrackId& pad, int key);
    /** Releases the pad that the incoming MIDI note holds (released at `releasedAtSeconds` on the
        engine's clock when known). */
    void releaseMidiPadNote (int note, std::optional<double> releasedAtSeconds = std::nullopt);

    bool sendPadMidiInstrumentNotes (const domain::MidiInstrumentSource& source, const ui::PadAuditionRequest& request,
                                     bool press);

    /** Audio thread: the engine's MIDI-instrument note callback. Never waits. */
    void handleMidiInstrumentEvent (const audio::MidiInstrumentEvent& event) noexcept;

    /** What the engine plays for the pad (its stored settings, which its sequenced notes play,
        are built from it with velocity 127, offset 0 and extra value 0): an instrument plug-in
        pad's plug-in and slot key at its pad note + `noteOffset` - 60, an external MIDI
        instrument pad's output (opened ahead of its first note) at `noteOffset`, or a sample
        pad's resolved sample at `noteOffset`; the velocity clamped to 1..127 and given as
        velocity / 127, the extra value as the trigger key. Nothing for a missing or empty pad
        or a sample that cannot be found. */
    std::optional<audio::PadPlaybackSource> buildPadTriggerRequest (const domain::PadTrackId& pad, int velocity,
                                                                    int noteOffset, int extraValue) const;

    /** The file of an asset under the current roots; empty without roots or for an unsafe one. */
    juce::File resolveAsset (const domain::AudioAssetReference& asset) const;
    std::function<juce::File (const domain::AudioSampleSource&)> audioAssetResolver() const;

    /** A project operation replaced or wrote the project: the held recorded hits and their edit
        are gone (the flows drop every open edit). */
    void resetHeldState();

    int getRecordHoldCount() const noexcept { return recordHoldCount; }
    /** The verb of the sequencer step being written ("Record" while a hit is written). */
    const juce::String& getSequencerEditVerb() const noexcept { return sequencerEditVerb; }

private:
    struct HeldMidiPad
    {
        domain::PadTrackId pad;
        bool held = false;
        int key = 0;
    };

    bool bracketsRecording() const;
    static int toneCount (const ui::PadAuditionRequest& request) noexcept;
    static int toneOffset (const ui::PadAuditionRequest& request, int tone) noexcept;

    runtime::ProjectSession& session;
    audio::PadAuditionEngine& engine;
    DesktopEditTransactions& editTransactions;
    DesktopUndoHistory& undoHistory;
    DesktopMidiOutputs& midiOutputs;
    const std::optional<project::ProjectAssetRoots>& assetRoots;
    std::function<Page()> currentPage;

    std::map<std::pair<std::string, int>, std::vector<int>> heldMidiInstrumentNotes;
    std::array<HeldMidiPad, 128> heldMidiPads;
    int recordHoldCount = 0;
    DesktopEditTransactions::OwnerId recordEditOwner = 0;
    juce::String sequencerEditVerb;
};

} // namespace qo::desktop
