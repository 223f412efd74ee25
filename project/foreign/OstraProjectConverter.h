#pragma once

#include "domain/AudioSampleSource.h"
#include "domain/Project.h"
#include "project/foreign/OstraProjectState.h"

#include <juce_core/juce_core.h>

/*
    An OSTRA project as a new project of four groups: the 32 pads on the
    first eight pads of each group (bank A on the first) with their embedded
    samples decoded into the staging package (pads with equal samples share
    one asset), the pad, bank and master effect pages as insert chains, bank
    choke as mute groups, and the patterns and song as the sequencer state.
    Each distinct sample is decoded and written once and held in memory only
    while it is written.

    The caller's thread, inside the import transaction.
*/
namespace qo::project
{

/** Throws std::runtime_error when a sample cannot be decoded or written. */
domain::Project convertOstraProject (const OstraProjectState& state, const juce::String& projectName,
                                     const juce::File& stagingPackage);

/** The asset id, else the sample name, cleaned; "ostra-pad-<slot>" when nothing is left. */
juce::String ostraAssetBaseName (const OstraPad& pad, int padSlot);

/** The pad's sample source over the asset (region, pitch, channels, direction, the OSTRA
    character engine and its rate); the mute group is the caller's. */
domain::AudioSampleSource makeOstraSampleSource (const OstraPad& pad, const domain::AudioAssetReference& reference,
                                                 const domain::AudioSampleMetadata& metadata);

} // namespace qo::project
