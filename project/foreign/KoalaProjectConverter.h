#pragma once

#include "domain/AudioSampleSource.h"
#include "domain/Project.h"
#include "project/foreign/BoundedZipArchive.h"
#include "project/foreign/KoalaProject.h"

#include <juce_core/juce_core.h>

#include <map>

/*
    A Koala project as a new project: tempo and playback target, each sample
    that a pad uses streamed from the archive into the staging package once
    (pads sharing a sample share the asset), the 64 pads on the 4 groups of
    16 (pad n on group n / 16, pad n % 16) with their playback settings and
    mix, the group and master levels of the Koala mixer, and the sequencer
    state of its sequences.

    The caller's thread, inside the import transaction.
*/
namespace qo::project
{

/** Throws std::runtime_error when a sample cannot be read from the archive or written. */
domain::Project convertKoalaProject (const KoalaProject& koala, BoundedZipArchive& archive,
                                     const juce::String& projectName, const juce::File& stagingPackage);

/** Copies "sampler/<id>.wav" of every used sample into the package's "assets"; by sample id. */
std::map<int, ImportedSampleAsset> importKoalaSamples (const KoalaProject& koala, BoundedZipArchive& archive,
                                                       const juce::File& stagingPackage);

/** The pad's label, else its sample's name, cleaned; "koala-sample-<id>" when nothing is left. */
juce::String koalaAssetBaseName (const KoalaProject& koala, const KoalaPad& pad);

/** The pad's sample source over the asset. */
domain::AudioSampleSource makeKoalaSampleSource (const KoalaPad& pad, const ImportedSampleAsset& asset);

} // namespace qo::project
