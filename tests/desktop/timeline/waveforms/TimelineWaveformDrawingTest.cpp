/*
 * Checks waveform drawing by measuring the pixels it leaves. Synthetic peaks go into a tile
 * request that covers a whole clip, the request is rendered to an image, and helpers read the
 * height of the ink in a single column. Each test changes a few request fields, so a difference in
 * height can be traced to them. Gain, fade, column and byte arithmetic is also checked directly,
 * without drawing.
 */
#include "desktop/timeline/waveforms/TimelineWaveformDrawing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

// The waveform drawing routine and one tile's render: gain, reverse, fades, what is too small
// to draw.

using qo::desktop::TimelineWaveformTileRequest;

namespace
{
// Every peak is the same and symmetrical about zero, so the height of a column depends on gain and
// fade alone and not on where it is read.
std::shared_ptr<const qo::audio::WaveformPeakLevel> constantPeaks (float amplitude, int count = 1000)
{
    return std::make_shared<const qo::audio::WaveformPeakLevel> (static_cast<std::size_t> (count),
                                                                 qo::audio::WaveformPeak{-amplitude, amplitude});
}

/** Peaks rising from silence at the file's start to full scale at its end. */
std::shared_ptr<const qo::audio::WaveformPeakLevel> risingPeaks (int count = 1000)
{
    qo::audio::WaveformPeakLevel peaks;

    for (int i = 0; i < count; ++i)
    {
        // Dividing by count - 1 makes the last peak exactly 1: with 1000 peaks it is 999 / 999.
        // The count must therefore be at least 2.
        const auto level = static_cast<float> (i) / static_cast<float> (count - 1);
        peaks.push_back ({-level, level});
    }

    return std::make_shared<const qo::audio::WaveformPeakLevel> (std::move (peaks));
}

/** A one-tile strip: clip, strip and tile all 400 x 200. */
TimelineWaveformTileRequest wholeClipTile (std::shared_ptr<const qo::audio::WaveformPeakLevel> peaks)
{
    TimelineWaveformTileRequest request;
    // The size has to be read before the next line moves the pointer out, which leaves `peaks`
    // null.
    request.version = {static_cast<std::uint64_t> (peaks->size()), 1};
    request.peaks = std::move (peaks);
    request.stripWidth = 400;
    request.clipX = 0.0f;
    request.clipWidth = 400.0f;
    request.tileWidth = 400;
    request.tileHeight = 200;
    // 4000 ticks over 400 px make 10 ticks per pixel.
    request.clipLengthTicks = 4000;
    return request;
}

/** The inked rows [top, bottom] of one image column (alpha above a quarter); none when empty. */
std::optional<std::pair<int, int>> inkedRows (const juce::Image& image, int x)
{
    std::optional<std::pair<int, int>> rows;

    for (int y = 0; y < image.getHeight(); ++y)
    {
        // The centre row is left out, so a column holding nothing but a flat centre line counts as
        // empty. In a column inked on both sides it changes nothing, since only the first and last
        // rows matter.
        if (image.getPixelAt (x, y).getAlpha() < 64 || y == image.getHeight() / 2)
            continue;

        rows = rows ? std::make_pair (rows->first, y) : std::make_pair (y, y);
    }

    return rows;
}

int inkedHeight (const juce::Image& image, int x)
{
    // The span runs from the first to the last inked row and includes any gap between: rows 54 to
    // 145 give 92.
    const auto rows = inkedRows (image, x);
    return rows ? rows->second - rows->first + 1 : 0;
}
} // namespace

TEST (TimelineWaveformDrawing, GainIsHeldBetweenTwoHundredthsAndOnePointSixOfFullScale)
{
    // The factor is 10^(dB / 20) before the limits apply: -6 dB gives 0.501, +6 dB gives 1.995 and
    // is cut to 1.6, and -60 dB gives 0.001 and is raised to 0.02.
    const struct
    {
        float gainDb;
        float factor;
    } cases[] = {{-100.0f, 0.02f}, {-150.0f, 0.02f}, {-60.0f, 0.02f}, {0.0f, 1.0f},
                 {-6.0f, 0.501f},  {6.0f, 1.6f},     {24.0f, 1.6f}};

    for (const auto& c : cases)
        EXPECT_NEAR (qo::desktop::waveformGainFactor (c.gainDb), c.factor, 0.001f) << c.gainDb;

    // Drawn: half a full scale at 0 dB spans 0.46 x 200 px; +6 dB and +24 dB both reach 1.6
    // times that and no more.
    auto request = wholeClipTile (constantPeaks (0.5f));
    const auto heightAt = [&request] (float gainDb)
    {
        request.gainDb = gainDb;
        return inkedHeight (qo::desktop::renderTile (request, {}).image, 200);
    };

    // 0.46 x 200 is 92 px, and 1.6 times that is 147. At -100 dB the lower limit still applies: 92
    // x 0.02 is just under 2 px.
    EXPECT_NEAR (heightAt (0.0f), 92, 2);
    EXPECT_NEAR (heightAt (6.0f), 147, 2);
    EXPECT_EQ (heightAt (24.0f), heightAt (6.0f));
    EXPECT_LE (heightAt (-100.0f), 2);
}

TEST (TimelineWaveformDrawing, ReversedTheLeftEdgeShowsTheEndOfTheSourceRange)
{
    auto request = wholeClipTile (risingPeaks());
    const auto forward = qo::desktop::renderTile (request, {}).image;
    request.reverse = true;
    const auto reversed = qo::desktop::renderTile (request, {}).image;

    // Full scale spans 0.92 x 200 = 184 px, so column 397 of the rising peaks is about 182 px high
    // and column 2 about 1 px. Reversing swaps the two ends.
    EXPECT_LT (inkedHeight (forward, 2), 10);
    EXPECT_GT (inkedHeight (forward, 397), 170);
    EXPECT_GT (inkedHeight (reversed, 2), 170);
    EXPECT_LT (inkedHeight (reversed, 397), 10);
}

TEST (TimelineWaveformDrawing, AFadeInRisesFromNothingAtTheClipStartAndNoFadeLeavesFullHeight)
{
    // The factor is the distance from the clip's edge over the fade's length: 240 of 480 ticks is
    // 0.5, and at tick 3760 of 4000 there are again 240 of 480 left. A clip of length 0 gives 1,
    // even inside a fade.
    EXPECT_DOUBLE_EQ (qo::desktop::waveformFadeFactor (0.0, 480, 0, 4000), 0.0);
    EXPECT_DOUBLE_EQ (qo::desktop::waveformFadeFactor (240.0, 480, 0, 4000), 0.5);
    EXPECT_DOUBLE_EQ (qo::desktop::waveformFadeFactor (0.0, 0, 0, 4000), 1.0);
    EXPECT_DOUBLE_EQ (qo::desktop::waveformFadeFactor (3760.0, 0, 480, 4000), 0.5);
    EXPECT_DOUBLE_EQ (qo::desktop::waveformFadeFactor (100.0, 480, 0, 0), 1.0);

    // A column of 2 px centred exactly on the clip's start, inside a fade-in: a flat line.
    const auto peaks = constantPeaks (1.0f);
    juce::Image image (juce::Image::ARGB, 20, 100, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    qo::desktop::TimelineWaveformDrawParameters parameters;
    parameters.drawArea = {0.0f, 0.0f, 20.0f, 100.0f};
    // The clip starts 1 px into the draw area, so the first column, 0 to 2 px, has its centre on
    // the clip's start, where the fade factor is 0.
    parameters.clipArea = {1.0f, 0.0f, 19.0f, 100.0f};
    parameters.contentArea = parameters.clipArea;
    // The parameters hold a raw pointer, so the shared `peaks` must stay alive until the drawing
    // is done.
    parameters.peaks = peaks.get();
    parameters.fadeInTicks = 960;
    parameters.clipLengthTicks = 960;
    parameters.colour = juce::Colours::white;
    parameters.columnStep = 2;
    ASSERT_TRUE (qo::desktop::drawWaveform (g, parameters));
    EXPECT_LE (inkedHeight (image, 0), 1);
    EXPECT_LE (inkedHeight (image, 1), 1);
    // The fade lasts the whole clip, so near x 19 the factor is about 18 / 19, or some 87 of the
    // 92 px of full scale.
    EXPECT_GT (inkedHeight (image, 19), 60);

    auto fadeless = wholeClipTile (peaks);
    EXPECT_GT (inkedHeight (qo::desktop::renderTile (fadeless, {}).image, 0), 170);
}

TEST (TimelineWaveformDrawing, ATileWithTooLittleToDrawOrACancelledRenderHasNoImage)
{
    // Each case spoils one field of a request that otherwise draws. A clipX of 399 leaves 1 px of
    // the clip in the tile, a clipX of -500 ends the 400 px clip at -100, and a tileX of 512 lies
    // beyond the 400 columns of the strip. The case without peaks passes an empty list, not a null
    // pointer.
    const struct
    {
        const char* what;
        void (*change) (TimelineWaveformTileRequest&);
    } cases[] = {
        {"clip body of 1 px in the tile", [] (TimelineWaveformTileRequest& r) { r.clipX = 399.0f; }},
        {"clip body left of the tile", [] (TimelineWaveformTileRequest& r) { r.clipX = -500.0f; }},
        {"strip of 1 px", [] (TimelineWaveformTileRequest& r) { r.stripWidth = 1; }},
        {"tile of 1 px height", [] (TimelineWaveformTileRequest& r) { r.tileHeight = 1; }},
        {"no width", [] (TimelineWaveformTileRequest& r) { r.tileWidth = 0; }},
        {"no peaks", [] (TimelineWaveformTileRequest& r) { r.peaks = constantPeaks (0.5f, 0); }},
        {"tile past the strip", [] (TimelineWaveformTileRequest& r) { r.tileX = 512; }},
    };

    for (const auto& c : cases)
    {
        // A new request for each case keeps one change from carrying over into the next.
        auto request = wholeClipTile (constantPeaks (0.5f));
        c.change (request);
        const auto tile = qo::desktop::renderTile (request, {});
        EXPECT_FALSE (tile.image.isValid()) << c.what;
        EXPECT_EQ (tile.byteSize, 0u) << c.what;
    }

    const auto request = wholeClipTile (constantPeaks (0.5f));
    const auto drawn = qo::desktop::renderTile (request, {});
    ASSERT_TRUE (drawn.image.isValid());
    EXPECT_EQ (drawn.image.getBounds(), juce::Rectangle<int> (0, 0, 400, 200));
    EXPECT_EQ (drawn.byteSize, 400u * 200u * 4u);
    // White coverage (unpremultiplied, within rounding) at the waveform's alpha of 0.86.
    const auto inked = drawn.image.getPixelAt (200, 60);
    EXPECT_GE (std::min ({inked.getRed(), inked.getGreen(), inked.getBlue()}), 250);
    EXPECT_NEAR (inked.getAlpha(), 219, 2);

    // The same request has just produced an image, so only the flag, already set, can account for
    // the missing one.
    std::atomic<bool> cancelled{true};
    EXPECT_FALSE (qo::desktop::renderTile (request, {&cancelled, 32}).image.isValid());
}

TEST (TimelineWaveformDrawing, ColumnsAndBytesCountFromWholePixels)
{
    qo::desktop::TimelineWaveformDrawParameters parameters;
    // The area is widened to whole pixels, divided by the step, and one column is added: 0.5 to
    // 10.5 becomes 0 to 11 and gives 12, and 512 px at step 8 give 65. An area only 1 px wide or
    // high has no columns, and a step of 0 counts as 1.
    const struct
    {
        juce::Rectangle<float> area;
        int step;
        int columns;
    } cases[] = {{{0.0f, 0.0f, 512.0f, 64.0f}, 1, 513}, {{0.5f, 0.0f, 10.0f, 64.0f}, 1, 12},
                 {{0.0f, 0.0f, 512.0f, 64.0f}, 8, 65},  {{0.0f, 0.0f, 1.0f, 64.0f}, 1, 0},
                 {{0.0f, 0.0f, 100.0f, 1.0f}, 1, 0},    {{0.0f, 0.0f, 100.0f, 64.0f}, 0, 101}};

    for (const auto& c : cases)
    {
        parameters.drawArea = c.area;
        EXPECT_EQ (qo::desktop::countColumns (parameters, c.step), c.columns) << c.area.toString();
    }

    // Four bytes per pixel: 512 x 64 x 4 is 131072. A zero or negative side gives 0 rather than
    // wrapping round to a huge unsigned number.
    EXPECT_EQ (qo::desktop::tileImageBytes (512, 64), 131072u);
    EXPECT_EQ (qo::desktop::tileImageBytes (512, 4097), 8390656u);
    EXPECT_EQ (qo::desktop::tileImageBytes (0, 64), 0u);
    EXPECT_EQ (qo::desktop::tileImageBytes (512, -1), 0u);
}
