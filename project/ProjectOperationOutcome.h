#pragma once

#include "domain/Project.h"

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

/*
    The result of every project operation (save, load, export, import): whether
    it completed, a kebab-case error code and one sentence for the user, the
    warnings of validation, the package and archive involved, and the project
    that was read.

    Operations never throw; they hand back an outcome, which is moved, not
    shared. A failure with an error code carries a new default project, never
    a partly read one; a validation failure (empty error code) carries the
    project as read so the caller can show it.
*/
namespace qo::project
{

struct ProjectOperationOutcome
{
    ProjectOperationOutcome();

    /** A default outcome with the three texts set. */
    static ProjectOperationOutcome failure (std::string operation, std::string errorCode, std::string message);

    bool succeeded = false;
    /** "save", "load" or "export"; every import reports "load". */
    std::string operation;
    /** Empty on success and when validation failed. */
    std::string errorCode;
    std::string message;
    /** Warnings of validation, in the order found. */
    std::vector<std::string> problems;
    juce::File packageDirectory;
    /** The archive an export wrote; empty otherwise. */
    juce::File archiveFile;
    domain::Project project;
};

} // namespace qo::project
