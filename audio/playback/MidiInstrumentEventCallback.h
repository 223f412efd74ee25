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
    not block, allocate or throw (the controller's version copies the note
    into a bounded queue that a sender thread empties, and drops it when the
    queue is full), and must copy out of the event's views whatever it keeps.
*/
using MidiInstrumentEventCallback = std::function<void (const MidiInstrumentEvent& event)>;

} // namespace qo::audio
