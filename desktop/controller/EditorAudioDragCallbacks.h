#pragma once

#include "desktop/controller/DesktopExternalAudioDrag.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/*
    The pair of callbacks that lets audio dragged inside the program (a song
    audio clip, a song bounce selection, a pad render) be dropped onto a
    hosted plug-in's own editor window: the editor window asks the interest
    callback at every movement, so it only reads the description; the start
    callback renders the audio to a WAV file, keeps the editor windows on top
    and starts the operating system's file drag of that file.

    The controller builds the pair once and hands it to the plug-in host.
    Message thread (where drop-target events arrive); the render blocks it
    while it lasts, and the file drag then runs on JUCE's drag thread.
*/
namespace qo::desktop
{

/** True when one of the song audio clip, song bounce or pad render readers accepts the
    description; it depends on the description alone (a deleted clip's description is still
    accepted) and never renders. */
bool isExternalAudioDragDescription (const juce::var& description);

/** What the start callback needs of the controller and the host. */
struct EditorAudioDragContext
{
    /** Renders the description into the drag-export folder; logs why when it gives nothing. */
    std::function<DesktopExternalAudioDrag (const juce::var& description)> prepareFile;
    /** Holds the visible editor windows on top, 8000 ms from now (the end of the render). */
    std::function<void()> holdEditorWindows;
    /** Starts the file drag (can-move false); empty: JUCE's external file drag. */
    std::function<bool (const juce::StringArray& files, juce::Component& source)> performFileDrag;
};

/** Renders, holds the windows and starts the file drag; false (nothing held, no drag) when
    the render gave no file. */
std::function<bool (const juce::var&, juce::Component&)> makeEditorAudioDragStart (EditorAudioDragContext context);

} // namespace qo::desktop
