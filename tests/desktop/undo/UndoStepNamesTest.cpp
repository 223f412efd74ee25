/*
 * Checks the names that undo steps show for groups and pads: a short form of the group's name, or
 * a letter derived from its number, followed by a two-digit pad number.
 */
#include "desktop/undo/UndoStepNames.h"

#include "domain/ProjectFactory.h"
#include "runtime/ProjectSession.h"

#include <gtest/gtest.h>

using qo::desktop::describePad;
using qo::desktop::formatGroupShortName;

TEST (UndoStepNames, GroupShortNamesDropTheWordGroupAndFallBackToTheLetter)
{
    struct Case
    {
        const char* name;
        int number;
        const char* expected;
    };

    // Names are trimmed and upper-cased, and GROUP is dropped only as a whole word with something
    // after it. A blank name gives the letter of the number, so 26 is Z, and 27 is past the
    // alphabet and stays a number.
    const Case cases[] = {
        {"GROUP A", 1, "A"}, {" group drums ", 1, "DRUMS"}, {"Drums", 3, "DRUMS"},
        {"", 1, "A"},        {"GROUP ", 8, "GROUP"},        {"   ", 26, "Z"},
        {"", 27, "27"},      {"GROUPIE", 2, "GROUPIE"},     {"Group  Bass  ", 2, "BASS"},
    };

    for (const auto& c : cases)
        EXPECT_EQ (formatGroupShortName (c.name, c.number), c.expected) << "\"" << c.name << "\"";
}

TEST (UndoStepNames, APadIsNamedAfterItsGroupAndTwoDigitNumberEvenWhenTheSessionLacksIt)
{
    auto project = qo::domain::makeNewProjectWithEightGroups();
    const auto& second = project.groups()[1];
    // The new group is built in full before the assignment overwrites the one that second refers
    // to.
    project.groups()[1] = qo::domain::PadGroup (2, 2, "Drums", second.padTracks(), second.mix(), second.insertChain(),
                                                second.trackColour());
    qo::runtime::ProjectSession session (std::move (project));

    EXPECT_EQ (describePad (session, qo::domain::PadTrackId::fromGroupAndPad (1, 3)), "GROUP A PAD 03");
    EXPECT_EQ (describePad (session, qo::domain::PadTrackId::fromGroupAndPad (2, 12)), "GROUP DRUMS PAD 12");
    // The project has eight groups, so group 9 has no name to use and falls back to the ninth
    // letter.
    EXPECT_EQ (describePad (session, qo::domain::PadTrackId::fromGroupAndPad (9, 4)), "GROUP I PAD 04");
}
