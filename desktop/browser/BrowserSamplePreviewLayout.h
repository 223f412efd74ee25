#pragma once

#include "audio/waveform/WaveformPeak.h"
#include "audio/waveform/WaveformPreviewModel.h"
#include "project/AudioAssetImport.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

/*
    The sample preview panel's arithmetic: where its parts go, the texts it
    shows, and the waveform's columns. Pure functions (integer division
    truncates); no width or height comes out negative.
*/
namespace qo::desktop
{

struct SamplePreviewLayout
{
    /** The three text lines' block at the top of the inner area. */
    juce::Rectangle<int> text;
    juce::Rectangle<int> waveform;
    juce::Rectangle<int> playButton;
    juce::Rectangle<int> stopButton;
    juce::Rectangle<int> knob;
    juce::Rectangle<int> volumeLabel;
};

/** The panel of the given local bounds. */
SamplePreviewLayout computeSamplePreviewLayout (juce::Rectangle<int> bounds);

/** "44.1 KHZ, STEREO, 1:05": the rate in kHz with one decimal, MONO, STEREO or "<n> CH", and the
    duration rounded to whole seconds ("0:00" when it is not above 0). */
juce::String formatAudioInfo (const project::AudioFileInfo& info);

/** "1.2 MB, 16.12.2026 10:33:38": the size in MiB with one decimal, then the modification time. */
juce::String formatFileSizeLine (std::int64_t bytes, juce::Time modified);

/** What the waveform box says instead of the waveform: "LOADING...", the failure's message, or
    "NO WAVEFORM" (empty, missing or an unknown status); nothing once the peaks are ready. */
juce::String waveformStatusText (audio::WaveformPreviewModel::Status status, const juce::String& failure);

/** The gain the waveform is drawn at: 0.96 over the largest peak, within 1..3 (1 for silence). */
float waveformDisplayGain (const audio::WaveformPeakLevel& peaks);

/** One vertical line of the waveform. */
struct WaveformColumn
{
    int x = 0;
    float top = 0.0f;
    float bottom = 0.0f;
};

/**
    The lines of the waveform box `box` for the pixel columns from `firstX` to `lastX` (screen
    columns, clipped to the box): each column's peaks are shaped (sign x |v g|^0.62), scaled to
    0.46 of the box's height around its middle, and a narrow audible column is widened to 2 px.
*/
std::vector<WaveformColumn> waveformColumns (const audio::WaveformPeakLevel& peaks, juce::Rectangle<int> box,
                                             int firstX, int lastX);

} // namespace qo::desktop
