#include "audio/engine/EngineCommand.h"

#include <algorithm>

namespace qo::audio
{

bool EngineCommandText::assign (std::string_view text) noexcept
{
    if (text.size() > capacity)
    {
        characters.fill (0);
        length = 0;
        return false;
    }

    std::copy (text.begin(), text.end(), characters.begin());
    std::fill (characters.begin() + static_cast<std::ptrdiff_t> (text.size()), characters.end(), '\0');
    length = static_cast<std::uint8_t> (text.size());
    return true;
}

bool EngineCommand::requiresDeviceThread() const noexcept
{
    return commandRequiresDeviceThread (kind, trigger.origin);
}

} // namespace qo::audio
