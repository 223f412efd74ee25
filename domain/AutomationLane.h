#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/*
    Automation of one parameter of a channel or pad: a curve of values over
    song beats, and the operations on the lane list each pad group, pad and
    audio track keeps.

    Plain values on the message thread. A lane list holds at most one lane per
    parameter id; `upsertAutomationLane` keeps it sorted by parameter id and
    each lane's points sorted by beat. Values are in the parameter's own units
    (dB for "mix.levelDecibels", semitones for "pad.pitch", else 0..1); which
    ids exist and their ranges come from AutomationParameterCatalogue.h.
*/
namespace qo::domain
{

/** The values are stored in project files. */
enum class AutomationCurve : std::uint8_t
{
    linear = 0,
    step = 1,
};

/** "linear" or "step"; empty for a value outside the enum. */
std::string_view automationCurveName (AutomationCurve curve) noexcept;

/** The curve named by one of the texts above; nothing for any other text. */
std::optional<AutomationCurve> parseAutomationCurve (std::string_view text) noexcept;

/** Points closer together than this count as the same beat. */
inline constexpr double automationBeatTolerance = 1e-9;

struct AutomationPoint
{
    double beat = 0.0;
    double value = 0.0;

    bool operator== (const AutomationPoint&) const noexcept = default;
};

struct AutomationLane
{
    std::string parameterId;
    AutomationCurve curve = AutomationCurve::linear;
    bool enabled = true;
    std::vector<AutomationPoint> points;

    bool operator== (const AutomationLane&) const = default;
};

using AutomationLaneList = std::vector<AutomationLane>;

/** A non-empty parameter id and finite points at finite beats >= 0, each beat more than
    1e-9 after the one before. Values are not range-checked. */
bool isValidAutomationLane (const AutomationLane& lane) noexcept;

/** Every lane valid and no parameter id used twice; an empty list is valid. */
bool isValidAutomationLaneList (const AutomationLaneList& lanes) noexcept;

/** The first lane driving `parameterId`, or null. The pointer lives until the list changes. */
const AutomationLane* findAutomationLane (const AutomationLaneList& lanes, std::string_view parameterId) noexcept;

/**
    Adds the lane, or replaces the curve, enabled flag and points of the lane
    with the same parameter id in place. The points are sorted by beat and
    points within 1e-9 of each other merged (the later one wins). A new lane
    is appended and the list sorted by parameter id. False, with the list
    unchanged, for an empty id or a point with a negative or non-finite beat
    or a non-finite value.
*/
bool upsertAutomationLane (AutomationLaneList& lanes, AutomationLane lane);

/** Removes every lane driving `parameterId`; true when one was removed. */
bool removeAutomationLane (AutomationLaneList& lanes, std::string_view parameterId);

} // namespace qo::domain
