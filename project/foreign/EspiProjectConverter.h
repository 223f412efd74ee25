#pragma once

#include "domain/AudioSampleSource.h"
#include "domain/Project.h"
#include "project/foreign/EspiProject.h"

#include <juce_core/juce_core.h>

#include <map>

/*
    An ESPI project as a new project: tempo and playback target, every sample
    pad's WAV moved into the staging package as an asset, the 4 banks of 8
    pads on the first 8 pads of the project's 4 groups (pad index i on group
    i / 8, pad i % 8) with their playback settings and mix, and the sequencer
    state of its segments and song.

    The caller's thread, inside the import transaction.
*/
namespace qo::project
{

/** Throws std::runtime_error only when a sample cannot be written into the package. */
domain::Project convertEspiProject (const EspiProject& espi, const juce::String& projectName,
                                    const juce::File& stagingPackage);

/** Moves every sample pad's WAV into the package's "assets"; by pad index. */
std::map<int, ImportedSampleAsset> importEspiSamples (const EspiProject& espi, const juce::File& stagingPackage);

/** The pad's name, else its WAV's file name without extension, cleaned; "espi-pad-<n>" when
    nothing is left. */
juce::String espiAssetBaseName (const EspiPad& pad);

/** The pad's sample source over the asset. */
domain::AudioSampleSource makeEspiSampleSource (const EspiPad& pad, const ImportedSampleAsset& asset);

} // namespace qo::project
