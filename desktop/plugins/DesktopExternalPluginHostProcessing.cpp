/*
 * Runs the loaded plug-ins for the threads that render audio. A call counts itself in, looks for a
 * slot (the thread's own private one first, then the live ones), renders through buffers held in
 * that slot and mixes or copies the result into the caller's buffer. Notes queued for an
 * instrument stay in its slot until the next render of that instrument takes them. A plug-in that
 * throws is switched off on the spot, and the event leaves the rendering thread as a report in a
 * queue. The message thread drains that queue later and does the logging, status and notices
 * there.
 */
#include "desktop/plugins/DesktopExternalPluginHostImpl.h"

#include "audio/effects/EngineInsertChainState.h"
#include "audio/effects/PrivatePluginInstances.h"
#include "project/Utf8Text.h"

#include <algorithm>

// The rendering threads' side of the host: finding a slot, running inserts and instruments,
// queuing notes. Nothing here locks, allocates or builds a text; failures become fixed
// reports that the message thread turns into log lines, status records and problem notices.
namespace qo::desktop
{

using project::toJuceString;

namespace
{
    using Report = ExternalPluginRenderingReport;

    /** Counts a rendering call in for its whole duration (sequentially consistent, ordered with
        the message thread's withdrawal of a slot). */
    class InFlight
    {
    public:
        // Raising the counter must come before the slot lookup in the callers below, so that a
        // slot pointer they read is covered by the count until they return.
        explicit InFlight (std::atomic<std::int32_t>& counterToUse) noexcept
            : counter (counterToUse)
        {
            counter.fetch_add (1);
        }

        ~InFlight() { counter.fetch_sub (1); }

        // A copy would lower the counter twice for a single raise, and the count could reach zero
        // while a call is still running.
        InFlight (const InFlight&) = delete;
        InFlight& operator= (const InFlight&) = delete;

    private:
        std::atomic<std::int32_t>& counter;
    };

    std::uint64_t microsecondsNow() noexcept
    {
        // Milliseconds with a fraction become whole microseconds, the rest cut off: 12.3456 ms
        // gives 12345.
        return static_cast<std::uint64_t> (juce::Time::getMillisecondCounterHiRes() * 1000.0);
    }

    void addStatistics (ExternalPluginSlot& slot, std::uint64_t start, std::uint64_t end, int samples) noexcept
    {
        // The values are unsigned, so a clock that stood still or stepped back must give 0 here
        // instead of wrapping to a huge duration.
        const auto elapsed = end > start ? end - start : 0;
        slot.calls.fetch_add (1, std::memory_order_relaxed);
        slot.totalMicroseconds.fetch_add (elapsed, std::memory_order_relaxed);

        auto maximum = slot.maximumMicroseconds.load (std::memory_order_relaxed);

        // Raises the maximum without a lock. With 400 stored and 650 measured, the exchange writes
        // 650; if another thread stored 700 meanwhile, the failed exchange reloads `maximum` as
        // 700 and the loop ends without writing.
        while (elapsed > maximum)
        {
            if (slot.maximumMicroseconds.compare_exchange_weak (maximum, elapsed, std::memory_order_relaxed))
            {
                slot.maximumBlock.store (samples, std::memory_order_relaxed);
                break;
            }
        }
    }
} // namespace

//==============================================================================
ExternalPluginSlot* DesktopExternalPluginHost::Impl::findPrivateSlot (std::uint64_t hash) noexcept
{
    // Keeps the usual case cheap: with no private slot taken, the thread check and the search are
    // skipped.
    if (privateSlotsInUse.load() <= 0)
        return nullptr;

    // The message thread plays its private instances only while it renders offline: otherwise
    // what it asks (a latency for the live mix) is about the live slot.
    if (isMessageThread() && ! audio::usesPrivatePluginInstances())
        return nullptr;

    const auto thread = std::this_thread::get_id();

    // Ownership is matched as well as the id, so two threads rendering the same insert each get
    // their own instance. A slot already claimed but without an active instance is passed over.
    for (auto& slot : privateSlots)
        if (slot.owner.load() == thread && slot.keyHash.load() == hash && slot.activeInstance.load() != nullptr)
            return &slot;

    return nullptr;
}

ExternalPluginSlot* DesktopExternalPluginHost::Impl::findSlotForAudio (int chainIndex, int insertPosition,
                                                                       std::string_view effectId) noexcept
{
    if (effectId.empty())
        return nullptr;

    // Slots are compared by this number through atomic loads; the slot's id text, which the
    // message thread may be changing, is not read here.
    const auto hash = audio::internalInsertIdentityKey (effectId);

    // The private slot must win: an offline render that reached the live slot would disturb the
    // state the device thread is playing with.
    if (auto* own = findPrivateSlot (hash))
        return own;

    // A routing cell may still hold the slot of an insert that was at this place before (the
    // new one failed to prepare, or another channel's chain moved): it serves only the id it
    // was prepared for.
    if (chainIndex >= 0 && chainIndex < routingRows && insertPosition >= 0 && insertPosition < routingColumns)
    {
        auto* routed = routing[(std::size_t)chainIndex][(std::size_t)insertPosition].load();

        if (routed != nullptr && routed->activeInstance.load() != nullptr && routed->keyHash.load() == hash)
            return routed;
    }

    // The routing cell is only a shortcut. When it is empty, out of range or holds another id, the
    // live slots are searched one by one.
    for (auto& slot : slots)
        if (slot.keyHash.load() == hash && slot.activeInstance.load() != nullptr)
            return &slot;

    return nullptr;
}

// Same order as findSlotForAudio but without the routing table, because a caller with just a key
// has no chain or insert position to offer.
ExternalPluginSlot* DesktopExternalPluginHost::Impl::findSlotByKey (std::string_view key) noexcept
{
    if (key.empty())
        return nullptr;

    const auto hash = audio::internalInsertIdentityKey (key);

    if (auto* own = findPrivateSlot (hash))
        return own;

    for (auto& slot : slots)
        if (slot.keyHash.load() == hash && slot.activeInstance.load() != nullptr)
            return &slot;

    return nullptr;
}

//==============================================================================
void DesktopExternalPluginHost::Impl::postReport (Report::Kind kind, const ExternalPluginSlot& slot,
                                                  std::string_view effectId, std::array<int, 4> numbers,
                                                  const char* message, bool hasText) noexcept
{
    Report report;
    report.kind = kind;
    // handleReport falls back on this index when the id is too long for the record.
    report.slotIndex = static_cast<std::int16_t> (slotIndexOf (slot));
    report.numbers = numbers;
    report.effectId.assign (effectId);

    // The text is copied into the report at once: a message from `what()` does not outlive the
    // catch block that posts it.
    if (hasText)
        report.setText (message);

    reports.post (report);
}

// Takes the slot out of use by flags alone; the instance is not freed here, since that belongs to
// the message thread. With `activeInstance` null the lookups above no longer return the slot, so a
// failing plug-in is not called, or reported, again on each block.
void DesktopExternalPluginHost::Impl::disableFromRenderingThread (ExternalPluginSlot& slot) noexcept
{
    slot.prepared.store (false);
    slot.activeInstance.store (nullptr);
}

// Replaces the buffer's content with the plug-in's output. When there is no usable slot, the
// editor has paused it or the plug-in throws, the buffer keeps its input, so the signal passes
// through unprocessed.
void DesktopExternalPluginHost::Impl::processInsert (int chainIndex, int insertPosition, std::string_view effectId,
                                                     juce::AudioBuffer<float>& buffer) noexcept
{
    const InFlight inFlightCall (inFlight);
    auto* slot = findSlotForAudio (chainIndex, insertPosition, effectId);

    if (slot == nullptr)
        return;

    // Read once into a local: the slot's pointer can be set to null by another thread between the
    // test and the call.
    auto* instance = slot->activeInstance.load();

    if (instance == nullptr || ! slot->prepared.load())
        return;

    // Noted before the editor check, so a call that is then skipped counts as use too.
    slot->noteUse();

    if (slot->editorPaused.load())
    {
        // `exchange` hands back the old value, so the first skipped block posts a report and the
        // following ones stay quiet while the flag is set.
        if (! slot->skipLogged.exchange (true))
            postReport (Report::Kind::processSkippedEditor, *slot, effectId);

        return;
    }

    auto budgetTaken = false;
    auto budget = slot->processLogBudget.load();

    // Takes one unit of the logging budget without a lock. A budget of 3 becomes 2 and this block
    // is logged with 2 left; a failed exchange reloads `budget`, and the loop gives up once it
    // reads 0.
    while (budget > 0 && ! budgetTaken)
        budgetTaken = slot->processLogBudget.compare_exchange_weak (budget, budget - 1);

    const auto samples = buffer.getNumSamples();
    const auto bufferChannels = buffer.getNumChannels();

    if (budgetTaken)
        postReport (Report::Kind::processBegin, *slot, effectId,
                    {samples, bufferChannels, std::max (budget - 1, 0), 0});

    auto& work = slot->workBuffer;
    // The wider side decides: 0 inputs and 2 outputs need 2 channels, and a plug-in reporting none
    // of either still needs 1.
    const auto needed = std::max ({slot->inputs, slot->outputs, 1});

    if (samples <= 0 || work.getNumChannels() < needed || work.getNumSamples() < samples)
    {
        disableFromRenderingThread (*slot);
        // handleReport reads these four in this order: expected channels, expected samples,
        // received channels, received samples.
        postReport (Report::Kind::bufferLayoutMismatch, *slot, effectId,
                    {needed, slot->blockSize, bufferChannels, samples});
        return;
    }

    const auto workChannels = std::min (work.getNumChannels(), 8);

    // Wipes what the previous block left, including channels that get no input below. Taking the
    // write pointers further down resets JUCE's cleared flag, so the next block is wiped again.
    if (! work.hasBeenCleared())
        for (int channel = 0; channel < workChannels; ++channel)
            work.clear (channel, 0, samples);

    // A view of the work channels, `samples` long: at most 8 pointers, held in the buffer itself.
    float* channels[8] = {};

    for (int channel = 0; channel < workChannels; ++channel)
        channels[channel] = work.getWritePointer (channel);

    juce::AudioBuffer<float> view (channels, workChannels, samples);
    // The smallest count limits the copy. A stereo buffer into a plug-in with 1 input copies
    // channel 0 only, and a silent buffer needs no copy because the work channels are already
    // zero.
    const auto inputsToCopy = std::min ({bufferChannels, workChannels, slot->inputs});

    if (! buffer.hasBeenCleared())
        for (int channel = 0; channel < inputsToCopy; ++channel)
            view.copyFrom (channel, 0, buffer, channel, 0, samples);

    // The plug-in may have written events of its own into this buffer during the last block; they
    // must not come back as input.
    slot->insertMidi.clear();
    const auto start = microsecondsNow();

    try
    {
        instance->processBlock (view, slot->insertMidi);
        // Taken before the copy back, so the statistics hold the plug-in's time alone.
        const auto end = microsecondsNow();

        const auto outputsToCopy = std::min ({bufferChannels, workChannels, slot->outputs});

        // `buffer` is written only once processBlock has returned, which is why an exception
        // leaves the input intact.
        for (int channel = 0; channel < outputsToCopy; ++channel)
            buffer.copyFrom (channel, 0, view, channel, 0, samples);

        // Channels the plug-in does not produce are silenced so that no dry input remains beside
        // the processed ones: with 6 buffer channels and 2 outputs, channels 2 to 5 are cleared.
        if (! buffer.hasBeenCleared())
            for (int channel = outputsToCopy; channel < bufferChannels; ++channel)
                buffer.clear (channel, 0, samples);

        addStatistics (*slot, start, end, samples);

        // Checked again because the slot may have been withdrawn while the plug-in was running.
        if (slot->prepared.load())
            updateLatency (*slot, effectId, false);
    }
    catch (const std::exception& exception)
    {
        disableFromRenderingThread (*slot);
        postReport (Report::Kind::processException, *slot, effectId, {}, exception.what(), true);
        return;
    }
    catch (...)
    {
        disableFromRenderingThread (*slot);
        postReport (Report::Kind::processException, *slot, effectId);
        return;
    }

    // Only a block that reported its begin reports its end, so the two log lines pair up.
    if (budgetTaken)
        postReport (Report::Kind::processDone, *slot, effectId);
}

// Answers 0 when no slot is found, so an insert that does not run adds no delay to the mix.
int DesktopExternalPluginHost::Impl::getInsertLatencySamples (int chainIndex, int insertPosition,
                                                              std::string_view effectId) noexcept
{
    const InFlight inFlightCall (inFlight);

    if (auto* slot = findSlotForAudio (chainIndex, insertPosition, effectId))
        return slot->latency.load();

    return 0;
}

// Stores a note for the next processInstrument call with the same key. A note for a slot that is
// missing or not prepared is dropped.
void DesktopExternalPluginHost::Impl::queueNote (std::string_view key, const juce::MidiMessage& message) noexcept
{
    const InFlight inFlightCall (inFlight);
    auto* slot = findSlotByKey (key);

    if (slot == nullptr || ! slot->prepared.load())
        return;

    slot->noteUse();

    // The queue's room was reserved when the slot was prepared; a full queue drops the note
    // rather than grow on this thread.
    if (slot->midiQueueEvents >= ExternalPluginSlot::midiQueueCapacityEvents)
    {
        postReport (Report::Kind::midiQueueFull, *slot, key);
        return;
    }

    try
    {
        // Each note goes in at sample 0, the first frame of the next piece rendered; its timing
        // comes from where the engine splits the block. The separate count is kept because a JUCE
        // MidiBuffer has to walk its events to count them.
        slot->midiQueue.addEvent (message, 0);
        ++slot->midiQueueEvents;
    }
    catch (const std::exception& exception)
    {
        disableFromRenderingThread (*slot);
        postReport (Report::Kind::midiQueueException, *slot, key, {}, exception.what(), true);
    }
    catch (...)
    {
        disableFromRenderingThread (*slot);
        postReport (Report::Kind::midiQueueException, *slot, key);
    }
}

// Adds the instrument's sound to `output` instead of replacing it, so several instruments can
// share one buffer.
void DesktopExternalPluginHost::Impl::processInstrument (std::string_view key, juce::AudioBuffer<float>& output,
                                                         int startSample, int numSamples) noexcept
{
    const auto length = output.getNumSamples();

    if (numSamples <= 0 || startSample < 0 || startSample >= length)
        return;

    // Cuts the request at the end of the buffer: 64 frames from 500 in a buffer of 512 render 12.
    const auto samples = std::min (numSamples, length - startSample);
    const InFlight inFlightCall (inFlight);
    auto* slot = findSlotByKey (key);

    if (slot == nullptr)
        return;

    auto* instance = slot->activeInstance.load();

    if (instance == nullptr || ! slot->prepared.load())
        return;

    slot->noteUse();

    // This return leaves the queue untouched, so notes that arrive while the editor holds the slot
    // wait, up to the queue's limit.
    if (slot->editorPaused.load())
    {
        if (! slot->skipLogged.exchange (true))
            postReport (Report::Kind::instrumentSkippedEditor, *slot, key);

        return;
    }

    auto& rendered = slot->instrumentBuffer;

    // Not prepared for this many frames (or no channels): the notes wait for the next call.
    if (rendered.getNumChannels() < 1 || rendered.getNumSamples() < samples || output.getNumChannels() < 1)
        return;

    // The plug-in renders exactly the frames asked for: the engine splits its blocks at events,
    // and a whole prepared block for each piece would run the plug-in's time ahead of the
    // engine's (a sound would jump at every split). A view of the first `samples` frames, at
    // most 8 pointers held here.
    const auto renderedChannels = std::min (rendered.getNumChannels(), 8);
    float* channels[8] = {};

    for (int channel = 0; channel < renderedChannels; ++channel)
        channels[channel] = rendered.getWritePointer (channel);

    juce::AudioBuffer<float> view (channels, renderedChannels, samples);

    try
    {
        // The buffer still holds the previous piece, which would otherwise be heard again if the
        // plug-in adds to its input.
        view.clear();
        const auto start = microsecondsNow();
        instance->processBlock (view, slot->midiQueue);
        addStatistics (*slot, start, microsecondsNow(), samples);

        if (slot->prepared.load())
            updateLatency (*slot, key, false);

        // A view the plug-in left silent adds nothing; into a silent output it is copied.
        const auto outputChannels = std::min (output.getNumChannels(), renderedChannels);

        for (int channel = 0; channel < outputChannels; ++channel)
            output.addFrom (channel, startSample, view, channel, 0, samples);
    }
    catch (const std::exception& exception)
    {
        disableFromRenderingThread (*slot);
        postReport (Report::Kind::instrumentProcessException, *slot, key, {}, exception.what(), true);
    }
    catch (...)
    {
        disableFromRenderingThread (*slot);
        postReport (Report::Kind::instrumentProcessException, *slot, key);
    }

    // Runs after an exception too. It removes the notes just played and whatever the plug-in wrote
    // into the queue; the count must fall with it, or queueNote would see a full queue that is
    // empty.
    slot->midiQueue.clear();
    slot->midiQueueEvents = 0;
}

//==============================================================================
void DesktopExternalPluginHost::Impl::drainRenderingReports()
{
    Report report;

    // Empties the queue in one go, reusing one record. Lost reports are logged last, so a gap in
    // the lines above can be explained.
    while (reports.take (report))
        handleReport (report);

    if (const auto dropped = reports.takeDroppedCount(); dropped > 0)
        writeRuntimeLog ("rendering reports dropped count=" + juce::String ((juce::uint64)dropped));
}

void DesktopExternalPluginHost::Impl::handleReport (const Report& report)
{
    auto effectId = std::string (report.effectId.view());

    if (effectId.empty())
    {
        // The id did not fit the record: the slot names it, unless it has moved on since.
        const juce::ScopedLock table (tableLock);

        // The slot may be gone by now; the id then stays empty and the report is handled without
        // it.
        if (const auto* slot = slotAtIndex (report.slotIndex))
            effectId = slot->effectId;
    }

    const auto id = toJuceString (effectId);
    const auto detail = toJuceString (report.getText());
    // Shared by the exception reports: records the status, raises the notice and writes the log
    // line. With a text the message reads "PLUGIN PROCESS FAILED: text", without one just the
    // prefix.
    const auto failure = [&] (const char* prefix, const juce::String& logEvent)
    {
        const ExternalPluginLoadResult result{
            false, report.hasText ? juce::String (prefix + (": " + detail)).toStdString() : std::string (prefix)};
        recordStatus (effectId, result);
        notifyPluginProblemAsync (effectId, result);
        writeRuntimeLog (logEvent + " effect=" + id + (report.hasText ? " message=" + detail : juce::String()));
    };

    const auto& numbers = report.numbers;

    switch (report.kind)
    {
    case Report::Kind::processBegin:
        writeRuntimeLog ("process begin effect=" + id + " samples=" + juce::String (numbers[0]) +
                         " channels=" + juce::String (numbers[1]) + " budget=" + juce::String (numbers[2]));
        break;
    case Report::Kind::processDone:
        writeRuntimeLog ("process done effect=" + id);
        break;
    case Report::Kind::processSkippedEditor:
        writeRuntimeLog ("process skipped editor-lifecycle effect=" + id);
        break;
    case Report::Kind::instrumentSkippedEditor:
        writeRuntimeLog ("instrument process skipped editor-lifecycle effect=" + id);
        break;
    case Report::Kind::bufferLayoutMismatch:
    {
        // Built from the four numbers in posting order, for example "expected 2ch/512 samples got
        // 2ch/1024 samples".
        const auto message = "PLUGIN PROCESS BUFFER LAYOUT MISMATCH: expected " + juce::String (numbers[0]) + "ch/" +
                             juce::String (numbers[1]) + " samples got " + juce::String (numbers[2]) + "ch/" +
                             juce::String (numbers[3]) + " samples";
        const ExternalPluginLoadResult result{false, message.toStdString()};
        recordStatus (effectId, result);
        notifyPluginProblemAsync (effectId, result);
        writeRuntimeLog ("process skipped buffer-layout effect=" + id + " message=" + message);
        break;
    }
    case Report::Kind::processException:
        failure ("PLUGIN PROCESS FAILED", "process exception");
        break;
    case Report::Kind::instrumentProcessException:
        failure ("PLUGIN INSTRUMENT PROCESS FAILED", "instrument process exception");
        break;
    case Report::Kind::midiQueueException:
        failure ("PLUGIN MIDI QUEUE FAILED", "instrument midi queue exception");
        break;
    case Report::Kind::midiQueueFull:
        // Only a log line: the note is lost, but the instrument keeps running and its status does
        // not change.
        writeRuntimeLog ("instrument midi queue full effect=" + id);
        break;
    }
}

} // namespace qo::desktop
