#pragma once

#include "domain/SamplePlaybackSettings.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>
#include <vector>

/*
    Transients of a rendered pad, for the AI tools that chop a pad they
    cannot hear: the render is streamed in 5 ms blocks (at most 2048 frames,
    at most two channels) through one buffer; a block starts a transient when
    its level rises far enough over a smoothed envelope, is loud enough and
    lies far enough from the last one. The loudest transients become chop
    cues in the source file's coordinates.

    Positions are measured against the body of the render: the frames the
    region takes to play at the pad's speed. The render runs on past that
    (a tail of silence, an effect's ring), and frames there belong to the
    region's end, not to a stretched region.

    Pure: reads only its reader; any thread.
*/
namespace qo::desktop
{

struct PadTransient
{
    /** Frame of the rendered audio where the transient's block starts. */
    std::int64_t frame = 0;
    /** Where it lies in the whole source file, 0..0.999999. */
    double positionNormalized = 0.0;
    double score = 0.0;
    double peakDb = -120.0;
    double rmsDb = -120.0;
};

struct PadWaveformSettings
{
    /** 0 conservative .. 1 sensitive. */
    double sensitivity = 0.55;
    /** Least spacing of two transients. */
    double minSliceMs = 80.0;
    /** Cues including the first at the region start; clamped to 1..64. */
    int maxSlices = 32;
};

struct PadWaveformScan
{
    std::int64_t renderedLength = 0;
    double sampleRate = 0.0;
    /** The loudest sample, in dB (-120 for silence and below). */
    double peakDb = -120.0;
    /** The kept transients, by position. */
    std::vector<PadTransient> transients;
    /** The region start and the kept transients as a sanitised chop's positions. */
    std::vector<double> recommendedCues;
};

/**
    Scans `reader` (the pad's render). `bodyFrames` is how many of its frames
    the region takes to play (see `padRenderBodyFrames`); 0 or less measures
    against the whole render. False when a block cannot be read.
*/
bool scanPadWaveform (juce::AudioFormatReader& reader, const domain::SampleRegion& region,
                      std::int64_t sourceLengthInSamples, double bodyFrames, const PadWaveformSettings& settings,
                      PadWaveformScan& scan);

/** The frames a region of a sample takes to play at `renderRate` when pitched by `semitones`
    (a higher pitch plays faster). 0 when the sample's rate or length is unknown. */
double padRenderBodyFrames (const domain::SampleRegion& region, std::int64_t sourceLengthInSamples,
                            double sourceSampleRate, double renderRate, int semitones);

} // namespace qo::desktop
