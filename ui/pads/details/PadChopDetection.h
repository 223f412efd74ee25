#pragma once

#include "domain/SampleChop.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <vector>

namespace qo::ui
{

/*
    The two automatic ways the pad details panel chops a sample. DETECT
    finds transients in a coarse peak envelope of the file: at sensitivity s
    (0..100 %) a bucket louder than (1 - s)^2 of the loudest one that is a
    local maximum becomes a candidate, the strongest rises win, at most
    round(s x 63) + 1 of them and no two closer than the envelope's length
    over that count, and none within a 64th of the envelope from the start,
    where the first slice begins. SPLIT cuts the sample into equal slices.

    The envelope has at most 4096 buckets and reads at most 16384 frames of
    each, so a detection reads at most 4096 x 16384 frames however long the
    file is. Message thread (the panel reads the file synchronously); the
    functions keep no state.
*/

inline constexpr int maxChopEnvelopeBuckets = 4096;
inline constexpr int maxChopEnvelopeFramesPerBucket = 16384;

/** The loudest absolute sample of each bucket of the file, over its first two channels. */
struct PadChopEnvelope
{
    /** One level per bucket; buckets past the file's end (and failed reads) stay 0. */
    std::vector<float> levels;
    juce::int64 bucketFrames = 1;
    juce::int64 lengthFrames = 0;
};

/** min(length, 4096) buckets of ceil(length / buckets) frames, each scanned over at most its first
    16384 frames. Empty for a reader without frames or channels. */
PadChopEnvelope readPadChopEnvelope (juce::AudioFormatReader& reader);

/**
    The DETECT chop of the envelope at the sensitivity: cue 0 and the
    accepted buckets' start frames as fractions of the length. A
    sensitivity of 0 or below, or a silent envelope, gives the one-slice
    chop; at 100 an envelope without local maxima is cut evenly.
*/
domain::SampleChop detectPadChop (const PadChopEnvelope& envelope, int sensitivity);

/** One slice: the cue 0 alone, made by DETECT. */
domain::SampleChop singleSliceDetectChop();

/** `slices` equal slices (limited to 2..64), made by SPLIT. */
domain::SampleChop evenSplitChop (int slices);

} // namespace qo::ui
