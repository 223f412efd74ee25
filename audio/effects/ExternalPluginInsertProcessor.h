#pragma once

#include "domain/ExternalPluginInsertState.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

/*
    The engine's only way into hosted plug-ins. The plug-in host implements
    it; the engine holds it through a non-owning pointer (null when no host is
    set) and calls it from the message thread, the device thread and the
    render-ahead worker without a lock of its own.

    Ids and keys are passed as views so that the rendering side can hand over
    the fixed texts of its records without building a string; a view is valid
    only for the duration of the call.

    Every call made on a rendering thread must return promptly: no waiting on
    locks the message thread may hold, no loading. Calls marked "message
    thread" may take long.
*/
namespace qo::audio
{

/** Processing figures of one plug-in slot of the host. */
struct ExternalPluginSlotProcessStats
{
    std::uint64_t processCalls = 0;
    double averageProcessMs = 0.0;
    double maximumProcessMs = 0.0;
    int maximumProcessBlockSize = 0;
    std::string effectId;
    std::string pluginName;
};

/** Processing figures over all plug-in slots of the host; all zero before any processing. */
struct ExternalPluginProcessStats
{
    std::uint64_t processCalls = 0;
    double averageProcessMs = 0.0;
    double maximumProcessMs = 0.0;
    int maximumProcessBlockSize = 0;
    /** Effect id and plug-in name of the slot with the largest processing time. */
    std::string maximumEffectId;
    std::string maximumPluginName;
    /** One entry per slot that has processed at least once. */
    std::vector<ExternalPluginSlotProcessStats> slots;
};

class ExternalPluginInsertProcessor
{
public:
    virtual ~ExternalPluginInsertProcessor() = default;

    /**
        Message thread (or a render job's thread); may take long. Loads the
        plug-in for this insert if needed and prepares it, remembering that it
        will be asked for under (runtimeIndex, globalInsertIndex). A runtime
        index outside 0..2 leaves the host to find the plug-in by the insert id
        alone. True when the plug-in is ready; the live engine ignores it.
    */
    virtual bool prepareInsert (int runtimeIndex, int globalInsertIndex, std::string_view insertId,
                                const domain::ExternalPluginInsertState& plugin, std::uint64_t identityKey,
                                double sampleRate, int maximumBlockSize, int channelCount) = 0;

    /** Message thread (the controller, never the engine): releases the plug-ins of
        inserts whose ids are not in the list.
    */
    virtual void releaseUnusedInserts (const std::vector<std::string>& insertIdsInUse) = 0;

    /** Rendering thread. Processes the buffer (at most 8 channels) in place; leaves
        it unchanged when no ready plug-in serves the insert.
    */
    virtual void processInsert (int runtimeIndex, int globalInsertIndex, std::string_view insertId,
                                juce::AudioBuffer<float>& buffer) = 0;

    /** Any thread. The plug-in's current latency in samples, 0 when there is none. */
    virtual int getInsertLatencySamples (int runtimeIndex, int globalInsertIndex, std::string_view insertId) = 0;

    /** Any thread, no lock. Changes whenever a hosted plug-in's latency changes. */
    virtual std::uint64_t getLatencyGeneration() const noexcept = 0;

    /** Message thread or an offline render's thread (takes the host's lock). */
    virtual ExternalPluginProcessStats getProcessStats() = 0;

    /** Any thread, no lock: zeroes the processing counters. */
    virtual void resetProcessStats() = 0;

    /** Message thread (the controller): the description and saved state of that
        insert's plug-in; an empty state when the host holds none for it.
    */
    virtual domain::ExternalPluginInsertState captureInsertState (std::string_view insertId) = 0;

    /** Message thread, before anything that plays the key is stored or posted. Creates
        the instrument instance kept under the key when there is none and prepares it.
    */
    virtual void prepareInstrument (std::string_view instrumentKey, const domain::ExternalPluginInsertState& plugin,
                                    double sampleRate, int maximumBlockSize, int channelCount) = 0;

    /** Rendering thread, never blocks: queues a note-on for the key's instance. */
    virtual void instrumentNoteOn (std::string_view instrumentKey, int note, int velocity, int voiceKey) = 0;

    /** Rendering thread, never blocks: queues a note-off for the key's instance. */
    virtual void instrumentNoteOff (std::string_view instrumentKey, int note, int voiceKey) = 0;

    /** Rendering thread. Adds up to `numSamples` frames of the key's instance into
        the buffer from `startSample`; adds nothing when it cannot play.
    */
    virtual void processInstrument (std::string_view instrumentKey, juce::AudioBuffer<float>& output, int startSample,
                                    int numSamples) = 0;

    /** While no rendering thread calls the host (the device stopped): releases every
        plug-in. Nothing is processed afterwards until inserts are prepared again.
    */
    virtual void releaseAll() = 0;
};

} // namespace qo::audio
