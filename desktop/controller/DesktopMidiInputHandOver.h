#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace qo::desktop
{

/**
    Carries incoming MIDI from the MIDI input thread to the message thread.

    `push` (MIDI thread) appends the message to a bounded queue under a short
    lock and, when the queue was empty, posts one delivery to the message
    thread; the delivery runs only while the owner's alive flag holds, takes
    the whole queue and hands each message to `onMessage` in arrival order. A
    full queue drops the message and counts it, so a flood of MIDI cannot grow
    memory without bound. Nothing else is touched on the MIDI thread.

    Construct, destroy and receive on the message thread; the owner clears
    the alive flag before it destroys anything `onMessage` uses.
*/
class DesktopMidiInputHandOver
{
public:
    static constexpr std::size_t defaultCapacity = 4096;

    struct Message
    {
        juce::MidiMessage message;
        /** The delivering input's identifier; empty when the input is not known. */
        juce::String sourceIdentifier;
    };

    DesktopMidiInputHandOver (std::weak_ptr<std::atomic<bool>> ownerAlive, std::size_t capacity = defaultCapacity);
    ~DesktopMidiInputHandOver();

    DesktopMidiInputHandOver (const DesktopMidiInputHandOver&) = delete;
    DesktopMidiInputHandOver& operator= (const DesktopMidiInputHandOver&) = delete;

    /** Message thread: what each delivered message goes to. */
    std::function<void (const Message&)> onMessage;

    /** MIDI input thread (any thread). */
    void push (const juce::MidiMessage& message, const juce::String& sourceIdentifier);

    /** Message thread: delivers what is queued now (the posted delivery calls it too). */
    void deliverQueued();

    /** Any thread: messages dropped because the queue was full. */
    std::uint64_t getDroppedCount() const noexcept { return dropped.load (std::memory_order_relaxed); }

private:
    std::weak_ptr<std::atomic<bool>> alive;
    const std::size_t capacity;
    std::mutex lock;
    std::vector<Message> queue;
    std::vector<Message> delivering;
    std::atomic<std::uint64_t> dropped{0};
};

} // namespace qo::desktop
