#pragma once

#include "project/foreign/BoundedZipArchive.h"
#include "project/foreign/KoalaProject.h"

#include <juce_core/juce_core.h>

#include <cstdint>

/*
    Reading a ".koala" project: a zip archive holding "sampler/sampler.json"
    (samples and pads), "sequence.json" (tempo, meter, swing, sequences), and
    optionally "song.json" (the name) and "mixer.json" (bus and master
    volumes); the samples themselves ("sampler/<id>.wav") are copied by the
    converter.

    Tolerant like the ESPI reader: wrong kinds take defaults, unusable
    elements are skipped; only unreadable or misshapen documents and a
    project without a sample pad fail, with std::runtime_error and the
    sentence to show. The caller's thread.
*/
namespace qo::project
{

/** Reads the opened archive; `maxJsonBytes` bounds each JSON document. */
KoalaProject readKoalaProject (BoundedZipArchive& archive, std::int64_t maxJsonBytes);

/** Sample id to display name, from "samples". */
void readKoalaSampleNames (KoalaProject& project, const juce::var& sampler);

/** The pads of type "sample" with a pad number 0..63 and a sample id. */
void readKoalaPads (KoalaProject& project, const juce::var& sampler);

/** Tempo, meter, swing, current sequence and the sequences with notes. */
void readKoalaSequences (KoalaProject& project, const juce::var& sequence);

/** One note in ticks of 96 per quarter note (the file counts 4096). */
ImportedNoteEvent readKoalaNote (const juce::var& note);

/** The first four bus volumes and the master volume. */
void readKoalaMixer (KoalaProject& project, const juce::var& mixer);

} // namespace qo::project
