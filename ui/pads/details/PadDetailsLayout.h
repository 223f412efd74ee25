#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <vector>

namespace qo::ui
{

/*
    The layout arithmetic of the pad details panel: where its header buttons,
    content area, stepper row and action column go, how its action buttons
    share the column, and where the header's texts are drawn. Pure functions
    of the sizes; every width and height is at least 0. Any thread.
*/

/** What the selected pad plays, as far as the layout cares; no selected pad counts as empty. */
enum class PadDetailsPadKind
{
    empty,
    sample,
    /** An instrument plug-in or an external MIDI instrument. */
    instrument
};

/** The header's height at most; the panel's rest lies below it. */
inline constexpr int padDetailsHeaderHeight = 28;
/** The stepper row's height at most, at the bottom. */
inline constexpr int padDetailsStepperRowHeight = 48;

struct PadDetailsLayout
{
    /** The width left of the action column (the whole width without one). */
    int mainWidth = 0;
    juce::Rectangle<int> browseButton;
    juce::Rectangle<int> padTypeButton;
    juce::Rectangle<int> optionsButton;
    /** The content area goes to the waveform view or to the instrument card; the other is empty. */
    juce::Rectangle<int> waveform;
    juce::Rectangle<int> instrumentCard;
    /** Seven in the wide layout; the narrow layout uses the first four. */
    std::array<juce::Rectangle<int>, 7> steppers;
    /** The action column (wide layout, sample and instrument pads). */
    juce::Rectangle<int> actionColumn;
    /** The column inset by 2 at top and bottom, where the action buttons go; empty without one. */
    juce::Rectangle<int> actionButtonArea;
};

/**
    The panel's children for its bounds: a header of min(H, 28) holding the
    buttons at its right (BROWSE 82 and PAD TYPE 92, 8 apart, for an empty
    pad; the 38 wide options button in the narrow layout; PAD TYPE for an
    instrument pad), a gap of 4, the content area, and a stepper row of
    min(rest, 48) at the bottom. The wide layout gives sample and instrument
    pads an action column of W / 5 within 92..122 at the right, 8 away from
    the rest, and seven steppers instead of four.
*/
PadDetailsLayout computePadDetailsLayout (juce::Rectangle<int> bounds, bool wideLayout, PadDetailsPadKind kind);

/**
    The rows of `count` action buttons stacked in `area`: gaps of 5 (4 from
    nine buttons on), rows sharing the height but at least 24 (18 from nine
    buttons on) and at most 38. Empty for no button or an area under 1 pixel.
*/
std::vector<juce::Rectangle<int>> computePadActionButtonRows (juce::Rectangle<int> area, int count);

/** The header's two text rows. */
struct PadDetailsHeaderLayout
{
    /** The width for text: the panel's width less 88 for the buttons. */
    int textWidth = 0;
    juce::Rectangle<int> titleArea;
    /** 12 points in a panel narrower than 360, else 13.5. */
    float titleFontSize = 12.0f;
    /** "SOURCE", then the source text 54 right of the row's left edge whatever "SOURCE" measures. */
    juce::Rectangle<int> sourceLabelArea;
    juce::Rectangle<int> sourceTextArea;
};

PadDetailsHeaderLayout computePadDetailsHeader (juce::Rectangle<int> bounds);

/** Where the tempo and key go after the source text; nothing is drawn when `shown` is false. */
struct PadTempoKeyLayout
{
    bool shown = false;
    juce::Rectangle<int> bpmLabelArea;
    juce::Rectangle<int> bpmValueArea;
    /** The double-click target of the BPM edit: the value's box grown by 2 on each side, 1 above and below. */
    juce::Rectangle<int> bpmValueBounds;
    juce::Rectangle<int> keyArea;
};

/** Text widths measured as drawn (letter-spaced at tracking 1.0). */
struct PadTempoKeyWidths
{
    float sourceLabel = 0.0f;
    float sourceText = 0.0f;
    float bpmLabel = 0.0f;
    float bpmValue = 0.0f;
    float keyText = 0.0f;
};

/** The tempo and key after the source text in the second row, shown only when they fit. */
PadTempoKeyLayout placePadTempoAndKey (const PadDetailsHeaderLayout& header, const PadTempoKeyWidths& widths);

} // namespace qo::ui
