#pragma once

#include <juce_graphics/juce_graphics.h>

namespace qo::ui
{

/*
    Single-line labels that shrink to fit: the font loses 0.5 px of height at
    a time while the text, measured at horizontal scale 1.06, is at least as
    wide as the target and the font is still above the given share of its
    starting height. Message thread (or any thread drawing into its own
    image).

    A text still too wide at the smallest font is never cut: `drawFittedText`
    and its two forms draw it as `drawFittedLine` does (a layout that keeps
    its labels short never gets there), and
    `fitTextToWidth` and `drawFittedLine` shorten it with an ellipsis, and
      never inside a number: "VEL 102" becomes "VEL…", never "VEL 1…", so a
      value shown is always the whole value.
*/

juce::Font fitFontToWidth (const juce::Font& font, const juce::String& text, float targetWidth, float smallestFraction);

/** Fitted to the area's width, drawn with the given justification, clipped. */
void drawFittedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area, const juce::Font& font,
                     float smallestFraction, juce::Justification justification);

/** Centred in the area. */
void drawFittedTextCentred (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
                            const juce::Font& font, float smallestFraction);

/** Left-aligned and vertically centred in the area. */
void drawFittedTextLeft (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area, const juce::Font& font,
                         float smallestFraction);

/** A text as it fits a width: the shrunk font and the text, shortened when it had to be. */
struct FittedLine
{
    juce::Font font;
    juce::String text;
    bool shortened = false;
};

/** The ellipsis a shortened text ends with. */
inline const juce::String fittedTextEllipsis = juce::String::fromUTF8 ("\xe2\x80\xa6");

/**
    The font shrunk as `fitFontToWidth` does; when the text is still too wide
    at the smallest font, the longest start of it that fits with the
    ellipsis, cut only where no number continues across the cut (trailing
    spaces dropped). When not even the ellipsis fits, the text is empty.
*/
FittedLine fitTextToWidth (const juce::Font& font, const juce::String& text, float targetWidth, float smallestFraction);

/** A fitted line drawn at horizontal scale 1.06 with the given justification, clipped to the
    area. */
void drawFittedLine (juce::Graphics& g, const FittedLine& line, juce::Rectangle<int> area,
                     juce::Justification justification);

/** `fitTextToWidth` for the area's width, drawn as above. */
void drawFittedLine (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area, const juce::Font& font,
                     float smallestFraction, juce::Justification justification);

/** A letter-spaced label that fits the area's width drawn as it is; one too wide drawn as
    `drawFittedLine` fits it (smaller type down to `smallestFraction`, then an ellipsis), so no
    label is ever cut at the area's edge. */
void drawSpacedLabelFitted (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
                            const juce::Font& font, float tracking, float smallestFraction,
                            juce::Justification justification);

/**
    A label as it fits an area of one or two lines: on one line as
    `fitTextToWidth` fits it when it fits there whole. A text too wide for
    one line even at the smallest font is broken at one of its spaces onto
    two lines when both, shrunk together as `fitFontToWidth` shrinks one line, fit the
    width whole and the area's height ("C3 SUS2" becomes "C3" over "SUS2",
    so two chords never look alike); only a text that fits neither way is
    shortened as `fitTextToWidth` shortens it. `text` is what is shown,
    `lines` how it is drawn (one or two lines).
*/
struct FittedLabel
{
    juce::Font font;
    juce::String text;
    juce::StringArray lines;
    bool shortened = false;
};

FittedLabel fitLabelToArea (const juce::Font& font, const juce::String& text, juce::Rectangle<float> area,
                            float smallestFraction);

/** A fitted label drawn at horizontal scale 1.06, its lines stacked one font height apart and
    placed as a block with the given justification, clipped to the area. */
void drawFittedLabel (juce::Graphics& g, const FittedLabel& label, juce::Rectangle<int> area,
                      juce::Justification justification);

} // namespace qo::ui
