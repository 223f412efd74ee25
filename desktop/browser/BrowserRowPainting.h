#pragma once

#include <juce_graphics/juce_graphics.h>

namespace qo::ui
{
class ThemeSettings;
}

/*
    What the sample browser's rows draw: the folder, note and keyboard icons,
    the tag pills, and the images its instrument and audio file drags carry.
    Stateless; message thread (or any thread drawing into its own image).
*/
namespace qo::desktop
{

/** The icon box of a row (or drag card) of the given local bounds: in its left 34 px, at (9, 8),
    18 px narrower and 16 px lower than that strip. */
juce::Rectangle<float> browserRowIconBox (juce::Rectangle<int> row);

/** A tab over a body, filled faintly and outlined. */
void drawBrowserFolderIcon (juce::Graphics& g, juce::Rectangle<float> box, juce::Colour colour);

/** A note: stem, flag and head. */
void drawBrowserNoteIcon (juce::Graphics& g, juce::Rectangle<float> box, juce::Colour colour);

/** A small keyboard: body, four key lines and three black keys. */
void drawBrowserInstrumentIcon (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour);

/** The tags as pills from the right end of the area leftward (`browserRowPillRects`), each in
    `colour`, its text centred. */
void drawBrowserRowTags (juce::Graphics& g, juce::Rectangle<int> area, const juce::StringArray& tags,
                         juce::Colour colour);

/** The 196 x 42 card an instrument drag shows: accent frame, keyboard icon, name. */
juce::Image makeBrowserInstrumentDragImage (const ui::ThemeSettings& theme, const juce::String& displayName);

/** The 196 x 42 card an audio file drag shows: accent frame, note icon, file name. */
juce::Image makeBrowserAudioFileDragImage (const ui::ThemeSettings& theme, const juce::String& fileName);

} // namespace qo::desktop
