/*
 * Checks that a failed operation's outcome keeps the texts it was given, names no files and still
 * holds a complete default project.
 */
#include "project/ProjectOperationOutcome.h"

#include <gtest/gtest.h>

namespace qo::project
{
namespace
{

    TEST (ProjectOperationOutcome, AFailureCarriesItsTextsAndTheDefaultProject)
    {
        const auto outcome =
            ProjectOperationOutcome::failure ("save", "library-unavailable", "Could not create the project library.");

        EXPECT_FALSE (outcome.succeeded);
        EXPECT_EQ (outcome.operation, "save");
        EXPECT_EQ (outcome.errorCode, "library-unavailable");
        EXPECT_EQ (outcome.message, "Could not create the project library.");
        EXPECT_TRUE (outcome.problems.empty());
        EXPECT_EQ (outcome.packageDirectory, juce::File());
        EXPECT_EQ (outcome.archiveFile, juce::File());
        EXPECT_EQ (outcome.project.projectName(), "NEW PROJECT");
        // Callers can read the project without testing for success first: even here it has 4
        // groups of 16 pads. The assertion stops the test before the loop, which would pass
        // unnoticed over an empty list.
        ASSERT_EQ (outcome.project.groups().size(), 4u);

        for (const auto& group : outcome.project.groups())
            EXPECT_EQ (group.padTracks().size(), 16u);
    }

} // namespace
} // namespace qo::project
