/*
 * Opens MIDI outputs by identifier, keeps them in a map under one lock, and sends to them by two
 * paths. `sendMessage` sends directly from the calling thread. `postInstrumentEvent` queues a
 * small event and wakes the sender thread, which turns it into a MIDI message and sends it through
 * `sendMessage`. The sender does not open devices, so an output must be opened beforehand or its
 * queued notes are counted as unsent.
 */
#include "desktop/controller/DesktopMidiOutputs.h"

#include <algorithm>

namespace qo::desktop
{

namespace
{
    class SystemMidiOutputPort final : public MidiOutputPort
    {
    public:
        explicit SystemMidiOutputPort (std::unique_ptr<juce::MidiOutput> outputToUse)
            : output (std::move (outputToUse))
        {
        }

        void sendMessageNow (const juce::MidiMessage& message) override { output->sendMessageNow (message); }

    private:
        std::unique_ptr<juce::MidiOutput> output;
    };
} // namespace

MidiOutputOpener makeSystemMidiOutputOpener()
{
    // A device that fails to open gives null and not an empty port, so `SystemMidiOutputPort` can
    // use its output without a check.
    return [] (const juce::String& identifier) -> std::unique_ptr<MidiOutputPort>
    {
        auto output = juce::MidiOutput::openDevice (identifier);

        if (output == nullptr)
            return nullptr;

        return std::make_unique<SystemMidiOutputPort> (std::move (output));
    };
}

DesktopMidiOutputs::DesktopMidiOutputs (MidiOutputOpener openerToUse)
    : opener (std::move (openerToUse))
{
}

DesktopMidiOutputs::~DesktopMidiOutputs()
{
    // The thread uses this object's members, and destroying a `std::thread` that is still joinable
    // ends the program.
    stopSender();
}

//==============================================================================
bool DesktopMidiOutputs::openLocked (const juce::String& identifier)
{
    // The caller already holds `outputsLock`; locking it again here would deadlock, as the mutex
    // is not recursive.
    if (auto found = outputs.find (identifier); found != outputs.end() && found->second != nullptr)
        return true;

    auto opened = opener != nullptr ? opener (identifier) : nullptr;

    // A failure is not remembered, so the next request tries the device again.
    if (opened == nullptr)
        return false;

    outputs[identifier] = std::move (opened);
    return true;
}

bool DesktopMidiOutputs::ensureOutputOpen (const juce::String& identifier)
{
    if (identifier.isEmpty())
        return false;

    const std::lock_guard<std::mutex> lock (outputsLock);
    return openLocked (identifier);
}

bool DesktopMidiOutputs::sendMessage (const juce::String& identifier, const juce::MidiMessage& message,
                                      bool openIfNeeded, bool tryLock)
{
    if (identifier.isEmpty())
        return false;

    std::unique_lock<std::mutex> lock (outputsLock, std::defer_lock);

    // With `tryLock` the caller never waits: a busy lock means the message is not sent, and
    // `openIfNeeded` has no effect.
    if (tryLock)
    {
        if (! lock.try_lock())
            return false;
    }
    else
    {
        lock.lock();

        if (openIfNeeded)
            openLocked (identifier);
    }

    const auto found = outputs.find (identifier);

    if (found == outputs.end() || found->second == nullptr)
        return false;

    // Sent with the lock still held, so sends from different threads do not overlap.
    found->second->sendMessageNow (message);
    return true;
}

//==============================================================================
bool DesktopMidiOutputs::postInstrumentEvent (std::string_view identifier, int note, int velocity, bool noteOn) noexcept
{
    InstrumentEvent event;

    // An identifier that is empty or does not fit the event is refused and counted as dropped.
    if (identifier.empty() || ! event.identifier.assign (identifier))
    {
        droppedEvents.fetch_add (1, std::memory_order_relaxed);
        return false;
    }

    // A note-on of velocity 0 means note-off in MIDI, so 0 is raised to 1; 200 becomes 127.
    event.note = static_cast<std::uint8_t> (std::clamp (note, 0, 127));
    event.velocity = static_cast<std::uint8_t> (std::clamp (velocity, 1, 127));
    event.noteOn = noteOn;

    if (! queue.post (event))
    {
        droppedEvents.fetch_add (1, std::memory_order_relaxed);
        return false;
    }

    // Posts only when the sender has not been woken since it last waited: a burst of notes
    // costs one wake-up.
    wake.notify();
    return true;
}

//==============================================================================
void DesktopMidiOutputs::startSender()
{
    if (sender.joinable())
        return;

    // Cleared before the thread starts, since an earlier `stopSender` leaves it set and the new
    // thread would end after one drain.
    stopping.store (false);
    sender = std::thread ([this] { runSender(); });
}

void DesktopMidiOutputs::stopSender()
{
    if (! sender.joinable())
        return;

    // The flag is set before the wake-up, so the woken thread sees it and leaves its loop instead
    // of waiting again.
    stopping.store (true);
    wake.notify();
    sender.join();
}

void DesktopMidiOutputs::sendQueued()
{
    InstrumentEvent event;

    while (queue.take (event))
    {
        const auto text = event.identifier.view();
        // Built from both ends of the view, which need not be followed by a terminating zero.
        const juce::String identifier (juce::CharPointer_UTF8 (text.data()),
                                       juce::CharPointer_UTF8 (text.data() + text.size()));
        const auto message = event.noteOn ? juce::MidiMessage::noteOn (1, event.note, event.velocity)
                                          : juce::MidiMessage::noteOff (1, event.note);

        // Waits for the lock: the message thread may be opening a device under it.
        if (! sendMessage (identifier, message, false, false))
            unsentEvents.fetch_add (1, std::memory_order_relaxed);
    }
}

void DesktopMidiOutputs::runSender()
{
    for (;;)
    {
        // Draining comes before the stop check, so events queued before the stop are still sent.
        sendQueued();

        if (stopping.load())
            break;

        // An event queued since the drain has already posted the signal: the wait returns at once.
        wake.wait();
    }
}

} // namespace qo::desktop
