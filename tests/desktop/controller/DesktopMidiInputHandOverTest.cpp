/*
 * Checks the queue that carries MIDI messages from an input thread to the message thread. Tests
 * push messages, then drain the posted messages by hand, so they choose the moment of delivery.
 * They cover order, a full queue, and a delivery that is still posted when its owner has gone.
 */
#include "desktop/controller/DesktopMidiInputHandOver.h"

#include "tests/support/MessageLoop.h"

#include <gtest/gtest.h>

#include <thread>

using qo::desktop::DesktopMidiInputHandOver;

TEST (DesktopMidiInputHandOver, MessagesFromAnotherThreadArriveInOrderInOneDelivery)
{
    auto alive = std::make_shared<std::atomic<bool>> (true);
    DesktopMidiInputHandOver handOver (alive);
    std::vector<int> notes;
    std::vector<juce::String> sources;
    handOver.onMessage = [&] (const DesktopMidiInputHandOver::Message& m)
    {
        notes.push_back (m.message.getNoteNumber());
        sources.push_back (m.sourceIdentifier);
    };

    std::thread input (
        [&]
        {
            for (int note = 36; note < 46; ++note)
                handOver.push (juce::MidiMessage::noteOn (1, note, 0.5f), "Keys");
        });
    input.join();

    EXPECT_TRUE (notes.empty()) << "nothing is delivered on the input thread";
    ASSERT_TRUE (qo::test::drainPostedMessages());
    ASSERT_EQ (notes.size(), 10u);
    EXPECT_EQ (notes.front(), 36);
    EXPECT_EQ (notes.back(), 45);
    EXPECT_EQ (sources.front(), "Keys");
}

TEST (DesktopMidiInputHandOver, AFullQueueDropsAndCountsWhatDoesNotFit)
{
    auto alive = std::make_shared<std::atomic<bool>> (true);
    // A capacity of 4 against seven pushes with no drain between them: four are kept and three are
    // counted as dropped.
    DesktopMidiInputHandOver handOver (alive, 4);
    int delivered = 0;
    handOver.onMessage = [&] (const auto&) { ++delivered; };

    for (int i = 0; i < 7; ++i)
        handOver.push (juce::MidiMessage::controllerEvent (1, 7, i), {});

    EXPECT_EQ (handOver.getDroppedCount(), 3u);
    ASSERT_TRUE (qo::test::drainPostedMessages());
    EXPECT_EQ (delivered, 4);

    // The drain above emptied the queue, so this push fits and raises the delivered count from 4
    // to 5.
    handOver.push (juce::MidiMessage::controllerEvent (1, 7, 99), {});
    ASSERT_TRUE (qo::test::drainPostedMessages());
    EXPECT_EQ (delivered, 5) << "room again after the delivery";
}

TEST (DesktopMidiInputHandOver, APostedDeliveryOfAGoneOwnerDoesNothing)
{
    auto alive = std::make_shared<std::atomic<bool>> (true);
    auto handOver = std::make_unique<DesktopMidiInputHandOver> (alive);
    auto delivered = std::make_shared<int> (0);
    handOver->onMessage = [delivered] (const auto&) { ++*delivered; };

    handOver->push (juce::MidiMessage::noteOn (1, 60, 0.5f), {});
    // The flag is cleared before the object is destroyed, while the delivery is still posted. The
    // posted call can outlive the object, so it must go by the shared flag. The counter is shared
    // too, which keeps it readable after the reset.
    alive->store (false);
    handOver.reset();

    ASSERT_TRUE (qo::test::drainPostedMessages());
    EXPECT_EQ (*delivered, 0);
}
