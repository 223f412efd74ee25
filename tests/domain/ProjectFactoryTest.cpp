/*
 * Checks what the factory functions put into a new project: default values, groups with their
 * pads, and a fresh project id. The tests walk the finished document from project to group to pad.
 * Group ids and pad indexes start at 1, while the global pad index starts at 0. An id joins a
 * clock value and a counter, which parseProjectId takes apart so that two ids can be compared in
 * order of creation.
 */
#include "domain/ProjectFactory.h"

#include <gtest/gtest.h>

#include <string>

using namespace qo::domain;

namespace
{
struct IdParts
{
    long long clock = 0;
    unsigned long long counter = 0;
};

/** "project-" + signed clock + "-" + counter; fails the test on any other form. */
IdParts parseProjectId (const std::string& id)
{
    IdParts parts;
    const std::string prefix = "project-";
    EXPECT_EQ (id.rfind (prefix, 0), 0u) << id;
    const auto rest = id.substr (prefix.size());
    // A negative clock brings its own minus sign, so the search for the separator then starts at
    // index 1. For "-5-7" it finds the dash at index 2, which gives clock -5 and counter 7.
    const auto dash = rest.find ('-', rest.empty() || rest[0] != '-' ? 0 : 1);
    EXPECT_NE (dash, std::string::npos) << id;
    // ASSERT_ macros need a function that returns void, so this helper records the failure with
    // EXPECT_ and leaves by hand with both parts still 0.
    if (dash == std::string::npos)
        return parts;

    const auto clock = rest.substr (0, dash);
    const auto counter = rest.substr (dash + 1);
    EXPECT_FALSE (counter.empty()) << id;
    EXPECT_EQ (counter.find_first_not_of ("0123456789"), std::string::npos) << id;
    parts.clock = std::stoll (clock);
    parts.counter = std::stoull (counter);
    return parts;
}
} // namespace

TEST (ProjectFactory, NewProjectDefaults)
{
    const auto project = makeNewProject (4);
    EXPECT_EQ (project.projectName(), "NEW PROJECT");
    EXPECT_DOUBLE_EQ (project.tempo(), 120.0);
    EXPECT_EQ (project.formatMajor(), 0);
    EXPECT_EQ (project.formatMinor(), 9);
    EXPECT_EQ (project.activePlaybackTarget(), PlaybackTarget::sequence (1));
    EXPECT_EQ (project.masterMix(), MixState{});
    EXPECT_TRUE (project.sendAInsertChain().empty());
    EXPECT_TRUE (project.sendBInsertChain().empty());
    EXPECT_TRUE (project.masterInsertChain().empty());
    EXPECT_TRUE (project.audioTracks().empty());
    EXPECT_TRUE (project.midiMappings().empty());
    EXPECT_TRUE (project.sequencerStateJson().empty());
    EXPECT_EQ (project.countActiveInserts(), 0);
}

TEST (ProjectFactory, FourGroupsOfSixteenEmptyPads)
{
    const auto project = makeNewProjectWithFourGroups();
    // Stops the test on a wrong count, because the back() calls at the end need a last group and a
    // last pad.
    ASSERT_EQ (project.groups().size(), 4u);

    int padCount = 0;
    for (std::size_t g = 0; g < project.groups().size(); ++g)
    {
        const auto& group = project.groups()[g];
        const auto number = static_cast<std::uint16_t> (g + 1);
        EXPECT_EQ (group.id(), number);
        EXPECT_EQ (group.groupIndex(), number);
        EXPECT_EQ (group.name(), std::string ("GROUP ") + static_cast<char> ('A' + g));
        EXPECT_EQ (group.mix(), MixState{});
        EXPECT_TRUE (group.insertChain().empty());
        EXPECT_TRUE (group.automationLanes().empty());
        EXPECT_FALSE (group.trackColour().custom);
        ASSERT_EQ (group.padTracks().size(), 16u);

        for (std::size_t p = 0; p < group.padTracks().size(); ++p)
        {
            const auto& pad = group.padTracks()[p];
            const auto expectedId = "pad-track-" + std::to_string (g + 1) + "-" + std::to_string (p + 1);
            EXPECT_EQ (pad.id().text(), expectedId);
            EXPECT_EQ (pad.index(), p + 1);
            EXPECT_EQ (pad.name(), "EMPTY");
            EXPECT_EQ (pad.nameMode(), PadTrackNameMode::automatic);
            EXPECT_EQ (pad.sourceKind(), PadTrackSourceKind::empty);
            // Pads are numbered through the groups from 0: group 4, pad 16 has g = 3 and p = 15,
            // which gives 3 * 16 + 15 = 63.
            EXPECT_EQ (pad.id().toGlobalPadIndex(), static_cast<int> (g * 16 + p));
            ++padCount;
        }
    }
    EXPECT_EQ (padCount, 64);
    EXPECT_EQ (project.groups().back().padTracks().back().id().text(), "pad-track-4-16");
}

TEST (ProjectFactory, GroupCounts)
{
    struct Case
    {
        int requested;
        std::size_t groups;
        const char* lastName;
    };
    // The requested count is clamped to 0 to 8, so -3 gives no groups and 50 gives eight, ending
    // at "GROUP H". Rows without groups leave lastName unread, since back() needs an element.
    const Case cases[] = {{0, 0, ""}, {-3, 0, ""}, {1, 1, "GROUP A"}, {8, 8, "GROUP H"}, {50, 8, "GROUP H"}};
    for (const auto& c : cases)
    {
        const auto project = makeNewProject (c.requested);
        ASSERT_EQ (project.groups().size(), c.groups) << c.requested;
        if (c.groups > 0)
        {
            EXPECT_EQ (project.groups().back().name(), c.lastName) << c.requested;
        }
    }
    EXPECT_EQ (makeNewProjectWithEightGroups().groups().size(), 8u);
}

TEST (ProjectFactory, ProjectIdsCarryClockAndAnAdvancingCounter)
{
    const auto first = makeNewProject (0);
    const auto second = makeNewProject (0);
    EXPECT_NE (first.projectId(), second.projectId());

    const auto a = parseProjectId (first.projectId());
    const auto b = parseProjectId (second.projectId());
    // The counters differ by exactly 1, so nothing may create another project between the two
    // calls above.
    EXPECT_EQ (b.counter, a.counter + 1);
    // Both calls can fall within the same clock tick, so equal clocks are accepted and the counter
    // alone keeps the ids apart.
    EXPECT_LE (a.clock, b.clock);
}

TEST (ProjectFactory, EmptyPadTrack)
{
    // The id text is kept as given, leading zeros included, although makeNewProject writes its ids
    // without them, as in "pad-track-2-7".
    const auto pad = makeEmptyPadTrack (PadTrackId ("pad-track-02-07"), 7, "NAME");
    EXPECT_EQ (pad.id().text(), "pad-track-02-07");
    EXPECT_EQ (pad.index(), 7);
    EXPECT_EQ (pad.name(), "NAME");
    EXPECT_EQ (pad.nameMode(), PadTrackNameMode::automatic);
    EXPECT_EQ (pad.source(), PadTrackSource{});
    EXPECT_EQ (pad.mix(), PadTrackMixState{});
    EXPECT_TRUE (pad.insertChain().empty());
    EXPECT_TRUE (pad.automationLanes().empty());
    EXPECT_EQ (pad.trackColour(), TrackColour{});
}
