/*
 * Sends insert-effect drag data through a round trip and then through refusals. The first test
 * turns a target, an insert and its slot into a drag description and parses that back into a
 * payload. The second builds descriptions by hand to separate two outcomes: no payload at all, and
 * a payload that parses but is not usable.
 */
#include "desktop/mixer/InsertDragPayload.h"

#include <gtest/gtest.h>

using qo::desktop::InsertSlotView;
using qo::runtime::MixerInsertTarget;

TEST (InsertDragPayload, EveryTargetKindSurvivesTheDescription)
{
    MixerInsertTarget track;
    track.kind = MixerInsertTarget::audioTrack;
    // This id is above the 32-bit limit of 4294967296; cut to 32 bits it would come back as
    // 705032704 and name another channel.
    track.audioTrackId = 5000000000ULL;
    MixerInsertTarget sendB;
    sendB.kind = MixerInsertTarget::sendB;

    for (const auto& target : {MixerInsertTarget::forPad (qo::domain::PadTrackId ("pad-track-2-3")),
                               MixerInsertTarget::forGroup (4), track, sendB, MixerInsertTarget{}})
    {
        const auto description = qo::desktop::makeInsertDragDescription (target, {"Delay", false, "insert-7"}, 2);
        const auto payload = qo::desktop::parseInsertDragPayload (description);
        ASSERT_TRUE (payload.has_value()) << target.kind;
        EXPECT_TRUE (payload->sourceTarget.namesSameChannel (target)) << target.kind;
        EXPECT_EQ (payload->effectId, "insert-7");
        EXPECT_EQ (payload->name, "Delay");
        EXPECT_EQ (payload->sourceIndex, 2);
        EXPECT_TRUE (payload->isUsable());
    }
}

TEST (InsertDragPayload, OtherDescriptionsAreRefused)
{
    const auto make = [] (std::initializer_list<std::pair<const char*, juce::var>> properties)
    {
        // The var takes a counted reference to the object, so the raw pointer stays valid while
        // description lives and needs no delete.
        auto* object = new juce::DynamicObject();
        juce::var description (object);
        for (const auto& [name, value] : properties)
            object->setProperty (name, value);
        return description;
    };

    EXPECT_FALSE (qo::desktop::parseInsertDragPayload (juce::var ("text")));
    // The type differs from the accepted one in letter case alone, so the comparison must be
    // case-sensitive.
    EXPECT_FALSE (qo::desktop::parseInsertDragPayload (
        make ({{"payloadType", "VI-VIDIZA.insert-effect"}, {"targetKind", "master"}, {"effectId", "a"}})));
    EXPECT_FALSE (qo::desktop::parseInsertDragPayload (
        make ({{"payloadType", "vi-vidiza.insert-effect"}, {"targetKind", "bus"}, {"effectId", "a"}})));
    // Group index 0 causes the refusal, not the missing effect id, which by itself still parses,
    // as the last case shows.
    EXPECT_FALSE (qo::desktop::parseInsertDragPayload (
        make ({{"payloadType", "vi-vidiza.insert-effect"}, {"targetKind", "group"}, {"groupIndex", 0}})));
    EXPECT_FALSE (qo::desktop::parseInsertDragPayload (
        make ({{"payloadType", "vi-vidiza.insert-effect"}, {"targetKind", "audio_track"}, {"audioTrackId", 0}})));

    // Parsed but unusable: no source slot, or no effect id.
    const auto noSlot = qo::desktop::parseInsertDragPayload (
        make ({{"payloadType", "vi-vidiza.insert-effect"}, {"targetKind", "master"}, {"effectId", "a"}}));
    ASSERT_TRUE (noSlot.has_value());
    // A missing slot reads as -1, so it cannot be mistaken for slot 0.
    EXPECT_EQ (noSlot->sourceIndex, -1);
    EXPECT_FALSE (noSlot->isUsable());
    const auto noId = qo::desktop::parseInsertDragPayload (
        make ({{"payloadType", "vi-vidiza.insert-effect"}, {"targetKind", "master"}, {"sourceIndex", 0}}));
    ASSERT_TRUE (noId.has_value());
    EXPECT_FALSE (noId->isUsable());
}
