/*
 * Fills a record's fixed text room without allocating.
 */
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

    // A 300-byte message keeps 240 bytes, which fit the 8-bit length; the array's 241st place
    // takes the terminator.
    const auto length = std::min (std::strlen (message), textCapacity);
    std::memcpy (text.data(), message, length);
    text[length] = '\0';
    textLength = static_cast<std::uint8_t> (length);
}

} // namespace qo::desktop
