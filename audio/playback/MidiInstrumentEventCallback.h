#pragma once

#include <functional>
#include <string_view>

namespace qo::audio
{

/**
    One note for a pad that plays an external MIDI instrument, as the rendering
    thread hands it out. The texts are views of the engine's own records (or of
    the pad's published settings): valid only during the call, never owned.
*/
struct MidiInstrumentEvent
{
    /** The output that receives the note; never empty. */
    std::string_view midiOutputIdentifier;
    std::string_view midiOutputName;
    std::string_view padTrackId;
    /** 0..127. */
    int note = 0;
    /** 0..127; 0 for a note-off. */
    int velocity = 0;
    bool noteOn = false;
};

/**
    How notes of a pad that plays an external MIDI instrument leave the engine:
    the desktop controller installs one at start-up (message thread), and the
    rendering thread calls it for every note-on and note-off.

    The callee runs on the device thread or the render-ahead worker: it must
    not block, allocate or throw (the controller's version only tries the MIDI
    outputs' lock and drops the message when it is taken), and must copy
    nothing out of the event's views that it means to keep.
*/
using MidiInstrumentEventCallback = std::function<void (const MidiInstrumentEvent& event)>;

} // namespace qo::audio
