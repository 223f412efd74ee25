#pragma once

#include "audio/EngineMixState.h"
#include "audio/PadAuditionEngine.h"
#include "domain/AudioSampleSource.h"
#include "domain/MixState.h"
#include "domain/PadGroup.h"
#include "domain/PadTrack.h"
#include "domain/PadTrackId.h"
#include "domain/PlaybackTarget.h"
#include "domain/Project.h"
#include "project/AudioAssetImport.h"
#include "project/ProjectOperationOutcome.h"
#include "runtime/HeldRecordHit.h"
#include "runtime/MixerInsertTarget.h"
#include "runtime/ProjectSessionListener.h"
#include "runtime/SessionJobPool.h"
#include "runtime/SessionListenerList.h"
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

    Message thread only: every operation that changes something asserts it.
    Background jobs
    reach the session only by posting to the message thread through the shared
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

    const audio::AudioAssetImportOptions& getAudioImportOptions() const noexcept { return audioImportOptions; }
    /** No callback, no counter, no dirty flag. */
    void setAudioImportOptions (const audio::AudioAssetImportOptions& options);

    /** The folder asset references resolve against: the package while it exists, else the
        working folder. */
    juce::File getAssetRootDirectory() const;

    //==============================================================================
    // Engine mix state (message thread)

    /** Rebuilds the whole record from the project and the session's send returns; with a
        tick every automation lane is evaluated at max(0, tick) / 96 beats. The caller keeps
        the record (it is large) and publishes it to the engine. */
    void applyAutomationToEngine (audio::EngineMixState& state,
                                  std::optional<std::int64_t> tick = std::nullopt) const;
    void applyAutomationToEngineAtTick (audio::EngineMixState& state, std::int64_t tick) const;

    //==============================================================================
    // Background jobs

    /**
        Message thread. Runs `work` on the job pool; when it returns, `completion` is posted to
        the message thread and runs there only if this session still lives. `work` must poll
        its `shouldExit` argument: it turns true when the session is destroyed.
    */
    void queueBackgroundJob (SessionJobPool::Work work, std::function<void (ProjectSession&)> completion);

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

private:
    void resetSelection();
    void resetSendReturnMixes();
    void clearJobAndRecordBookkeeping();
    void recordModelChange();
    void callAdoptCallbacks();
    void changeTransportState (TransportState newState, bool emptyHeldHits);
    project::ProjectOperationOutcome copyOfLastOutcome() const { return lastOperationOutcome; }

    template <typename Callback>
    void callListeners (Callback&& callback)
    {
        listeners.call ([this, &callback] (Listener& listener) { callback (listener, *this); });
    }

    audio::AudioAssetImportOptions audioImportOptions;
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
    SessionListenerList listeners;
    std::int32_t modelGeneration = 0;
    std::int32_t sampleGeneration = 0;
    SessionAliveFlag aliveFlag;
    SessionJobPool jobPool;
    std::map<domain::PadTrackId, domain::AudioSampleSource, PadTrackIdLess> padSampleUndo;
    std::set<domain::PadTrackId, PadTrackIdLess> busyPadTracks;
    std::set<std::uint64_t> busyTimelineAudioClips;
    std::vector<HeldRecordHit> heldRecordHits;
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
