/*
 * Packs timeline drags into juce::var property objects and unpacks such objects back into typed
 * structs. Writing goes from a selection through makeTimelineBounceDrag() into a description whose
 * ids and ticks are text. Reading first checks the type, then parses each property through its
 * text and finally tests the values, so a receiver gets either a usable struct or nullopt. The
 * functions share no state; the property names are the contract between writer and reader and must
 * change on both sides together.
 */
#include "desktop/timeline/drags/TimelineDragPayloads.h"

#include "desktop/sequencer/DragDescriptionFields.h"
#include "ui/pads/PadTimelineRenderDrag.h"

#include <limits>
#include <memory>

namespace qo::desktop
{
namespace
{
    juce::String decimal (std::uint64_t value)
    {
        return juce::String (std::to_string (value));
    }

    juce::var idArray (const std::vector<std::uint64_t>& ids)
    {
        juce::Array<juce::var> texts;

        for (const auto id : ids)
            texts.add (decimal (id));

        return juce::var (texts);
    }

    // Keeps order and duplicates. An id of 0 marks text that could not be read, so it is dropped
    // here and callers can treat an empty result as nothing usable.
    std::vector<std::uint64_t> readIdArray (const juce::var& value)
    {
        std::vector<std::uint64_t> ids;

        if (const auto* elements = value.getArray())
            for (const auto& element : *elements)
                if (const auto id = readDragUnsignedId (element.toString()); id != 0)
                    ids.push_back (id);

        return ids;
    }
} // namespace

// Parses by hand so that overlong input saturates instead of overflowing: " -12x" gives -12, and a
// lone "-" gives 0.
std::int64_t readTimelineDragTick (const juce::String& text) noexcept
{
    auto s = text.getCharPointer().findEndOfWhitespace();
    const bool negative = *s == '-';

    if (negative || *s == '+')
        ++s;

    // The magnitude saturates one past the largest value, so the most negative one is exact.
    constexpr auto limit = static_cast<std::uint64_t> (std::numeric_limits<std::int64_t>::max()) + 1;
    std::uint64_t magnitude = 0;

    // The test runs before the multiplication, so the product cannot wrap. With magnitude
    // 922337203685477580, a next digit 7 gives the exact maximum, while 8 or 9 gives limit. Once
    // at limit, further digits leave it there.
    for (auto c = *s; c >= '0' && c <= '9'; c = *++s)
        magnitude = magnitude > (limit - static_cast<std::uint64_t> (c - '0')) / 10
                        ? limit
                        : magnitude * 10 + static_cast<std::uint64_t> (c - '0');

    // The minimum is returned directly because its magnitude, 2^63, does not fit a signed 64-bit
    // value and so could not be cast and negated.
    if (negative)
        return magnitude >= limit ? std::numeric_limits<std::int64_t>::min() : -static_cast<std::int64_t> (magnitude);

    return magnitude >= limit ? std::numeric_limits<std::int64_t>::max() : static_cast<std::int64_t> (magnitude);
}

juce::var makeTimelineAudioClipDragDescription (std::uint64_t audioClipId, const juce::String& label)
{
    // The unique_ptr owns the object only while it is filled; release() then hands it to the var,
    // whose reference count keeps it alive from there on.
    auto description = std::make_unique<juce::DynamicObject>();
    description->setProperty ("type", timelineAudioClipDragType);
    description->setProperty ("audioClipId", decimal (audioClipId));
    description->setProperty ("label", label);
    return juce::var (description.release());
}

juce::var makeTimelineBounceDragDescription (const TimelineBounceDrag& drag)
{
    auto description = std::make_unique<juce::DynamicObject>();
    description->setProperty ("type", timelineBounceDragType);
    description->setProperty ("startTick", juce::String (drag.startTick));
    description->setProperty ("endTick", juce::String (drag.endTick));
    description->setProperty ("sequenceBlockIds", idArray (drag.sequenceBlockIds));
    description->setProperty ("padClipIds", idArray (drag.padClipIds));
    description->setProperty ("audioClipIds", idArray (drag.audioClipIds));
    description->setProperty ("midiClipIds", idArray (drag.midiClipIds));
    description->setProperty ("label", drag.label);
    return juce::var (description.release());
}

TimelineBounceDrag makeTimelineBounceDrag (const TimelineBounceSelection& selection, const juce::String& label)
{
    const auto ascending = [] (const std::set<std::uint64_t>& ids)
    { return std::vector<std::uint64_t> (ids.begin(), ids.end()); };

    // The order must follow the fields of TimelineBounceDrag: the four id lists have the same
    // type, so a swapped pair would still compile.
    return {selection.startTick,
            selection.endTick,
            ascending (selection.sequenceBlockIds),
            ascending (selection.padClipIds),
            ascending (selection.audioClipIds),
            ascending (selection.midiClipIds),
            label};
}

std::optional<TimelineAudioClipDrag> timelineAudioClipDragFromDescription (const juce::var& description)
{
    const auto* object = dragDescriptionOfType (description, timelineAudioClipDragType);

    if (object == nullptr)
        return std::nullopt;

    // A missing property reads as empty text and so ends as id 0, which the next test turns into
    // nullopt.
    const auto id = readDragUnsignedId (object->getProperty ("audioClipId").toString());

    if (id == 0)
        return std::nullopt;

    return TimelineAudioClipDrag{id, object->getProperty ("label").toString()};
}

std::optional<TimelineBounceDrag> timelineBounceDragFromDescription (const juce::var& description)
{
    const auto* object = dragDescriptionOfType (description, timelineBounceDragType);

    if (object == nullptr)
        return std::nullopt;

    TimelineBounceDrag drag;
    drag.startTick = readTimelineDragTick (object->getProperty ("startTick").toString());
    drag.endTick = readTimelineDragTick (object->getProperty ("endTick").toString());
    drag.sequenceBlockIds = readIdArray (object->getProperty ("sequenceBlockIds"));
    drag.padClipIds = readIdArray (object->getProperty ("padClipIds"));
    drag.audioClipIds = readIdArray (object->getProperty ("audioClipIds"));
    drag.midiClipIds = readIdArray (object->getProperty ("midiClipIds"));
    drag.label = object->getProperty ("label").toString();

    // Tests the parsed values, not the raw properties: a range 960 to 960 is refused, and so is a
    // drag whose lists held only "0", since those ids are already gone.
    if (drag.startTick >= drag.endTick || (drag.sequenceBlockIds.empty() && drag.padClipIds.empty() &&
                                           drag.audioClipIds.empty() && drag.midiClipIds.empty()))
        return std::nullopt;

    return drag;
}

std::optional<PadTimelineRenderDrag> padTimelineRenderDragFromDescription (const juce::var& description)
{
    const auto* object = dragDescriptionOfType (description, ui::padTimelineRenderDragType);

    if (object == nullptr)
        return std::nullopt;

    const auto text = object->getProperty ("padTrackId").toString();

    // Only emptiness is tested here; whether the id names an existing pad is left to the receiver.
    if (text.isEmpty())
        return std::nullopt;

    return PadTimelineRenderDrag{domain::PadTrackId (text.toStdString()), object->getProperty ("label").toString()};
}

} // namespace qo::desktop
