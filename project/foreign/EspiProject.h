#pragma once

#include "project/foreign/ImportedProjectRecords.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

/*
    An ".espi" project as read: a foreign sampler with 4 banks (A to D) of 8
    pads, segments of pad hits and songs that chain segments. Plain values,
    built by `readEspiProject` and consumed by `convertEspiProject` and the
    sequencer state builder of one import.
*/
namespace qo::project
{

struct EspiPad
{
    std::int32_t index = -1;
    juce::String name;
    std::int32_t audioChannel = -1;
    std::int32_t pitch = 0;
    double gain = 1.0;
    double pan = 0.0;
    std::int64_t start = 0;
    std::int64_t end = 0;
    juce::String channelMode;
    juce::String playMode;
    /** The archive path of the pad's WAV; empty without one. */
    juce::String sampleEntry;
    /** The WAV streamed out of the archive into the import's scratch folder, never held in
        memory; empty without one. */
    juce::File sampleFile;
    double sampleRate = 0.0;
    std::uint16_t numChannels = 0;
    std::int64_t lengthInSamples = 0;
    double durationSeconds = 0.0;

    /** A sample pad has a non-empty sample of at least one frame; only those are imported. */
    bool isSamplePad() const { return sampleFile != juce::File() && lengthInSamples > 0; }
};

struct EspiSongStep
{
    std::int32_t sequenceNumber = 0;
    /** At least 1. */
    std::int32_t repeats = 1;
};

struct EspiProject
{
    /** 20..320. */
    double tempoBpm = 120.0;
    /** 1..960 ticks per quarter note of the file's event times. */
    std::int32_t ppq = 24;
    /** 50..75. */
    std::int32_t swingPercent = 50;
    bool songMode = false;
    std::int32_t currentSegment = 1;
    /** The sequence number the current segment became. */
    std::int32_t activeSequenceNumber = 1;
    /** Exactly 32, in pad index order. */
    std::vector<EspiPad> pads;
    /** At most 99, in file order; the one at 1-based position k is sequence k. */
    std::vector<ImportedSegment> segments;
    std::vector<EspiSongStep> songSteps;
};

inline constexpr int espiPadCount = 32;
inline constexpr int espiPadsPerBank = 8;

} // namespace qo::project
