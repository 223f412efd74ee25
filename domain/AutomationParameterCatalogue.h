#pragma once

#include "domain/AutomationLane.h"
#include "domain/InsertEffectState.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

/*
    The catalogues of automatable parameters: which parameter ids a mixer
    channel (`listChannelAutomationParameters`) or a pad
    (`listPadAutomationParameters`) offers, with display names, value types,
    ranges and defaults, and the operations that fit lanes to them.

    A catalogue is a function of the channel's current insert chain and is
    rebuilt on every call, never cached, so it can never disagree with the
    chain. Automation editors, MIDI-learn menus, the AI tools and the lane
    setters all consult it. Message thread, like the document.
*/
namespace qo::domain
{

/** The values are stored in project files. */
enum class AutomationValueType : std::uint8_t
{
    continuous = 0,
    boolean = 1,
};

/** "continuous" or "boolean"; empty for a value outside the enum. */
std::string_view automationValueTypeName (AutomationValueType type) noexcept;

/** The type named by one of the texts above; nothing for any other text. */
std::optional<AutomationValueType> parseAutomationValueType (std::string_view text) noexcept;

struct AutomationParameterDescriptor
{
    std::string parameterId;
    std::string displayName;
    std::string unit;
    AutomationValueType valueType = AutomationValueType::continuous;
    double minimumValue = 0.0;
    double maximumValue = 1.0;
    double defaultValue = 0.0;

    bool operator== (const AutomationParameterDescriptor&) const = default;
};

using AutomationParameterList = std::vector<AutomationParameterDescriptor>;

/** One of the pad settings the pad catalogue lists after the channel's entries, with what the
    pads page needs beside the descriptor: `longLabel`, a longer label a control may carry
    instead of the display name ("LOOP START" for "LS"; empty when there is none), and
    `stepped`, whether a new lane of it is a step curve. The switches are stepped: a value
    between two of their points means nothing, whether their value type is boolean or, like
    the trigger mode (TYPE) and the voice allocation (POLY), a 0..1 continuous value. */
struct PadAutomationParameter
{
    std::string_view parameterId;
    std::string_view displayName;
    std::string_view longLabel;
    AutomationValueType valueType;
    double minimumValue;
    double maximumValue;
    double defaultValue;
    bool stepped;
};

/** The 26 pad settings in catalogue order; the chop cues follow them in the catalogue. */
std::span<const PadAutomationParameter> padAutomationParameterTable() noexcept;

/** The chop cue entries: "pad.chopCue" and "CHOP CUE " followed by the cue number 1..64;
    continuous 0..1, default 0, not stepped. */
inline constexpr std::string_view padChopCueParameterIdPrefix = "pad.chopCue";
inline constexpr std::string_view padChopCueDisplayNamePrefix = "CHOP CUE ";
inline constexpr int padChopCueParameterCount = 64;

/** The table's entry with that id; null for any other id (a chop cue's included). */
const PadAutomationParameter* findPadAutomationParameterEntry (std::string_view parameterId) noexcept;

/** "insert:" + id + ":bypass". */
std::string insertBypassParameterId (std::string_view insertId);

/** "insert:" + id + ":param:" + index in decimal. */
std::string insertParameterParameterId (std::string_view insertId, int parameterIndex);

/** The six mix parameters, then for each valid insert its bypass and, for an internal
    effect, its named parameters. */
AutomationParameterList listChannelAutomationParameters (const InsertChain& chain);

/** The channel catalogue of the chain followed by the 90 pad parameters. */
AutomationParameterList listPadAutomationParameters (const InsertChain& chain);

/** The first entry of the catalogue whose id equals `parameterId` byte for byte. */
std::optional<AutomationParameterDescriptor> findChannelAutomationParameter (const InsertChain& chain,
                                                                             std::string_view parameterId);
std::optional<AutomationParameterDescriptor> findPadAutomationParameter (const InsertChain& chain,
                                                                         std::string_view parameterId);

/** False when the lane's parameter is not in the catalogue of the chain; otherwise clamps
    every point's value into the parameter's range and answers true. */
bool clampAutomationLaneToChannelParameters (AutomationLane& lane, const InsertChain& chain);
bool clampAutomationLaneToPadParameters (AutomationLane& lane, const InsertChain& chain);

/** Removes the lanes whose parameter is not in the catalogue of the chain (the others keep
    their order) and clamps the values of the rest. Run after a chain is replaced. */
void pruneChannelAutomationLanes (AutomationLaneList& lanes, const InsertChain& chain);
void prunePadAutomationLanes (AutomationLaneList& lanes, const InsertChain& chain);

} // namespace qo::domain
