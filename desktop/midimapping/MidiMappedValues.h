#pragma once

#include "domain/MidiMapping.h"
#include "domain/MixState.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <string>
#include <utility>

/*
    The pure rules of MIDI-mapped control: how a mapped parameter is named to
    the user, how a 0..1 control value sets one field of a mixer channel's mix,
    and how an insert's parameter or bypass id is taken apart. Stateless; any
    thread.
*/
namespace qo::desktop
{

/** The parameter label trimmed and upper-cased (the id unchanged when the label is empty),
    " for ", and the target label likewise ("TARGET" when empty): "LEVEL for GROUP 1". */
juce::String describeMidiMappingTarget (const domain::MidiMappedParameter& parameter);

/** One field of `state` from the control value `value` (clamped to 0..1): "mix.levelDecibels"
    -96..+12 dB, "mix.pan" -1..1, the sends 0..1, "mix.mute" and "mix.solo" on from 0.5. False,
    and `state` unchanged, for any other id. */
bool applyMixParameterValue (domain::MixState& state, const std::string& parameterId, double value);

/** "insert:" + insert id + ":param:" + index 0..4 taken apart; nothing for anything else (a
    bypass id, an index above 4 or with other characters than digits, a missing part). */
std::optional<std::pair<std::string, int>> parseInsertParameterKey (const std::string& parameterId);

/** The insert id of "insert:" + id + ":bypass"; nothing for anything else. */
std::optional<std::string> parseInsertBypassKey (const std::string& parameterId);

} // namespace qo::desktop
