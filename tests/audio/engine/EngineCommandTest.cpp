/*
 * Checks that a command record is plain copyable data: its defaults, the device-thread rule worked
 * out from its kind and trigger origin, and texts held in place up to a fixed capacity. The tests
 * build records and texts directly, with no queue or thread involved.
 */
#include "audio/engine/EngineCommand.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>

namespace qo::audio
{

TEST (EngineCommandTest, DefaultRecordIsAnEmptyCommand)
{
    // Checked at compile time: a member that owns memory, such as a std::string, would break it,
    // so the texts have to hold their characters themselves.
    static_assert (std::is_trivially_copyable_v<EngineCommand>);

    const EngineCommand command;

    EXPECT_EQ (command.kind, EngineCommandKind::none);
    EXPECT_EQ (command.settingsSlot, EngineCommand::noSettingsSlot);
    EXPECT_EQ (command.trigger.origin, 0);
    // The trigger's note and velocity default to 60 and 127, apart from the command's own note and
    // velocity, which start at 0.
    EXPECT_EQ (command.trigger.note, 60);
    EXPECT_EQ (command.trigger.velocity, 127);
    EXPECT_EQ (command.trigger.voiceKey, 0);
    EXPECT_EQ (command.trigger.eventId, 0u);
    EXPECT_TRUE (command.padTrackId.empty());
    EXPECT_TRUE (command.instrumentKey.empty());
    EXPECT_EQ (command.trackId, 0u);
    EXPECT_EQ (command.note, 0);
    EXPECT_EQ (command.velocity, 0);
    EXPECT_FALSE (command.liveOnly);
    EXPECT_EQ (command.level, 1.0f);
    EXPECT_EQ (command.loop, domain::SampleLoopSettings{});
    EXPECT_EQ (command.character, domain::SampleCharacterSettings{});
}

TEST (EngineCommandTest, DeviceThreadRuleFollowsKindAndTriggerOrigin)
{
    struct Case
    {
        EngineCommandKind kind;
        std::uint8_t origin;
        bool expected;
    };

    // The origin counts for padNoteOn: 0 needs the device thread and 1 does not. instrumentNoteOn
    // needs it even with origin 1.
    const Case cases[] = {
        {EngineCommandKind::none, 0, false},
        {EngineCommandKind::padNoteOn, 0, true},
        {EngineCommandKind::padNoteOn, 1, false},
        {EngineCommandKind::instrumentNoteOn, 1, true},
        {EngineCommandKind::instrumentNoteOff, 0, true},
        {EngineCommandKind::instrumentAllNotesOff, 0, true},
        {EngineCommandKind::stopPad, 0, true},
        {EngineCommandKind::padNoteOff, 0, true},
        {EngineCommandKind::updateVoiceLoop, 0, true},
        {EngineCommandKind::updateVoiceCharacter, 0, true},
        {EngineCommandKind::setPadLevel, 0, true},
        {EngineCommandKind::releaseAll, 0, true},
        {EngineCommandKind::stopPlayback, 0, false},
        {EngineCommandKind::resetVoices, 0, true},
        {static_cast<EngineCommandKind> (200), 0, false},
    };

    for (const auto& c : cases)
    {
        EngineCommand command;
        command.kind = c.kind;
        command.trigger.origin = c.origin;
        EXPECT_EQ (command.requiresDeviceThread(), c.expected)
            << "kind " << static_cast<int> (c.kind) << " origin " << static_cast<int> (c.origin);
    }
}

TEST (EngineCommandTest, TextsAreKeptWholeOrRefused)
{
    EngineCommandText text;

    EXPECT_TRUE (text.assign ("pad-track-1-3"));
    EXPECT_TRUE (text == "pad-track-1-3");
    // The kept text is a prefix of this one, so the comparison has to take in the length.
    EXPECT_FALSE (text == "pad-track-1-30");

    const std::string longest (EngineCommandText::capacity, 'a');
    EXPECT_TRUE (text.assign (longest));
    EXPECT_EQ (text.view(), longest);

    // One character over the capacity is refused whole, and the text kept before is cleared too,
    // so a refused assign leaves neither a cut nor a stale name.
    EXPECT_FALSE (text.assign (longest + "b"));
    EXPECT_TRUE (text.empty());

    EXPECT_TRUE (text.assign ("short"));
    EXPECT_EQ (text.view().size(), 5u);

    // Copies carry the text by value.
    EngineCommand a;
    a.instrumentKey.assign ("instrument-track:9");
    const auto b = a;
    a.instrumentKey.assign ("other");
    EXPECT_TRUE (b.instrumentKey == "instrument-track:9");
}

} // namespace qo::audio
