#pragma once

#include "audio/engine/PadRenderContext.h"
#include "domain/PadTrack.h"
#include "runtime/PadSampleJobRecords.h"

#include <juce_core/juce_core.h>

#include <cstdint>

/*
    How a pad's sample is handed to the audio engine outside live playback:
    the full description an offline render (pad print, bounce, export,
    resample) or the controller's pad trigger plays, and the playback of one
    chop slice. The asset is resolved under `assetRoot` (the package while it
    exists, else the session's working folder), so a hostile reference never
    reaches a file outside the assets folder.

    Message thread (the callers read the pad from the session); one
    file-system query each, no state.
*/
namespace qo::runtime
{

/** Status 1 for an empty source; 3 for a pad without a sample, with invalid playback
    settings, an invalid or re-routed mix or an invalid insert chain; then 2 for a missing
    file, 3 for an unsafe reference; otherwise 0 with every field filled. */
PadSampleRenderDescription resolvePadSampleForRender (const juce::File& assetRoot, const domain::PadTrack& pad);

/** Slice numbers start at 1. Status 1 empty source, 3 no sample or invalid settings, 4 no
    such slice, 2 missing file, 3 unsafe reference; 0 with the slice's source: the region
    from the slice's cue to the next (or to the end), the pad's pitch, reverse and
    character, one monophonic voice, the default envelope and no loop. */
ChopSlicePlayback prepareChopSlicePlayback (const juce::File& assetRoot, const domain::PadTrack& pad,
                                            std::int32_t sliceNumber);

/** Puts a ready description into the render context's per-pad playback source. */
void assignPadTrack (audio::PadRenderContext& context, const PadSampleRenderDescription& description);

} // namespace qo::runtime
