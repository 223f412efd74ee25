#pragma once

#include "audio/engine/FixedText.h"
#include "audio/engine/MultiProducerQueue.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>

/*
    What the rendering threads have to tell about hosted plug-ins (a skipped
    block, a disabled slot, a caught exception, the budgeted process lines)
    travels to the message thread as fixed records through this queue: a
    rendering thread never builds a text, takes a lock or allocates, not even
    when a plug-in fails. The host's 30 Hz timer drains it and turns each
    record into its log line, status record and problem notice there.

    Any number of threads post; one thread (the message thread) drains. A
    full queue drops the record and counts it. The effect id travels as a
    fixed text; one too long for it travels empty and the drain names the
    slot instead. Exception texts are cut to the record's room.
*/
namespace qo::desktop
{

struct ExternalPluginRenderingReport
{
    enum class Kind : std::uint8_t
    {
        /** numbers: samples, channels, remaining budget. */
        processBegin,
        processDone,
        processSkippedEditor,
        instrumentSkippedEditor,
        /** numbers: expected channels, prepared block size, buffer channels, buffer samples. */
        bufferLayoutMismatch,
        processException,
        instrumentProcessException,
        midiQueueException,
        /** A note could not be queued: the queue's reserved room was full. */
        midiQueueFull
    };

    static constexpr std::size_t textCapacity = 240;

    Kind kind = Kind::processDone;
    /** Slot index (shared 0..31, private 32..) for the drain when the id did not fit. */
    std::int16_t slotIndex = -1;
    bool hasText = false;
    std::array<int, 4> numbers{};
    audio::FixedText<255> effectId;
    std::array<char, textCapacity + 1> text{};
    std::uint8_t textLength = 0;

    /** Copies as much of `message` as fits. */
    void setText (const char* message) noexcept;
    std::string_view getText() const noexcept { return {text.data(), textLength}; }
};

static_assert (std::is_trivially_copyable_v<ExternalPluginRenderingReport>);

class ExternalPluginRenderingReports
{
public:
    static constexpr std::size_t capacity = 256;

    /** Any thread, never blocks: false (and one more drop) when full. */
    bool post (const ExternalPluginRenderingReport& report) noexcept
    {
        if (queue.post (report))
            return true;

        dropped.fetch_add (1, std::memory_order_relaxed);
        return false;
    }

    /** The one draining thread: the oldest record, or false when empty. */
    bool take (ExternalPluginRenderingReport& report) noexcept { return queue.take (report); }

    /** Records dropped since the last call (the draining thread). */
    std::uint64_t takeDroppedCount() noexcept { return dropped.exchange (0, std::memory_order_relaxed); }

private:
    audio::MultiProducerQueue<ExternalPluginRenderingReport, capacity> queue;
    std::atomic<std::uint64_t> dropped{0};
};

} // namespace qo::desktop
