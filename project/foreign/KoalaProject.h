#pragma once

#include "project/foreign/ImportedProjectRecords.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <map>
#include <vector>

/*
    A ".koala" project as read: up to 64 sample pads over a library of
    samples, note sequences and an optional mixer. Plain values, built by
    `readKoalaProject` and consumed by `convertKoalaProject` and the sequencer
    state builder of one import.
*/
namespace qo::project
{

struct KoalaPad
{
    std::int32_t pad = -1;
    std::int32_t sampleId = -1;
    juce::String label;
    /** The display name: the label, else the sample's name, else "Koala Sample <id>". */
    juce::String name;
    std::int64_t start = 0;
    std::int64_t end = 0;
    double pitch = 0.0;
    double vol = 1.0;
    /** 0 left, 0.5 centre, 1 right. */
    double pan = 0.5;
    double attack = 0.0;
    double release = 0.0;
    double loopPoint = -1.0;
    double xfade = 0.0;
    std::int32_t chokeGroup = 0;
    bool oneshot = true;
    bool reverse = false;
    bool looping = false;
    bool muted = false;
};

struct KoalaProject
{
    /** 20..320. */
    double tempoBpm = 120.0;
    /** 1..16. */
    std::int32_t beatsPerBar = 4;
    /** 50..75. */
    std::int32_t swingPercent = 50;
    /** After reading, the sequence number the current position became. */
    std::int32_t currentSequence = 1;
    juce::String projectName;
    /** By pad number 0..63. */
    std::map<int, KoalaPad> pads;
    /** By sample id. */
    std::map<int, juce::String> sampleNames;
    /** At most 99, in file order; the one at 1-based position k is sequence k. */
    std::vector<ImportedSegment> sequences;
    /** Decibels. */
    std::array<double, 4> busVolumes{};
    double masterVolume = 0.0;
};

inline constexpr int koalaPadCount = 64;

} // namespace qo::project
