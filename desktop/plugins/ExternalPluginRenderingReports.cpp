#include "desktop/plugins/ExternalPluginRenderingReports.h"

#include <algorithm>
#include <cstring>

namespace qo::desktop
{

void ExternalPluginRenderingReport::setText (const char* message) noexcept
{
    hasText = message != nullptr;
    textLength = 0;

    if (message == nullptr)
        return;

    const auto length = std::min (std::strlen (message), textCapacity);
    std::memcpy (text.data(), message, length);
    text[length] = '\0';
    textLength = static_cast<std::uint8_t> (length);
}

ExternalPluginRenderingReports::ExternalPluginRenderingReports() noexcept
{
    for (std::size_t i = 0; i < capacity; ++i)
        cells[i].sequence.store (i, std::memory_order_relaxed);
}

bool ExternalPluginRenderingReports::post (const ExternalPluginRenderingReport& report) noexcept
{
    auto position = tail.load (std::memory_order_relaxed);

    for (;;)
    {
        auto& cell = cells[position & (capacity - 1)];
        const auto sequence = cell.sequence.load (std::memory_order_acquire);
        const auto difference = static_cast<std::intptr_t> (sequence) - static_cast<std::intptr_t> (position);

        if (difference == 0)
        {
            if (tail.compare_exchange_weak (position, position + 1, std::memory_order_relaxed))
            {
                cell.report = report;
                cell.sequence.store (position + 1, std::memory_order_release);
                return true;
            }
        }
        else if (difference < 0)
        {
            dropped.fetch_add (1, std::memory_order_relaxed);
            return false;
        }
        else
        {
            position = tail.load (std::memory_order_relaxed);
        }
    }
}

bool ExternalPluginRenderingReports::take (ExternalPluginRenderingReport& report) noexcept
{
    auto& cell = cells[head & (capacity - 1)];

    if (cell.sequence.load (std::memory_order_acquire) != head + 1)
        return false;

    report = cell.report;
    cell.sequence.store (head + capacity, std::memory_order_release);
    ++head;
    return true;
}

} // namespace qo::desktop
