#include "audio/voices/PadPlaybackSettingsExchange.h"

#include "tests/support/RealtimeAllocationGuard.h"

#include <gtest/gtest.h>

#include <memory>

namespace qo::audio
{
namespace
{
    PadPlaybackSettings recordWithPan (std::int32_t pan)
    {
        PadPlaybackSettings settings;
        settings.valid = true;
        settings.padTrackId = domain::PadTrackId::fromGroupAndPad (1, 1);
        settings.instrumentKey = "a key long enough to live on the heap, not in the string itself";
        settings.panOffset = pan;
        return settings;
    }

    std::shared_ptr<const juce::AudioBuffer<float>> makeSample()
    {
        return std::make_shared<const juce::AudioBuffer<float>> (2, 64);
    }
} // namespace

TEST (PadPlaybackSettingsExchangeTest, NothingToAdoptBeforeTheFirstPublication)
{
    PadPlaybackSettingsExchange exchange;

    test::ScopedRealtimeThread rendering;
    EXPECT_EQ (exchange.adopt(), nullptr);
    EXPECT_EQ (exchange.getAdoptedPublication(), 0u);
    exchange.release();
}

TEST (PadPlaybackSettingsExchangeTest, StoreRefusesIndexesOutsideThePads)
{
    PadPlaybackSettingsExchange exchange;

    for (const int index : {-1, 128, 100000})
    {
        EXPECT_FALSE (exchange.store (index, recordWithPan (5))) << index;
        EXPECT_FALSE (exchange.reset (index)) << index;
    }

    for (const auto& record : exchange.getMessageThreadTable())
        EXPECT_FALSE (record.valid);

    EXPECT_TRUE (exchange.store (0, recordWithPan (5)));
    EXPECT_TRUE (exchange.store (127, recordWithPan (6)));
    EXPECT_EQ (exchange.getMessageThreadTable()[127].panOffset, 6);
}

TEST (PadPlaybackSettingsExchangeTest, TheAudioSideSeesEachPublicationWithoutAllocating)
{
    PadPlaybackSettingsExchange exchange;

    for (std::int32_t pan = 1; pan <= 5; ++pan)
    {
        exchange.store (17, recordWithPan (pan));
        exchange.publish();

        test::ScopedRealtimeThread rendering;
        const auto* table = exchange.adopt();
        ASSERT_NE (table, nullptr);
        EXPECT_EQ ((*table)[17].panOffset, pan);
        EXPECT_TRUE ((*table)[17].valid);
        EXPECT_FALSE ((*table)[16].valid);
        EXPECT_EQ (exchange.getAdoptedPublication(), exchange.getPublicationCount());
        exchange.release();
    }
}

TEST (PadPlaybackSettingsExchangeTest, AnAdoptedTableIsNeverRewrittenWhileInUse)
{
    PadPlaybackSettingsExchange exchange;
    exchange.store (3, recordWithPan (1));
    exchange.publish();

    const PadPlaybackSettingsExchange::Table* adopted = nullptr;
    {
        test::ScopedRealtimeThread rendering;
        adopted = exchange.adopt();
    }
    ASSERT_NE (adopted, nullptr);

    // Many publications while the block holds its table.
    for (std::int32_t pan = 2; pan <= 7; ++pan)
    {
        exchange.store (3, recordWithPan (pan));
        exchange.publish();
        EXPECT_EQ ((*adopted)[3].panOffset, 1) << pan;
        EXPECT_TRUE ((*adopted)[3].valid);
    }

    test::ScopedRealtimeThread rendering;
    exchange.release();
    const auto* next = exchange.adopt();
    ASSERT_NE (next, nullptr);
    EXPECT_EQ ((*next)[3].panOffset, 7);
    exchange.release();
}

TEST (PadPlaybackSettingsExchangeTest, ReplacedSamplesAreDroppedByTheMessageThread)
{
    PadPlaybackSettingsExchange exchange;

    auto settings = recordWithPan (0);
    settings.sample = makeSample();
    std::weak_ptr<const juce::AudioBuffer<float>> sample = settings.sample;

    exchange.store (9, settings);
    settings = {};
    exchange.publish();

    {
        test::ScopedRealtimeThread rendering;
        const auto* table = exchange.adopt();
        ASSERT_NE (table, nullptr);
        EXPECT_NE ((*table)[9].sample, nullptr);
    }

    // The pad is reset while the block still plays from the old table: the
    // sample must outlive the block.
    exchange.reset (9);
    exchange.publish();
    EXPECT_FALSE (sample.expired());

    {
        test::ScopedRealtimeThread rendering;
        exchange.release();
        exchange.adopt();
        exchange.release();
    }
    EXPECT_FALSE (sample.expired());

    // The next publication on the message thread lets go of the last copy.
    exchange.publish();
    EXPECT_TRUE (sample.expired());
}

} // namespace qo::audio
