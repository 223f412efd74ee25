/*
 * Decides by kind and trigger origin which thread may apply a command.
 */
#include "audio/engine/EngineCommand.h"

namespace qo::audio
{

bool EngineCommand::requiresDeviceThread() const noexcept
{
    return commandRequiresDeviceThread (kind, trigger.origin);
}

} // namespace qo::audio
