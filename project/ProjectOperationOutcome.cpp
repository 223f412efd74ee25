/*
 * Builds outcomes that hold a complete project from the start, so a failure only has to add its
 * texts.
 */
#include "project/ProjectOperationOutcome.h"

#include "domain/ProjectFactory.h"

#include <utility>

namespace qo::project
{

ProjectOperationOutcome::ProjectOperationOutcome()
    : project (domain::makeNewProjectWithFourGroups())
{
}

ProjectOperationOutcome ProjectOperationOutcome::failure (std::string operation, std::string errorCode,
                                                          std::string message)
{
    // succeeded stays false and both paths stay empty, even if the caller knew the package.
    ProjectOperationOutcome outcome;
    outcome.operation = std::move (operation);
    outcome.errorCode = std::move (errorCode);
    outcome.message = std::move (message);
    return outcome;
}

} // namespace qo::project
