#pragma once

#include "project/foreign/BoundedZipArchive.h"
#include "project/foreign/EspiProject.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <map>

/*
    Reading an ".espi" project: a zip archive holding "config.json" (tempo,
    pads, segments, songs) and one WAV per pad named after its bank and pad
    ("bank-B/pad-3.wav" or "bank-B/pad-3-Snare.wav").

    The reader is tolerant: values of the wrong JSON kind take their defaults
    and unusable elements are skipped. Only an unreadable archive or
    "config.json", a document of the wrong shape or a project without one
    usable sample fail, with std::runtime_error and the sentence to show.

    Pad samples are streamed out of the archive into the import's scratch
    folder as they are found, so no sample is ever held in memory.

    The caller's thread; each import reads its own archive.
*/
namespace qo::project
{

/** Reads the opened archive; samples go to scratch/"pad-<index>.wav". `maxJsonBytes` bounds
    "config.json". */
EspiProject readEspiProject (BoundedZipArchive& archive, const juce::File& scratch, std::int64_t maxJsonBytes);

/** The 32 pads of "uiState"."pads", each with its sample streamed out when it has one. */
void readEspiPads (EspiProject& project, BoundedZipArchive& archive, const juce::var& uiState,
                   const juce::File& scratch);

/** Index of the first entry that is the pad's WAV (see the file comment), or -1. */
int findEspiPadSampleEntry (const BoundedZipArchive& archive, int padIndex);

/** The segments of "sequencer"."segments"; returns segment number to sequence number. */
std::map<int, int> readEspiSegments (EspiProject& project, const juce::var& sequencer);

/** The song steps of the current song (from "allSongs", else "songEdit"). */
void readEspiSongs (EspiProject& project, const juce::var& uiState, const std::map<int, int>& sequenceOfSegment);

/** Appends the steps of one song object; true when the project now has song steps. */
bool readEspiSongSteps (EspiProject& project, const juce::var& song, const std::map<int, int>& sequenceOfSegment);

} // namespace qo::project
