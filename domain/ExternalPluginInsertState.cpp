/*
 * Checks a plug-in description for completeness and picks its shown name, returned as a reference
 * that must not outlive the record.
 */
#include "domain/ExternalPluginInsertState.h"

namespace qo::domain
{

bool ExternalPluginInsertState::isValid() const noexcept
{
    return ! name.empty() && ! formatName.empty() && ! identifier.empty();
}

const std::string& ExternalPluginInsertState::displayName() const noexcept
{
    return descriptiveName.empty() ? name : descriptiveName;
}

} // namespace qo::domain
