#pragma once

#include "audio/engine/MultiProducerQueue.h"
#include "audio/engine/WakeSignal.h"
#include "audio/playback/InstrumentNoteBook.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>

namespace qo::desktop
{

/** One open MIDI output; the seam between the controller and the system's MIDI driver. */
class MidiOutputPort
{
public:
    virtual ~MidiOutputPort() = default;
    virtual void sendMessageNow (const juce::MidiMessage& message) = 0;
};

/** Opens the output with that identifier, or returns null. Called with the outputs lock held. */
using MidiOutputOpener = std::function<std::unique_ptr<MidiOutputPort> (const juce::String& identifier)>;

/** The system's outputs through `juce::MidiOutput::openDevice`. */
MidiOutputOpener makeSystemMidiOutputOpener();

/**
    The controller's cache of open MIDI outputs, guarded by one lock, and the
    way notes of external MIDI instrument pads leave the audio thread.

    The message thread sends with `sendMessage`, taking the lock (waiting) and
    opening an output on first use; an output that cannot be opened is tried
    again next time. Outputs stay open until this object goes.

    The audio thread never touches the lock or the driver: `postInstrumentEvent`
    copies the event into a bounded lock-free queue (dropped and counted when
    full, or when the output's identifier is longer than an event holds) and
    wakes the sender thread, which sends each event under the lock to an output
    that is already open (it never opens one). An event posted while the lock
    is held waits in the queue until the lock frees. The owner starts the
    sender once and stops it after the audio callback that posts is removed.

    Thread rules: `sendMessage`, `ensureOutputOpen` and `lockOutputs` on any
    thread but the audio thread; `postInstrumentEvent` on any thread, never
    blocking, allocating or throwing.
*/
class DesktopMidiOutputs final
{
public:
    static constexpr int queueCapacity = 1024;
    /** As long as the engine lets a MIDI source identifier reach the audio thread. */
    static constexpr int maxIdentifierLength = static_cast<int> (audio::MidiSourceText::capacity);

    explicit DesktopMidiOutputs (MidiOutputOpener opener);
    ~DesktopMidiOutputs();

    DesktopMidiOutputs (const DesktopMidiOutputs&) = delete;
    DesktopMidiOutputs& operator= (const DesktopMidiOutputs&) = delete;

    /** An empty identifier sends nothing. With `tryLock` the lock is only tried (a busy lock
        drops the message) and nothing is opened; otherwise the lock is taken and, with
        `openIfNeeded`, the output opened first. True when the message was sent. */
    bool sendMessage (const juce::String& identifier, const juce::MidiMessage& message, bool openIfNeeded,
                      bool tryLock);
    /** False for an empty identifier or an output that cannot be opened. */
    bool ensureOutputOpen (const juce::String& identifier);

    /** Audio thread: a note of an external MIDI instrument pad for the output with that
        identifier, on MIDI channel 1 (note clamped to 0..127, velocity to 1..127); the identifier
        is copied. False when it was dropped. */
    bool postInstrumentEvent (std::string_view identifier, int note, int velocity, bool noteOn) noexcept;

    void startSender();
    /** Sends what is queued (to outputs that are open), then ends the sender thread. */
    void stopSender();

    /** Holds the outputs lock (the message thread's way; tests use it to keep it busy). */
    std::unique_lock<std::mutex> lockOutputs() { return std::unique_lock<std::mutex> (outputsLock); }

    /** Any thread: events the audio thread could not queue. */
    std::uint64_t getDroppedEventCount() const noexcept { return droppedEvents.load (std::memory_order_relaxed); }
    /** Any thread: queued events the sender found no open output for. */
    std::uint64_t getUnsentEventCount() const noexcept { return unsentEvents.load (std::memory_order_relaxed); }

private:
    struct InstrumentEvent
    {
        audio::MidiSourceText identifier;
        std::uint8_t note;
        std::uint8_t velocity;
        bool noteOn;
    };
    static_assert (std::is_trivially_copyable_v<InstrumentEvent>);

    bool openLocked (const juce::String& identifier);
    void sendQueued();
    void runSender();

    MidiOutputOpener opener;
    std::mutex outputsLock;
    std::map<juce::String, std::unique_ptr<MidiOutputPort>> outputs;

    // Several producers (the rendering threads), one consumer (the sender): neither waits.
    audio::MultiProducerQueue<InstrumentEvent, queueCapacity> queue;

    std::atomic<std::uint64_t> droppedEvents{0}, unsentEvents{0};
    audio::WakeSignal wake;
    std::atomic<bool> stopping{false};
    std::thread sender;
};

} // namespace qo::desktop
