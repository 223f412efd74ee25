#include "audio/voices/PadSampleCache.h"

#include "tests/audio/support/PadSampleTestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include <memory>

namespace qo::audio
{
namespace
{
    constexpr double padSampleCacheFileRate = 44100.0;

    PadPlaybackSource sourceFor (const juce::File& file, std::int64_t lengthInSamples, double start = 0.0,
                                 double end = 1.0)
    {
        PadPlaybackSource source;
        source.padTrackId = domain::PadTrackId::fromGroupAndPad (2, 1);
        source.sampleFile = file;
        source.metadata.lengthInSamples = lengthInSamples;
        source.region = {start, end};
        return source;
    }
} // namespace

TEST (PadSampleCacheTest, KeyCarriesTheFileAsItIsNowAndTheUnsnappedRegion)
{
    const auto file = test::writePadSampleWav ("cache-key.wav", 1, 1000, padSampleCacheFileRate, test::loudConstant());
    const auto key = PadSampleCache::makeKey (sourceFor (file, 1000, 0.1, 0.9));

    EXPECT_EQ (key.sampleFile, file);
    EXPECT_EQ (key.fileSize, file.getSize());
    EXPECT_EQ (key.modificationTime, file.getLastModificationTime().toMilliseconds());
    EXPECT_EQ (key.lengthInSamples, 1000);
    EXPECT_DOUBLE_EQ (key.regionStart, 0.1);
    EXPECT_DOUBLE_EQ (key.regionEnd, 0.9);

    const auto missing = PadSampleCache::makeKey (sourceFor (file.getSiblingFile ("cache-none.wav"), 1000));
    EXPECT_EQ (missing.fileSize, 0);
    EXPECT_EQ (missing.modificationTime, 0);
}

TEST (PadSampleCacheTest, DecodesTheWholeFileExactlyWithItsRate)
{
    const auto file = test::writePadSampleWav ("cache-staircase.wav", 2, 3000, 48000.0, test::staircase());
    PadSampleCache cache;

    const auto entry = cache.load (sourceFor (file, 3000));
    ASSERT_TRUE (entry.has_value());
    ASSERT_NE (entry->sample, nullptr);
    EXPECT_DOUBLE_EQ (entry->sourceSampleRate, 48000.0);
    ASSERT_EQ (entry->sample->getNumChannels(), 2);
    ASSERT_EQ (entry->sample->getNumSamples(), 3000);

    const auto signal = test::staircase();

    for (int channel = 0; channel < 2; ++channel)
        for (const int frame : {0, 1, 1499, 2999})
            EXPECT_EQ (entry->sample->getSample (channel, frame), signal (channel, frame)) << channel << " " << frame;
}

TEST (PadSampleCacheTest, DecodeLimits)
{
    struct Case
    {
        const char* name;
        int channels;
        int frames;
        bool expectedEntry;
        int expectedChannels;
    };

    const Case cases[] = {
        {"mono", 1, 500, true, 1},
        {"eight channels", 8, 500, true, 8},
        {"twelve channels keep eight", 12, 500, true, 8},
        {"two frames", 1, 2, true, 1},
        {"one frame", 1, 1, false, 0},
        {"no frames", 1, 0, false, 0},
    };

    const auto signal = test::staircase();

    for (const auto& c : cases)
    {
        const auto file = test::writePadSampleWav (juce::String ("cache-limits-") + c.name + ".wav", c.channels,
                                                   c.frames, padSampleCacheFileRate, signal);
        PadSampleCache cache;
        const auto entry = cache.load (sourceFor (file, c.frames));
        ASSERT_EQ (entry.has_value(), c.expectedEntry) << c.name;

        if (! entry.has_value())
            continue;

        EXPECT_EQ (entry->sample->getNumChannels(), c.expectedChannels) << c.name;
        EXPECT_EQ (entry->sample->getNumSamples(), c.frames) << c.name;

        // The kept channels are the file's first ones, in order.
        const auto last = c.expectedChannels - 1;
        EXPECT_EQ (entry->sample->getSample (last, 1), signal (last, 1)) << c.name;
    }
}

TEST (PadSampleCacheTest, AHeaderClaimingMoreFramesThanTheFileHoldsPlaysTheFramesItHolds)
{
    const auto file =
        test::writePadSampleWav ("cache-claims-too-much.wav", 2, 500, padSampleCacheFileRate, test::staircase());

    // Rewrite the data chunk's size as if the file held a billion bytes of audio.
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    auto* data = static_cast<char*> (bytes.getData());
    const auto found = std::search (data, data + bytes.getSize(), "data", "data" + 4);
    ASSERT_NE (found, data + bytes.getSize());
    const std::uint32_t claimed = 1000000000u; // little-endian on every machine we build for
    std::memcpy (found + 4, &claimed, sizeof (claimed));
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));

    // Neither nothing nor a billion bytes of padding: the 500 frames present, exactly.
    PadSampleCache cache;
    const auto entry = cache.load (sourceFor (file, 500));
    ASSERT_TRUE (entry.has_value());
    ASSERT_EQ (entry->sample->getNumSamples(), 500);
    const auto signal = test::staircase();

    for (int channel = 0; channel < 2; ++channel)
        for (const auto frame : {0, 250, 499})
            EXPECT_EQ (entry->sample->getSample (channel, frame), signal (channel, frame)) << channel << " " << frame;
}

TEST (PadSampleCacheTest, OneDecodePerFileVersionAndOneEntryPerRegion)
{
    const auto file =
        test::writePadSampleWav ("cache-shared.wav", 2, 2000, padSampleCacheFileRate, test::loudConstant());
    PadSampleCache cache;

    const auto first = cache.load (sourceFor (file, 2000));
    const auto again = cache.load (sourceFor (file, 2000));
    ASSERT_TRUE (first.has_value() && again.has_value());
    EXPECT_EQ (first->sample, again->sample);
    EXPECT_EQ (cache.getDecodeCount(), 1u);
    EXPECT_EQ (cache.getEntryCount(), 1);

    // Another region (or another stored length) is a new entry over the same decoded file.
    const auto region = cache.load (sourceFor (file, 2000, 0.25, 0.5));
    const auto length = cache.load (sourceFor (file, 1999));
    ASSERT_TRUE (region.has_value() && length.has_value());
    EXPECT_EQ (region->sample, first->sample);
    EXPECT_EQ (length->sample, first->sample);
    EXPECT_EQ (region->regionStartFrame, 500);
    EXPECT_EQ (cache.getDecodeCount(), 1u);
    EXPECT_EQ (cache.getEntryCount(), 3);

    // The first region's entry is untouched by the second.
    const auto firstAgain = cache.load (sourceFor (file, 2000));
    EXPECT_EQ (firstAgain->regionStartFrame, 0);
    EXPECT_EQ (firstAgain->regionLengthFrames, 2000);
    EXPECT_EQ (cache.getEntryCount(), 3);
}

TEST (PadSampleCacheTest, AFileReplacedOnDiskIsDecodedAgain)
{
    const auto file =
        test::writePadSampleWav ("cache-replaced.wav", 1, 1000, padSampleCacheFileRate, test::loudConstant());
    PadSampleCache cache;

    const auto before = cache.load (sourceFor (file, 1000));
    ASSERT_TRUE (before.has_value());

    test::writePadSampleWav ("cache-replaced.wav", 1, 1500, padSampleCacheFileRate, test::silence());
    const auto after = cache.load (sourceFor (file, 1000));
    ASSERT_TRUE (after.has_value());

    EXPECT_EQ (cache.getDecodeCount(), 2u);
    EXPECT_NE (after->sample, before->sample);
    EXPECT_EQ (after->sample->getNumSamples(), 1500);
    EXPECT_EQ (after->sample->getSample (0, 10), 0.0f);
    EXPECT_EQ (before->sample->getSample (0, 10), 0.5f);
}

TEST (PadSampleCacheTest, ReleaseUnusedFreesOnlyWhatNothingElseHolds)
{
    const auto kept = test::writePadSampleWav ("cache-kept.wav", 1, 1000, padSampleCacheFileRate, test::loudConstant());
    const auto dropped =
        test::writePadSampleWav ("cache-dropped.wav", 1, 1000, padSampleCacheFileRate, test::loudConstant());
    PadSampleCache cache;

    auto holder = cache.load (sourceFor (kept, 1000, 0.0, 0.5))->sample;
    cache.load (sourceFor (kept, 1000, 0.5, 1.0));
    std::weak_ptr<const juce::AudioBuffer<float>> droppedSample = cache.load (sourceFor (dropped, 1000))->sample;

    ASSERT_FALSE (droppedSample.expired());
    cache.releaseUnused();

    EXPECT_TRUE (droppedSample.expired());
    EXPECT_EQ (cache.getDecodedFileCount(), 1);
    EXPECT_EQ (cache.getEntryCount(), 2);

    // Still cached: no new decode for the held file.
    cache.load (sourceFor (kept, 1000, 0.5, 1.0));
    EXPECT_EQ (cache.getDecodeCount(), 2u);

    std::weak_ptr<const juce::AudioBuffer<float>> keptSample = holder;
    holder.reset();
    EXPECT_FALSE (keptSample.expired());
    cache.releaseUnused();
    EXPECT_TRUE (keptSample.expired());
    EXPECT_EQ (cache.getDecodedFileCount(), 0);
    EXPECT_EQ (cache.getEntryCount(), 0);
}

} // namespace qo::audio
