#pragma once

#include "desktop/controller/DesktopRenderSetup.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace qo::desktop
{

/**
    One song render as the render page asks for it: the range, master or stems, where the files
    go and under which name, their format, and for stems the pads and audio tracks offered (the
    render setup's own records, each with its selected flag).

    A plain value of the message thread, copied freely; the render flow hands a copy to its
    render thread. A fresh request renders the loop as one master WAV file at 44100 Hz, 24-bit.
*/
struct SettingsRenderRequest
{
    /** 0 LOOP (the song loop region), 1 ALL (the whole song). */
    int range = 0;
    /** 0 MASTER (one file), 1 STEMS (one file per stem). */
    int type = 0;
    /** The chosen folder; empty for the default. */
    juce::String destinationDirectory;
    /** What the DESTINATION button shows. */
    juce::String destinationLabel;
    /** The folder chooser's third text, carried unchanged. */
    juce::String destinationData;
    /** The base of every file name. */
    juce::String name;
    /** 0 WAV, 1 MP3. */
    int fileType = 0;
    /** 0 44100 Hz, 1 48000 Hz. */
    int sampleRateIndex = 0;
    /** WAV only: 0 16-bit, 1 24-bit, 2 32-bit float. */
    int bitDepthIndex = 1;
    /** MP3 only: 0 128, 1 192, 2 256, 3 320 kbit/s. */
    int mp3BitRateIndex = 3;
    /** Pad groups offered as stem sources, in project order; STEMS only. */
    std::vector<DesktopRenderSetup::Group> groups;
    /** Audio tracks offered as stem sources; STEMS only. */
    std::vector<DesktopRenderSetup::AudioTrack> audioTracks;
};

} // namespace qo::desktop
