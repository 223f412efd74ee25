#pragma once

#include "audio/voices/PadPlaybackSettings.h"
#include "audio/voices/PadPlaybackSource.h"
#include "audio/voices/PadTrigger.h"

/*
    Turns what a caller knows about a pad (`PadPlaybackSource`) into what the
    audio side plays (`PadPlaybackSettings`), and a live press of it into its
    `PadTrigger`.

    Message thread (or the thread that drives an offline engine): building a
    sample pad decodes its file through the cache the first time.
*/
namespace qo::audio
{

class PadSampleCache;

/**
    The playable record of a source; check `valid`. A plug-in pad needs a
    plug-in with name, format name and identifier, a MIDI instrument pad an
    output identifier, a sample pad an existing file that decodes and a valid
    region that can be snapped. Counts that index fixed arrays (chord tones,
    chop cues) and the pan offset are clamped to their ranges here, so the
    audio side can trust them.
*/
PadPlaybackSettings buildPadPlaybackSettings (const PadPlaybackSource& source, PadSampleCache& cache);

/**
    The trigger of a live press of the source: note 60 + transpose (0..127),
    velocity from 0..1 to 1..127, the pan offset, the press's voice key, and
    the slice number when the source is a slice audition.
*/
PadTrigger buildAuditionTrigger (const PadPlaybackSource& source) noexcept;

} // namespace qo::audio
