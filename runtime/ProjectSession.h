#pragma once

#include "audio/engine/PadAuditionEngine.h"
#include "audio/mixer/EngineMixState.h"
#include "domain/AudioSampleSource.h"
#include "domain/MixState.h"
#include "domain/PadGroup.h"
#include "domain/PadTrack.h"
#include "domain/PadTrackId.h"
#include "domain/PlaybackTarget.h"
#include "domain/Project.h"
#include "domain/ThreadContract.h"
#include "project/AudioAssetImport.h"
#include "project/ProjectOperationOutcome.h"
#include "runtime/AudioTrackDuplicateResult.h"
#include "runtime/AutomationEvaluation.h"
#include "runtime/HeldRecordHit.h"
#include "runtime/MixerInsertTarget.h"
#include "runtime/PadSampleJobRecords.h"
#include "runtime/ProjectSessionListener.h"
#include "runtime/SequencerStateText.h"
#include "runtime/SessionJobPool.h"
#include "runtime/SessionListenerList.h"
#include "runtime/TimelineAudioClipResults.h"
#include "runtime/extraction/TimelineAudioMidiExtractionRecords.h"
#include "runtime/render/TimelineRenderRecords.h"
#include "sequencer/SequencerArrangement.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

/*
    The one owner of the open project. Every edit that a page, the controller
    or an AI tool makes goes through one of its operations, which validates,
    changes the document, marks it dirty, raises the model generation and
    tells the listeners, in that order and before it returns. A refused input
    changes nothing and tells nobody.

        qo::runtime::ProjectSession session (qo::domain::makeNewProjectWithEightGroups());
        session.addListener (this);
        if (session.setGroupMix (1, mix)) ... applied ...
        session.removeListener (this);

    Beside the document the session holds what a project file does not: the
    selection, the transport and record state, the package location and a
    private working folder for assets of a project not saved yet, the last
    project operation's outcome, the send-return mixes and the one-thread pool
    for background sample jobs.

    Message thread only: the session is built there, and every operation that
    changes something, and every lookup that hands out something to change,
    checks in debug builds that it runs on the thread that built it. Background
    jobs reach the session only by posting to the message thread through the shared
    alive flag, so a completion that arrives after the session died does
    nothing. Neither copyable nor movable.
*/
namespace qo::runtime
{

/** Orders pad ids by their text, the id's identity. */
struct PadTrackIdLess
{
    bool operator() (const domain::PadTrackId& a, const domain::PadTrackId& b) const noexcept
    {
        return a.text() < b.text();
    }
};

class ProjectSession
{
public:
    using Listener = ProjectSessionListener;

    /** The numeric values are reported to the AI tools. */
    enum class TransportState : std::int32_t
    {
        stopped = 0,
        playing = 1,
        recordArmed = 2,
        recording = 3
    };

    /** "stopped", "playing", "recording_armed" or "recording". */
    static const char* transportStateName (TransportState state) noexcept;

    /** Message thread. Takes the project as it is; no listener is called. */
    explicit ProjectSession (domain::Project initialProject);

    /** Message thread. Clears the alive flag first, then stops the job pool (interrupting the
        running job); the working folder stays on disk unless it is empty. No listener is
        called. */
    ~ProjectSession();

    ProjectSession (const ProjectSession&) = delete;
    ProjectSession& operator= (const ProjectSession&) = delete;

    //==============================================================================
    // Listeners (message thread)

    void addListener (Listener* listener);
    /** Safe inside a callback: the listener is not called again in that round. */
    void removeListener (Listener* listener);

    //==============================================================================
    // Selection (message thread). Never marks the project dirty or raises a counter.

    /** False for an unknown group or one without pads. Keeps the selected pad when it
        belongs to the group, else selects the group's first pad. */
    bool selectGroup (std::uint16_t groupId);
    /** False for a pad no group holds. */
    bool selectPadTrack (const domain::PadTrackId& padTrackId);
    const std::uint16_t& getSelectedGroupIndex() const noexcept { return selectedGroupId; }
    const domain::PadTrackId& getSelectedPadTrackId() const noexcept { return selectedPadTrackId; }
    domain::PadGroup* findSelectedGroup();
    domain::PadGroup* findGroup (std::uint16_t groupId);
    const domain::PadGroup* findGroup (std::uint16_t groupId) const;

    //==============================================================================
    // Pad lookups (message thread). Pads are found by the text of their id.

    domain::PadTrack* findPadTrack (const domain::PadTrackId& padTrackId);
    const domain::PadTrack* findPadTrack (const domain::PadTrackId& padTrackId) const;
    domain::PadGroup* findGroupOfPadTrack (const domain::PadTrackId& padTrackId);
    /** The id of the group holding the pad; 0 when none does. */
    std::uint16_t getGroupIndexOfPadTrack (const domain::PadTrackId& padTrackId) const;
    /** Null when the selected id names no pad. */
    domain::PadTrack* findSelectedPadTrack();
    domain::AudioTrack* findAudioTrack (std::uint64_t audioTrackId);

    /** Marks the project dirty, raises the model generation and announces the pad. */
    void markPadTrackChanged (const domain::PadTrackId& padTrackId);
    /** Announces the pad without marking anything (a job started or finished on it). */
    void broadcastPadTrackChanged (const domain::PadTrackId& padTrackId);

    //==============================================================================
    // Read access (message thread)

    /** For reading; edits go through the session's operations. */
    const domain::Project& getProject() const noexcept { return project; }
    std::string getProjectName() const { return project.projectName(); }
    const juce::File& getProjectLocation() const noexcept { return projectLocation; }
    /** True while the location names an existing folder; a deleted package counts as none. */
    bool hasProjectLocation() const;
    juce::File getSessionDirectory() const { return sessionDirectory; }
    domain::PlaybackTarget getActivePlaybackTarget() const noexcept { return project.activePlaybackTarget(); }
    std::int32_t getModelGeneration() const noexcept { return modelGeneration; }
    std::int32_t getSampleGeneration() const noexcept { return sampleGeneration; }
    bool hasUnsavedChanges() const noexcept { return dirty; }
    bool isProjectOperationInProgress() const noexcept { return operationInProgress; }
    TransportState getTransportState() const noexcept { return transportState; }
    const project::ProjectOperationOutcome& getLastOperationOutcome() const noexcept { return lastOperationOutcome; }
    const std::vector<HeldRecordHit>& getHeldRecordHits() const noexcept { return heldRecordHits; }

    const project::AudioAssetImportOptions& getAudioImportOptions() const noexcept { return audioImportOptions; }
    /** No callback, no counter, no dirty flag. */
    void setAudioImportOptions (const project::AudioAssetImportOptions& options);

    /** The folder asset references resolve against: the package while it exists, else the
        working folder. */
    juce::File getAssetRootDirectory() const;

    //==============================================================================
    // Engine mix state (message thread)

    /** Rebuilds the whole record from the project and the session's send returns; with a
        tick every automation lane is evaluated at max(0, tick) / 96 beats. The caller keeps
        the record (it is large) and publishes it to the engine. */
    void applyAutomationToEngine (audio::EngineMixState& state, std::optional<std::int64_t> tick = std::nullopt) const;
    void applyAutomationToEngineAtTick (audio::EngineMixState& state, std::int64_t tick) const;

    //==============================================================================
    // Offline renders into temporary WAV files that belong to the caller
    // (ProjectSessionTimelineRenders.cpp, ProjectSessionPadRenders.cpp). Each builds a private
    // engine of its own and leaves the live engine, the project and the song untouched; none
    // throws: a failure is a result with its sentence in `error`.

    /** Message thread. The selection's range of the song through a private copy of the live
        engine's song, at the live engine's rate: "bounces/timeline-bounce.wav" (then "(2)" and so
        on) in the working folder, 2 channels of 32-bit float, labelled "BOUNCE". Logs one
        "QO Studio bounce: " line. */
    TimelineAudioClipRenderResult
    renderTimelineBounceToTemporaryFile (const audio::PadAuditionEngine& liveEngine,
                                         const TimelineBounceRenderRequest& request) const;

    /** Message thread: fills in what an export reads besides its range, rate and selection (the
        live engine's sequencer state and plug-in host, a copy of the project, the send returns and
        the folders), so that it can run anywhere later. */
    void captureTimelineExportSources (TimelineExportRenderRequest& request,
                                       const audio::PadAuditionEngine& liveEngine) const;

    /** Any thread (a render thread, or the message thread for an AI tool): one file of a song
        render, "renders/timeline-render.wav" in the captured working folder, past the range until
        the sound died away when `includeTail` is set. Reads its request only, never this session.
        Logs one "QO Studio render export: " line. */
    TimelineExportRenderResult renderTimelineExportToTemporaryFile (const TimelineExportRenderRequest& request) const;

    /** Message thread. The pad as it sounds when played (its sample, mix level and pan, inserts and
        the live effect rack), labelled after its sample ("<name> RENDER"). */
    TimelineAudioClipRenderResult renderPadToTemporaryFile (const audio::PadAuditionEngine& liveEngine,
                                                            const domain::PadTrackId& padTrackId) const;

    /** Message thread. The source range one song audio clip plays, reversed when the clip is; its
        gain, pan and fades are not applied. Labelled with the clip's name. */
    TimelineAudioClipRenderResult renderTimelineAudioClipToTemporaryFile (const audio::PadAuditionEngine& liveEngine,
                                                                          std::uint64_t audioClipId) const;
    /** Message thread. What `renderTimelineAudioClipSource` needs to render the clip later on any
        thread: the clip as it is now and its source file, or why it cannot be rendered. */
    TimelineAudioClipRenderSource captureTimelineAudioClipRenderSource (const audio::PadAuditionEngine& liveEngine,
                                                                        std::uint64_t audioClipId) const;
    /** Any thread: the render of a captured clip; reads its source only, never a session. */
    static TimelineAudioClipRenderResult renderTimelineAudioClipSource (const TimelineAudioClipRenderSource& source);

    //==============================================================================
    // Background jobs

    /**
        Message thread. Runs `work` on the job pool; when it returns, `completion` is posted to
        the message thread and runs there only if this session still lives. `work` must poll
        its `shouldExit` argument: it turns true when the session is destroyed. The job carries
        the name while it runs.
    */
    void queueBackgroundJob (SessionJobPool::Work work, std::function<void (ProjectSession&)> completion,
                             const juce::String& jobName = "Session job");

    //==============================================================================
    // Project operations (message thread; ProjectSessionOperations.cpp). Each returns a copy
    // of the outcome the session keeps.

    /** Admits one operation at a time: false, with an "operation-in-progress" outcome, while
        another runs (for instance when called from a listener of the running one). */
    bool beginProjectOperation (const std::string& operationName);
    void finishProjectOperation (project::ProjectOperationOutcome outcome);

    project::ProjectOperationOutcome newProject (domain::Project newDocument, audio::PadAuditionEngine* engine);
    /** A package folder opens in place; anything else is imported into the project library
        first. A failure changes nothing but the last outcome. */
    project::ProjectOperationOutcome loadProject (const juce::File& path, audio::PadAuditionEngine* engine);
    /** Save as under the project's name when there is no package (or it was deleted). */
    project::ProjectOperationOutcome saveProject (audio::PadAuditionEngine* engine);
    project::ProjectOperationOutcome saveProjectAs (const juce::String& name, audio::PadAuditionEngine* engine);
    /** Archives the package as stored on disk; unsaved changes are not in it. */
    project::ProjectOperationOutcome exportProject (const juce::File& destination);

    /** The common tail of new and load: installs the project with a new working folder (the
        previous one stays on disk unless it is empty), resets selection, send returns and job
        bookkeeping and tells everyone. */
    void adoptProject (domain::Project newDocument, juce::File location, bool markDirty);

    /** Puts back an earlier state of the whole project (undo). False, with nothing changed,
        when the engine refuses the sequencer state; an empty text resets the engine. */
    bool restoreProjectSnapshot (domain::Project snapshot, const std::string& sequencerStateJson,
                                 audio::PadAuditionEngine& engine);

    //==============================================================================
    // Transport, tempo and playback target (message thread; ProjectSessionTransport.cpp).
    // The transport operations only keep the session's state; the controller moves the
    // engine. They never mark the project dirty or raise a counter.

    void startTransport();
    void stopTransport();
    /** `stopTransport`, the engine's release of every voice, then always
        `transportHardStopped`. */
    void hardStopTransport (audio::PadAuditionEngine* engine);
    /** Arms, starts, ends or disarms recording depending on the state. */
    void toggleRecord();

    /** The project ends with the engine's tempo (the engine clamps to 30..320 BPM); audio
        clips that do not hold their tempo keep their length in seconds. */
    bool setTempo (audio::PadAuditionEngine& engine, double bpm);
    /** Only 3/4, 4/4, 5/4, 6/8 and 7/8. */
    bool setTimeSignature (audio::PadAuditionEngine& engine, int numerator, int denominator);
    /** Never refuses; the engine is not told. */
    bool setActivePlaybackTarget (domain::PlaybackTarget target);

    /** Gives every clip without hold-tempo the length in ticks of its source at `bpm`.
        True when some clip changed. */
    static bool retimeAudioClipsForTempo (sequencer::SequencerArrangement& arrangement, double bpm);

    //==============================================================================
    // Sequencer commits (message thread; ProjectSessionSequencer.cpp). The engine's stores
    // hold the working state; the project's sequencer text follows them at every commit.

    /** Optionally brings the song's sequence blocks in line with their sequences (replaying
        the song when that changed them and the song is the target), then stores the engine's
        state in the project, records the change and announces `sequencerStateChanged`. */
    void commitSequencerEdit (audio::PadAuditionEngine& engine, bool refreshArrangement);
    /** The engine's sequencer state changed and its owner commits it later, once: the change
        counts now (model generation, unsaved changes) while the project's text and the
        listeners wait for that commit. For changes made many times a second (a MIDI recording
        growing its clips with the playhead): a commit writes the whole state, which takes tens
        of milliseconds for a large song. Whatever writes the project (a save) or keeps the
        state (an undo step) reads the engine, so nothing is lost in between. */
    void recordDeferredSequencerEdit();
    /** With a sequence target that exists, lays the pattern back to back over it for the
        pattern's group; true when that changed the sequence. */
    bool assignPatternToActiveSequence (audio::PadAuditionEngine& engine, std::uint64_t patternId);

    /** False when the pattern had no phrase of that pad (or the pattern or pad is unknown). */
    bool clearPadPhrase (audio::PadAuditionEngine& engine, std::uint64_t patternId, int globalPadIndex);
    /** Keeps the pattern's settings; false for an unknown pattern. */
    bool clearPatternEvents (audio::PadAuditionEngine& engine, std::uint64_t patternId);
    /** Removes the pattern from the song, every sequence and the store; false when unknown. */
    bool deletePattern (audio::PadAuditionEngine& engine, std::uint64_t patternId);

    //==============================================================================
    // Mix states and send returns (message thread; ProjectSessionMix.cpp). The first four
    // setters apply (and announce) even unchanged values.

    bool setAudioTrackMix (std::uint64_t audioTrackId, const domain::MixState& mix);
    bool setGroupMix (std::uint16_t groupId, const domain::MixState& mix);
    bool setPadTrackMix (const domain::PadTrackId& padTrackId, const domain::PadTrackMixState& mix);
    bool setMasterMix (const domain::MixState& mix);
    /** Index 0 send A, 1 send B. No range check (the return's level may exceed 12 dB), but
        every value must be finite; an unchanged record is refused. */
    bool setSendReturnMix (std::int32_t index, const domain::MixState& mix);
    /** Index 1 is send B; any other index gives send A. */
    const domain::MixState& getSendReturnMix (std::int32_t index) const noexcept;

    void notifyMixStateChanged();
    void notifyInsertParameterChanged (const MixerInsertTarget& target, const std::string& insertId,
                                       int parameterIndex);
    void notifyInsertChainChanged();
    /** Posts `mixerChanged` to the message thread; dropped when the session dies first. */
    void notifyMixerChangedAsync();

    //==============================================================================
    // Insert chains (message thread; ProjectSessionInserts.cpp)
    // A chain edit either lands whole or is refused with nothing changed and nobody told.
    // Every structural edit ends in `setInsertChain`, which keeps the project within
    // `domain::maxActiveInsertEffects` active (not bypassed) inserts over all its chains.

    /** The chain of the pad, group, track, send or master the target names; null for a missing
        channel or an unknown kind. Read only: edits go through the operations below. */
    const domain::InsertChain* findInsertChain (const MixerInsertTarget& target) const;

    /** Refused for an invalid chain, a missing channel, or when the project would hold more
        than 32 active inserts afterwards (so a project loaded over the limit accepts only edits
        that bring it back within). Lanes of inserts no longer in a pad, group or track chain
        are dropped. Announces a pad as `padTrackChanged`, `mixerChanged`, `insertChainChanged`;
        a group or track as `mixerChanged`, `insertChainChanged`; a send or the master as
        `mixerChanged` alone. */
    bool setInsertChain (const MixerInsertTarget& target, domain::InsertChain chain);
    bool setAudioTrackInsertChain (std::uint64_t audioTrackId, domain::InsertChain chain);
    bool setPadTrackInsertChain (const domain::PadTrackId& padTrackId, domain::InsertChain chain);

    /** Appends a new active insert with a fresh id; on success it is the chain's last entry.
        Only the 16 offered effect types; the plug-in must be complete (its sharedInstanceId is
        kept as given). */
    bool addInsertEffect (const MixerInsertTarget& target, domain::InsertEffectType type);
    bool addExternalPluginInsert (const MixerInsertTarget& target, domain::ExternalPluginInsertState plugin);

    /** Copies the first insert with the id into another channel at `index` (the destination's
        length appends), with a fresh id and, for a plug-in, a fresh sharedInstanceId; bypass,
        parameters and plug-in state as they are. Never into the source's own chain. */
    bool duplicateInsert (const MixerInsertTarget& source, const std::string& insertId,
                          const MixerInsertTarget& destination, std::int32_t index);
    /** Moves the insert so that it lands before the entry now at `destinationIndex` (the
        length moves it to the end); refused when that would not move it. */
    bool reorderInsert (const MixerInsertTarget& target, const std::string& insertId, std::int32_t destinationIndex);
    /** Removes every insert with the id; false when there is none. */
    bool removeInsert (const MixerInsertTarget& target, const std::string& insertId);
    /** Puts a new active insert, with a fresh id (and a fresh sharedInstanceId for a plug-in),
        in the place of the first insert with the id; the replaced insert's lanes go with it. */
    bool replaceInsert (const MixerInsertTarget& target, const std::string& insertId, domain::InsertEffectType type);
    bool replaceExternalPluginInsert (const MixerInsertTarget& target, const std::string& insertId,
                                      domain::ExternalPluginInsertState plugin);
    /** True without any change when the insert already has the state; turning an insert on
        may be refused by the active-insert limit. */
    bool setInsertBypassed (const MixerInsertTarget& target, const std::string& insertId, bool bypassed);
    /** Index 0..4; the value is clamped to 0..1 and refused (like a NaN) when within 0.0001 of
        the stored one. Announces `insertParameterChanged` only. */
    bool setInsertParameter (const MixerInsertTarget& target, const std::string& insertId, std::uint32_t parameterIndex,
                             float value);
    /** Stores the plug-in host's current description and state of the first plug-in insert
        with the id, keeping its id, bypass and place; applies and announces even unchanged
        states. */
    bool updateExternalPluginInsertState (const MixerInsertTarget& target, const std::string& insertId,
                                          domain::ExternalPluginInsertState plugin);

    //==============================================================================
    // MIDI mappings (message thread; ProjectSessionMidiMappings.cpp)
    // The list never holds an invalid mapping, nor two for one source or one parameter.
    // Its order is the order of learning.

    const domain::MidiMappingList& getMidiMappings() const noexcept { return project.midiMappings(); }
    /** Refused when invalid; otherwise displaces every mapping of the same source or an equal
        parameter (labels ignored) and appends the new one. Announces `projectChanged`. */
    bool setMidiMapping (domain::MidiMapping mapping);
    /** Always true: keeps the valid mappings in order, a later one displacing earlier kept
        ones that clash with it. Applied and announced even for an empty or unchanged list. */
    bool replaceMidiMappings (domain::MidiMappingList mappings);
    /** Removes every mapping of an equal parameter; false when there was none. */
    bool removeMidiMapping (const domain::MidiMappedParameter& parameter);

    //==============================================================================
    // Automation lanes and evaluation (message thread; ProjectSessionAutomation.cpp)
    // Lanes live with their pad, group or track; the sends and the master have none. A song
    // position is a tick, read as the beat max(0, tick) / 96. Setting or removing a lane marks
    // the project dirty, raises the model generation and announces `insertChainChanged` only.

    /** The channel's lanes; null when the channel does not exist. Read only: edits go
        through the setters below. */
    const domain::AutomationLaneList* findAudioTrackAutomation (std::uint64_t audioTrackId) const;
    const domain::AutomationLaneList* findGroupAutomation (std::uint16_t groupId) const;
    const domain::AutomationLaneList* findPadTrackAutomation (const domain::PadTrackId& padTrackId) const;

    /** What the channel can automate, built from its current insert chain (a pad adds its
        pad parameters); empty when the channel does not exist. */
    domain::AutomationParameterList getAudioTrackAutomationParameters (std::uint64_t audioTrackId) const;
    domain::AutomationParameterList getGroupAutomationParameters (std::uint16_t groupId) const;
    domain::AutomationParameterList getPadTrackAutomationParameters (const domain::PadTrackId& padTrackId) const;

    /** The lane's value at the tick in the parameter's own unit, no range applied; empty when
        the channel does not exist or has no enabled lane with points for the parameter. */
    std::optional<double> getAudioTrackAutomationValue (std::uint64_t audioTrackId, std::string_view parameterId,
                                                        std::int64_t tick) const;
    std::optional<double> getGroupAutomationValue (std::uint16_t groupId, std::string_view parameterId,
                                                   std::int64_t tick) const;
    std::optional<double> getPadTrackAutomationValue (const domain::PadTrackId& padTrackId,
                                                      std::string_view parameterId, std::int64_t tick) const;

    /** Replaces the channel's lane of the same parameter, or appends it. Refused for a missing
        channel, a parameter the channel does not offer ("pad." ids exist on pads only) and a
        lane with an empty id or a negative or non-finite point. The stored points are sorted,
        points within 1e-9 beats merged (the later wins) and values clamped to the
        parameter's range. */
    bool setAudioTrackAutomationLane (std::uint64_t audioTrackId, domain::AutomationLane lane);
    bool setGroupAutomationLane (std::uint16_t groupId, domain::AutomationLane lane);
    bool setPadTrackAutomationLane (const domain::PadTrackId& padTrackId, domain::AutomationLane lane);

    /** False for a missing channel or when it has no lane of the parameter. */
    bool removeAudioTrackAutomationLane (std::uint64_t audioTrackId, std::string_view parameterId);
    bool removeGroupAutomationLane (std::uint16_t groupId, std::string_view parameterId);
    bool removePadTrackAutomationLane (const domain::PadTrackId& padTrackId, std::string_view parameterId);

    /** The channel's mix (a pad's without its route) with its "mix." lanes applied at the
        tick, as the mixer shows it while the song plays; the stored mix is not changed. Empty
        when the channel does not exist. */
    std::optional<domain::MixState> audioTrackMixAtTick (std::uint64_t audioTrackId, std::int64_t tick) const;
    std::optional<domain::MixState> groupMixAtTick (std::uint16_t groupId, std::int64_t tick) const;
    std::optional<domain::MixState> padTrackMixAtTick (const domain::PadTrackId& padTrackId, std::int64_t tick) const;

    //==============================================================================
    // Instrument plug-ins and shared instrument instances (message thread; ProjectSessionInstruments.cpp)
    // Pads and tracks whose plug-in states share an instance key (the sharedInstanceId, else
    // the identifier) play through one plug-in instance. A state assigned to a pad or a track
    // without a sharedInstanceId gets a new one, and its padNoteMidi is clamped into 36..96.

    /** Refused for a missing or non-instrument track or an incomplete state. The track takes
        the plug-in's name; then projectChanged, mixerChanged. */
    bool setAudioTrackInstrumentPlugin (std::uint64_t audioTrackId, domain::ExternalPluginInsertState plugin);
    /** Stores the plug-in host's current state into a track that already has a plug-in; the
        track keeps its name. Unchanged states are stored and announced all the same. */
    bool updateAudioTrackInstrumentPluginState (std::uint64_t audioTrackId, domain::ExternalPluginInsertState plugin);
    /** Refused for a missing pad or an incomplete state. Drops the pad's kept sample undo. */
    bool setPadInstrumentPlugin (const domain::PadTrackId& padTrackId, domain::ExternalPluginInsertState plugin);
    /** Puts exactly this sample on the pad (undo of pad snapshots); drops the kept sample undo. */
    bool setPadAudioSampleSource (const domain::PadTrackId& padTrackId, domain::AudioSampleSource source);
    /** One state per instance key, from its first user: pads in project order, then
        instrument tracks. */
    std::vector<domain::ExternalPluginInsertState> getSharedInstrumentInstances() const;
    /** Assigns the listed instance of that key to an instrument track. */
    bool setAudioTrackSharedInstrument (std::uint64_t audioTrackId, const std::string& instanceKey);
    /** Takes the instrument off every pad and track using the instance; how many changed. */
    int removeSharedInstrumentInstance (const std::string& instanceKey);
    /** Refused for a missing or non-instrument track and for the id already stored. */
    bool setInstrumentTrackMidiInputSource (std::uint64_t audioTrackId, const std::string& midiInputSourceId);

    //==============================================================================
    // Audio and instrument tracks (message thread; ProjectSessionTracks.cpp)
    // A track's timeline content (audio lanes routed to its id, MIDI clips of its id) lives in
    // the engine's arrangement; operations that change it store the engine's sequencer state
    // in the project and announce sequencerStateChanged first.

    /** Inserts a new audio track "AUDIO <id>" with one empty lane after the track
        `afterAudioTrackId`, or at the end for 0. `newAudioTrackId` is 0 unless it succeeds. */
    bool addAudioTrack (audio::PadAuditionEngine& engine, std::uint64_t afterAudioTrackId,
                        std::uint64_t& newAudioTrackId, domain::AudioTrackChannelMode channelMode);
    bool appendAudioTrack (audio::PadAuditionEngine& engine, std::uint64_t& newAudioTrackId,
                           domain::AudioTrackChannelMode channelMode);
    /** Appends "INSTRUMENT <id>" without a plug-in; the arrangement is not touched. */
    bool addInstrumentTrack (audio::PadAuditionEngine& engine, std::uint64_t& newAudioTrackId);
    /** Removes the track with its lanes, audio clips and MIDI clips. */
    bool removeAudioTrack (audio::PadAuditionEngine& engine, std::uint64_t audioTrackId);
    /** Copies a track after itself: inserts under new ids, automation following them, lanes,
        clips and the instrument, which both tracks then share. All or nothing. */
    AudioTrackDuplicateResult duplicateAudioTrack (audio::PadAuditionEngine& engine, std::uint64_t sourceAudioTrackId);
    /** Stores the name trimmed of white space; refused when that is empty or unchanged. */
    bool renameAudioTrack (std::uint64_t audioTrackId, const juce::String& name);
    /** Refused for a missing track or an unchanged colour. */
    bool setAudioTrackColour (std::uint64_t audioTrackId, domain::TrackColour colour);
    /** Refused for a missing group or an unchanged colour. */
    bool setGroupColour (std::uint16_t groupId, domain::TrackColour colour);

    //==============================================================================
    // Pad edits (message thread; ProjectSessionPadEdits.cpp)
    // Each returns true when applied and false when refused; a refusal changes nothing and
    // announces nothing. An applied edit marks the pad (`markPadTrackChanged`). The sample
    // settings need a pad holding a sample and keep the pad's kept sample (one-step sample
    // undo); the source operations discard it. ProjectSessionPadSettings.cpp.

    /** All five values in 0..1 and attack + decay + release <= 1; equal values: true, unmarked. */
    bool setPadAdsr (const domain::PadTrackId& padTrackId, const domain::AdsrEnvelope& envelope);
    /** 0 <= start < end <= 1; the stored loop is fitted into the new region. Equal: true, unmarked. */
    bool setPadRegion (const domain::PadTrackId& padTrackId, const domain::SampleRegion& region);
    /** The loop is fitted into the region first, then checked; an active loop makes the pad gate. */
    bool setPadLoop (const domain::PadTrackId& padTrackId, const domain::SampleLoopSettings& loop);
    /** oneShot is refused while the loop is active. Equal: true, unmarked. */
    bool setPadTriggerMode (const domain::PadTrackId& padTrackId, domain::SampleTriggerMode mode);
    /** Not clamped. Refused only for a missing pad; a pad without a sample reads as pitch 0 and
        is marked without storing anything. Equal: true, unmarked. */
    bool setPadPitch (const domain::PadTrackId& padTrackId, std::int32_t semitones);
    bool setPadReverse (const domain::PadTrackId& padTrackId, bool reverse);
    /** Clamped into 0..32 (0: none). */
    bool setPadMuteGroup (const domain::PadTrackId& padTrackId, std::int32_t muteGroup);
    /** maxVoices 1..64 and a present choke group 1..16. */
    bool setPadVoice (const domain::PadTrackId& padTrackId, const domain::SampleVoiceSettings& voice);
    /** marlRate clamped into 30..200, the other MARL values into 0..99. */
    bool setPadCharacter (const domain::PadTrackId& padTrackId, const domain::SampleCharacterSettings& character);
    /** Refused unless the chop is valid (`qo::domain::SampleChop::isValid`). */
    bool setPadChop (const domain::PadTrackId& padTrackId, const domain::SampleChop& chop);
    /** Moves cue `cueIndex` (0-based; the first cue never moves) to `position`, kept one sample
        from its neighbours. */
    bool movePadChopCue (const domain::PadTrackId& padTrackId, std::int32_t cueIndex, double position);
    /** Appends a cue after the last one; refused with no cue, 64 cues or too close a position. */
    bool addPadChopCue (const domain::PadTrackId& padTrackId, double position);
    /** A chop without cues becomes one manual cue at 0; one with cues: true, unmarked. */
    bool ensurePadChop (const domain::PadTrackId& padTrackId);

    // ProjectSessionPadEdits.cpp

    /** For an instrument-plug-in pad and a complete state: an empty sharedInstanceId gets a
        new one, padNoteMidi is clamped into 36..96, and the state replaces the pad's. */
    bool setPadInstrumentNote (const domain::PadTrackId& padTrackId, domain::ExternalPluginInsertState state);
    /** For a MIDI-instrument pad: root note clamped into 36..96, latency into 0..100 ms. */
    bool setPadMidiInstrument (const domain::PadTrackId& padTrackId, domain::MidiInstrumentSource midiInstrument);
    /** Stores the source normalised (a MIDI part clamped as above); discards the kept sample. */
    bool setPadSource (const domain::PadTrackId& padTrackId, domain::PadTrackSource source);
    /** Empties the source (an automatically named pad becomes "EMPTY"); discards the kept sample. */
    bool clearPadSource (const domain::PadTrackId& padTrackId);
    /** `clearPadSource` plus the default mix and an empty insert chain. */
    bool clearPad (const domain::PadTrackId& padTrackId);
    /** Trims white space at both ends; an empty result is refused, the current name is true
        unmarked; otherwise the name becomes custom. */
    bool renamePad (const domain::PadTrackId& padTrackId, const juce::String& name);
    /** False also when all four bytes equal the current colour. */
    bool setPadTrackColour (const domain::PadTrackId& padTrackId, const domain::TrackColour& colour);
    /** The selected pad's pitch moved by `semitoneDelta`, clamped into -24..24. */
    bool nudgeSelectedPadPitch (std::int32_t semitoneDelta);

    /**
        Copies the source pad's source and insert chain (with new insert ids) onto the target
        pad; the target's mix, name and colour stay. Both expected generations must equal the
        current model generation, so a drag or tool call based on a stale view is refused.
        Either the whole copy lands (the pads marked, `mixerChanged`, the target selected) or
        nothing changes. Copying onto a pad that already holds the same source, with both
        chains empty, only selects the target.
    */
    bool copyPadSource (const domain::PadTrackId& sourcePadTrackId, const domain::PadTrackId& targetPadTrackId,
                        std::int32_t expectedSourceGeneration, std::int32_t expectedTargetGeneration);

    //==============================================================================
    // Pad audio import and sample-job bookkeeping (message thread; ProjectSessionPadAudio.cpp)
    /** Imports the file as a managed asset copy and makes it the pad's sample, resetting the
        pad's mix to the default and emptying its insert chain; selects the pad. On failure
        only the result's message says why and nothing changed. With keepReplacedAssetFile
        false the replaced sample's file is deleted when nothing needs it any more. */
    PadSampleReplacementResult loadAudioFileIntoPad (const domain::PadTrackId& padTrackId, const juce::File& file,
                                                     audio::PadAuditionEngine* engine, const juce::String& displayName,
                                                     bool keepReplacedAssetFile);
    /** True from the moment a sample job is queued for the pad until its completion ran. */
    bool isPadSampleJobRunning (const domain::PadTrackId& padTrackId) const;
    /** True while the pad keeps the sample it had before its last sample operation. */
    bool hasPadSampleUndo (const domain::PadTrackId& padTrackId) const;
    /** Drops the pad's kept sample, deleting its file when nothing needs it any more. */
    void discardPadSampleUndo (const domain::PadTrackId& padTrackId);

    /** Answers whether the owner of the undo history still names an asset (in a snapshot it
        could put back), so its file must stay. */
    using AssetStillNeededQuery = std::function<bool (const domain::AudioAssetReference& asset)>;
    /** Message thread. Installs the question the session asks before it deletes the file of a
        replaced sample; an empty function removes it. The undo history's owner installs it for
        as long as it lives. */
    void setAssetStillNeededQuery (AssetStillNeededQuery query)
    {
        QO_ASSERT_OWNER_THREAD (ownerThread);
        assetStillNeeded = std::move (query);
    }
    /** Puts the kept sample back (one step only): true once, then false. */
    bool restorePadSampleUndo (const domain::PadTrackId& padTrackId, audio::PadAuditionEngine* engine);
    /** Raised by every applied sample replacement and restore. */
    std::int32_t getPadSampleEditSerial() const noexcept { return padSampleEditSerial; }

    //==============================================================================
    // Pad sample jobs: analyse, normalise and sample analysis (ProjectSessionSampleJobs.cpp)
    /** 0 job started, 1 pad busy, 2 not eligible. The callback runs at most once, on the
        message thread, and never after the session is gone. */
    PadAnalyzeOutcome requestPadSampleAnalyze (const domain::PadTrackId& padTrackId,
                                               std::function<void (PadAnalyzeCompletion)> callback);
    /** 0 job started, 1 empty region, 2 pad busy, 3 not eligible. */
    PadNormalizeOutcome requestPadSampleNormalize (const domain::PadTrackId& padTrackId,
                                                   audio::PadAuditionEngine* engine,
                                                   std::function<void (PadNormalizeCompletion)> callback);
    /** True when the pad changed; a valid analysis on a pad with a sample only. */
    bool setPadSampleAnalysis (const domain::PadTrackId& padTrackId, const domain::AudioSampleAnalysis& analysis);
    /** 20..320 BPM, stored to a tenth with full confidence; the key is kept. */
    bool setPadSampleBpm (const domain::PadTrackId& padTrackId, double bpm);

    //==============================================================================
    // Pad sample jobs: truncate, remove, stretch, snap and resample (ProjectSessionRegionJobs.cpp)
    // Each request answers at once; only status 0 queues a job, whose callback then runs at
    // most once, on the message thread, after the project was changed (or not), and never
    // after the session is gone. Another status destroys the callback uncalled.

    /** Keeps only the sample's region. 0 job started, 1 the region is already the whole
        sample, 2 pad busy, 3 not eligible (checked first, the file included). */
    PadTruncateOutcome requestPadSampleTruncate (const domain::PadTrackId& padTrackId, audio::PadAuditionEngine* engine,
                                                 std::function<void (PadTruncateCompletion)> callback);
    /** Cuts the region out of the sample. 0 job started, 1 the region was the whole sample
        and the pad was emptied at once (undo keeps the sample; no file needed), 2 empty
        region, 3 pad busy, 4 not eligible. */
    PadRemoveOutcome requestPadSampleRemove (const domain::PadTrackId& padTrackId, audio::PadAuditionEngine* engine,
                                             std::function<void (PadRemoveCompletion)> callback);
    /** Stretches the region to `request.targetBeats` beats at the engine's tempo (the
        project's without an engine). 0 job started, 1 same length, 2 pad busy, 3 not eligible
        (also a tempo outside 20..320 BPM or a target under one tick or one sample). */
    PadStretchOutcome requestPadSampleStretch (const domain::PadTrackId& padTrackId, audio::PadAuditionEngine* engine,
                                               PadStretchRequest request,
                                               std::function<void (PadStretchCompletion)> callback);
    /** Prints the pad through its playback settings and inserts into a new sample and empties
        its insert chain. Needs the live engine. 0 job started, 1 pad busy, 2 not eligible. */
    PadResampleOutcome requestPadSampleResample (const domain::PadTrackId& padTrackId, audio::PadAuditionEngine* engine,
                                                 std::function<void (PadResampleCompletion)> callback);
    /** Moves the region's edges to nearby zero crossings in the background; reports only in
        the log. No busy mark. Only the newest snap request can change a region, and only
        while nothing else changed. True when a job was queued. */
    bool requestPadSampleRegionSnap (const domain::PadTrackId& padTrackId, domain::SampleRegion region);

    //==============================================================================
    // Pattern and sequence edits (message thread; ProjectSessionPatterns.cpp)
    // Every edit below changes the engine's stores first and then commits: the project's
    // sequencer text follows the engine, the model generation rises, the project is dirty and
    // `sequencerStateChanged` is announced. A pattern edit first lays the pattern back to back
    // over the active sequence (when a sequence is the target). A refusal changes nothing.

    /** Calls `sequencerStateChanged` on every listener; nothing else. */
    void notifySequencerStateChanged();

    /** The new event's id, 0 when the store refuses the pad, position or values. */
    std::uint64_t addPatternEvent (audio::PadAuditionEngine& engine, std::uint64_t patternId, int globalPadIndex,
                                   sequencer::Tick startTick, const sequencer::PhraseEventSettings& settings);
    /** Moves the event, cutting its length at the pattern's end. */
    bool updatePatternEvent (audio::PadAuditionEngine& engine, std::uint64_t patternId, std::uint64_t eventId,
                             sequencer::Tick startTick);
    /** A length of 0 or less is refused; once the move lands a refused length is ignored. */
    bool updatePatternEventStartAndLength (audio::PadAuditionEngine& engine, std::uint64_t patternId,
                                           std::uint64_t eventId, sequencer::Tick startTick,
                                           sequencer::Tick lengthTicks);
    bool removePatternEvent (audio::PadAuditionEngine& engine, std::uint64_t patternId, std::uint64_t eventId);
    /** The event setters commit even an unchanged value. */
    bool setPatternEventKey (audio::PadAuditionEngine& engine, std::uint64_t patternId, std::uint64_t eventId, int key);
    bool setPatternEventLength (audio::PadAuditionEngine& engine, std::uint64_t patternId, std::uint64_t eventId,
                                sequencer::Tick lengthTicks);
    bool setPatternEventNudge (audio::PadAuditionEngine& engine, std::uint64_t patternId, std::uint64_t eventId,
                               int nudgePercent);
    bool setPatternEventPan (audio::PadAuditionEngine& engine, std::uint64_t patternId, std::uint64_t eventId,
                             int panPercent);
    bool setPatternEventSlice (audio::PadAuditionEngine& engine, std::uint64_t patternId, std::uint64_t eventId,
                               int sliceNumber);
    bool setPatternEventVelocity (audio::PadAuditionEngine& engine, std::uint64_t patternId, std::uint64_t eventId,
                                  int velocity);
    /** On: adds an event at the step's start unless one of the pad already starts there. Off:
        removes the pad's event that starts exactly on the step. */
    bool setStepEvent (audio::PadAuditionEngine& engine, std::uint64_t patternId, int globalPadIndex, int step, bool on,
                       const sequencer::PhraseEventSettings& settings);
    /** Moves one of the pad's events onto the step, removing the pad's other events there; false
        when nothing would change. */
    bool moveEventToStep (audio::PadAuditionEngine& engine, std::uint64_t patternId, std::uint64_t eventId,
                          int globalPadIndex, int step);

    // Pattern settings: an unchanged value answers true with nothing stored.
    bool setPatternBars (audio::PadAuditionEngine& engine, std::uint64_t patternId, int bars);
    bool setPatternSignature (audio::PadAuditionEngine& engine, std::uint64_t patternId, int numerator,
                              int denominator);
    bool setPatternQuantize (audio::PadAuditionEngine& engine, std::uint64_t patternId, int quantize);
    bool setPatternSwing (audio::PadAuditionEngine& engine, std::uint64_t patternId, int swingPercent);
    bool setPatternHumanize (audio::PadAuditionEngine& engine, std::uint64_t patternId, int humanizePercent);
    bool setPatternProbability (audio::PadAuditionEngine& engine, std::uint64_t patternId, int probabilityPercent);
    /** Only a pattern without pad phrases moves; it then leaves every sequence. */
    bool setPatternGroup (audio::PadAuditionEngine& engine, std::uint64_t patternId, int groupIndex);
    bool setPadPhraseProbability (audio::PadAuditionEngine& engine, std::uint64_t patternId, int globalPadIndex,
                                  int probabilityPercent);

    /** In the selected group, with the engine's signature; an empty name gives "PATTERN n".
        The new pattern is not selected. */
    bool createPattern (audio::PadAuditionEngine& engine, const std::string& name, std::uint64_t& patternId);
    /** The current pattern when it is in the selected group, else that group's first pattern,
        else a new one with these settings; 0 when none can be made. */
    std::uint64_t ensurePatternForSelectedGroup (audio::PadAuditionEngine& engine, std::uint64_t currentPatternId,
                                                 const std::string& name, int bars, int quantize, int swingPercent);
    /** Fills an untouched default pattern of the group before appending a copy. */
    bool duplicatePattern (audio::PadAuditionEngine& engine, std::uint64_t patternId, std::uint64_t& newPatternId);
    /** "PATTERN n", n the pattern's place among its group's patterns; "PATTERN" when unknown. */
    static std::string defaultPatternName (const audio::PadAuditionEngine& engine, std::uint64_t patternId);
    bool doublePattern (audio::PadAuditionEngine& engine, std::uint64_t patternId);
    /** No phrases, 2 bars, 4/4, 1/16, swing 50, humanize 0, probability 0. */
    bool clearPattern (audio::PadAuditionEngine& engine, std::uint64_t patternId);
    /** An empty name gives the default name. */
    bool renamePattern (audio::PadAuditionEngine& engine, std::uint64_t patternId, const std::string& name);
    /** The engine's active pattern, without making it the playback target. */
    bool selectPattern (audio::PadAuditionEngine& engine, std::uint64_t patternId);
    /** The engine's pattern playback target. */
    bool setPlaybackPattern (audio::PadAuditionEngine& engine, std::uint64_t patternId);

    // Sequences. An edit that changes a sequence makes it the engine's and the project's
    // playback target before its commit, unless said otherwise.

    /** The lowest free number; the target moves to it unless `keepSongTarget` is set while
        the song plays. */
    bool createSequence (audio::PadAuditionEngine& engine, const std::string& name, int& sequenceNumber,
                         bool keepSongTarget);
    bool selectSequence (audio::PadAuditionEngine& engine, int sequenceNumber, bool force, bool keepSongTarget);
    /** The song is the target and the transport, or the engine, plays. */
    bool isSongPlaybackRunning (const audio::PadAuditionEngine& engine) const;
    /** With a start: one slot on a bar line; without: the pattern looped over the sequence. */
    bool assignPatternToSequence (audio::PadAuditionEngine& engine, int sequenceNumber, std::uint64_t patternId,
                                  std::optional<sequencer::Tick> startTick);
    /** One slot in the way trades places; two refuse. */
    bool movePatternClipInSequence (audio::PadAuditionEngine& engine, int sequenceNumber, int groupIndex,
                                    std::uint64_t patternId, sequencer::Tick fromTick, sequencer::Tick toTick);
    bool removePatternClipFromSequence (audio::PadAuditionEngine& engine, int sequenceNumber, int groupIndex,
                                        std::uint64_t patternId, sequencer::Tick startTick);
    bool setSequenceBars (audio::PadAuditionEngine& engine, int sequenceNumber, int bars);
    /** No slots, "SEQUENCE n", 2 bars, 120 BPM, 4/4. */
    bool clearSequence (audio::PadAuditionEngine& engine, int sequenceNumber);
    bool doubleSequence (audio::PadAuditionEngine& engine, int sequenceNumber);
    /** Fills an untouched default sequence before taking a new number; the copy becomes the target. */
    bool duplicateSequence (audio::PadAuditionEngine& engine, int sequenceNumber, int& newSequenceNumber);
    /** An empty name gives "SEQUENCE n"; the playback target is not touched. */
    bool renameSequence (audio::PadAuditionEngine& engine, int sequenceNumber, const std::string& name);

    //==============================================================================
    // Recording of pad hits (message thread; ProjectSessionRecording.cpp)
    /**
        While recording, writes the hit into the pad group's pattern at the playhead, quantized
        to the pattern's grid and one step long; a held hit is remembered under
        (pad, holdKey, key) until its release gives it its length. `playedAtSeconds` (the engine
        transport's clock) places the hit where the playhead was heard when it was played,
        however late it arrives; without it the hit falls at the playhead now. True when an
        event was written.
    */
    bool recordPadTrigger (audio::PadAuditionEngine& engine, const domain::PadTrackId& padTrackId, int key,
                           int velocity, std::int32_t holdKey, int sliceNumber, bool held,
                           std::optional<double> playedAtSeconds = std::nullopt);
    /** Gives every held hit of the pad and hold key its length up to the playhead (as heard at
        `releasedAtSeconds` when given); true when at least one length was set. */
    bool releaseHeldPadRecord (audio::PadAuditionEngine& engine, const domain::PadTrackId& padTrackId,
                               std::int32_t holdKey, std::optional<double> releasedAtSeconds = std::nullopt);

    //==============================================================================
    // Timeline audio clips, their stretch and bend (message thread; ProjectSessionTimelineClips.cpp)
    /** Copies the file into the project's assets and puts it on the timeline at `startTick`
        (negative gives 0), sized to its duration at the engine's tempo: onto the given lane,
        else onto a new lane of the given track, else onto a new audio track named after
        `displayName` (or the file). A failure leaves the arrangement and the assets folder as
        they were; a success is committed and announced. */
    TimelineAudioClipImportResult addAudioClipFromFile (audio::PadAuditionEngine& engine, const juce::File& file,
                                                        std::int64_t startTick, std::uint64_t audioLaneId,
                                                        std::uint64_t audioTrackId, const juce::String& displayName);
    /** Writes the clip's two channels to two new mono tracks right after its track ("<name> L"
        panned hard left, "<name> R" hard right) and mutes the clip. What a failure made before
        it stays (and is reported by id). */
    StereoClipSplitResult splitStereoAudioClip (audio::PadAuditionEngine& engine, std::uint64_t audioClipId);
    /** Ids naming no clip are skipped; true, with one store-only commit, when some clip's flag
        changed. */
    bool setAudioClipsMuted (audio::PadAuditionEngine& engine, const std::set<std::uint64_t>& audioClipIds, bool muted);
    /** The asset's trimmed display name ("TIMELINE AUDIO" when empty), with " CLIP" appended
        when the clip plays only part of the asset. Any thread. */
    static juce::String makeTimelineAudioClipName (const sequencer::ArrangementAudioAsset& asset,
                                                   const sequencer::AudioClip& clip);

    // Stretch and bend render a new file for a clip on the job thread and then point the clip
    // at it as a new arrangement asset (the old asset stays). Outcome: 0 job started, 1 no
    // change, 2 the clip already has a job, 3 not eligible; only 0 keeps the callback, which
    // then runs once on the message thread, unless the session is gone by then. A result is
    // applied only when the project, its folders and the clip are as they were at the
    // request (completion status 2 otherwise, and the new file is deleted).

    /** Gives the clip the new start and length, its source range time-stretched to fill that
        length at the engine's tempo. Its own start and length are no change unless `force`
        (a re-render for the current tempo). */
    TimelineAudioStretchOutcome
    requestTimelineAudioClipStretch (audio::PadAuditionEngine& engine, std::uint64_t audioClipId,
                                     std::int64_t timelineStartTick, std::int64_t timelineLengthTicks,
                                     std::function<void (TimelineAudioStretchCompletion)> callback, bool force = false);
    /** Moves the point under `sourceTimelineTick` to `targetTimelineTick`: the part before it is
        stretched (dropped when the target is at or before the clip's start), the part after it
        kept as it is. */
    TimelineAudioStretchOutcome
    requestTimelineAudioClipBend (audio::PadAuditionEngine& engine, std::uint64_t audioClipId,
                                  std::int64_t sourceTimelineTick, std::int64_t targetTimelineTick,
                                  std::function<void (TimelineAudioStretchCompletion)> callback);
    /** True from a request that returned 0 until its completion ran. */
    bool isTimelineAudioClipJobRunning (std::uint64_t audioClipId) const;

    //==============================================================================
    // Audio-to-MIDI extraction (message thread; ProjectSessionMidiExtraction.cpp)
    // Preparation copies what the analysis needs (runtime/extraction/TimelineAudioMidiAnalysis.h,
    // any thread); application turns its notes into a new instrument track named
    // "EXTRACTED MIDI <MODE>" holding one MIDI clip exactly under the audio clip. The session
    // keeps nothing between the steps but its model generation: a result prepared before any
    // later accepted edit is refused.

    /** Always a source; check `valid` (else `errorMessage` says why). Changes nothing. */
    TimelineAudioMidiExtractionSource prepareTimelineAudioMidiExtraction (audio::PadAuditionEngine& engine,
                                                                          std::uint64_t audioClipId,
                                                                          TimelineAudioMidiExtractionMode mode);
    /** Refuses a cancelled, failed or stale result and one whose clip changed, with nothing
        changed. Otherwise adds the track (announced as `addInstrumentTrack` and
        `renameAudioTrack` do), the clip and the notes clamped into the clip, and commits the
        sequencer state; when no clip or no note could be made the track is removed again
        (`sequencerStateChanged`, `projectChanged`, `mixerChanged`). */
    TimelineAudioMidiExtractionOutcome
    applyTimelineAudioMidiExtraction (audio::PadAuditionEngine& engine, const TimelineAudioMidiExtractionSource& source,
                                      const TimelineAudioMidiExtractionAnalysisResult& result);
    /** Prepare, analyse here without a cancel flag, apply: the AI tool's path. Blocks the message
        thread for the whole analysis. */
    TimelineAudioMidiExtractionOutcome extractMidiFromTimelineAudioClip (audio::PadAuditionEngine& engine,
                                                                         std::uint64_t audioClipId,
                                                                         TimelineAudioMidiExtractionMode mode);

private:
    void resetSelection();
    void resetSendReturnMixes();
    void clearJobAndRecordBookkeeping();
    void recordModelChange();
    void callAdoptCallbacks();
    void changeTransportState (TransportState newState, bool emptyHeldHits);
    project::ProjectOperationOutcome copyOfLastOutcome() const { return lastOperationOutcome; }

    template <typename Callback> void callListeners (Callback&& callback)
    {
        listeners.call ([this, &callback] (Listener& listener) { callback (listener, *this); });
    }

    // Built first: the thread that builds the session (the message thread) owns it.
    domain::OwnerThread ownerThread;
    project::AudioAssetImportOptions audioImportOptions;
    domain::Project project;
    std::array<domain::MixState, 2> sendReturnMixes;
    std::uint16_t selectedGroupId = 1;
    domain::PadTrackId selectedPadTrackId;
    TransportState transportState = TransportState::stopped;
    juce::File projectLocation;
    juce::File sessionDirectory;
    project::ProjectOperationOutcome lastOperationOutcome;
    bool operationInProgress = false;
    bool dirty = false;
    /** The engine's state text as the project last took it: a save after an edit outside the
        sequencer, or after a sequencer edit the session already stored, writes that text
        instead of serializing the song again. */
    SequencerStateText engineStateText;
    SessionListenerList listeners;
    std::int32_t modelGeneration = 0;
    std::int32_t sampleGeneration = 0;
    SessionAliveFlag aliveFlag;
    SessionJobPool jobPool;
    std::map<domain::PadTrackId, domain::AudioSampleSource, PadTrackIdLess> padSampleUndo;
    std::set<domain::PadTrackId, PadTrackIdLess> busyPadTracks;
    std::set<std::uint64_t> busyTimelineAudioClips;
    std::vector<HeldRecordHit> heldRecordHits;

    /** Checks the new insert's id is fresh and valid, then puts it where the first insert with
        `insertId` was. */
    bool replaceInsertWith (const MixerInsertTarget& target, const std::string& insertId,
                            domain::InsertEffectState replacement);
    void announceInsertChainChange (const MixerInsertTarget& target);
    /** The largest track id plus one; 1 without tracks; 0 when the largest id is the largest
        64-bit value. */
    std::uint64_t nextAudioTrackId() const noexcept;
    void commitTrackArrangementEdit (audio::PadAuditionEngine& engine);
    std::int32_t padSampleEditSerial = 0;
    // The frame every pad sample operation shares. Message thread unless a comment says
    // otherwise. A request checks, captures its snapshot, and queues work and apply with
    // `queuePadSampleJob`; the work fills the result on the job thread from copies only;
    // the apply runs back on the message thread while the session lives.

    /** Job thread: fills the result from its own fields only; never touches the session. Long
        work polls `shouldExit` and gives up when it turns true (the session is going). */
    using PadSampleJobWork =
        std::function<void (PadSampleJobResult& result, const SessionJobPool::ShouldExit& shouldExit)>;
    /** Message thread, only while the session lives, after the busy mark was removed. */
    using PadSampleJobApply = std::function<void (ProjectSession& session, PadSampleJobResult& result)>;

    /** The sample of the pad when the pad exists, holds an audio sample and its region is
        valid: what a region operation needs before anything else. Null otherwise. */
    const domain::AudioSampleSource* findPadSampleWithValidRegion (const domain::PadTrackId& padTrackId) const;

    /** The first checks of a request on a pad's sample region: null with the outcome's
        `padBusy` while a job runs on the pad, null with its `notEligible` without a sample
        whose region is valid, otherwise the sample. */
    template <typename Outcome>
    const domain::AudioSampleSource* findPadSampleForJob (const domain::PadTrackId& padTrackId, Outcome& refusal) const
    {
        if (isPadSampleJobRunning (padTrackId))
        {
            refusal.status = Outcome::padBusy;
            return nullptr;
        }

        const auto* sample = findPadSampleWithValidRegion (padTrackId);

        if (sample == nullptr)
            refusal.status = Outcome::notEligible;

        return sample;
    }

    /** The pad source's file under the asset root (the package while it exists, else the
        working folder). Requests go on only with status `resolved`. */
    ResolvedAudioAsset resolvePadSampleFile (const domain::AudioSampleSource& source) const;

    /** The request's snapshot that a job carries and the apply compares: pad id, model
        generation, the source's assetId and contentHash, working folder, package location
        and the engine (may be null). */
    PadSampleJobResult capturePadSampleJobState (const domain::PadTrackId& padTrackId,
                                                 const domain::AudioSampleSource& source,
                                                 audio::PadAuditionEngine* engine) const;

    /** Adds the pad to the busy set and announces it (no dirty mark, no generation change). */
    void markPadSampleJobStarted (const domain::PadTrackId& padTrackId);
    /** Removes the busy mark and announces the pad. */
    void markPadSampleJobFinished (const domain::PadTrackId& padTrackId);

    /** Stops the pad in the engine (when there is one), captures the request's snapshot
        (`capturePadSampleJobState`), marks the pad busy (`markPadSampleJobStarted`) and
        queues `work` on the job pool behind the jobs already there. When the work has run, the busy mark is removed
        (`markPadSampleJobFinished`) and `apply` is called, on the message thread and only
        while the session lives: a job dropped at shutdown, or a result arriving after it,
        calls nothing. The request then answers status 0. */
    void queuePadSampleJob (const juce::String& jobName, const domain::PadTrackId& padTrackId,
                            const domain::AudioSampleSource& source, audio::PadAuditionEngine* engine,
                            PadSampleJobWork work, PadSampleJobApply apply);

    /** Job thread. Imports a routine's output file as a new asset under the roots captured
        in `state`, keeping its rate and sample format, then deletes the output file whether
        or not that worked. The imported source (fresh asset reference and metadata) on
        success; otherwise nothing, and `message` is the importer's text or, when that is
        empty, `fallbackMessage` (e.g. "Could not store the normalized sample."). */
    static std::optional<domain::AudioSampleSource> storeSampleJobOutput (const juce::File& outputFile,
                                                                          const PadSampleJobResult& state,
                                                                          const juce::String& fallbackMessage,
                                                                          juce::String& message);

    /** `oldSource` pointing at the stored asset: its assetId, path, extension, contentHash
        and metadata are taken from `stored`; the old displayName stays; the analysis goes. */
    static domain::AudioSampleSource withStoredSampleAsset (domain::AudioSampleSource oldSource,
                                                            const domain::AudioSampleSource& stored);

    /** True when the project still matches what the job started from: the pad exists with a
        sample whose assetId and contentHash are the captured ones, and the model generation,
        the working folder and the package location are unchanged. */
    bool isPadSampleJobResultCurrent (const PadSampleJobResult& result) const;

    /** The one way a finished job changes a pad's sample: drops an older kept sample, keeps
        the current one for the one-step undo, removes the new source's analysis when its
        content differs, stores it, raises the sample generation and marks the pad changed.
        False, with nothing changed, when the pad or its sample is gone. The caller stops
        the pad on the engine first and raises the edit serial (`notePadSampleEdited`). */
    bool replacePadSampleKeepingUndo (const domain::PadTrackId& padTrackId, domain::AudioSampleSource newSource);

    /** Raises the pad sample edit serial (every applied replacement and restore). */
    void notePadSampleEdited() noexcept { ++padSampleEditSerial; }

    /** The whole apply of a job whose result is a stored file (normalise, truncate, remove,
        stretch): not stored gives status 1 with the result's message; stored and current
        stops the pad on the result's engine, replaces keeping undo and raises the edit
        serial: status 0; stored but not current deletes the stored file
        (`deleteUnappliedJobFile`): status 2. `message` is set for status 1 only. */
    std::int32_t applyStoredPadSampleJobResult (PadSampleJobResult& result, juce::String& message);

    /** Builds the completion {status, message} (an analyse completion's analysis stays empty)
        and calls the callback when it is not empty. */
    template <typename Completion>
    static void deliverPadSampleCompletion (const std::function<void (Completion)>& callback, std::int32_t status,
                                            const juce::String& message)
    {
        if (callback)
        {
            Completion completion;
            completion.status = status;
            completion.message = message;
            callback (std::move (completion));
        }
    }

    /** THE rule for deleting the file of a sample that was replaced or dropped from the undo
        (pads, undo entries, timeline clips all use it). Deletes only when nothing may still
        need the file: no pad uses the asset, no kept undo sample holds it, the project's
        sequencer state (timeline assets) does not name it, the undo history's owner does not
        claim it (`setAssetStillNeededQuery`), and the file is not inside the project's package
        (the saved project document, and undo snapshots taken before the last save, may name
        it). Any doubt keeps the file; a failed delete is ignored. */
    void deleteAssetFileIfUnneeded (const domain::AudioAssetReference& reference);
    AssetStillNeededQuery assetStillNeeded;

    /** Deletes the new file of a job result that is not applied, resolved over the roots the
        request captured. The job made it under a fresh name, so it is kept only if some pad
        or kept undo sample names it after all. */
    void deleteUnappliedJobFile (const domain::AudioAssetReference& reference,
                                 const juce::File& capturedSessionDirectory, const juce::File& capturedPackageLocation);
    /** Job thread: the pad's new source made from the imported one. */
    using RegionJobSourceBuilder = std::function<domain::AudioSampleSource (const domain::AudioSampleSource& imported)>;
    /** Job thread. Stores a sample routine's output file as the job's new asset: on success
        `build` turns the imported source into the pad's new source (success and stored set);
        otherwise the result's message is the routine's, the importer's or `fallbackMessage`. */
    static void storeRegionJobOutput (bool routineOk, const juce::File& outputFile, const juce::String& routineMessage,
                                      PadSampleJobResult& result, const juce::String& fallbackMessage,
                                      const RegionJobSourceBuilder& build);
    /** The apply of truncate, remove and stretch: the shared stored-result apply, then the
        completion {status, message} to the callback when it is not empty. */
    template <typename Completion>
    static PadSampleJobApply applyStoredRegionJobThen (std::function<void (Completion)> callback);
    /** The pattern group of the selected pad group: 0 for none, ids 1..8 give 0..7, above 7. */
    int selectedPatternGroupIndex() const noexcept;
    /** The tail of a pattern edit that landed: assignment to the active sequence, then commit. */
    bool finishPatternEdit (audio::PadAuditionEngine& engine, std::uint64_t patternId);
    /** The tail of a sequence edit that landed: the sequence becomes the engine's and the
        project's target, then commit. */
    bool finishSequenceEdit (audio::PadAuditionEngine& engine, int sequenceNumber);
    /** The pattern of the group a hit goes into, creating patterns up to the active pattern's
        place; 0 when there is none. */
    std::uint64_t findOrCreateRecordPattern (audio::PadAuditionEngine& engine, int groupIndex, bool& created);
    /** A clip stretch or bend on its way: the request's copies, the job's answer and the
        caller's callback (ProjectSessionTimelineStretch.cpp). */
    struct TimelineAudioClipJob;
    /** Marks the clip busy and queues the job's render. */
    void queueTimelineAudioClipJob (std::shared_ptr<TimelineAudioClipJob> job);
    /** Message thread, while the session lives: clears the busy mark, applies a current result
        and calls the callback. */
    void applyTimelineAudioClipJob (TimelineAudioClipJob& job);
};

/** A new working folder for a project's assets, "session-<ms>-<random>" in lower-case
    hexadecimal under the per-user project operations folder, created with mode 0700 so no
    other user can read, plant or predict files in it. When the folder cannot be created the
    path is still returned; the asset storage then creates it on first use. */
juce::File makeSessionDirectory();

/** Removes a working folder that holds nothing (made by `makeSessionDirectory` and never used);
    one holding anything stays on disk. */
void removeSessionDirectoryIfEmpty (const juce::File& folder);

} // namespace qo::runtime
