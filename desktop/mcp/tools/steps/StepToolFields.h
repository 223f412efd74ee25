#pragma once

#include "desktop/mcp/McpToolContext.h"
#include "desktop/mcp/PatternJson.h"
#include "desktop/mcp/ProjectStateJson.h"
#include "desktop/mcp/tools/SequencerToolFields.h"

/*
    What the phrase, event and step tools share: the pad row their arguments
    address, the schema of the event fields, and the pattern object with the
    event an edit touched. Message thread, like the handlers.
*/
namespace qo::desktop::step_tools
{

/** A pad's row in a pattern, from the arguments "patternId", "groupIndex", "padIndex". */
struct PadRow
{
    std::uint64_t patternId = 0;
    int groupIndex = 0;
    int padIndex = 0;

    int globalPadIndex() const noexcept { return sequencer_tools::globalPadIndexOf (groupIndex, padIndex); }
    /** "GROUP A PAD 1": how undo step names call the pad. */
    juce::String label() const { return padLabel (groupIndex, padIndex); }
};

inline std::uint64_t requireStoreId (const juce::var& arguments, const char* name)
{
    return static_cast<std::uint64_t> (requireIntegerInRange (arguments, name, 1, sequencer_tools::largestStoreId));
}

/** Reads and checks the three arguments in their order. */
inline PadRow requirePadRow (const juce::var& arguments)
{
    PadRow row;
    row.patternId = requireStoreId (arguments, "patternId");
    row.groupIndex = static_cast<int> (requireIntegerInRange (arguments, "groupIndex", 1, 8));
    row.padIndex = static_cast<int> (requireIntegerInRange (arguments, "padIndex", 1, 16));
    return row;
}

/** The "properties" members of the pad row, in their order, then `more`. */
inline juce::var padRowProperties (std::initializer_list<std::pair<juce::Identifier, juce::var>> more)
{
    auto properties = makeJsonObject ({{"patternId", sequencer_tools::patternIdProperty ("The pattern id")},
                                       {"groupIndex", sequencer_tools::groupIndexProperty()},
                                       {"padIndex", sequencer_tools::padIndexProperty()}});

    for (const auto& [name, value] : more)
        properties.getDynamicObject()->setProperty (name, value);

    return properties;
}

/** The schema of one event field, with the bounds the handlers check. */
inline juce::var eventFieldProperty (const char* name)
{
    struct Field
    {
        const char* name;
        juce::int64 minimum;
        juce::int64 maximum;
        const char* description;
    };

    static constexpr Field fields[] = {
        {"startTick", 0, 2147483647, "Start tick inside the pattern"},
        {"lengthTicks", 1, 2147483647, "Event length in sequencer ticks"},
        {"velocity", 1, 127, "Velocity"},
        {"nudgePercent", -30, 30, "Timing nudge in percent"},
        {"panPercent", -100, 100, "Pan in percent"},
        {"key", 0, 127, "MIDI key"},
        {"sliceNumber", 0, 64, "Slice number"},
        {"eventId", 1, 2147483647, "An event id from qo_get_pattern"},
        {"stepIndex", 0, 1023, "Step index, 0-based; stepCount and ticksPerStep come from qo_get_pattern"},
    };

    for (const auto& field : fields)
        if (juce::String (field.name) == name)
            return mcp::makeIntegerProperty (field.minimum, field.maximum, field.description);

    jassertfalse;
    return {};
}

/** The pattern object after an edit, with "event": the event's object found by id among all
    the pattern's pad phrases, or an empty object when it is gone. */
inline juce::var patternWithEvent (McpToolContext& service, std::uint64_t patternId, std::uint64_t eventId)
{
    auto answer = service.patternToJson (patternId);
    const auto* pattern = service.getEngine().getPatternEngine().findPattern (patternId);
    const auto* event = pattern != nullptr ? findPatternEvent (*pattern, eventId) : nullptr;
    answer.getDynamicObject()->setProperty ("event", event != nullptr ? patternEventToJson (*event)
                                                                      : juce::var (new juce::DynamicObject()));
    return answer;
}

} // namespace qo::desktop::step_tools
