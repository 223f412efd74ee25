#pragma once

#include "audio/engine/BackgroundRelease.h"
#include "audio/engine/DeviceFrameTimes.h"
#include "audio/engine/EngineCommand.h"
#include "audio/engine/EngineCommandQueue.h"
#include "audio/engine/EnginePerformanceStats.h"
#include "audio/engine/EnginePlaybackTarget.h"
#include "audio/engine/EngineTransport.h"
#include "audio/engine/PadRenderContext.h"
#include "audio/engine/RenderAheadHandOverPoints.h"
#include "audio/engine/RenderAheadRewindPoint.h"
#include "audio/engine/RenderAheadSkipReason.h"
#include "audio/engine/TransportSnapshot.h"
#include "audio/engine/WakeSignal.h"
#include "audio/live/LiveEffectRack.h"
#include "audio/mixer/EngineMeterSnapshot.h"
#include "audio/mixer/EngineMixState.h"
#include "audio/mixer/MixLaws.h"
#include "audio/playback/ClickVoiceBank.h"
#include "audio/playback/CountInClock.h"
#include "audio/playback/InputCapture.h"
#include "audio/playback/InstrumentNoteBook.h"
#include "audio/playback/MetronomeSettings.h"
#include "audio/playback/MidiInstrumentEventCallback.h"
#include "audio/playback/PlaybackSchedule.h"
#include "audio/playback/RecordedEventSuppression.h"
#include "audio/playback/ScheduleTripleBuffer.h"
#include "audio/playback/ScheduledEvent.h"
#include "audio/playback/TimelineAudioPublisher.h"
#include "audio/playback/TimelineAudioRenderer.h"
#include "audio/voices/PadPlaybackSettings.h"
#include "audio/voices/PadPlaybackSettingsExchange.h"
#include "audio/voices/PadPlaybackSource.h"
#include "audio/voices/PadPlaybackStatus.h"
#include "audio/voices/PadPlaybackStatusBoard.h"
#include "audio/voices/PadSampleCache.h"
#include "audio/voices/PadTrigger.h"
#include "audio/voices/PadVoice.h"
#include "domain/ExternalPluginInsertState.h"
#include "domain/PadTrackId.h"
#include "domain/SamplePlaybackSettings.h"
#include "domain/ThreadContract.h"
#include "sequencer/ArrangementExtent.h"
#include "sequencer/SequencerArrangement.h"
#include "sequencer/SequencerPatternEngine.h"
#include "sequencer/SequencerSequenceEngine.h"
#include "sequencer/TickRules.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <array>
#include <atomic>
#include <bitset>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

/*
    The real-time audio engine: one object is one complete rendering context.
    It is the callback an audio device (or an offline render loop) calls once
    per block, and it owns what rendering needs: the transport, the pattern
    store, sequence store and song arrangement of the open project, the
    per-pad playback settings with their decoded samples, the mixer, the
    command queue from the message thread and the published meters.

    Use:

        auto engine = std::make_unique<PadAuditionEngine> (PadAuditionEngineOptions { 1, 0 });
        engine->setExternalPluginProcessor (&host);   // first, before any other call
        deviceManager.addAudioCallback (engine.get());
        ...
        deviceManager.removeAudioCallback (engine.get());   // before destroying it

    Threads:
    - message thread: setters, transport operations, command posting, mix
      publication, the sequencer stores and every read of snapshots and
      counters;
    - device thread: the device callbacks and `renderBlock` with
      `processAllCommands` true;
    - render-ahead worker (mode 1 only): `renderBlock` with
      `processAllCommands` false, never at the same time as the device
      thread (see PadAuditionEngineRenderAhead.cpp);
    - `audioDeviceAboutToStart` and `audioDeviceStopped` run while no callback
      runs, so they touch the rendering side's members freely.

    "Message thread" below means the thread that built the engine (an offline
    engine built on a job thread belongs to that job): the functions documented
    for it check so in debug builds, and `renderBlock` checks that its thread
    is marked as rendering (the device callback and the worker mark theirs).

    The rendering side never locks, allocates, frees, throws or does I/O:
    every array lives inside the object or is sized when a device is
    prepared. The object is large; always create it on the heap.
*/
namespace qo::audio
{

class EngineMixer;
class ExternalPluginInsertProcessor;

/** How an engine instance is built. */
struct PadAuditionEngineOptions
{
    /** 1 = device engine that may render ahead on a worker thread; any other value never renders ahead. */
    int mode = 1;
    /** Size of the pad voice pool; 0 selects 256 in mode 1 and 64 otherwise; else clamped to 1..512. */
    std::uint64_t maxVoices = 0;
    /** True: every block leaves through the output stage (DC blocker, x 0.9, soft limiter), as
        the speakers and a song export hear it. False: the block leaves as the master summed it,
        only samples that are not finite made 0, for a bounce whose audio plays through the
        master, and so through that stage, again. */
    bool finishOutput = true;
    /** The live effect slots whose units device start prepares (bit s for slot s): all of
        them for a live engine, whose rack changes while it plays. An offline render's engine,
        whose rack is set right after device start and never changes during the render, names
        the slots that rack enables; the others get no buffers and process as disabled. */
    std::uint32_t liveEffectSlotsPrepared = live::LiveEffectRack::allSlots;
    /** False: device start prepares the units of all 32 inserts, as a live engine needs (its
        chains change while it plays). True, for an offline render's engine, whose mix is
        published before device start and never changes during the render: only the units of
        the internal inserts in that mix. */
    bool insertUnitsOfPublishedMixOnly = false;
    /** False for an offline render's engine, which its render's thread pumps block after block
        and which is never given a render-ahead block size: a mode 1 engine then makes no
        render-ahead worker, buffers or rewind points. */
    bool rendersAhead = true;
};

class PadAuditionEngine : public juce::AudioIODeviceCallback, public sequencer::SequencerPatternEngine::Listener
{
public:
    static constexpr int deviceEngineMode = 1;
    static constexpr std::uint64_t maxVoicePoolSize = 512;
    static constexpr int commandQueueCapacity = 1024;
    static constexpr double defaultSampleRate = 44100.0;
    /** Output channels the engine renders; a device's channels beyond these stay silent. */
    static constexpr int maxOutputChannels = 31;

    /** Message thread or a render job. Publishes the default mix state and makes
        sure a sequence exists. Uses the system clock unless a test injects one.
    */
    explicit PadAuditionEngine (PadAuditionEngineOptions options = {},
                                const EngineTransport::Clock& clock = EngineTransport::systemClock());

    /** Owner's thread. Does not wait for a device callback: remove the engine from
        its device (or stop calling it) first.
    */
    ~PadAuditionEngine() override;

    PadAuditionEngine (const PadAuditionEngine&) = delete;
    PadAuditionEngine& operator= (const PadAuditionEngine&) = delete;

    //==============================================================================
    // Device callbacks

    /** Device thread or an offline render loop: renders one block into the outputs. */
    void audioDeviceIOCallbackWithContext (const float* const* inputChannelData, int numInputChannels,
                                           float* const* outputChannelData, int numOutputChannels, int numSamples,
                                           const juce::AudioIODeviceCallbackContext& context) override;

    /** Device manager, no callback running: prepares for the device; a null device does nothing. */
    void audioDeviceAboutToStart (juce::AudioIODevice* device) override;

    /** Device manager, no callback running: queued commands are dropped, voices,
        buffers and plug-ins released. On the message thread, on the thread that
        built the engine (an offline render's), or in a program without a
        message thread this happens at once. A device may also report its stop
        on a thread of its own (JACK does when its server dies): the release
        is then handed to the message thread, which skips it when a device
        started (or a stop ran) in between; until then nothing calls the
        engine back but the render-ahead worker, which keeps its FIFO filled.
    */
    void audioDeviceStopped() override;

    /** Device manager. Does nothing. */
    void audioDeviceError (const juce::String& errorMessage) override;

    /** How a rendered block goes into the history of what was heard (`playheadTicksHeardAt`). */
    enum class BlockHeard
    {
        /** At once, from its stamp on: a block the device plays as it is rendered. */
        asStamped,
        /** As the device takes its frames out of the render-ahead FIFO. */
        whenPlayed,
        /** Not again: frames rendered once more that were noted when they were played. */
        already,
        /** At once, as the device block the device thread renders it for
            (`audioDeviceIOCallbackWithContext`): heard as that block was measured. */
        asDeviceBlock
    };

    /** Device thread (`processAllCommands` true) or render-ahead worker (false, no
        inputs): renders one block into `output`, which is cleared first. A block
        larger than prepared, or with more channels, is left silent and counted as a
        callback miss.
    */
    void renderBlock (const float* const* inputChannelData, int numInputChannels, juce::AudioBuffer<float>& output,
                      int numSamples, bool processAllCommands, std::optional<double> blockStartSeconds = std::nullopt,
                      BlockHeard heard = BlockHeard::asStamped) noexcept;

    //==============================================================================
    // Configuration and preparation (message thread)

    const PadAuditionEngineOptions& getOptions() const noexcept { return options; }

    /** The resolved size of the pad voice pool: 1..512. */
    int getVoicePoolSize() const noexcept { return voicePoolSize; }

    /** The device's rate after `audioDeviceAboutToStart`; 44100 before. */
    double getSampleRate() const noexcept { return sampleRate; }

    /** Any thread: the sample count of the last device callback; 0 after a stop. */
    int getDeviceBlockSize() const noexcept { return deviceBlockSize.load (std::memory_order_relaxed); }

    /** Channels and largest block the work buffers were prepared for; 0 until prepared. */
    int getPreparedChannels() const noexcept { return preparedChannels; }
    int getPreparedBlockSize() const noexcept { return preparedBlockSize; }

    /** Message thread; set right after construction, before any other call. Not owned; may be null. */
    void setExternalPluginProcessor (ExternalPluginInsertProcessor* processor) noexcept;
    ExternalPluginInsertProcessor* getExternalPluginProcessor() const noexcept { return pluginProcessor; }

    /** Any thread but the audio thread; may take long. Prints one pad once through
        its channel gain and pan, its insert chain and the live effect rack into a new
        temporary stereo 32-bit float WAV file, streaming block by block. Touches
        nothing of this engine but its plug-in processor (PadAuditionEngineOfflineRender.cpp).
        `shouldStop` (may be empty) is read before every block; true ends the render with
        "The pad render was cancelled." and no file.
    */
    PadRenderResult renderPadOffline (const PadRenderContext& context, const std::function<bool()>& shouldStop = {});

    /** The same print without an engine: `processor` (may be null) plays the chain's plug-ins.
        What a pad render needs of an engine is its plug-in processor alone, so a render that
        has none to hand builds none (an engine's construction costs more than a short print). */
    static PadRenderResult renderPadOffline (ExternalPluginInsertProcessor* processor, const PadRenderContext& context,
                                             const std::function<bool()>& shouldStop = {});

    /** Message thread, once at start-up: how notes for external MIDI instrument pads
        leave the engine. Called on the rendering thread; it must never block.
    */
    void setMidiInstrumentEventCallback (MidiInstrumentEventCallback callback);

    //==============================================================================
    // Sequencer stores (message thread)

    sequencer::SequencerPatternEngine& getPatternEngine() noexcept
    {
        QO_ASSERT_OWNER_THREAD (ownerThread);
        return patternEngine;
    }
    const sequencer::SequencerPatternEngine& getPatternEngine() const noexcept { return patternEngine; }
    sequencer::SequencerSequenceEngine& getSequenceEngine() noexcept
    {
        QO_ASSERT_OWNER_THREAD (ownerThread);
        return sequenceEngine;
    }
    const sequencer::SequencerSequenceEngine& getSequenceEngine() const noexcept { return sequenceEngine; }
    sequencer::SequencerArrangement& getArrangement() noexcept
    {
        QO_ASSERT_OWNER_THREAD (ownerThread);
        return arrangement;
    }
    const sequencer::SequencerArrangement& getArrangement() const noexcept { return arrangement; }

    /** Message thread: the pattern store calls it after every edit; rebuilds the schedule. */
    void patternEngineChanged() override;

    //==============================================================================
    // Playback targets and the schedule (message thread; PadAuditionEngineTargets.cpp)

    /** False when no such pattern. Selecting the current pattern target only rebuilds. */
    bool selectPatternPlaybackTarget (std::uint64_t patternId);
    /** False when no such sequence. */
    bool selectSequencePlaybackTarget (int sequenceNumber);
    /** The song as sequence blocks (or the timeline when timeline mode is on). False
        when the arrangement cannot be played; the target is the song all the same.
    */
    bool selectSongPlaybackTarget();
    /** The song as the timeline page builds it; stops what the old target played. */
    bool selectTimelinePlaybackTarget();
    /** Every song-timeline edit ends here: the song target in timeline mode, rebuilt. */
    bool rebuildTimelineSchedule();

    /** An empty preview (for auditioning an audio clip published on its own). */
    bool beginTimelinePreview();
    /** Previews one MIDI clip; false (clearing the preview) for an unknown id. */
    bool previewTimelineItem (std::uint64_t midiClipId);
    /** Previews up to 512 pad clips; unknown, zero and repeated ids are skipped. */
    bool previewTimelineItems (const std::uint64_t* padClipIds, int count);
    /** Forgets the preview list; does not rebuild. */
    void clearTimelineSelectionPreview();

    void clearPatternPlaybackTarget();
    void clearSequencePlaybackTarget();
    void clearPlaybackTarget();

    /** False when no such pattern; rebuilds when a pattern is the target. */
    bool setActivePlaybackPatternId (std::uint64_t patternId);
    /** The stored pattern while the store still holds it, else 0. */
    std::uint64_t getActivePlaybackPatternId() const noexcept;
    int getActivePlaybackSequenceNumber() const noexcept { return activePlaybackSequenceNumber; }
    /** Sequence 1, else the first sequence, else a new "SEQUENCE 1", as the target. */
    bool selectDefaultSequenceTarget();

    EnginePlaybackTarget getPlaybackTarget() const noexcept { return playbackTargetKind; }
    bool isTimelineMode() const noexcept { return timelineMode; }
    bool isSelectionPreview() const noexcept { return selectionPreview; }
    bool isTimelineAudioEnabled() const noexcept { return timelineAudioEnabled.load (std::memory_order_relaxed); }

    /** Removes the pattern with its linked clips and sequence slots; false when the store refuses. */
    bool deletePattern (std::uint64_t patternId);
    /** Free linked clips of the pattern's phrases; the first new clip id or 0. Does not rebuild. */
    std::uint64_t addPatternToArrangement (std::uint64_t patternId, sequencer::Tick startTick,
                                           sequencer::Tick lengthTicks);

    /** A new or loaded project: stops, clears every store and target, 120 BPM, 4/4,
        sequence 1 as the target. The custom song loop range stays.
    */
    void resetSequencerState();

    //==============================================================================
    // The sequencer state document (message thread; PadAuditionEngineSequencerState.cpp)

    /** The whole sequencer state: song name, transport, playback choice and the three stores. */
    juce::var writeSequencerState() const;
    /** The same document written into `out`. */
    void writeSequencerState (sequencer::JsonOutput& out) const;
    /** `writeSequencerState` as multi-line JSON text, written without building its tree. */
    std::string serializeSequencerState() const;

    /**
        What `writeSequencerState` writes, in a form cheap to take and compare:
        the stores by identity and revision and every other saved value as it
        is. Equal fingerprints give equal documents, whichever engine and
        whatever happened between (a store replaced wholesale by a load or an
        undo takes a new identity), so a keeper of the text can skip
        serializing a large song when nothing saved changed.
    */
    struct SequencerStateFingerprint
    {
        std::uint64_t patternStore = 0;
        std::uint64_t patterns = 0;
        std::uint64_t sequenceStore = 0;
        std::uint64_t sequences = 0;
        std::uint64_t arrangementStore = 0;
        std::uint64_t arrangement = 0;
        double tempo = 0.0;
        int signatureNumerator = 0;
        int signatureDenominator = 0;
        std::int64_t playhead = 0;
        bool loopEnabled = false;
        bool loopRangeCustom = false;
        std::int64_t loopStart = 0;
        std::int64_t loopLength = 0;
        int sequenceNumber = 0;
        std::uint64_t patternId = 0;
        std::string songName;

        bool operator== (const SequencerStateFingerprint&) const = default;
    };
    SequencerStateFingerprint sequencerStateFingerprint() const;
    /**
        Replaces the sequencer state with the document's. All or nothing: a
        document that is not an object, has another version than 1 or 2, or a
        section that cannot be read returns false and leaves the engine as it
        was. On success the transport is stopped where the document's playhead
        says and a sequence is the playback target.
    */
    bool readSequencerState (const juce::var& document);
    /** Empty text resets to the empty sequencer; any other text is parsed and read. */
    bool restoreSequencerState (const std::string& text);

    /** Builds the current target's schedule and publishes it (or publishes nothing). */
    void rebuildSchedule();

    /**
        Live recording into a playing pattern: adds the event without the
        store's own rebuild, keeps the copy in the pass already playing silent
        (the hit was heard when it was played) and rebuilds. `notBeforeTick`
        is the transport tick at which the pattern's next pass begins; 0 or
        less suppresses nothing. The new event id, or 0.
    */
    std::uint64_t recordPatternEvent (std::uint64_t patternId, int globalPadIndex, sequencer::Tick startTick,
                                      const sequencer::PhraseEventSettings& settings, sequencer::Tick notBeforeTick);

    /** Any thread: the largest number of sequencer events one block carried. */
    int getMaxEventsSeen() const noexcept { return maxEventsSeen.load (std::memory_order_relaxed); }

    /** Any thread: sequencer events the block renderer could not take (more than 512 in a block). */
    std::uint64_t getDroppedEventCount() const noexcept { return scheduleBuffer->getDroppedEventCount(); }

    // Song information for the tool layer.
    sequencer::ArrangementExtent computeArrangementExtent() const;
    int getSongEntryCount() const noexcept;
    bool getSongEntry (int index, sequencer::ArrangementSongEntry& entry) const;
    std::uint64_t getSongRevision() const noexcept { return songRevision; }
    const std::string& getSongName() const noexcept { return songName; }

    //==============================================================================
    // Song loop and time signature (message thread; PadAuditionEngineSongLoop.cpp)

    bool isSongLoopEnabled() const noexcept { return songLoopEnabled; }
    void setSongLoopEnabled (bool enabled);
    /** A custom loop region: start at least 0, length at least 6 ticks. */
    void setSongLoopRange (sequencer::Tick startTick, sequencer::Tick lengthTicks);
    sequencer::Tick getSongLoopStartTick() const noexcept;
    /** The custom length, or the song content rounded up to whole 384-tick bars (384 when empty). */
    sequencer::Tick getSongLoopLengthTicks() const;
    bool isSongLoopRangeCustom() const noexcept { return songLoopRangeCustom; }
    /** Enabled, and the playhead was not last placed beyond the loop end. */
    bool isSongLoopActive() const noexcept { return songLoopEnabled && ! songLoopPastEnd; }
    bool isSongLoopPastEnd() const noexcept { return songLoopPastEnd; }
    /** Recomputes the past-end state for a playhead at `tick`; true when it changed. */
    bool updateLoopPlayheadState (sequencer::Tick tick);

    //==============================================================================
    // Count-in and metronome (message thread; PadAuditionEngineClicks.cpp)

    /** Count-in clicks are audible; a count-in still runs its full length without them. */
    void setCountInEnabled (bool enabled);
    bool isCountInEnabled() const noexcept { return countInEnabled.load (std::memory_order_relaxed); }
    /** Clamped to 1..64 quarter notes. */
    void setCountInBeats (int beats);
    int getCountInBeats() const noexcept { return countInBeats.load (std::memory_order_relaxed); }
    void setMetronomeEnabled (bool enabled);
    bool isMetronomeEnabled() const noexcept { return metronomeEnabled.load (std::memory_order_relaxed); }
    /** Levels are clamped to 0..1. */
    void setMetronomeSettings (const MetronomeSettings& settings);
    MetronomeSettings getMetronomeSettings() const noexcept;

    /**
        Locates to `tick` (at least 0) and clicks the count-in while the
        transport stays stopped; playback starts at the tick with the block
        after the last count-in tick. `play`, `pause`, `stop` and
        `playFromTick` cancel it. Returns the number of beats.
    */
    int startCountInFromTick (sequencer::Tick tick);
    /** Any thread: a count-in is requested or running. */
    bool isCountInActive() const noexcept { return countIn.isActive(); }
    /** Any thread: count-in ticks still to run. */
    sequencer::Tick getCountInLengthTicks() const noexcept { return countIn.getRemainingTicks(); }

    //==============================================================================
    // Live effect rack (any thread; none blocks; PadAuditionEngineLiveEffects.cpp)

    /** Slot outside 0..7: nothing; a kind outside the known ones is "no effect". */
    void setLiveEffectSlotType (int slot, live::LiveEffectType type);
    /** Values are clamped to 0..1. */
    void setLiveEffectSlotParameters (int slot, float parameterA, float parameterB);
    void setLiveEffectSlotEnabled (int slot, bool enabled);
    /** Share of the processed signal, clamped to 0..1. */
    void setLiveEffectMix (float mix);
    /** What the setters last stored. */
    live::LiveEffectRackState getLiveEffectRackState() const noexcept;
    /** Every slot off with both parameters at 0.5; kinds and mix stay. */
    void resetLiveEffects();

    //==============================================================================
    // Input capture for recording (message thread; PadAuditionEngineInputCapture.cpp)

    /** Arms capture, discarding what the capture buffer still held. The recorder passes true. */
    void startInputCapture (bool captureOnlyWhilePlaying);
    /** Stops capturing; what was captured stays readable. */
    void stopInputCapture();
    bool hasInputCaptureStarted() const noexcept { return inputCapture->hasStarted(); }
    /** Transport tick at the start of the first captured block. */
    sequencer::Tick getInputCaptureStartTick() const noexcept { return inputCapture->getStartTick(); }
    /** Input channels the device delivered in the last captured block (at most 16 are kept). */
    int getInputCaptureChannelCount() const noexcept { return inputCapture->getChannelCount(); }
    /** Moves captured frames into the buffer's first channels (at most 16); the frames moved. */
    int readCapturedInput (juce::AudioBuffer<float>& destination);
    /** Any thread: frames captured, and frames lost because the reader was late. */
    std::uint64_t getCapturedSampleCount() const noexcept { return inputCapture->getCapturedSampleCount(); }
    std::uint64_t getDroppedSampleCount() const noexcept { return inputCapture->getDroppedSampleCount(); }

    //==============================================================================
    // Timeline audio clips (message thread; PadAuditionEngineTimelineAudio.cpp)

    /** Loads (once per file version) and publishes every playable audio clip of the
        arrangement, up to 512; the resolver names each asset's file. An empty
        resolver withdraws the clips and empties the file cache.
    */
    void publishTimelineAudioClips (const TimelineAudioPublisher::Resolver& resolver);
    /** Republishes the timeline audio with the current loop values. */
    void publishLoopState();
    /** Fast edits of the published clips, without touching files; false when nothing matched. */
    bool setTimelineAudioClipFades (std::uint64_t audioClipId, std::int64_t fadeInTicks, std::int64_t fadeOutTicks);
    bool setTimelineAudioClipGain (std::uint64_t audioClipId, float gainDb);
    /** Publishes that clip alone (with `beginTimelinePreview`, to audition it). */
    bool soloTimelineAudioClip (std::uint64_t audioClipId);
    void discardPendingTimelineAudioState() noexcept;
    void clearSpareTimelineAudioSlots (int keepIndex);
    /** While nothing renders (or on the rendering side): every clip starts afresh. */
    void resetTimelineAudioClipStates() noexcept;

    /** Only 3/4, 4/4, 5/4, 6/8 and 7/8 are accepted. */
    bool setTimeSignature (int numerator, int denominator);
    int getSignatureNumerator() const noexcept { return signatureNumerator.load (std::memory_order_relaxed); }
    int getSignatureDenominator() const noexcept { return signatureDenominator.load (std::memory_order_relaxed); }

    //==============================================================================
    // Transport (message thread unless stated)

    /** Plays from the playhead, or from the located tick after a locate. */
    void play();
    /** Keeps the playhead; releases the notes the schedule started. */
    void pause();
    /** Returns the playhead to tick 0. */
    void stop();
    /** Negative ticks start at 0. */
    void playFromTick (sequencer::Tick tick);
    /** Moves the playhead, keeping the play state; negative ticks give 0. */
    void locateToTick (sequencer::Tick tick);

    /** Clamped to 30..320 BPM; takes effect at the next block. */
    void setTempoBpm (double bpm) noexcept;
    double getTempoBpm() const noexcept;

    /** Any thread: the published state after the last rendered block. */
    sequencer::Tick getPlayheadTick() const noexcept;
    double getPlayheadPositionTicks() const noexcept;
    bool isPlaying() const noexcept;
    TransportSnapshot readTransportSnapshot() const noexcept;
    /** Any thread: the playhead that was heard at `playedSeconds` on the engine's clock, by the
        blocks heard then (a late device's drift and lost periods included), else moved back
        from the latest block (`playheadTicksHeardAt`). For a hit placed where it was played
        however late its message came. */
    double playheadTicksHeardAt (double playedSeconds) const noexcept;
    /** Any thread: the tick heard at `playedSeconds` by the blocks of the present run only, a
        running count-in's included (below its target); nothing when none was heard then. */
    std::optional<double> ticksHeardInRunAt (double playedSeconds) const noexcept
    {
        return transport.ticksHeardAt (playedSeconds);
    }
    /** Any thread: when frame `frame` of the device's own frame clock (`ScopedDeviceBlockFrame`:
        JACK's frame time) was heard on the engine's clock, as the blocks of that frame went into
        the history of what was heard: given to `playheadTicksHeardAt`, it finds the tick the
        device played at that frame. For a note that comes with its frame (a JACK MIDI event). */
    DeviceFrameMoment deviceFrameHeardAt (std::uint32_t frame) const noexcept
    {
        return deviceFrameTimes.momentOf (frame);
    }

    //==============================================================================
    // Commands (message thread unless stated)

    /** Any thread except the rendering side. Appends a copy; false (counted as an
        overflow) when 1024 commands are already queued. A pad note-on posted here
        carries no settings and plays nothing: use `postPadNoteOn`.
    */
    bool postCommand (const EngineCommand& command);

    /** Any thread except the rendering side: a pad note-on with its own copy of the
        pad's settings. False when the queue is full.
    */
    bool postPadNoteOn (const PadPlaybackSettings& settings, const PadTrigger& trigger);

    /** Releases every note of the pad, also those the schedule started. */
    void stopPad (domain::PadTrackId pad);
    /** Releases the pad's live notes; the schedule's notes keep sounding. */
    void stopPadPlayback (const domain::PadTrackId& pad);
    /** Releases the pad's live notes played with this voice key. */
    void releasePadNote (const domain::PadTrackId& pad, int voiceKey);
    /** Sounding voices of the pad take the new sustain loop. */
    void updatePadVoiceLoop (const domain::PadTrackId& pad, const domain::SampleLoopSettings& loop);
    /** Sounding voices of the pad take the new character settings. */
    void updatePadVoiceCharacter (const domain::PadTrackId& pad, const domain::SampleCharacterSettings& character);
    /** Live voices of the pad take the level (clamped to 0..1). */
    void setPadPreviewLevel (const domain::PadTrackId& pad, float level);
    /** Silences everything within 2 ms; still works when the queue is full. */
    void releaseAllVoices();

    /** A live note on an instrument track. False for track id 0, an empty or too long key,
        an incomplete plug-in, no plug-in processor, or a full queue.
    */
    bool instrumentNoteOn (std::uint64_t trackId, const std::string& instrumentKey,
                           const domain::ExternalPluginInsertState& plugin, int note, int velocity, int voiceKey);
    /** False for track id 0, an empty or too long key, or a full queue. */
    bool instrumentNoteOff (std::uint64_t trackId, const std::string& instrumentKey, int note, int voiceKey);

    /** Any thread: commands waiting for the next block. */
    int getQueuedCommandCount() const noexcept;

    //==============================================================================
    // Per-pad playback settings (message thread unless stated; see
    // PadAuditionEnginePadSettings.cpp)

    /** Results of `auditionPad`. */
    static constexpr int auditionPosted = 0;
    static constexpr int auditionMissingFile = 2;
    static constexpr int auditionNotPlayable = 3;
    static constexpr int auditionQueueFull = 4;

    /**
        Plays a pad press: builds the source's settings, stores and publishes
        them as the pad's settings (unless the source is a one-off slice
        audition, or its pad id names no pad 0..127) and posts a live note-on.
        0 posted; 2 nothing playable and the sample file does not exist (also
        every unplayable plug-in or MIDI source); 3 nothing playable although
        the file exists; 4 queue full (the settings are stored all the same).
    */
    int auditionPad (const PadPlaybackSource& source);

    /** Builds, stores and (unless told not to, for a batch that publishes once at its end)
        publishes the pad's settings. False, keeping the pad's record, for an index outside
        0..127 or a source that builds nothing playable.
    */
    bool updatePadPlaybackSettings (int globalPadIndex, const PadPlaybackSource& source, bool publish = true);

    /** Makes the pad silent for later notes and (unless told not to) publishes; sounding
        voices finish. An index outside 0..127 does nothing.
    */
    void resetPadPlaybackSettings (int globalPadIndex, bool publish = true);

    /** True when building the source's settings reads no file: a plug-in or MIDI source, or a
        sample region the decoded-sample cache holds. */
    bool canBuildPadPlaybackSettingsWithoutReading (const PadPlaybackSource& source) const;

    /** Stores a sample region read and decoded off the message thread
        (`PadSampleCache::prepare`) in the decoded-sample cache, so that building settings of
        its source reads nothing. False when the file changed since it was read. */
    bool adoptPreparedPadSample (const PreparedPadSample& prepared);

    /** The source's playable record (check `valid`); decodes through the cache. */
    PadPlaybackSettings buildPadPlaybackSettings (const PadPlaybackSource& source);

    /** The cached region of the source's sample, decoding the file on first use. */
    std::optional<PadSampleCacheEntry> loadPadSample (const PadPlaybackSource& source);

    /** The cache key of the source's sample, with the file's size and time as they are now. */
    static PadSampleCacheKey makeSampleCacheKey (const PadPlaybackSource& source);

    /** Hands the message thread's table of all 128 pads to the audio side, then
        frees decoded samples that nothing refers to any more.
    */
    void publishPadPlaybackSettings();

    /** Frees the decoded samples that no record, queued note-on or voice uses. */
    void releaseUnusedPadSamples();

    /** The stored record of a pad (the default record for an index outside 0..127). */
    const PadPlaybackSettings& getPadPlaybackSettings (int globalPadIndex) const noexcept;

    //==============================================================================
    // Mix (see EngineMixer)

    /** Message thread: hands a complete mix state to the rendering side. */
    void publishMixState (const EngineMixState& state, bool preparePlugins);
    /** Message thread: mix states handed over so far (one at construction). */
    std::uint64_t getMixStatePublicationCount() const noexcept;

    /** Any thread: the published meters (track entries compacted). */
    void getMeterSnapshot (EngineMeterSnapshot& snapshot) const noexcept;

    /** Any thread: the total plug-in delay compensation in samples. */
    int getPluginCompensationSamples() const noexcept;

    //==============================================================================
    // Pad voices and their published status (see PadAuditionEngineVoices.cpp)

    /** Message thread (any thread): the pad's newest published status; a pad id
        naming no pad gives the idle record with `valid` true.
    */
    PadPlaybackStatus getPadPlaybackStatus (domain::PadTrackId pad) const noexcept;

    /** Any thread: triggers dropped because every voice of the pool was busy. */
    std::uint64_t getVoiceExhaustions() const noexcept { return voiceExhaustions.load (std::memory_order_relaxed); }

    //==============================================================================
    // Render-ahead (PadAuditionEngineRenderAhead.cpp)

    static constexpr int renderAheadFifoCapacity = 32768;
    static constexpr int maxRenderAheadBlockSize = 4096;
    /** Device blocks render-ahead stays off after the last live activity. */
    static constexpr int liveHoldBlockCount = 24;
    /** Blocks rendered ahead whose starting state is kept, for going back to the frame heard
        last when a live hit drops what the FIFO holds. */
    static constexpr int renderAheadRewindPointCount = 8;

    /**
        Message thread. Frames the worker renders per block: 0 (off) for 0 or
        less, else at most 4096; always 0 outside mode 1. A new value flushes
        what was rendered ahead and resets the performance counters; the worker
        only renders blocks of the new size after `restartRenderAhead`, and
        never when the size is not above the device block.
    */
    void setRenderAheadBlockSize (int frames);
    /** Any thread. */
    int getRenderAheadBlockSize() const noexcept { return renderAheadBlockSize.load (std::memory_order_relaxed); }

    /**
        Message thread, while a device runs the engine in mode 1: silences the
        callbacks, stops the worker, waits until no block renders (one device
        callback at most), prepares again for the current render-ahead size and
        starts the worker. Does nothing without a prepared device.
    */
    void restartRenderAhead();

    /** Any thread: the device thread takes its blocks from the FIFO. */
    bool isRenderAheadActive() const noexcept { return renderAheadActive.load (std::memory_order_relaxed); }

    //==============================================================================
    // Performance statistics (PadAuditionEnginePerformance.cpp)

    /** Message thread, or an offline render job after rendering. Asks the plug-in
        host for its figures, which may take the host's lock.
    */
    EnginePerformanceStats getPerformanceStats() const;

    /** Message thread: zeroes every counter except the actual callback block size and
        resets the plug-in host's processing figures.
    */
    void resetPerformanceStats();

    /** Any thread: the plug-in host skipped an insert because its lock was busy. */
    void noteInsertLockSkip() noexcept { insertLockSkips.fetch_add (1, std::memory_order_relaxed); }

    //==============================================================================
    // Counters (any thread)

    std::uint64_t getCallbackBlocks() const noexcept { return callbackBlocks.load (std::memory_order_relaxed); }
    std::uint64_t getCallbackMisses() const noexcept { return callbackMisses.load (std::memory_order_relaxed); }
    std::uint64_t getCommandQueueOverflows() const noexcept;
    /** Commands the rendering side has applied since construction. */
    std::uint64_t getAppliedCommandCount() const noexcept { return appliedCommands.load (std::memory_order_relaxed); }

private:
    using CommandQueue = EngineCommandQueue<EngineCommand, commandQueueCapacity>;

    // Inspection of the rendering side's internals, for the engine's tests only
    // (tests/audio/support/PadAuditionEngineTestAccess.h). Called while no block
    // renders, or from the rendering side.
    friend class PadAuditionEngineTestAccess;

    /** What plug-in pads, MIDI pads and instrument tracks hold. */
    const InstrumentNoteBook& getInstrumentNotes() const noexcept { return *instrumentNotes; }
    /** The published schedule, or null. */
    const PlaybackSchedule* getPublishedSchedule() const noexcept { return scheduleBuffer->peekPublished(); }
    const TimelineAudioPublisher& getTimelineAudio() const noexcept { return *timelineAudioPublisher; }
    const PadSampleCache& getPadSampleCache() const noexcept { return *padSampleCache; }
    /** Any thread: publications of the settings table so far (one at construction). */
    std::uint64_t getPadSettingsPublicationCount() const noexcept;
    /** Any thread: the publication the last rendered block played from; 0 before any block. */
    std::uint64_t getAdoptedPadSettingsPublication() const noexcept
    {
        return adoptedPadSettingsPublication.load (std::memory_order_relaxed);
    }
    /** One pool entry; an index outside the pool gives a default voice. */
    const PadVoice& getVoice (int index) const noexcept;
    /** Voices started and not yet compacted away. */
    int getActiveVoiceListSize() const noexcept { return static_cast<int> (activeVoices.size()); }
    /** Active voices sounding now. */
    int countSoundingVoices() const noexcept;
    /** Any thread: frames rendered ahead and not yet played. */
    int getRenderAheadFifoReadySamples() const noexcept { return renderAheadFifo.getNumReady(); }
    /** Message thread: frames the worker's block buffer holds (0 outside mode 1 or before preparing). */
    int getRenderAheadWorkerBlockCapacity() const noexcept { return renderAheadWorkerBuffer.getNumSamples(); }
    /** Any thread: device blocks render-ahead still stays off for live activity. */
    int getLiveHoldBlocks() const noexcept { return liveHoldBlocks.load (std::memory_order_relaxed); }
    /** Message thread: a worker thread exists. */
    bool isRenderAheadWorkerRunning() const noexcept { return renderAheadThread.joinable(); }
    /** Any thread: times the worker woke from its sleep. */
    std::uint64_t getRenderAheadWorkerWakeups() const noexcept
    {
        return renderAheadWorkerWakeups.load (std::memory_order_relaxed);
    }
    /** Any thread: `renderBlock` calls that began while another was still running.
        Always 0 unless the device thread and the worker overlap, which they must not.
    */
    std::uint64_t getOverlappingRenderCount() const noexcept
    {
        return overlappingRenders.load (std::memory_order_relaxed);
    }
    /** Any thread: times live activity put the song back to the frame heard last. */
    std::uint64_t getRenderAheadRewinds() const noexcept { return renderAheadRewinds.load (std::memory_order_relaxed); }

    // Mix stages of the block render (PadAuditionEngineMix.cpp), rendering thread.
    // Once per block before any channel processing: the newest published mix
    // state, or null (the block then mixes nothing).
    const EngineMixState* acquireMixState() noexcept;
    // Once per scheduling segment, after the voices of the segment.
    void processPadChannels (int startSample, int numSamples, EngineMeterSnapshot& peaks) noexcept;
    // Once per block, after everything that writes into the track buffers.
    void processAudioTrackChannels (int numSamples, EngineMeterSnapshot& peaks) noexcept;
    // Once per block, after the two calls above: adds the master into `output`.
    void processBusesAndMaster (juce::AudioBuffer<float>& output, int numSamples, EngineMeterSnapshot& peaks) noexcept;

    //==============================================================================
    // Frame (PadAuditionEngine.cpp)
    void prepareForDevice (int channels, int blockSize);
    void releaseForStoppedDevice();
    bool isIdle (const BlockTiming& timing, int numInputChannels) const noexcept;
    void renderSegment (const float* const* inputChannelData, int numInputChannels, int from, int to) noexcept;
    void addPadInputs (const float* const* inputChannelData, int numInputChannels, int from, int to) noexcept;
    void writeTrackInputs (const float* const* inputChannelData, int numInputChannels, int numSamples) noexcept;
    void finishBlock (juce::AudioBuffer<float>& output, int numSamples, const BlockTiming& timing,
                      const float* const* inputChannelData, int numInputChannels) noexcept;
    void releaseAdoptedInputs() noexcept;

    OutputStagePeaks applyOutputStage (juce::AudioBuffer<float>& output, int numSamples) noexcept;

    // Block stages, rendering side unless stated. Each lives in the file of its
    // subsystem: voices and instrument notes in PadAuditionEngineVoices.cpp,
    // schedule events in PadAuditionEngineEvents.cpp, count-in and clicks in
    // PadAuditionEngineClicks.cpp, timeline audio in
    // PadAuditionEngineTimelineAudio.cpp; render-ahead in
    // PadAuditionEngineRenderAhead.cpp, callback timing in
    // PadAuditionEnginePerformance.cpp, the live effect rack in
    // PadAuditionEngineLiveEffects.cpp.
    BlockTiming advanceTransportForBlock (int numSamples) noexcept;
    void captureInputBlock (const float* const* inputChannelData, int numInputChannels, int numSamples,
                            const BlockTiming& timing) noexcept;
    void extractBlockEvents (const BlockTiming& timing) noexcept;
    void scheduleMetronomeClicks (const BlockTiming& timing) noexcept;
    void adoptPadPlaybackSettings() noexcept;
    void releasePadPlaybackSettings() noexcept;
    // Rendering side, inside a block: the adopted record of a pad (what scheduled
    // pad note-ons play), or null outside a block or for an index outside 0..127.
    const PadPlaybackSettings* getBlockPadPlaybackSettings (int globalPadIndex) const noexcept;
    void adoptTimelineAudio() noexcept;
    void releaseAllVoicesFallback() noexcept;
    void releaseScheduledNotes() noexcept;
    int renderEventSegments (const float* const* inputChannelData, int numInputChannels, int numSamples) noexcept;
    void renderVoices (int from, int to) noexcept;
    void renderTimelineAudio (const BlockTiming& timing, int numSamples) noexcept;
    void renderInstrumentTracks (int numSamples) noexcept;
    void processLiveEffectRack (juce::AudioBuffer<float>& output, const BlockTiming& timing, int numSamples) noexcept;
    void renderClickVoices (juce::AudioBuffer<float>& output, int numSamples) noexcept;
    void compactActiveVoices() noexcept;
    void publishPadPlaybackStatuses() noexcept;
    void updateLiveHold() noexcept;
    void recordCallbackTiming (double startSeconds, int numSamples) noexcept;
    bool pullRenderAhead (int numInputChannels, juce::AudioBuffer<float>& output, int numSamples,
                          double callbackStartSeconds) noexcept;
    void resumeRenderAheadAfterDirectBlock (int numInputChannels, const juce::AudioBuffer<float>& output,
                                            int numSamples) noexcept;
    bool hasSoundingSources() const noexcept;
    bool isLiveEffectRackIdle() const noexcept;
    void silenceClickVoices() noexcept;
    void resetVoicesAndStatuses() noexcept;
    void resetInstrumentTrackStates() noexcept;
    void clearRecordedEventSuppression() noexcept;
    void resetLiveEffectRackControls() noexcept;
    void prepareLiveEffectRack();
    void resetScheduleExchange() noexcept;
    // Message thread.
    void startRenderAheadWorker();
    void stopRenderAheadWorker();
    // Any thread: what was rendered ahead is stale (a transport jump, a live-rack
    // change, new plug-in latencies); the device thread drops it at its next block.
    void requestRenderAheadFlush() noexcept;
    // Posting side, under the command queue's lock: a live command must be heard now.
    void holdLiveRendering() noexcept;

    // Render-ahead internals (PadAuditionEngineRenderAhead.cpp). Preparation and
    // release run while the worker is stopped and no callback renders.
    int prepareRenderAhead (int channels, int blockSize);
    void releaseRenderAhead() noexcept;
    void runRenderAheadWorker() noexcept;
    void waitForRenderAheadWork() noexcept;
    /** A mode 1 engine that was not built without it (an offline render's) renders ahead. */
    bool rendersAhead() const noexcept { return options.mode == deviceEngineMode && options.rendersAhead; }
    bool mayRenderAhead (int frames) const noexcept;
    bool renderAheadBlock (int frames) noexcept;
    /** Worker: when the block it is about to render will be heard; nothing without a recent
        device block to measure from. */
    std::optional<double> renderAheadBlockHeardSeconds() const noexcept;
    static constexpr double maxRenderAheadStampAgeSeconds = 1.0;
    enum class PushOutcome
    {
        pushed,
        stale,
        full
    };
    PushOutcome commitRenderAhead (std::uint64_t serial, int frames) noexcept;
    bool pushRenderAhead (int numChannels, int numFrames) noexcept;
    bool readRenderAhead (juce::AudioBuffer<float>& output, int numSamples) noexcept;
    /** Device thread: frames `firstFrame` on (the FIFO's running count), `frames` of them, were
        just taken out of the FIFO and are heard from the present device block's first frame. */
    void noteRenderAheadFramesPlayed (std::uint64_t firstFrame, int frames) noexcept;
    /** Device thread, at the start of a callback: when its block's first frame is heard, and
        how far apart its frames are heard; with the frame it begins at on the device's clock
        (when the device tells it), kept as a frame-to-time pair. */
    void measureDeviceBlockHeard (std::optional<double> blockStartSeconds, double callbackStartSeconds, int numSamples,
                                  std::optional<std::uint32_t> firstDeviceFrame) noexcept;
    void discardRenderAhead() noexcept;
    bool tryDiscardRenderAhead() noexcept;
    bool isRenderAheadUsable (int numInputChannels, const juce::AudioBuffer<float>& output, int numSamples,
                              int frames) const noexcept;
    bool hasLiveActivity() const noexcept;
    bool renderAheadUnderrun() noexcept;
    enum class TakeOver
    {
        renderHere,
        readWorkerBlock,
        workerStillRendering
    };
    /** The device thread, the FIFO empty: keeps the worker out and renders the block itself, or
        reads the block of a worker that had begun just before, or (that worker still rendering
        at the deadline) leaves the block silent. */
    TakeOver takeOverFromRenderAhead (juce::AudioBuffer<float>& output, int numSamples,
                                      double callbackStartSeconds) noexcept;
    /** The worker or the device thread at a point of the hand-over between them. */
    void reachedHandOverPoint (RenderAheadHandOverPoint point) noexcept
    {
        if (auto* observer = handOverObserver.load (std::memory_order_acquire))
            observer->reached (point);
    }
    bool waitForWorkerBlock (int numSamples, double callbackStartSeconds) noexcept;
    /** The worker renders a block or has yet to commit one (device thread). */
    bool isWorkerRenderingOrCommitting() const noexcept;
    /** When a device block stops waiting for the worker: half its own duration after it began. */
    double workerWaitDeadline (int numSamples, double callbackStartSeconds) const noexcept;
    /** The device thread, for live activity while the FIFO is in use: keeps the worker out,
        drops what was rendered ahead and puts the song back to the frame heard last. False
        when the worker is still rendering at half the block (the FIFO then stays as it is). */
    bool leaveRenderAheadForLiveActivity (int numSamples, double callbackStartSeconds) noexcept;

    // Going back to the frame heard last (PadAuditionEngineRewind.cpp).
    void allocateRenderAheadRewindPoints();
    /** While neither the worker nor the device thread runs: the FIFO starts again from frame 0. */
    void forgetRenderAheadFrames() noexcept;
    /** Worker, just before it renders a block of `frames`. */
    void keepRenderAheadRewindPoint (int frames) noexcept;
    /** Worker, under the push lock, once the block went into the FIFO. */
    void markRenderAheadRewindPointCommitted() noexcept;
    /** Device thread, the worker kept out and the FIFO emptied: restores the song's state at
        the block that holds `heardFrame` (the FIFO's running count of frames the device took)
        and renders again, silently, that block's frames the device had already taken. Empty
        when it did; else why not (nothing changed): no kept block holds the frame, or
        something the state does not cover happened since (a command, an instrument note, a
        count-in, timeline audio, a move of the transport). */
    std::optional<RenderAheadSkipReason> rewindToHeardFrame (std::uint64_t heardFrame) noexcept;

    // Callback timing (PadAuditionEnginePerformance.cpp).
    void resetCallbackTimingForStop() noexcept;
    void cancelCountIn() noexcept;
    void refreshSongLoopState (sequencer::Tick tick);
    void postStopPlayback();
    int ensureDefaultSequence();
    void resetTimelineAudio();
    void fillSongLatencyTable (PlaybackSchedule& schedule) const noexcept;
    TimelineLoopValues currentTimelineLoopValues() const;

    // Command dispatch (PadAuditionEngineCommands.cpp)
    void drainCommands (bool processAllCommands) noexcept;
    void applyCommand (const EngineCommand& command) noexcept;
    bool postQueued (const EngineCommand& command);

    // Voice and instrument operations the dispatcher names (PadAuditionEngineVoices.cpp).
    void startPadNote (const PadPlaybackSettings& settings, const PadTrigger& trigger) noexcept;
    void stopPadVoices (std::string_view padId, bool liveOnly) noexcept;
    void releasePadVoicesByKey (std::string_view padId, int voiceKey, bool liveOnly) noexcept;
    void applyLoopToPadVoices (std::string_view padId, const domain::SampleLoopSettings& loop) noexcept;
    void applyCharacterToPadVoices (std::string_view padId, const domain::SampleCharacterSettings& character) noexcept;
    void setPadVoiceGain (std::string_view padId, float level, bool liveOnly) noexcept;
    void killAllVoices() noexcept;
    void resetAllVoices() noexcept;

    // Pad voice pool (PadAuditionEngineVoices.cpp), rendering side.
    void releaseScheduledPadNote (int globalPadIndex, std::uint64_t eventId, std::int64_t noteStartTick) noexcept;
    void applyScheduledEvent (const ScheduledEvent& event) noexcept;
    void playScheduledInstrumentTrackNote (const ScheduledEvent& event) noexcept;
    void releaseScheduledInstrumentTrackNote (const ScheduledEvent& event) noexcept;
    bool isPadVoiceActive (int index) const noexcept;
    void addActiveVoice (int index) noexcept;
    int findOldestVoice (std::string_view padId) const noexcept;
    void stealVoice (int index) noexcept;
    void resetPadPlaybackStatuses() noexcept;

    //==============================================================================
    // Members, in the order they are built.

    domain::OwnerThread ownerThread;
    PadAuditionEngineOptions options;
    int voicePoolSize = 0;
    double sampleRate = defaultSampleRate;

    EngineTransport transport;

    sequencer::SequencerPatternEngine patternEngine;
    sequencer::SequencerSequenceEngine sequenceEngine;
    sequencer::SequencerArrangement arrangement;

    // Playback target (message thread, except `timelineAudioEnabled`, which the
    // rendering side reads).
    EnginePlaybackTarget playbackTargetKind = EnginePlaybackTarget::none;
    bool timelineMode = false;
    bool selectionPreview = false;
    std::array<std::uint64_t, 512> previewItemIds{};
    int previewItemCount = 0;
    std::uint64_t previewMidiClipId = 0;
    std::atomic<bool> timelineAudioEnabled{false};
    std::uint64_t activePlaybackPatternId = 0;
    int activePlaybackSequenceNumber = 0;

    // Song settings (message thread).
    std::string songName{"SONG"};
    std::uint64_t songRevision = 0;
    bool songLoopEnabled = false;
    bool songLoopPastEnd = false;
    bool songLoopRangeCustom = false;
    sequencer::Tick songLoopStartTick = 0;
    sequencer::Tick songLoopLengthTicks = 384;

    // Count-in and metronome: switches written by the message thread and read
    // once per block; the click voices and the count-in's rendering state
    // belong to the rendering side.
    std::atomic<bool> countInEnabled{true};
    std::atomic<int> countInBeats{4};
    std::atomic<bool> metronomeEnabled{false};
    std::atomic<std::uint8_t> metronomeDivision{4};
    std::atomic<float> barAccent{1.0f};
    std::atomic<float> quarterAccent{0.82f};
    std::atomic<float> eighthAccent{0.64f};
    std::atomic<float> sixteenthAccent{0.5f};
    ClickVoiceBank clickVoices;
    CountInClock countIn;
    std::uint64_t countInLocateGeneration = 0;

    // Timeline audio clips: published by the message thread, adopted for one
    // block and played by the rendering side.
    std::unique_ptr<TimelineAudioPublisher> timelineAudioPublisher;
    std::unique_ptr<TimelineAudioRenderer> timelineAudioRenderer;
    const TimelineAudioState* blockTimelineAudio = nullptr;

    // Live effect rack: the rack itself (its setters are safe from any thread,
    // its processing runs on the rendering side) and the settings as last set,
    // for `getLiveEffectRackState`.
    std::unique_ptr<live::LiveEffectRack> liveEffectRack;
    std::array<std::atomic<std::int32_t>, live::liveEffectSlotCount> liveEffectTypes{};
    std::array<std::atomic<float>, live::liveEffectSlotCount> liveEffectParametersA{};
    std::array<std::atomic<float>, live::liveEffectSlotCount> liveEffectParametersB{};
    std::array<std::atomic<bool>, live::liveEffectSlotCount> liveEffectEnabled{};
    std::atomic<float> liveEffectMix{1.0f};

    // Device input captured for recording: written by the device thread, read
    // by the recorder on the message thread.
    std::unique_ptr<InputCapture> inputCapture;

    // Time signature: written by the message thread, read once per block.
    std::atomic<int> signatureNumerator{4};
    std::atomic<int> signatureDenominator{4};

    // Schedules: the message thread builds into the scratch schedule and
    // publishes through the buffer; the rendering side only reads.
    std::unique_ptr<PlaybackSchedule> scratchSchedule;
    std::unique_ptr<ScheduleTripleBuffer> scheduleBuffer;

    // Frees the mixer's delay lines off the message thread when the device stops; outlives the mixer.
    BackgroundRelease stoppedDeviceRelease;
    // The mixer: work buffers, insert chains, gain smoothing, delay compensation and meters.
    std::unique_ptr<EngineMixer> mixer;
    ExternalPluginInsertProcessor* pluginProcessor = nullptr;

    // Held notes of plug-in pads, external MIDI pads and instrument tracks (rendering side).
    std::unique_ptr<InstrumentNoteBook> instrumentNotes;

    // Output stage: the DC blockers of the first 16 output channels (rendering side).
    OutputStageDcBlockers dcBlockers{};

    // Prepared size: written while no callback runs, read by the rendering side.
    int preparedChannels = 0;
    int preparedBlockSize = 0;

    // Block clock (rendering side).
    std::uint64_t lastLocateGeneration = 0;
    double blockEndTimeSeconds = 0.0;
    double lookAheadWindowSeconds = 0.1;
    const EngineMixState* blockMixState = nullptr;
    /** When the last frame the device took (rendered or out of the render-ahead FIFO) will
        have been heard, engine clock; 0 before the first callback. Written by the device
        thread after each callback, read by the render-ahead worker to stamp a block with the
        moment it is heard (after what the FIFO holds), not the moment it was rendered. */
    std::atomic<double> deviceHeardUntilSeconds{0.0};

    // The block's sequencer events (rendering side) and the table that keeps
    // live-recorded notes from sounding twice (both threads, see its header).
    std::array<ScheduledEvent, 512> blockEvents{};
    int blockEventCount = 0;
    ScheduleExtractionResult lastExtraction;
    std::atomic<int> maxEventsSeen{0};
    RecordedEventSuppression recordedEventSuppression;

    // Command queue, and the pad settings of queued pad note-ons: entry n of the
    // table belongs to the n-th accepted pad note-on (modulo 1024). Posting checks
    // for room first, so an entry is rewritten only after the note-on that used
    // it 1024 note-ons ago has been applied. The mutex serialises pad note-on
    // posters only; the rendering side never takes it.
    std::unique_ptr<CommandQueue> commandQueue;
    std::unique_ptr<std::array<PadPlaybackSettings, commandQueueCapacity>> postedPadSettings;
    std::uint64_t postedPadNoteOns = 0;
    std::mutex padNoteOnPostMutex;
    std::atomic<bool> releaseAllFallback{false};
    std::atomic<std::uint64_t> padNoteOnOverflows{0};

    // Per-pad playback settings: the decoded-sample cache and the exchange
    // (message thread), and the table the current block adopted (rendering side).
    std::unique_ptr<PadSampleCache> padSampleCache;
    std::unique_ptr<PadPlaybackSettingsExchange> padSettingsExchange;
    const PadPlaybackSettingsExchange::Table* blockPadSettings = nullptr;
    std::atomic<std::uint64_t> adoptedPadSettingsPublication{0};

    // Pad voices (rendering side): the pool built at construction, the indexes of
    // started voices in start order (capacity reserved to the pool size, so adding
    // never allocates), where the next free-voice search begins and the engine-wide
    // start counter.
    std::unique_ptr<PadVoice[]> voices;
    std::vector<int> activeVoices;
    int nextVoiceIndex = 0;
    std::uint32_t startSerial = 0;
    std::atomic<std::uint64_t> voiceExhaustions{0};

    // Published pad statuses: written by the rendering side, read by the message thread.
    std::unique_ptr<PadPlaybackStatusBoard> padStatuses;
    /** Rendering side: pads whose record holds the plain idle status, which a publication
        need not write again. */
    std::bitset<PadPlaybackStatusBoard::padCount> padStatusIdleWritten;

    // Shared frame fields.
    std::atomic<int> deviceBlockSize{0};
    std::atomic<bool> suspended{false};
    std::atomic<int> rendersInFlight{0};

    // Render-ahead. The flags and counters are shared by the message thread, the
    // device thread and the worker (see PadAuditionEngineRenderAhead.cpp for
    // who writes what). The FIFO has one writer, the worker, and one reader,
    // the device thread; its buffers are sized only while both are stopped or
    // suspended, and are touched through the channel pointers taken then, so
    // the two threads never write a shared `AudioBuffer` flag.
    std::thread renderAheadThread;
    // The worker sleeps on it; the device thread and `stopRenderAheadWorker` notify it.
    WakeSignal renderAheadWake;
    std::atomic<std::uint64_t> renderAheadWorkerWakeups{0};
    std::atomic<bool> renderAheadStopRequested{false};
    std::atomic<bool> renderAheadActive{false};
    std::atomic<bool> renderAheadPrimed{false};
    std::atomic<bool> workerRendering{false};
    // Set by the worker from the end of a render until that block is committed (or found stale).
    std::atomic<bool> workerCommitPending{false};
    std::atomic<bool> flushRequested{false};
    std::atomic<std::uint64_t> flushSerial{0};
    // Held by the worker while it checks the flush serial and commits a block,
    // and tried (never waited for) by the device thread while it empties the FIFO.
    std::atomic<bool> renderAheadPushLock{false};
    std::atomic<int> fadeInSamplesRemaining{0};
    std::atomic<int> renderAheadBlockSize{0};
    std::atomic<int> liveHoldBlocks{0};
    int renderAheadChannels = 0;
    juce::AbstractFifo renderAheadFifo{renderAheadFifoCapacity};
    juce::AudioBuffer<float> renderAheadFifoBuffer;
    float* const* renderAheadFifoChannels = nullptr;
    juce::AudioBuffer<float> renderAheadWorkerBuffer;
    // The running counts of frames pushed into the FIFO (worker only) and taken out of it, read
    // or dropped (device thread only): the frame a block starts at, and the frame heard last.
    std::uint64_t renderAheadFramesPushed = 0;
    std::uint64_t renderAheadFramesTaken = 0;
    // The blocks pushed into the FIFO lately, each with what it puts into the history of what
    // was heard once the device plays it. The worker fills the entry before it pushes the
    // block's frames, so the device thread, having read those frames, reads a complete entry;
    // the FIFO never holds more than a few blocks, so an entry is written again only long after
    // its frames were taken. The device thread keeps the first block it may not have played yet.
    struct RenderAheadHeardBlock
    {
        std::uint64_t fifoFrame = 0;
        int frames = 0;
        PlayheadHistory::Span span;
    };
    static constexpr int renderAheadHeardBlockCount = 16;
    std::array<RenderAheadHeardBlock, renderAheadHeardBlockCount> renderAheadHeardBlocks{};
    std::atomic<std::uint64_t> renderAheadHeardBlocksPushed{0};
    std::uint64_t renderAheadHeardBlocksPlayed = 0;
    // What the block the worker rendered last puts into the history (worker only).
    PlayheadHistory::Span renderAheadRenderedSpan;
    // The present device block (device thread): when its first frame is heard, how far apart its
    // frames are heard (the device's own pace when it tells the blocks' times: a late device
    // plays slower than its rate says), and the block before, to measure that pace from.
    double deviceBlockHeardSeconds = 0.0;
    double deviceSecondsPerFrame = 0.0;
    std::optional<double> previousDeviceBlockStartSeconds;
    int previousDeviceBlockFrames = 0;
    // Where the last device block's frames were heard until (device thread): a block stamped
    // earlier (a server catching up runs its cycles back to back, a stale stamp replaced) is heard
    // from there on, so that each moment of the history is one frame's.
    std::optional<double> previousDeviceBlockHeardUntil;
    // The device blocks' frame-to-time pairs (device thread writes, any thread reads).
    DeviceFrameTimes deviceFrameTimes;
    // The states blocks rendered ahead began with (worker writes, device thread reads while the
    // worker is kept out), and the worker's count of blocks, which picks the next entry.
    std::unique_ptr<std::array<RenderAheadRewindPoint, renderAheadRewindPointCount>> rewindPoints;
    std::uint64_t rewindPointsKept = 0;
    // Instrument notes the song started (rendering side): a stretch that sent one cannot be
    // rendered again.
    std::uint64_t instrumentNoteStarts = 0;
    std::atomic<std::uint64_t> renderAheadRewinds{0};
    std::atomic<std::uint64_t> renderAheadSkips{0};
    std::array<std::atomic<std::uint64_t>, renderAheadSkipReasonCount> renderAheadSkipsByReason{};
    // Tests only (PadAuditionEngineTestAccess): told of each hand-over point.
    std::atomic<RenderAheadHandOverObserver*> handOverObserver{nullptr};
    std::atomic<int> renderBlockDepth{0};
    std::atomic<std::uint64_t> overlappingRenders{0};

    // Device starts and stops, counted so that a stop handed over from a device's own
    // thread is dropped when the device list moved on; the token's weak copies tell a
    // handed-over stop whether the engine still exists.
    std::atomic<std::uint64_t> deviceLifecycleSerial{0};
    std::shared_ptr<bool> lifetimeToken = std::make_shared<bool> (true);

    // Counters.
    std::atomic<std::uint64_t> callbackBlocks{0};
    std::atomic<std::uint64_t> callbackMisses{0};
    std::atomic<std::uint64_t> appliedCommands{0};
    std::atomic<std::uint64_t> callbackDeadlineMisses{0};
    std::atomic<std::uint64_t> callbackDurationSumMicros{0};
    std::atomic<std::uint64_t> timedCallbacks{0};
    std::atomic<std::uint64_t> lastCallbackMicros{0};
    std::atomic<std::uint64_t> maximumCallbackMicros{0};
    std::atomic<std::uint64_t> callbackDeadlineMicros{0};
    std::atomic<int> actualCallbackBlockSize{0};
    std::atomic<std::uint64_t> insertLockSkips{0};
    std::atomic<std::uint64_t> renderAheadUnderruns{0};
    std::atomic<std::uint64_t> renderAheadBlocksRendered{0};
    std::atomic<std::uint64_t> renderAheadBlocksConsumed{0};
};

} // namespace qo::audio
