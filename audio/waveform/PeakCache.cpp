/*
 * Keeps waveform peaks on disk, one file per key, and returns them only while the file still
 * matches its source. A write reduces the peaks to 16-bit min/max pairs, hashes their bytes and
 * puts header and data into a temporary file that replaces the target at the end. A read walks the
 * same header in the same order, compares it with the key, checks the hash and undoes the
 * reduction. Both sides derive the file name from the key, so equal keys meet at the same file.
 * Any change to the layout has to be made on both sides at once.
 */
#include "audio/waveform/PeakCache.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <memory>

namespace qo::audio
{
namespace
{
    constexpr int outputBufferBytes = 32768;

    // An empty test means the work cannot be cancelled, so it is checked for before being called.
    bool isCancelled (const PeakCacheCancelTest& cancelTest)
    {
        return cancelTest && cancelTest();
    }

    // Bytes left in the stream, or -1 when the stream cannot tell.
    juce::int64 remainingBytes (juce::InputStream& stream)
    {
        const auto total = stream.getTotalLength();
        // A position past the end gives 0, because a negative result would be taken for an unknown
        // length.
        return total < 0 ? -1 : std::max<juce::int64> (0, total - stream.getPosition());
    }

    PeakCacheReadResult withStatus (PeakCacheReadStatus status)
    {
        PeakCacheReadResult result;
        result.status = status;
        return result;
    }

    std::vector<char> toLittleEndianBytes (const std::vector<std::int16_t>& values)
    {
        std::vector<char> bytes (values.size() * 2);

        for (size_t i = 0; i < values.size(); ++i)
        {
            // Bytes are split by shifts, so the file and its hash do not depend on the host's byte
            // order. Going through the unsigned type keeps the bit pattern: -2 becomes 0xfffe and
            // is stored as fe, ff.
            const auto value = static_cast<std::uint16_t> (values[i]);
            bytes[2 * i] = static_cast<char> (value & 0xff);
            bytes[2 * i + 1] = static_cast<char> (value >> 8);
        }

        return bytes;
    }

    std::vector<std::int16_t> fromLittleEndianBytes (const std::vector<char>& bytes)
    {
        std::vector<std::int16_t> values (bytes.size() / 2);

        for (size_t i = 0; i < values.size(); ++i)
        {
            // Plain char may be signed. Without the step through unsigned char a low byte of 0xfe
            // would widen to 0xfffe and overwrite the high byte in the OR below.
            const auto low = static_cast<std::uint16_t> (static_cast<unsigned char> (bytes[2 * i]));
            const auto high = static_cast<std::uint16_t> (static_cast<unsigned char> (bytes[2 * i + 1]));
            values[i] = static_cast<std::int16_t> (static_cast<std::uint16_t> (low | (high << 8)));
        }

        return values;
    }

    // Keeps the folder within its budget. Only the cache-write thread calls
    // this, so nothing else deletes files here at the same time; a file a
    // reader holds open may refuse deletion and then simply stays counted.
    void pruneCacheFolder (const juce::File& directory, juce::int64 maxBytes)
    {
        // Subfolders and files with other extensions are neither counted against the budget nor
        // deleted.
        auto files = directory.findChildFiles (juce::File::findFiles, false, "*.qopk");
        juce::int64 total = 0;

        for (const auto& file : files)
            total += std::max<juce::int64> (0, file.getSize());

        if (total <= maxBytes)
            return;

        // Least recently accessed files come first and so are deleted first; equal times keep
        // their listing order.
        std::stable_sort (files.begin(), files.end(),
                          [] (const juce::File& a, const juce::File& b)
                          { return a.getLastAccessTime() < b.getLastAccessTime(); });

        for (const auto& file : files)
        {
            if (total <= maxBytes)
                break;

            // The size has to be taken before the deletion, while the file can still report it.
            const auto size = std::max<juce::int64> (0, file.getSize());

            if (file.deleteFile())
                total = std::max<juce::int64> (0, total - size);
        }
    }
} // namespace

juce::File getDefaultPeakCacheDirectory()
{
    const auto xdgCache = juce::SystemStats::getEnvironmentVariable ("XDG_CACHE_HOME", {});
    // An unset or relative variable falls back to the cache folder in the user's home.
    const auto cacheRoot = juce::File::isAbsolutePath (xdgCache) ? juce::File (xdgCache) : juce::File ("~/.cache");
    return cacheRoot.getChildFile ("QO Studio").getChildFile ("WaveformPeakCache");
}

PeakCacheLocation resolvePeakCacheLocation (const juce::String& folder, juce::int64 maxBytes)
{
    PeakCacheLocation location;
    location.directory = folder.isEmpty() ? getDefaultPeakCacheDirectory() : juce::File (folder);
    // Zero or a negative limit turns pruning off, since writePeakCache prunes only for a positive
    // one.
    location.maxBytes = maxBytes;
    return location;
}

PeakCacheKey makePeakCacheKey (const juce::File& file, int peakCount, std::string sourceKey, std::string contentHash,
                               juce::int64 totalFrames, double sampleRate, int numChannels)
{
    PeakCacheKey key;
    key.filePath = file.getFullPathName();
    // The fallback uses the path, so filePath has to be set before this line.
    key.sourceKey = sourceKey.empty() ? key.filePath.toStdString() : std::move (sourceKey);
    key.contentHash = std::move (contentHash);
    // A source that is not an existing file gets size and time 0. These match stored zeros, so
    // such a key can still hit, and changes then show only through the source key and content
    // hash.
    key.fileSize = file.existsAsFile() ? file.getSize() : 0;
    key.modificationTime = file.existsAsFile() ? file.getLastModificationTime().toMilliseconds() : 0;
    key.totalFrames = totalFrames;
    key.sampleRate = sampleRate;
    key.numChannels = numChannels;
    key.peakCount = std::max (0, peakCount);
    return key;
}

// FNV-1a: each byte is XORed in before the multiplication, which wraps modulo 2^64. Empty input
// returns the starting hash unchanged. It yields both file names and data checksums, so altering
// it makes existing cache files unusable.
std::uint64_t fnv1a64 (const void* data, size_t numBytes, std::uint64_t hash) noexcept
{
    const auto* bytes = static_cast<const unsigned char*> (data);

    for (size_t i = 0; i < numBytes; ++i)
    {
        hash ^= bytes[i];
        hash *= 0x100000001b3ull;
    }

    return hash;
}

juce::File peakCacheFileFor (const PeakCacheLocation& location, const PeakCacheKey& key)
{
    // Size, time and content hash stay out of the name: a changed source finds its old file, reads
    // it as stale and overwrites it on the next write. The peak count is in the name, so each
    // resolution has its own file.
    const auto identity = key.sourceKey + "|" + key.filePath.toStdString() + "|" + std::to_string (key.peakCount);
    const auto hash = fnv1a64 (identity.data(), identity.size());

    char hex[17] = {};
    // to_chars writes neither a terminator nor leading zeros, so the length comes from the
    // returned end. A hash of 0xab would give ab.qopk.
    const auto end = std::to_chars (hex, hex + 16, hash, 16).ptr;
    return location.directory.getChildFile (juce::String (hex, static_cast<size_t> (end - hex)) + ".qopk");
}

std::vector<std::int16_t> quantizePeaksToInt16 (const WaveformPeakLevel& peaks)
{
    // nearbyint rounds in the default mode, to nearest with ties to even.
    const auto quantize = [] (float value)
    {
        // NaN and infinities become 0 before the clamp, as NaN would pass through it and has no
        // valid integer conversion. In range, 0.5 gives 16383.5 and rounds to 16384, while -1
        // gives -32767.
        const double clamped = std::isfinite (value) ? std::clamp (static_cast<double> (value), -1.0, 1.0) : 0.0;
        return static_cast<std::int16_t> (std::nearbyint (clamped * 32767.0));
    };

    std::vector<std::int16_t> values;
    values.reserve (peaks.size() * 2);

    for (const auto& peak : peaks)
    {
        values.push_back (quantize (peak.min));
        values.push_back (quantize (peak.max));
    }

    return values;
}

WaveformPeakLevel dequantizePeaksFromInt16 (const std::vector<std::int16_t>& values)
{
    // -32768 would dequantise just below -1; peaks stay within -1..1.
    const auto dequantize = [] (std::int16_t value)
    { return static_cast<float> (std::max (-1.0, static_cast<double> (value) / 32767.0)); };

    WaveformPeakLevel peaks;
    peaks.reserve (values.size() / 2);

    // An unpaired last value is ignored.
    for (size_t i = 0; i + 1 < values.size(); i += 2)
    {
        WaveformPeak peak{dequantize (values[i]), dequantize (values[i + 1])};

        if (peak.min > peak.max)
            std::swap (peak.min, peak.max);

        peaks.push_back (peak);
    }

    return peaks;
}

bool writeLengthPrefixedString (juce::OutputStream& stream, const std::string& text)
{
    // The prefix is a signed 32-bit count, so a longer text could not be announced correctly.
    if (text.size() > static_cast<size_t> (std::numeric_limits<std::int32_t>::max()))
        return false;

    const auto length = static_cast<int> (text.size());

    if (! stream.writeInt (length))
        return false;

    return length == 0 || stream.write (text.data(), static_cast<size_t> (length));
}

bool readLengthPrefixedString (juce::InputStream& stream, std::string& text)
{
    const int length = stream.readInt();

    if (length < 0 || length > peakCacheMaxStringBytes)
        return false;

    text.clear();

    if (length == 0)
        return true;

    // A truncated file announces more than it holds: refuse before allocating.
    const auto available = remainingBytes (stream);

    // A stream of unknown length gives -1 and passes here; the byte count compared at the end then
    // catches a short read.
    if (available >= 0 && available < length)
        return false;

    text.resize (static_cast<size_t> (length));
    return stream.read (text.data(), length) == length;
}

// The status tells the cases apart: miss for no file that can be opened, versionMismatch for
// another layout, stale for a source or request that no longer fits, and invalid for damaged
// content. Peaks are filled in only on a hit.
PeakCacheReadResult readPeakCache (const PeakCacheLocation& location, const PeakCacheKey& key,
                                   const PeakCacheCancelTest& cancelTest)
{
    if (isCancelled (cancelTest))
        return withStatus (PeakCacheReadStatus::cancelled);

    const auto file = peakCacheFileFor (location, key);

    if (! file.existsAsFile())
        return withStatus (PeakCacheReadStatus::miss);

    if (file.getSize() <= 0)
        return withStatus (PeakCacheReadStatus::invalid);

    juce::FileInputStream stream (file);

    // The file can disappear or become unreadable after the existence check, which counts as a
    // miss too.
    if (! stream.openedOk())
        return withStatus (PeakCacheReadStatus::miss);

    // Fields cut off by truncation read as zeros and fail a check below.
    if (stream.readInt() != peakCacheMagic)
        return withStatus (PeakCacheReadStatus::invalid);

    if (stream.readInt() != peakCacheVersion)
        return withStatus (PeakCacheReadStatus::versionMismatch);

    // The writer puts a 1 here. The value is not used, but it must be consumed to keep the
    // following fields aligned.
    stream.readInt();

    std::string storedSourceKey;
    std::string storedContentHash;

    if (! readLengthPrefixedString (stream, storedSourceKey) || ! readLengthPrefixedString (stream, storedContentHash))
        return withStatus (PeakCacheReadStatus::invalid);

    const auto storedFileSize = stream.readInt64();
    const auto storedModificationTime = stream.readInt64();
    const auto storedTotalFrames = stream.readInt64();
    const auto storedSampleRate = stream.readDouble();
    const auto storedChannels = stream.readInt();
    const auto storedPeakCount = stream.readInt();
    const auto sampleFormat = stream.readInt();
    const auto dataBytes = stream.readInt64();
    const auto checksum = static_cast<std::uint64_t> (stream.readInt64());

    if (isCancelled (cancelTest))
        return withStatus (PeakCacheReadStatus::cancelled);

    if (storedSourceKey != key.sourceKey || storedFileSize != key.fileSize ||
        storedModificationTime != key.modificationTime)
        return withStatus (PeakCacheReadStatus::stale);

    // A key without a content hash skips this comparison and relies on source key, size and time.
    if (! key.contentHash.empty() && storedContentHash != key.contentHash)
        return withStatus (PeakCacheReadStatus::stale);

    // Fewer peaks than requested are accepted, because the writer stores the number it really had.
    // For a request of 1000, a file with 800 passes and one with 1200 is stale.
    if (storedPeakCount <= 0 || (key.peakCount > 0 && storedPeakCount > key.peakCount))
        return withStatus (PeakCacheReadStatus::stale);

    // Each peak takes two 16-bit values, so 1000 peaks need 4000 bytes. Widening before the
    // multiplication keeps a huge stored count from overflowing.
    const auto expectedBytes = 4 * static_cast<juce::int64> (storedPeakCount);

    if (sampleFormat != peakCacheSampleFormatInt16Pairs || dataBytes != expectedBytes ||
        dataBytes > std::numeric_limits<std::int32_t>::max())
        return withStatus (PeakCacheReadStatus::invalid);

    // The announced data must really be there before it is allocated.
    const auto available = remainingBytes (stream);

    if (available >= 0 && available < dataBytes)
        return withStatus (PeakCacheReadStatus::invalid);

    std::vector<char> data (static_cast<size_t> (dataBytes));

    if (stream.read (data.data(), static_cast<int> (dataBytes)) != static_cast<int> (dataBytes))
        return withStatus (PeakCacheReadStatus::invalid);

    if (isCancelled (cancelTest))
        return withStatus (PeakCacheReadStatus::cancelled);

    if (fnv1a64 (data.data(), data.size()) != checksum)
        return withStatus (PeakCacheReadStatus::invalid);

    PeakCacheReadResult result;
    result.status = PeakCacheReadStatus::hit;
    result.peaks = dequantizePeaksFromInt16 (fromLittleEndianBytes (data));
    // These values come from the file and are not compared with the key's own.
    result.totalFrames = storedTotalFrames;
    result.sampleRate = storedSampleRate;
    result.numChannels = storedChannels;
    return result;
}

PeakCacheWriteResult writePeakCache (const PeakCacheLocation& location, const PeakCacheKey& key,
                                     const WaveformPeakLevel& peaks, const PeakCacheCancelTest& cancelTest)
{
    PeakCacheWriteResult result;

    // The limit keeps four bytes per peak within a signed 32-bit count, which the reader also
    // demands.
    if (peaks.empty() || peaks.size() > static_cast<size_t> (std::numeric_limits<std::int32_t>::max() / 4) ||
        isCancelled (cancelTest))
        return result;

    location.directory.createDirectory();

    const auto target = peakCacheFileFor (location, key);
    // Declared before the stream, so on every early return the stream is destroyed first and the
    // file is closed when it is deleted.
    juce::TemporaryFile temporary (target);
    auto stream = std::make_unique<juce::FileOutputStream> (temporary.getFile(), outputBufferBytes);

    if (! stream->openedOk())
        return result;

    // All data is converted before anything is written, since the header in front of it carries
    // its size and checksum.
    const auto data = toLittleEndianBytes (quantizePeaksToInt16 (peaks));
    const auto checksum = fnv1a64 (data.data(), data.size());

    // The order of these writes is the file format and must match the reads in readPeakCache. The
    // chain stops at the first failure.
    bool ok = stream->writeInt (peakCacheMagic) && stream->writeInt (peakCacheVersion) && stream->writeInt (1) &&
              writeLengthPrefixedString (*stream, key.sourceKey) &&
              writeLengthPrefixedString (*stream, key.contentHash) && stream->writeInt64 (key.fileSize) &&
              stream->writeInt64 (key.modificationTime) && stream->writeInt64 (key.totalFrames) &&
              stream->writeDouble (key.sampleRate) && stream->writeInt (key.numChannels) &&
              stream->writeInt (static_cast<int> (peaks.size())) &&
              stream->writeInt (peakCacheSampleFormatInt16Pairs) &&
              stream->writeInt64 (static_cast<juce::int64> (data.size())) &&
              stream->writeInt64 (static_cast<juce::int64> (checksum));

    // Abandoning closes the stream first; the temporary file is then deleted
    // with `temporary` and the previous cache file stays as it was.
    if (! ok || isCancelled (cancelTest))
        return result;

    ok = stream->write (data.data(), data.size());
    // Output is buffered, so a full disk may show only at the flush; the status is therefore asked
    // afterwards.
    stream->flush();
    ok = ok && stream->getStatus().wasOk();
    // The file must be closed before it is measured and moved over the target.
    stream.reset();

    if (! ok || isCancelled (cancelTest))
        return result;

    // Measured before the move, after which the temporary path is gone. It is set even if the
    // replacement fails, so success has to be read from `written`.
    result.bytes = temporary.getFile().getSize();
    result.written = temporary.overwriteTargetFileWithTemporary();

    // Pruning runs after the replacement, so the new file counts towards the budget.
    if (result.written && location.maxBytes > 0 && location.directory.isDirectory())
        pruneCacheFolder (location.directory, location.maxBytes);

    return result;
}

} // namespace qo::audio
