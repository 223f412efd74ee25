#pragma once

#include "audio/waveform/WaveformPreviewModel.h"

#include <juce_graphics/juce_graphics.h>

#include <optional>

namespace qo::ui
{

/*
    What the waveform view writes instead of peaks while its model is not
    ready: a title by status and, for a failed load or a missing asset, the
    model's message below it when there is room. Pure; message thread.
*/

/** "NO AUDIO SAMPLE", "LOADING WAVEFORM", "WAVEFORM UNAVAILABLE", "AUDIO ASSET MISSING"; empty for
    Ready and unknown values. */
juce::String waveformStatusTitle (audio::WaveformPreviewModel::Status status);

/** The message on one line (line feeds and carriage returns become spaces), trimmed; longer than
    150 characters it becomes its first 147 characters and "...". */
juce::String waveformStatusDetail (const juce::String& message);

/** Where the status texts go in a view of the given local bounds. */
struct WaveformStatusTextLayout
{
    /** The title: the whole text area, or its upper half moved down 5 px above a detail. */
    juce::Rectangle<int> titleArea;
    /** The detail, from half the height less 3 px to the bottom; only with room for it. */
    std::optional<juce::Rectangle<int>> detailArea;
};

/** The text area is the bounds inset 10 px left and right; a detail is shown for Failed and
    Missing with a non-empty detail when the area is taller than 43 px. */
WaveformStatusTextLayout layoutWaveformStatusText (juce::Rectangle<int> localBounds,
                                                   audio::WaveformPreviewModel::Status status,
                                                   const juce::String& detail);

} // namespace qo::ui
