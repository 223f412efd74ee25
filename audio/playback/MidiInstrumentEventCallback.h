#pragma once

#include "domain/MidiInstrumentSource.h"
#include "domain/PadTrackId.h"

#include <functional>

namespace qo::audio
{

/**
    How notes of a pad that plays an external MIDI instrument leave the engine:
    the desktop controller installs one at start-up (message thread), and the
    rendering thread calls it for every note-on and note-off with the source,
    the pad, an integer that is always 0, the note (0..127), the velocity
    (0..127) and the note-on flag.

    The callee runs on the device thread or the render-ahead worker: it must
    not block, allocate or throw (the controller's version only tries the MIDI
    outputs' lock and drops the message when it is taken).
*/
using MidiInstrumentEventCallback = std::function<void (const domain::MidiInstrumentSource&, domain::PadTrackId, int,
                                                        int note, int velocity, bool noteOn)>;

} // namespace qo::audio
