/*
 * Turns a tool call's arguments into checked event fields, then into the settings a new event is
 * made from. Parsing either returns a full set or throws, so a caller never holds values that are
 * only partly checked.
 */
#include "desktop/mcp/PatternEventArgs.h"

#include "desktop/mcp/McpToolArguments.h"

namespace qo::desktop
{
namespace
{
    /** The member checked in its range when present, else `fallback`. */
    juce::int64 optionalInteger (const juce::var& arguments, const char* name, juce::int64 minimum, juce::int64 maximum,
                                 juce::int64 fallback)
    {
        // A present value out of range is refused, not replaced by the fallback.
        return hasJsonProperty (arguments, name) ? requireIntegerInRange (arguments, name, minimum, maximum) : fallback;
    }
} // namespace

sequencer::PhraseEventSettings PatternEventArgs::toSettings() const noexcept
{
    sequencer::PhraseEventSettings settings;
    settings.velocity = velocity;
    settings.key = key;
    settings.lengthTicks = lengthTicks;
    settings.nudgePercent = nudgePercent;
    settings.panPercent = panPercent;
    settings.sliceNumber = sliceNumber;
    return settings;
}

PatternEventArgs parsePatternEventArgs (const juce::var& arguments, sequencer::Tick defaultLengthTicks)
{
    PatternEventArgs event;
    // The range is checked on the 64-bit value before the cast narrows it: 300 is refused here,
    // whereas casting first would turn it into 44.
    event.velocity = static_cast<std::uint8_t> (optionalInteger (arguments, "velocity", 1, 127, 100));
    event.key = static_cast<std::uint8_t> (optionalInteger (arguments, "key", 0, 127, 60));
    event.lengthTicks = optionalInteger (arguments, "lengthTicks", 1, 2147483647, defaultLengthTicks);
    event.nudgePercent = static_cast<std::int8_t> (optionalInteger (arguments, "nudgePercent", -30, 30, 0));
    event.panPercent = static_cast<std::int8_t> (optionalInteger (arguments, "panPercent", -100, 100, 0));
    event.sliceNumber = static_cast<std::uint8_t> (optionalInteger (arguments, "sliceNumber", 0, 64, 0));
    return event;
}

} // namespace qo::desktop
