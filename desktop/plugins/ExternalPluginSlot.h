#pragma once

#include "desktop/plugins/ExternalPluginParameterUndoMonitor.h"
#include "domain/ExternalPluginInsertState.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

/*
    One of the plug-in host's slots: a plug-in instance with what it was
    prepared for, the flags the rendering threads read, its processing
    statistics, its note queue and its buffers.

    The message thread writes the plain fields under the slot's lock while
    the slot is withdrawn from the rendering threads (no active instance, no
    key hash, out of the routing table, and no rendering call in flight).
    The rendering threads read the plain fields only after loading the
    active instance, which the message thread stores last when it publishes
    the slot; they write only the atomics, the statistics, the note queue and
    the buffers, and only while the slot is published.

    A private slot serves one thread other than the message thread (an
    offline render): `owner` names it, the routing table never holds it and
    no other thread finds it.
*/
namespace qo::desktop
{

struct ExternalPluginSlot
{
    static constexpr int midiQueueCapacityEvents = 512;

    /** Message thread: frees everything (the instance must be gone already). */
    void resetToFree();

    /** Rendering side: counts a use for the freeing of idle private slots. */
    void noteUse() noexcept { uses.fetch_add (1, std::memory_order_relaxed); }

    // Message thread, under the slot lock.
    std::unique_ptr<juce::AudioPluginInstance> instance;
    /** Watches the instance's parameters for undo steps; always destroyed before the instance. */
    std::unique_ptr<ExternalPluginParameterUndoMonitor> monitor;
    domain::ExternalPluginInsertState description;
    std::string effectId;
    std::uint64_t engineTag = 0;
    double sampleRate = 0.0;
    int blockSize = 0;
    int inputs = 0;
    int outputs = 0;
    bool instrument = false;
    bool descriptionValid = false;

    // Read by the rendering threads.
    std::atomic<int> latency{0};
    std::atomic<bool> prepared{false};
    std::atomic<bool> editorPaused{false};
    std::atomic<bool> skipLogged{false};
    std::atomic<int> processLogBudget{0};
    std::atomic<std::uint64_t> keyHash{0};
    std::atomic<juce::AudioPluginInstance*> activeInstance{nullptr};
    std::atomic<std::thread::id> owner{};

    // Statistics (any thread, atomics only).
    std::atomic<std::uint64_t> calls{0};
    std::atomic<std::uint64_t> totalMicroseconds{0};
    std::atomic<std::uint64_t> maximumMicroseconds{0};
    std::atomic<int> maximumBlock{0};
    std::atomic<std::uint64_t> uses{0};

    // The rendering thread that runs the slot; sized and reserved by preparation.
    juce::MidiBuffer midiQueue;
    int midiQueueEvents = 0;
    juce::MidiBuffer insertMidi;
    juce::AudioBuffer<float> workBuffer;
    juce::AudioBuffer<float> instrumentBuffer;

    // Message thread: when the freeing of idle private slots last saw `uses` change.
    std::uint64_t usesSeen = 0;
    double usesSeenAtMs = 0.0;

    juce::CriticalSection lock;
};

} // namespace qo::desktop
