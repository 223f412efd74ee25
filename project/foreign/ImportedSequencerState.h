#pragma once

#include "project/foreign/EspiProject.h"
#include "project/foreign/KoalaProject.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <string>
#include <vector>

/*
    The sequencer state text (the document the engine restores, version 2) of
    an imported ESPI or Koala project: one pattern per segment and group that
    has hits, one sequence per segment, and for an ESPI project in song mode
    a song of sequence blocks whose pad clips carry local copies of the
    patterns' phrases.

    Two faults of the foreign formats' direct translation are mended here:
    sequences carry a tempo the sequencer reader accepts (at most 300 BPM,
    while the project keeps its own up to 320), so a fast project does not
    lose every sequence on opening; and Koala patterns are measured in the
    bars of the signature they are written with (3, 4 or 5 beats of 96 ticks;
    any other meter is written as 4/4), so no hit falls outside its pattern.

    A song is built from repeat counts the file gives: a count of two billion
    would make as many blocks. Every sequencer state an import builds holds
    at most `maxImportedSequencerRecords` events, pad clips and sequence
    blocks together (far above any real project); past it the build throws
    "<format> project is too large to import." instead of running out of
    memory.

    Pure functions building text; any thread.
*/
namespace qo::project
{

/** The most events (of patterns and of local copies), pad clips and sequence blocks one
    imported state holds. */
inline constexpr std::int64_t maxImportedSequencerRecords = 500000;

/** Adds `added` to `records`; throws "<label> project is too large to import." once the sum
    passes the limit. */
void countImportedSequencerRecords (std::int64_t& records, std::int64_t added, const char* label);

/** The whole document of an ESPI project. */
std::string buildEspiSequencerStateJson (const EspiProject& project);

/** The whole document of a Koala project. */
std::string buildKoalaSequencerStateJson (const KoalaProject& project);

/** An arrangement object with every list empty and every counter 1. */
juce::var buildEmptyArrangementJson();

/** The ids as a JSON array of numbers. */
juce::var uint64ListToJson (const std::vector<std::uint64_t>& ids);

/** The ticks of one bar of a Koala project: its beats of 96 ticks for 3, 4 or 5 beats, else
    the 384 of the 4/4 it is written with. */
std::int64_t koalaBarTicks (int beatsPerBar);

/** The signature numerator a Koala project's patterns and sequences are written with: its
    beats for 3, 4 or 5, else 4. */
int koalaSignatureNumerator (int beatsPerBar);

/** The fewest bars a Koala pattern of that meter may have (2 for 5/4, whose single bar the
    sequencer lengthens to two). */
int koalaMinimumBars (int beatsPerBar);

} // namespace qo::project
