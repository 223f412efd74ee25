/*
 * Joins an in-memory header and a byte range of a file into one seekable stream. `position` counts
 * from the start of the header, and `read` translates it to a file offset on every call, so the
 * underlying stream's own position doesn't matter between calls.
 */
#include "audio/files/PcmDataView.h"

#include <algorithm>
#include <cstring>

namespace qo::audio
{

PcmDataView::PcmDataView (std::unique_ptr<juce::InputStream> fileStream, juce::MemoryBlock headerBytes,
                          juce::int64 start, juce::int64 bytes)
    : file (std::move (fileStream))
    , header (std::move (headerBytes))
    , dataStart (start)
    , dataBytes (bytes)
{
}

juce::int64 PcmDataView::getTotalLength()
{
    return static_cast<juce::int64> (header.getSize()) + dataBytes;
}

bool PcmDataView::isExhausted()
{
    return position >= getTotalLength();
}

int PcmDataView::read (void* destination, int maxBytes)
{
    auto* out = static_cast<char*> (destination);
    int done = 0;
    const auto headerSize = static_cast<juce::int64> (header.getSize());

    if (maxBytes > 0 && position < headerSize)
    {
        const auto count = static_cast<int> (std::min<juce::int64> (maxBytes, headerSize - position));
        std::memcpy (out, static_cast<const char*> (header.getData()) + position, static_cast<size_t> (count));
        position += count;
        done += count;
    }

    // A read may straddle the border: with a 44-byte header, 100 bytes at position 40 take 4 from
    // the header and 96 from `dataStart`. A short or failed file read returns only what was
    // copied.
    const auto wanted = std::min<juce::int64> (maxBytes - done, getTotalLength() - position);

    if (wanted > 0 && file->setPosition (dataStart + position - headerSize))
    {
        const auto got = file->read (out + done, static_cast<int> (wanted));

        if (got > 0)
        {
            position += got;
            done += got;
        }
    }

    return done;
}

juce::int64 PcmDataView::getPosition()
{
    return position;
}

bool PcmDataView::setPosition (juce::int64 newPosition)
{
    // Out-of-range seeks land on the nearest end and still succeed.
    position = std::clamp<juce::int64> (newPosition, 0, getTotalLength());
    return true;
}

} // namespace qo::audio
