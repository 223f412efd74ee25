/*
 * Passes drag payloads through their writers and readers: a struct becomes a juce::var object with
 * a type text, and a reader gives the struct back or nothing. Round trips run both through the var
 * itself and through JSON text, as large ids have to survive either way. Tables of hand-written
 * JSON then show which values a reader repairs or skips and which make it refuse the whole
 * payload. Reading a tick from text is checked on its own at the end.
 */
#include "desktop/timeline/drags/TimelineDragPayloads.h"

#include "ui/pads/PadTimelineRenderDrag.h"

#include <gtest/gtest.h>

// The timeline's drag descriptions: what the writers put, in which order and form, and what the
// readers take from descriptions written by hand (JSON numbers, texts, gaps and junk).

namespace
{
using namespace qo::desktop;

// JUCE returns a void var for malformed JSON instead of throwing, so a typing slip in a case that
// expects no payload would pass unnoticed.
juce::var parse (const char* json)
{
    return juce::JSON::parse (juce::String (json));
}

// 2^53 + 1 = 9007199254740993 is the first positive whole number a double cannot hold; it would
// come back as ...992, which shows up any step that turns an id into a floating-point number.
constexpr std::uint64_t beyondDoubles = (std::uint64_t{1} << 53) + 1;
} // namespace

TEST (TimelineDragPayloads, TheWritersPutTicksAndIdsAsTextInTheirOrder)
{
    const TimelineBounceDrag bounce{384, 1152, {beyondDoubles}, {3, 9}, {}, {5}, "BOUNCE 4 CLIPS"};
    const auto written = makeTimelineBounceDragDescription (bounce);
    // Comparing the whole text pins the property order, the quotes around ticks and ids, and the
    // empty list that stands for a kind without ids.
    EXPECT_EQ (juce::JSON::toString (written, true),
               R"({"type": "qostudio.timeline.bounce", "startTick": "384", "endTick": "1152", )"
               R"("sequenceBlockIds": ["9007199254740993"], "padClipIds": ["3", "9"], "audioClipIds": [], )"
               R"("midiClipIds": ["5"], "label": "BOUNCE 4 CLIPS"})");
    EXPECT_EQ (timelineBounceDragFromDescription (written), bounce);
    EXPECT_EQ (timelineBounceDragFromDescription (parse (juce::JSON::toString (written).toRawUTF8())), bounce)
        << "2^53 + 1 survives a trip through JSON text";

    const auto clip = makeTimelineAudioClipDragDescription (beyondDoubles, "TAKE");
    EXPECT_EQ (juce::JSON::toString (clip, true),
               R"({"type": "qostudio.timeline.audio-clip", "audioClipId": "9007199254740993", "label": "TAKE"})");
    const auto read = timelineAudioClipDragFromDescription (parse (juce::JSON::toString (clip).toRawUTF8()));
    ASSERT_TRUE (read.has_value());
    EXPECT_EQ (read->audioClipId, beyondDoubles);
    EXPECT_EQ (read->label, "TAKE");
}

TEST (TimelineDragPayloads, TheAudioClipReaderTakesNumbersAndTextsAndRefusesNoClip)
{
    struct Case
    {
        const char* json;
        std::uint64_t expectedId; // 0: no payload
    };
    // Leading blanks are skipped and reading stops at the first character that is no digit, so "
    // 42x" gives 42. A zero, empty, missing, negative or wordy id gives no payload. The last two
    // cases hold a usable 42, but under another type or in an array instead of an object.
    const Case cases[] = {
        {R"({"type": "qostudio.timeline.audio-clip", "audioClipId": "42", "label": "A"})", 42},
        {R"({"type": "qostudio.timeline.audio-clip", "audioClipId": 42, "label": "A"})", 42},
        {R"({"type": "qostudio.timeline.audio-clip", "audioClipId": " 42x"})", 42},
        {R"({"type": "qostudio.timeline.audio-clip", "audioClipId": "0"})", 0},
        {R"({"type": "qostudio.timeline.audio-clip", "audioClipId": ""})", 0},
        {R"({"type": "qostudio.timeline.audio-clip"})", 0},
        {R"({"type": "qostudio.timeline.audio-clip", "audioClipId": "abc"})", 0},
        {R"({"type": "qostudio.timeline.audio-clip", "audioClipId": "-3"})", 0},
        {R"({"type": "qostudio.timeline.bounce", "audioClipId": "42"})", 0},
        {R"(["qostudio.timeline.audio-clip", "42"])", 0},
    };

    for (const auto& c : cases)
    {
        const auto read = timelineAudioClipDragFromDescription (parse (c.json));
        EXPECT_EQ (read.has_value(), c.expectedId != 0) << c.json;

        // EXPECT_EQ lets the test run on after a failure, so the optional is asked again before it
        // is read.
        if (read.has_value())
        {
            EXPECT_EQ (read->audioClipId, c.expectedId) << c.json;
        }
    }
}

TEST (TimelineDragPayloads, TheBounceReaderSkipsZeroIdsAndRefusesAnEmptyRangeOrNoIds)
{
    struct Case
    {
        const char* json;
        std::optional<TimelineBounceDrag> expected;
    };
    // In the first case 0 and "x" drop out and 4 and 7 stay, whether written as text or number;
    // "5" is no array, so the pad clips stay empty. Signed ticks are accepted and a missing label
    // reads as empty. With ["0", 0] no id is left after skipping, which refuses the payload just
    // like empty lists do.
    const Case cases[] = {
        {R"({"type": "qostudio.timeline.bounce", "startTick": 0, "endTick": 768, "sequenceBlockIds": [0, "4", "x", 7],
             "padClipIds": "5", "label": "BOUNCE"})",
         TimelineBounceDrag{0, 768, {4, 7}, {}, {}, {}, "BOUNCE"}},
        {R"({"type": "qostudio.timeline.bounce", "startTick": "-96", "endTick": "+384", "midiClipIds": ["2"]})",
         TimelineBounceDrag{-96, 384, {}, {}, {}, {2}, ""}},
        {R"({"type": "qostudio.timeline.bounce", "startTick": "768", "endTick": "768", "audioClipIds": ["1"]})",
         std::nullopt},
        {R"({"type": "qostudio.timeline.bounce", "startTick": "0", "endTick": "768", "sequenceBlockIds": [],
             "padClipIds": [], "audioClipIds": [], "midiClipIds": []})",
         std::nullopt},
        {R"({"type": "qostudio.timeline.bounce", "startTick": "0", "endTick": "768", "audioClipIds": ["0", 0]})",
         std::nullopt},
        {R"({"type": "qostudio.timeline.audio-clip", "startTick": "0", "endTick": "768", "audioClipIds": ["1"]})",
         std::nullopt},
    };

    for (const auto& c : cases)
        EXPECT_EQ (timelineBounceDragFromDescription (parse (c.json)), c.expected) << c.json;
}

TEST (TimelineDragPayloads, ABounceDragOfASelectionListsItsIdsAscending)
{
    // Blocks {9, 2} become {2, 9} and MIDI clips {3, 1} become {1, 3}; each list is sorted by
    // itself, so ids never change their kind.
    const TimelineBounceSelection selection{96, 480, {9, 2}, {7}, {}, {3, 1}};
    EXPECT_EQ (makeTimelineBounceDrag (selection, "BOUNCE 5 CLIPS"),
               (TimelineBounceDrag{96, 480, {2, 9}, {7}, {}, {1, 3}, "BOUNCE 5 CLIPS"}));
}

TEST (TimelineDragPayloads, TheRenderedPadReaderTakesWhatThePadsPageWrites)
{
    const auto pad = qo::domain::PadTrackId::fromGroupAndPad (2, 5);
    // The description comes from the pads page's own writer rather than from JSON typed here, so a
    // format change on one side alone fails this test.
    const auto read = padTimelineRenderDragFromDescription (qo::ui::makePadTimelineRenderDescription (pad, "KICK"));
    ASSERT_TRUE (read.has_value());
    EXPECT_EQ (read->padTrackId, pad);
    EXPECT_EQ (read->label, "KICK");

    // The two refusals test separate conditions: the right type without a pad, then a pad under
    // another drag's type.
    EXPECT_FALSE (padTimelineRenderDragFromDescription (parse (R"({"type": "qostudio.pad.timeline-render"})")));
    EXPECT_FALSE (padTimelineRenderDragFromDescription (
        parse (R"({"type": "qostudio.timeline.bounce", "padTrackId": "pad-track-1-1"})")));
}

TEST (TimelineDragPayloads, TicksReadAsSignedSixtyFourBitValuesHeldAtTheEnds)
{
    EXPECT_EQ (readTimelineDragTick ("  -42abc"), -42);
    // Text without digits reads as 0, not as an error, so a caller cannot tell it from a real tick
    // 0.
    EXPECT_EQ (readTimelineDragTick ("abc"), 0);
    EXPECT_EQ (readTimelineDragTick ("9223372036854775807"), std::numeric_limits<std::int64_t>::max());
    // Twenty nines exceed the 64-bit maximum of about 9.2 x 10^18; the value is held there instead
    // of wrapping round.
    EXPECT_EQ (readTimelineDragTick ("99999999999999999999"), std::numeric_limits<std::int64_t>::max());
    // The lowest value has no positive counterpart in 64 bits, so reading the digits as a signed
    // positive number and negating afterwards would not reach it properly.
    EXPECT_EQ (readTimelineDragTick ("-9223372036854775808"), std::numeric_limits<std::int64_t>::min());
}
