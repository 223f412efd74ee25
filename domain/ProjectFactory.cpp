#include "domain/ProjectFactory.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <random>
#include <utility>
#include <vector>

namespace qo::domain
{
namespace
{
    constexpr int maxGroups = 8;
    constexpr std::uint16_t padsPerGroup = 16;

    /**
        Where this process's project counter starts. A fixed start would let two
        runs that read the same steady-clock value (the clock restarts with the
        machine) make the same project id; a random start keeps the id unique
        across processes as well as within one.
    */
    std::uint64_t randomCounterStart() noexcept
    {
        try
        {
            std::random_device device;
            return (static_cast<std::uint64_t> (device()) << 16) ^ device();
        }
        catch (...)
        {
            // No entropy source: the wall clock still differs between runs.
            const auto now = std::chrono::system_clock::now().time_since_epoch();
            return static_cast<std::uint64_t> (std::chrono::duration_cast<std::chrono::nanoseconds> (now).count()) &
                   0xffffffffffffull;
        }
    }

    std::uint64_t nextProjectCounter() noexcept
    {
        static std::atomic<std::uint64_t> counter{randomCounterStart()};
        return ++counter;
    }

    std::string makeProjectId()
    {
        const auto clock = std::chrono::steady_clock::now().time_since_epoch();
        const std::int64_t nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds> (clock).count();
        return "project-" + std::to_string (nanoseconds) + "-" + std::to_string (nextProjectCounter());
    }

    PadGroup makeNewGroup (std::uint16_t number)
    {
        std::vector<PadTrack> pads;
        pads.reserve (padsPerGroup);
        for (std::uint16_t pad = 1; pad <= padsPerGroup; ++pad)
            pads.push_back (makeEmptyPadTrack (PadTrackId::fromGroupAndPad (number, pad), pad, "EMPTY"));

        auto name = std::string ("GROUP ") + static_cast<char> ('A' + number - 1);
        return {number, number, std::move (name), std::move (pads), MixState{}, InsertChain{}, TrackColour{}};
    }
} // namespace

Project makeNewProject (int groupCount)
{
    Project project (makeProjectId(), "NEW PROJECT", 120.0, newProjectFormatVersion, PlaybackTarget::defaultTarget(),
                     MixState{}, InsertChain{}, InsertChain{}, InsertChain{}, {}, {});

    // A project holds at most 8 groups; more would run past the letters A..H and
    // past the pad addresses the engine knows.
    const auto count = std::clamp (groupCount, 0, maxGroups);
    for (int group = 1; group <= count; ++group)
        project.addGroup (makeNewGroup (static_cast<std::uint16_t> (group)));
    return project;
}

Project makeNewProjectWithFourGroups()
{
    return makeNewProject (4);
}

Project makeNewProjectWithEightGroups()
{
    return makeNewProject (8);
}

PadTrack makeEmptyPadTrack (PadTrackId id, std::uint16_t index, std::string name)
{
    return {std::move (id),     index,         std::move (name), PadTrackNameMode::automatic, PadTrackSource{},
            PadTrackMixState{}, InsertChain{}, TrackColour{}};
}

} // namespace qo::domain
