/*
 * Pins the sample preview's geometry, texts and waveform drawing as plain values, without creating
 * a component. The layout is computed for panels of shrinking size, the formatters are fed
 * hand-made file data, and the waveform functions get peak levels of one or two columns.
 */
#include "desktop/browser/BrowserSamplePreviewLayout.h"

#include <gtest/gtest.h>

using juce::Rectangle;

TEST (BrowserSamplePreviewLayout, APanelOf300By198)
{
    const auto layout = qo::desktop::computeSamplePreviewLayout ({0, 0, 300, 198});
    EXPECT_EQ (layout.text, Rectangle<int> (2, 2, 296, 58));
    EXPECT_EQ (layout.waveform, Rectangle<int> (2, 60, 296, 86));
    EXPECT_EQ (layout.playButton, Rectangle<int> (2, 161, 58, 24));
    EXPECT_EQ (layout.stopButton, Rectangle<int> (68, 161, 58, 24));
    // Everything keeps 2 px from the sides: the knob ends at 258 + 40 = 298, and the label ends
    // where the knob begins, at 204 + 54 = 258.
    EXPECT_EQ (layout.knob, Rectangle<int> (258, 154, 40, 40));
    EXPECT_EQ (layout.volumeLabel, Rectangle<int> (204, 161, 54, 26));

    // Low: the box keeps at most 62 px and the knob rises by half of what the row lacks.
    const auto low = qo::desktop::computeSamplePreviewLayout ({0, 0, 300, 150});
    EXPECT_EQ (low.waveform, Rectangle<int> (2, 60, 296, 62));
    EXPECT_EQ (low.knob, Rectangle<int> (258, 119, 40, 40));
    EXPECT_EQ (low.volumeLabel, Rectangle<int> (204, 137, 54, 4));

    // Too small for its parts: the label's width stops at 0 instead of going negative, while the
    // knob keeps its size.
    const auto narrow = qo::desktop::computeSamplePreviewLayout ({0, 0, 30, 10});
    EXPECT_EQ (narrow.knob.getWidth(), 40) << "centred on a column narrower than the knob";
    EXPECT_EQ (narrow.volumeLabel.getWidth(), 0);
    EXPECT_GE (narrow.stopButton.getWidth(), 0);
}

TEST (BrowserSamplePreviewLayout, TheInfoLineTheSizeLineAndTheStatusTexts)
{
    struct Case
    {
        double rate;
        std::uint16_t channels;
        double seconds;
        const char* text;
    };

    // Seconds are rounded before they are split into minutes, so 59.5 gives 1:00 and not 0:60.
    // Minutes do not turn into hours: 3599.6 gives 60:00.
    const Case cases[]{
        {44100.0, 2, 65.0, "44.1 KHZ, STEREO, 1:05"},  {48000.0, 1, 0.4, "48.0 KHZ, MONO, 0:00"},
        {96000.0, 6, 3599.6, "96.0 KHZ, 6 CH, 60:00"}, {0.0, 2, 0.0, "0.0 KHZ, STEREO, 0:00"},
        {32000.0, 1, 59.5, "32.0 KHZ, MONO, 1:00"},
    };

    for (const auto& c : cases)
    {
        qo::project::AudioFileInfo info;
        info.sampleRate = c.rate;
        info.numChannels = c.channels;
        info.durationSeconds = c.seconds;
        EXPECT_EQ (qo::desktop::formatAudioInfo (info), c.text);
    }

    // juce::Time counts months from 0, so 11 is December. The size below is 1.5 x 1024 x 1024
    // bytes.
    const juce::Time noon (2026, 11, 16, 12, 5, 9);
    EXPECT_EQ (qo::desktop::formatFileSizeLine (1572864, noon), "1.5 MB, 16.12.2026 12:05:09");

    using Status = qo::audio::WaveformPreviewModel::Status;
    // Failed passes its message on, while Missing drops the one it is given.
    EXPECT_EQ (qo::desktop::waveformStatusText (Status::Loading, {}), "LOADING...");
    EXPECT_EQ (qo::desktop::waveformStatusText (Status::Failed, "cannot decode"), "cannot decode");
    EXPECT_EQ (qo::desktop::waveformStatusText (Status::Missing, "file missing"), "NO WAVEFORM");
    EXPECT_EQ (qo::desktop::waveformStatusText (Status::Empty, {}), "NO WAVEFORM");
    EXPECT_EQ (qo::desktop::waveformStatusText (static_cast<Status> (9), {}), "NO WAVEFORM");
    EXPECT_EQ (qo::desktop::waveformStatusText (Status::Ready, {}), "");
}

TEST (BrowserSamplePreviewLayout, QuietFilesAreDrawnUpToThreeTimesLargerLoudOnesAsTheyAre)
{
    const auto level = [] (float peak) { return qo::audio::WaveformPeakLevel{{-peak, peak}, {0.0f, 0.0f}}; };
    // The results fit 0.96 / peak held between 1 and 3: 0.48 gives 2, 0.1 would give 9.6 and is
    // held at 3, and 1.0 would give 0.96 and is held at 1. Near-silence is the exception.
    EXPECT_FLOAT_EQ (qo::desktop::waveformDisplayGain (level (0.1f)), 3.0f);
    EXPECT_FLOAT_EQ (qo::desktop::waveformDisplayGain (level (0.48f)), 2.0f);
    EXPECT_FLOAT_EQ (qo::desktop::waveformDisplayGain (level (1.0f)), 1.0f);
    EXPECT_FLOAT_EQ (qo::desktop::waveformDisplayGain (level (0.00005f)), 1.0f) << "silence is not enlarged";

    // A full-scale column spans 0.46 of the box around its middle; a silent one draws nothing
    // wider than a pixel pair; columns outside the box are left out.
    const qo::audio::WaveformPeakLevel peaks{{-1.0f, 1.0f}, {0.0f, 0.0f}};
    // The range 0 to 20 is wider than the box, which covers x = 10 and 11, so two columns come
    // back.
    const auto columns = qo::desktop::waveformColumns (peaks, {10, 0, 2, 101}, 0, 20);
    ASSERT_EQ (columns.size(), 2u);
    EXPECT_EQ (columns[0].x, 10);
    // The middle of 101 px is 50.5 and full scale reaches 46 px either way, from 4.5 to 96.5.
    EXPECT_FLOAT_EQ (columns[0].top, 50.5f - 46.0f);
    EXPECT_FLOAT_EQ (columns[0].bottom, 50.5f + 46.0f);
    EXPECT_FLOAT_EQ (columns[1].top, 50.5f);
    EXPECT_FLOAT_EQ (columns[1].bottom, 50.5f);

    // A faint column is widened to two pixels.
    const auto faint = qo::desktop::waveformColumns ({{-0.0005f, 0.0005f}}, {0, 0, 1, 101}, 0, 0);
    ASSERT_EQ (faint.size(), 1u);
    EXPECT_FLOAT_EQ (faint[0].bottom - faint[0].top, 2.0f);
}
