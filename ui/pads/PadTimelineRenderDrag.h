#pragma once

#include "domain/PadTrack.h"
#include "ui/theme/ThemeSettings.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace qo::ui
{

/*
    Dragging a sample pad onto the song timeline, from the pad grid or from
    the pad details' waveform: the drag description the timeline accepts,
    the label the dragged pad carries and the small drag image. Message
    thread.
*/

/** The drag description's "type". */
inline constexpr const char* padTimelineRenderDragType = "qostudio.pad.timeline-render";

/**
    The drag description: a JSON object with "type" ("qostudio.pad.timeline-render"),
    "padTrackId" (the id's text) and "label", in that order.
*/
juce::var makePadTimelineRenderDescription (const domain::PadTrackId& padTrackId, const juce::String& label);

/** The pad's number within its group, padded to two digits ("01" .. "16"). */
juce::String padNumberText (const domain::PadTrack& padTrack);

/** The sample's display name, else the pad's name, else "PAD " and the pad number; trimmed. */
juce::String padTimelineRenderLabel (const domain::PadTrack& padTrack);

/**
    The drag image: a transparent ARGB image `width` x 40 with an accent box
    and "PAD " + the pad number + " -> SONG" in bold 10 pt, left-aligned 8 px
    in. The grid's image is 168 px wide, the waveform's 178.
*/
juce::Image makePadSongDragImage (const ThemeSettings& theme, const juce::String& padNumber, int width);

/**
    Starts a pad's drag to the song in the window's drag container. The
    default (`startPadSongDrag`) needs a real pointer; tests install a
    recorder.
*/
using PadSongDragStarter = std::function<void (juce::DragAndDropContainer& container, const juce::var& description,
                                               const juce::Image& image, const juce::MouseEvent& event)>;

/** `startDragging` from the source component with the image at scale 1.0, 12 px up and left of the
    pointer, to other windows too, driven by the event's input source. */
void startPadSongDrag (juce::DragAndDropContainer& container, const juce::var& description, const juce::Image& image,
                       juce::Component& source, const juce::MouseEvent& event);

} // namespace qo::ui
