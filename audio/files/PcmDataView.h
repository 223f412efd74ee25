#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/*
    The stream a JUCE WAV or AIFF reader gets instead of the file itself: a
    header made by `makeCanonicalPcmHeader`, followed by exactly the file's
    whole frames of sample data. None of the file's other chunks, and no byte
    past its real audio, can reach the reader.

    Owned and used by one reader on one thread at a time.
*/
namespace qo::audio
{

class PcmDataView final : public juce::InputStream
{
public:
    /** `dataBytes` bytes of `file` from `dataStart` follow `header`. */
    PcmDataView (std::unique_ptr<juce::InputStream> file, juce::MemoryBlock header, juce::int64 dataStart,
                 juce::int64 dataBytes);

    juce::int64 getTotalLength() override;
    bool isExhausted() override;
    int read (void* destination, int maxBytes) override;
    juce::int64 getPosition() override;
    bool setPosition (juce::int64 newPosition) override;

private:
    std::unique_ptr<juce::InputStream> file;
    juce::MemoryBlock header;
    juce::int64 dataStart = 0;
    juce::int64 dataBytes = 0;
    juce::int64 position = 0;
};

} // namespace qo::audio
