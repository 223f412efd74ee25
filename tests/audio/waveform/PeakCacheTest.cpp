/*
 * Checks the peak cache from its primitives (hash, file name, 16-bit quantisation) up to whole
 * files that are written, read, damaged, cancelled and pruned. Most tests build a CacheFixture,
 * write through writePeakCache, and judge the result by the status readPeakCache returns for a
 * chosen key. The byte helpers rebuild the little-endian format independently of the writer, and
 * the damage tests patch single fields in place. Those patches depend on the header layout: a
 * fixed prefix, two length-prefixed strings, then 60 bytes of fixed fields before the peak data.
 * The key, the file name and the stored header therefore have to change together with the offsets
 * used here.
 */
#include "audio/waveform/PeakCache.h"
#include "audio/waveform/PeakCacheWriteJob.h"
#include "tests/audio/support/WaveformTestFixtures.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace qo::audio;

namespace
{
// Gives a test its own source file and a cache location beside it. The cache folder is only named
// here, not created, so the first successful write has to create it.
struct CacheFixture
{
    // The member order matters: source is initialised from folder, so folder must stay declared
    // first.
    explicit CacheFixture (const juce::String& name)
        : folder (qo::test::makeScratchFolder (name))
        , source (folder.getChildFile ("source.wav"))
    {
        // Plain text is enough, because the cache works from the file's path, size and
        // modification time and does not decode it.
        source.replaceWithText ("stands in for an audio file");
        location.directory = folder.getChildFile ("cache");
        location.maxBytes = 0;
    }

    // Builds the key afresh on each call, so it picks up the source's current size and
    // modification time. The touch test relies on this: the same call gives a different key once
    // the file's time has moved.
    PeakCacheKey key (int peakCount = 2048, std::string contentHash = {}) const
    {
        return makePeakCacheKey (source, peakCount, "asset:kick", std::move (contentHash), 96000, 48000.0, 2);
    }

    juce::File folder;
    juce::File source;
    PeakCacheLocation location;
};

// Peak i spans -i/count to i/count, so neighbours differ and a shifted or reordered read shows up.
// With count 4 the last peak is -0.75 to 0.75; the range never quite reaches full scale.
WaveformPeakLevel rampPeaks (int count)
{
    WaveformPeakLevel peaks;

    for (int i = 0; i < count; ++i)
        peaks.push_back ({-static_cast<float> (i) / count, static_cast<float> (i) / count});

    return peaks;
}

// Emits the low byte first by shifting, so the expected bytes don't depend on the host's byte
// order. For example, -32767 cast to 16 bits is 0x8001 and becomes 01 80. The size must be at most
// 8, since a larger shift of a 64-bit value is undefined.
void putLittleEndian (std::vector<std::uint8_t>& bytes, std::uint64_t value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes.push_back (static_cast<std::uint8_t> ((value >> (8 * i)) & 0xff));
}

// Strings are stored as a 4-byte length followed by the raw characters, with no terminator.
void putString (std::vector<std::uint8_t>& bytes, const std::string& text)
{
    putLittleEndian (bytes, text.size(), 4);
    bytes.insert (bytes.end(), text.begin(), text.end());
}

// Copies the bit pattern through memcpy, because reading a double through an integer pointer would
// break the aliasing rules.
std::uint64_t doubleBits (double value)
{
    std::uint64_t bits = 0;
    std::memcpy (&bits, &value, sizeof (bits));
    return bits;
}

// Rewrites the whole file with a few bytes replaced and its length unchanged. The replacement must
// fit inside the existing bytes: std::copy does not grow the vector.
void overwriteBytes (const juce::File& file, size_t offset, std::vector<std::uint8_t> replacement)
{
    auto bytes = qo::test::readBytes (file);
    std::copy (replacement.begin(), replacement.end(), bytes.begin() + static_cast<std::ptrdiff_t> (offset));
    file.replaceWithData (bytes.data(), bytes.size());
}

// Offset of the fixed fields (fileSize onwards) of a file written for `key`.
size_t fixedFieldsOffset (const PeakCacheKey& key)
{
    // The 20 bytes are three 4-byte header words plus the two 4-byte string lengths. With
    // "asset:kick" and no content hash the fixed fields start at 30. The target peak count is not
    // involved, so keys that differ only in that share an offset.
    return 20 + key.sourceKey.size() + key.contentHash.size();
}
} // namespace

TEST (PeakCache, Fnv1a64MatchesReferenceValues)
{
    // With zero bytes to mix in, the hash returns its FNV starting value unchanged.
    EXPECT_EQ (fnv1a64 ("", 0), 0xcbf29ce484222325ull);
    EXPECT_EQ (fnv1a64 ("a", 1), 0xaf63dc4c8601ec8cull);
    EXPECT_EQ (fnv1a64 ("foobar", 6), 0x85944171f73967e8ull);
}

TEST (PeakCache, FileNameIsHexHashOfSourceKeyPathAndPeakCount)
{
    CacheFixture fixture ("name");
    const auto key = fixture.key();
    const auto identity = std::string ("asset:kick|") + fixture.source.getFullPathName().toStdString() + "|2048";
    const auto hash = fnv1a64 (identity.data(), identity.size());
    juce::String expected;

    // Takes the lowest hex digit first and prepends it, stopping when nothing is left. Leading
    // zeros are therefore dropped, and the name can be shorter than 16 digits.
    for (auto rest = hash; rest != 0; rest >>= 4)
        expected = juce::String::charToString ("0123456789abcdef"[rest & 15]) + expected;

    const auto file = peakCacheFileFor (fixture.location, key);
    EXPECT_EQ (file.getParentDirectory(), fixture.location.directory);
    EXPECT_EQ (file.getFileName(), expected + ".qopk");
    EXPECT_NE (file.getFileName()[0], '0');

    // Another target is another file; the path alone keys an empty source key.
    EXPECT_NE (peakCacheFileFor (fixture.location, fixture.key (512000)), file);
    // A negative target is clamped to 0 in the key.
    const auto byPath = makePeakCacheKey (fixture.source, -4, {}, {}, 0, 0.0, 0);
    EXPECT_EQ (byPath.sourceKey, fixture.source.getFullPathName().toStdString());
    EXPECT_EQ (byPath.peakCount, 0);
}

TEST (PeakCache, WritesTheFormatByteForByte)
{
    CacheFixture fixture ("layout");
    auto key = fixture.key (2048, "sha:abc");
    // Two peaks keep the expected data at 8 bytes: two 16-bit values, min then max, for each peak.
    const WaveformPeakLevel peaks{{-1.0f, 1.0f}, {0.25f, 0.5f}};

    const auto written = writePeakCache (fixture.location, key, peaks, {});
    ASSERT_TRUE (written.written);

    std::vector<std::uint8_t> data;
    // Full scale maps to 32767 on both sides, so -1.0 becomes -32767 and -32768 is not produced.
    putLittleEndian (data, static_cast<std::uint16_t> (-32767), 2);
    putLittleEndian (data, 32767, 2);
    putLittleEndian (data, 8192, 2);  // 0.25 x 32767 = 8191.75
    putLittleEndian (data, 16384, 2); // 0.5 x 32767 = 16383.5, ties to even

    std::vector<std::uint8_t> expected{0x4B, 0x50, 0x43, 0x51};
    putLittleEndian (expected, 1, 4);
    putLittleEndian (expected, 1, 4);
    putString (expected, "asset:kick");
    putString (expected, "sha:abc");
    putLittleEndian (expected, static_cast<std::uint64_t> (key.fileSize), 8);
    putLittleEndian (expected, static_cast<std::uint64_t> (key.modificationTime), 8);
    putLittleEndian (expected, 96000, 8);
    putLittleEndian (expected, doubleBits (48000.0), 8);
    putLittleEndian (expected, 2, 4);
    // Channel count and peak count are both 2 here, so this test alone would not notice the two
    // fields being swapped. The peak count is the second of them, at offset 36 of the fixed
    // fields.
    putLittleEndian (expected, 2, 4);
    putLittleEndian (expected, 1, 4);
    putLittleEndian (expected, 8, 8);
    // The checksum covers the quantised data only, not the header, so header fields need their own
    // checks on reading.
    putLittleEndian (expected, fnv1a64 (data.data(), data.size()), 8);
    expected.insert (expected.end(), data.begin(), data.end());

    const auto file = peakCacheFileFor (fixture.location, key);
    EXPECT_EQ (qo::test::readBytes (file), expected);
    EXPECT_EQ (written.bytes, static_cast<juce::int64> (expected.size()));
    // Guards against the comparison above passing with a size and time of zero on both sides.
    EXPECT_GT (key.fileSize, 0);
    EXPECT_GT (key.modificationTime, 0);
}

TEST (PeakCache, QuantisationClampsRoundsAndSwaps)
{
    // Out-of-range input is clamped before scaling: -2.0 becomes -32767 and 3.0 becomes 32767. The
    // tie at -0.5 x 32767 = -16383.5 goes to the even neighbour, -16384.
    const auto values = quantizePeaksToInt16 ({{-1.0f, 1.0f}, {-2.0f, 3.0f}, {-0.5f, 0.25f}});
    const std::vector<std::int16_t> expected{-32767, 32767, -32767, 32767, -16384, 8192};
    EXPECT_EQ (values, expected);

    // The first pair is stored the wrong way round and comes back as min -100, max 100. The second
    // holds -32768, which divided by 32767 would fall just below -1 and is clamped to exactly -1.
    const auto peaks = dequantizePeaksFromInt16 ({100, -100, -32768, 32767, 0, 0});
    ASSERT_EQ (peaks.size(), 3u);
    EXPECT_FLOAT_EQ (peaks[0].min, -100.0f / 32767.0f);
    EXPECT_FLOAT_EQ (peaks[0].max, 100.0f / 32767.0f);
    EXPECT_EQ (peaks[1].min, -1.0f);
    EXPECT_EQ (peaks[1].max, 1.0f);
    EXPECT_EQ (peaks[2].min, 0.0f);
}

TEST (PeakCache, ReadsBackWhatWasWritten)
{
    CacheFixture fixture ("roundtrip");
    const auto peaks = rampPeaks (2048);
    ASSERT_TRUE (writePeakCache (fixture.location, fixture.key(), peaks, {}).written);

    // A reader doesn't know the audio's length, rate or channels yet, so it passes zeros. They
    // must not count as a mismatch; the real values come back from the stored header.
    const auto readKey = makePeakCacheKey (fixture.source, 2048, "asset:kick", {}, 0, 0.0, 0);
    const auto read = readPeakCache (fixture.location, readKey, {});
    ASSERT_EQ (read.status, PeakCacheReadStatus::hit);
    EXPECT_EQ (read.totalFrames, 96000);
    EXPECT_EQ (read.sampleRate, 48000.0);
    EXPECT_EQ (read.numChannels, 2);
    ASSERT_EQ (read.peaks.size(), peaks.size());

    for (size_t i = 0; i < peaks.size(); ++i)
    {
        // The tolerance is one quantisation step; rounding to the nearest value stays within half
        // of that.
        EXPECT_NEAR (read.peaks[i].min, peaks[i].min, 1.0 / 32767.0);
        EXPECT_NEAR (read.peaks[i].max, peaks[i].max, 1.0 / 32767.0);
    }
}

TEST (PeakCache, KeyMismatchesAreStale)
{
    CacheFixture fixture ("stale");
    ASSERT_TRUE (writePeakCache (fixture.location, fixture.key (2048, "sha:one"), rampPeaks (100), {}).written);

    struct Case
    {
        const char* name;
        std::function<PeakCacheKey (PeakCacheKey)> change;
        PeakCacheReadStatus expected;
    };

    // Each case changes one field of the key that wrote the file. An empty content hash in the
    // request means the hash isn't compared, so it still hits although the file stores one.
    const Case cases[] = {
        {"same key", [] (PeakCacheKey k) { return k; }, PeakCacheReadStatus::hit},
        {"no content hash asked",
         [] (PeakCacheKey k)
         {
             k.contentHash.clear();
             return k;
         },
         PeakCacheReadStatus::hit},
        {"other content hash",
         [] (PeakCacheKey k)
         {
             k.contentHash = "sha:two";
             return k;
         },
         PeakCacheReadStatus::stale},
        {"other size",
         [] (PeakCacheKey k)
         {
             ++k.fileSize;
             return k;
         },
         PeakCacheReadStatus::stale},
        {"other time",
         [] (PeakCacheKey k)
         {
             k.modificationTime += 1000;
             return k;
         },
         PeakCacheReadStatus::stale},
        {"other source key (same file name)",
         [] (PeakCacheKey k)
         {
             // The source key is part of the hashed file name, so the reader looks for a file that
             // was never written. That gives a miss rather than stale.
             k.sourceKey = "asset:snare";
             return k;
         },
         PeakCacheReadStatus::miss},
    };

    for (const auto& c : cases)
        EXPECT_EQ (readPeakCache (fixture.location, c.change (fixture.key (2048, "sha:one")), {}).status, c.expected)
            << c.name;
}

TEST (PeakCache, StoredPeakCountAboveTheTargetIsStaleAndBelowIsAHit)
{
    CacheFixture fixture ("counts");
    const auto file = peakCacheFileFor (fixture.location, fixture.key (2048));
    // A short source can yield fewer peaks than the target, so 1500 stored peaks satisfy a request
    // for 2048.
    ASSERT_TRUE (writePeakCache (fixture.location, fixture.key (2048), rampPeaks (1500), {}).written);
    EXPECT_EQ (readPeakCache (fixture.location, fixture.key (2048), {}).status, PeakCacheReadStatus::hit);

    const auto countOffset = fixedFieldsOffset (fixture.key()) + 36;
    // 2049 peaks no longer match the stored byte count of 6000 either. The expected status is
    // stale, not invalid, so the count has to be compared with the target before the data size is
    // checked.
    overwriteBytes (file, countOffset, {0x01, 0x08, 0x00, 0x00}); // 2049
    EXPECT_EQ (readPeakCache (fixture.location, fixture.key (2048), {}).status, PeakCacheReadStatus::stale);
    overwriteBytes (file, countOffset, {0x00, 0x00, 0x00, 0x00});
    EXPECT_EQ (readPeakCache (fixture.location, fixture.key (2048), {}).status, PeakCacheReadStatus::stale);
}

TEST (PeakCache, TouchingTheSourceMakesTheCacheStale)
{
    CacheFixture fixture ("touch");
    ASSERT_TRUE (writePeakCache (fixture.location, fixture.key(), rampPeaks (10), {}).written);
    ASSERT_EQ (readPeakCache (fixture.location, fixture.key(), {}).status, PeakCacheReadStatus::hit);

    // Moves the time by whole seconds, so the change survives file systems with coarse timestamps.
    fixture.source.setLastModificationTime (fixture.source.getLastModificationTime() + juce::RelativeTime::seconds (5));
    EXPECT_EQ (readPeakCache (fixture.location, fixture.key(), {}).status, PeakCacheReadStatus::stale);

    ASSERT_TRUE (writePeakCache (fixture.location, fixture.key(), rampPeaks (10), {}).written);
    EXPECT_EQ (readPeakCache (fixture.location, fixture.key(), {}).status, PeakCacheReadStatus::hit);
    // The source's time is not part of the file name, so the rewrite replaces the stale file
    // instead of leaving a second one beside it.
    EXPECT_EQ (fixture.location.directory.findChildFiles (juce::File::findFiles, false, "*").size(), 1);
}

TEST (PeakCache, DamagedFilesAreNeverHits)
{
    CacheFixture fixture ("damaged");
    const auto key = fixture.key();
    const auto file = peakCacheFileFor (fixture.location, key);
    ASSERT_TRUE (writePeakCache (fixture.location, key, rampPeaks (64), {}).written);
    const auto intact = qo::test::readBytes (file);
    // The fixed fields take 60 bytes: four of 8, three of 4, then the 8-byte data size and the
    // 8-byte checksum.
    const auto dataOffset = fixedFieldsOffset (key) + 60;

    struct Case
    {
        const char* name;
        size_t offset;
        std::vector<std::uint8_t> bytes;
        PeakCacheReadStatus expected;
    };

    // Each entry changes one field and leaves the rest intact. The source key length sits at
    // offset 12, and 01 00 10 00 reads as 1048577, one above the limit. The 64 peaks take 256
    // bytes, so 04 01 announces 260. In the data case, byte 9 is the high byte of the third peak's
    // min, -1024 or 0xFC00; only the checksum can notice that change.
    const Case cases[] = {
        {"magic", 0, {0x4B, 0x50, 0x43, 0x52}, PeakCacheReadStatus::invalid},
        {"version 2", 4, {0x02}, PeakCacheReadStatus::versionMismatch},
        {"source key length above 1 MiB", 12, {0x01, 0x00, 0x10, 0x00}, PeakCacheReadStatus::invalid},
        {"source key length huge", 12, {0xff, 0xff, 0xff, 0x7f}, PeakCacheReadStatus::invalid},
        {"source key length negative", 12, {0xff, 0xff, 0xff, 0xff}, PeakCacheReadStatus::invalid},
        {"sample format", fixedFieldsOffset (key) + 40, {0x02}, PeakCacheReadStatus::invalid},
        {"data byte count", fixedFieldsOffset (key) + 44, {0x04, 0x01}, PeakCacheReadStatus::invalid},
        {"checksum", fixedFieldsOffset (key) + 52, {0x00}, PeakCacheReadStatus::invalid},
        {"data", dataOffset + 9, {0x7f}, PeakCacheReadStatus::invalid},
    };

    for (const auto& c : cases)
    {
        // Restores the intact bytes first, so damage from one case doesn't carry over into the
        // next.
        file.replaceWithData (intact.data(), intact.size());
        overwriteBytes (file, c.offset, c.bytes);
        EXPECT_EQ (readPeakCache (fixture.location, key, {}).status, c.expected) << c.name;
    }

    // Every truncation, down to an empty file.
    for (size_t length = 0; length < intact.size(); ++length)
    {
        // appendData adds to whatever is there, so the file is emptied first. Creating it again
        // also makes length 0 an existing empty file, which must be invalid rather than a miss.
        file.deleteFile();
        file.create();
        file.appendData (intact.data(), length);
        const auto status = readPeakCache (fixture.location, key, {}).status;
        EXPECT_NE (status, PeakCacheReadStatus::hit) << length;
        EXPECT_TRUE (length == 0 ? status == PeakCacheReadStatus::invalid : true) << length;
    }
}

TEST (PeakCache, HugeAnnouncedPeakCountWithoutDataIsInvalid)
{
    CacheFixture fixture ("hostile");
    // A key for a negative target accepts any stored count, so only the data checks stand in the way.
    const auto key = makePeakCacheKey (fixture.source, -1, "asset:kick", {}, 0, 0.0, 0);
    const auto file = peakCacheFileFor (fixture.location, key);
    ASSERT_TRUE (writePeakCache (fixture.location, key, rampPeaks (4), {}).written);

    const auto fixed = fixedFieldsOffset (key);
    overwriteBytes (file, fixed + 36, {0x00, 0x00, 0x00, 0x20});                         // N = 536870912
    // 2^31 is one more than a signed 32-bit integer can hold, so the size check must not be done
    // in int.
    overwriteBytes (file, fixed + 44, {0x00, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00}); // 4N = 2^31
    EXPECT_EQ (readPeakCache (fixture.location, key, {}).status, PeakCacheReadStatus::invalid);

    overwriteBytes (file, fixed + 36, {0xff, 0xff, 0xff, 0x1f});                         // N = 536870911
    // 2147483644 still fits a signed 32-bit integer and agrees with the count, so both fields look
    // consistent. Only comparing with the 16 data bytes actually present rejects it, and that
    // should happen before memory is reserved for the peaks.
    overwriteBytes (file, fixed + 44, {0xfc, 0xff, 0xff, 0x7f, 0x00, 0x00, 0x00, 0x00}); // 4N, no data behind it
    EXPECT_EQ (readPeakCache (fixture.location, key, {}).status, PeakCacheReadStatus::invalid);
}

TEST (PeakCache, MissingFileIsAMissAndCancelledTestsCancel)
{
    CacheFixture fixture ("cancel");
    EXPECT_EQ (readPeakCache (fixture.location, fixture.key(), {}).status, PeakCacheReadStatus::miss);
    // The file is still absent here, so cancellation takes precedence over a miss.
    EXPECT_EQ (readPeakCache (fixture.location, fixture.key(), [] { return true; }).status,
               PeakCacheReadStatus::cancelled);

    const auto file = peakCacheFileFor (fixture.location, fixture.key());
    ASSERT_TRUE (writePeakCache (fixture.location, fixture.key(), rampPeaks (8), {}).written);
    const auto before = qo::test::readBytes (file);

    // Lets the write pass 0, 1 or 2 checks before cancelling. The last round can only fail if the
    // writer polls at least three times, so removing a check from it breaks this test.
    for (const int allowedChecks : {0, 1, 2})
    {
        int checks = 0;
        const auto result =
            writePeakCache (fixture.location, fixture.key(), rampPeaks (16), [&] { return checks++ >= allowedChecks; });
        EXPECT_FALSE (result.written) << allowedChecks;
    }

    // The attempts used 16 peaks against the stored 8, so a partial or complete replacement would
    // change these bytes. The file count also shows that no temporary file is left behind.
    EXPECT_EQ (qo::test::readBytes (file), before);
    EXPECT_EQ (fixture.location.directory.findChildFiles (juce::File::findFiles, false, "*").size(), 1);
    // An empty peak list is refused, in line with the reader treating a stored count of 0 as
    // stale.
    EXPECT_FALSE (writePeakCache (fixture.location, fixture.key(), {}, {}).written);
}

TEST (PeakCache, PruningDeletesLeastRecentlyAccessedCacheFilesOnly)
{
    CacheFixture fixture ("prune");
    const auto& dir = fixture.location.directory;
    dir.createDirectory();
    const auto now = juce::Time::getCurrentTime();
    const std::vector<std::uint8_t> kilobyte (1000, 0x11);

    const auto makeFile = [&] (const juce::File& file, int minutesAgo)
    {
        file.getParentDirectory().createDirectory();
        file.replaceWithData (kilobyte.data(), kilobyte.size());
        // Set after writing, because the write itself may update the access time. Pruning orders
        // files by this value.
        file.setLastAccessTime (now - juce::RelativeTime::minutes (minutesAgo));
        return file;
    };

    const auto oldest = makeFile (dir.getChildFile ("a.qopk"), 30);
    const auto older = makeFile (dir.getChildFile ("b.qopk"), 20);
    const auto recent = makeFile (dir.getChildFile ("c.qopk"), 10);
    // This file and e.txt are the oldest of all, yet they must survive: pruning looks at .qopk
    // files directly in the cache folder. They don't count towards the budget either, or c.qopk
    // would have to go too.
    const auto nested = makeFile (dir.getChildFile ("sub").getChildFile ("d.qopk"), 60);
    const auto other = makeFile (dir.getChildFile ("e.txt"), 60);

    // The new file (about 1.2 kB) plus 3 kB of old ones; a 2.5 kB budget deletes the two oldest.
    fixture.location.maxBytes = 2500;
    // The new file is 90 header bytes plus 256 x 4, or 1114. The total of 4114 falls to 3114
    // without a.qopk and to 2114 without b.qopk, which is within 2500, so deletion stops before
    // c.qopk.
    const auto written = writePeakCache (fixture.location, fixture.key(), rampPeaks (256), {});
    ASSERT_TRUE (written.written);
    ASSERT_GT (written.bytes, 1000);
    ASSERT_LT (written.bytes, 1500);

    EXPECT_FALSE (oldest.exists());
    EXPECT_FALSE (older.exists());
    EXPECT_TRUE (recent.exists());
    EXPECT_TRUE (peakCacheFileFor (fixture.location, fixture.key()).exists());
    EXPECT_TRUE (nested.exists());
    EXPECT_TRUE (other.exists());
}

TEST (PeakCache, DefaultFolderIsUnderTheUserCacheFolder)
{
    // The environment running the tests must set this variable; without it the test fails here
    // instead of comparing against a relative folder.
    const auto xdg = juce::SystemStats::getEnvironmentVariable ("XDG_CACHE_HOME", {});
    ASSERT_TRUE (xdg.isNotEmpty());

    const auto location = resolvePeakCacheLocation ({}, 123);
    EXPECT_EQ (location.directory, juce::File (xdg).getChildFile ("QO Studio").getChildFile ("WaveformPeakCache"));
    EXPECT_EQ (location.maxBytes, 123);
    // A folder given explicitly is used as it stands, with no subfolders appended.
    EXPECT_EQ (resolvePeakCacheLocation ("/tmp/elsewhere", 0).directory, juce::File ("/tmp/elsewhere"));
}

TEST (PeakCache, WriteJobSkipsCancelledLoadsAndWritesOtherwise)
{
    CacheFixture fixture ("job");
    // The flag is shared with the job, so whoever started the load can still cancel it while the
    // job waits in a queue. runJob is called directly here, which keeps the test on one thread.
    auto cancelled = std::make_shared<std::atomic<bool>> (true);
    PeakCacheWriteJob skipped (fixture.key(), rampPeaks (8), fixture.location, cancelled);
    EXPECT_EQ (skipped.runJob(), juce::ThreadPoolJob::jobHasFinished);
    // Both outcomes report jobHasFinished, so only the absence of the file shows that the write
    // was skipped.
    EXPECT_FALSE (peakCacheFileFor (fixture.location, fixture.key()).exists());

    auto running = std::make_shared<std::atomic<bool>> (false);
    PeakCacheWriteJob job (fixture.key(), rampPeaks (8), fixture.location, running);
    EXPECT_EQ (job.getJobName(), "Waveform peak cache write");
    EXPECT_EQ (job.runJob(), juce::ThreadPoolJob::jobHasFinished);
    EXPECT_EQ (readPeakCache (fixture.location, fixture.key(), {}).status, PeakCacheReadStatus::hit);
}
