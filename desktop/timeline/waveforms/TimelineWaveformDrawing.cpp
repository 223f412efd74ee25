/*
 * Draws a waveform as columns of peak minima and maxima, either straight into a paint or into a
 * tile image. Both ways end in the same column loop, so a tile and a direct draw follow the same
 * mapping from pixels to peaks, gain and fades. A tile render first moves the clip and its strip
 * into tile coordinates, then draws in white. Cancelling is polled between columns, and a
 * cancelled tile comes back without an image instead of half drawn.
 */
#include "desktop/timeline/waveforms/TimelineWaveformDrawing.h"

#include <algorithm>
#include <cmath>

namespace qo::desktop
{

float waveformGainFactor (float gainDb) noexcept
{
    // The negated test also sends a NaN gain to the floor, where a plain `<=` would let it through
    // to pow and clamp. Above it, -20 dB gives 0.1, and +6 dB gives 1.995, held at 1.6.
    if (! (gainDb > -100.0f))
        return 0.02f;

    return std::clamp (std::pow (10.0f, gainDb * 0.05f), 0.02f, 1.6f);
}

double waveformFadeFactor (double position, std::int64_t fadeInTicks, std::int64_t fadeOutTicks,
                           std::int64_t clipLengthTicks) noexcept
{
    if (clipLengthTicks <= 0)
        return 1.0;

    const auto length = static_cast<double> (clipLengthTicks);
    auto fade = 1.0;

    if (fadeInTicks > 0 && position < static_cast<double> (fadeInTicks))
        fade = std::clamp (position / static_cast<double> (fadeInTicks), 0.0, 1.0);

    // Overlapping fades multiply. With a length of 100 and both fades 80 long, position 50 gets
    // 0.625 from each and ends at about 0.39.
    if (fadeOutTicks > 0 && position > length - static_cast<double> (fadeOutTicks))
        fade *= std::clamp ((length - position) / static_cast<double> (fadeOutTicks), 0.0, 1.0);

    return fade;
}

std::uint64_t tileImageBytes (int width, int height) noexcept
{
    if (width <= 0 || height <= 0)
        return 0;

    // Both factors are widened before multiplying, so a large tile cannot overflow int.
    return static_cast<std::uint64_t> (width) * static_cast<std::uint64_t> (height) * 4u;
}

int countColumns (const TimelineWaveformDrawParameters& parameters, int columnStep) noexcept
{
    const auto& area = parameters.drawArea;

    if (area.getWidth() <= 1.0f || area.getHeight() <= 1.0f)
        return 0;

    const auto first = static_cast<int> (std::floor (area.getX()));
    const auto last = static_cast<int> (std::ceil (area.getRight()));
    // Follows the bounds of the loop in `drawWaveformColumns`, both ends included: an area from
    // 10.5 to 20.2 with step 4 runs from 10 to 21 and counts 3 columns, at 10, 14 and 18.
    return (last - first) / std::max (columnStep, 1) + 1;
}

bool drawWaveformColumns (juce::Graphics& g, const TimelineWaveformDrawParameters& p,
                          TimelineWaveformCancelCheck cancel)
{
    const auto tooSmall = [] (juce::Rectangle<float> r) { return r.getWidth() <= 1.0f || r.getHeight() <= 1.0f; };

    // Besides skipping invisible work, this keeps the divisions by the content and clip widths
    // below away from zero and ensures at least one peak to index.
    if (p.peaks == nullptr || p.peaks->empty() || tooSmall (p.clipArea) || tooSmall (p.contentArea) ||
        tooSmall (p.drawArea))
        return true;

    if (cancel.cancelled())
        return false;

    const auto& peaks = *p.peaks;
    // At 0 dB a full-scale peak reaches 46 px either side of the centre of a 100 px content area.
    // At the highest gain it would reach 73.6 px, so the clip region set below has to cut what
    // leaves the draw area.
    const auto halfAmplitude = p.contentArea.getHeight() * 0.46f * waveformGainFactor (p.gainDb);
    const auto centre = p.contentArea.getY() + p.contentArea.getHeight() * 0.5f;
    const auto drawX = p.drawArea.getX();
    const auto drawRight = p.drawArea.getRight();

    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (juce::roundToInt (p.drawArea.getX()), juce::roundToInt (p.drawArea.getY()),
                        juce::roundToInt (p.drawArea.getWidth()), juce::roundToInt (p.drawArea.getHeight()));
    // The colour's own alpha (a faded clip's) scales the line's and the peaks'.
    g.setColour (p.colour.withMultipliedAlpha (0.2f));
    g.drawHorizontalLine (juce::roundToInt (centre), drawX, drawRight);
    g.setColour (p.colour.withMultipliedAlpha (0.86f));

    // Equal or swapped fractions would give a zero or negative span; the floor keeps the mapping
    // running forward.
    const auto span = std::max (p.sourceEndFraction - p.sourceStartFraction, 1e-6);
    const auto count = static_cast<std::int64_t> (peaks.size());
    const auto step = std::max (p.columnStep, 1);
    const auto interval = std::max (cancel.interval, 1);
    const auto contentX = static_cast<double> (p.contentArea.getX());
    const auto contentWidth = static_cast<double> (p.contentArea.getWidth());
    const auto clipX = static_cast<double> (p.clipArea.getX());
    const auto clipWidth = static_cast<double> (p.clipArea.getWidth());
    const auto lastColumn = static_cast<int> (std::ceil (drawRight));
    auto visited = 0;

    for (auto column = static_cast<int> (std::floor (drawX)); column <= lastColumn; column += step)
    {
        // The count starts at 0, so the flag is read before the first column, and skipped columns
        // count too. `interval` is at least 1, which the modulo needs.
        if (visited++ % interval == 0 && cancel.cancelled())
            return false;

        // The loop starts at a floored and ends at a ceiled pixel, so the outer columns are
        // trimmed to the draw area. When the right edge is a whole pixel, a column starting there
        // is empty and is skipped.
        const auto c0 = std::max (static_cast<float> (column), drawX);
        const auto c1 = std::min (static_cast<float> (column + step), drawRight);

        if (c0 >= c1)
            continue;

        auto a = (c0 - contentX) / contentWidth * span + p.sourceStartFraction;
        auto b = (c1 - contentX) / contentWidth * span + p.sourceStartFraction;

        // Mirrors the range within the two fractions and swaps its ends, so a stays below b: with
        // fractions 0.2 and 0.6, the range 0.2..0.3 becomes 0.5..0.6.
        if (p.reverse)
        {
            const auto reversedA = p.sourceEndFraction - (b - p.sourceStartFraction);
            const auto reversedB = p.sourceEndFraction - (a - p.sourceStartFraction);
            a = reversedA;
            b = reversedB;
        }

        // Both ends are inclusive and i1 is never below i0, so a column narrower than one peak
        // still reads one. With 1000 peaks, 0.25..0.2534 reads peaks 250 to 254.
        const auto i0 = std::clamp (static_cast<std::int64_t> (std::floor (a * static_cast<double> (count))),
                                    std::int64_t{0}, count - 1);
        const auto i1 =
            std::clamp (static_cast<std::int64_t> (std::ceil (b * static_cast<double> (count))), i0, count - 1);
        auto lo = 1.0f;
        auto hi = -1.0f;

        for (auto i = i0; i <= i1; ++i)
        {
            lo = std::min (lo, peaks[static_cast<std::size_t> (i)].min);
            hi = std::max (hi, peaks[static_cast<std::size_t> (i)].max);
        }

        // The fade is taken at the column's centre, measured on the whole clip body and not on the
        // draw area, so each tile of a clip gets its own part of the same fade. In a clip 200 px
        // wide and 400 ticks long, a centre 50 px in lies at tick 100.
        const auto position =
            ((c0 + c1) * 0.5 - clipX) * static_cast<double> (std::max<std::int64_t> (p.clipLengthTicks, 0)) / clipWidth;
        const auto fade = waveformFadeFactor (position, p.fadeInTicks, p.fadeOutTicks, p.clipLengthTicks);
        const auto scale = static_cast<float> (fade) * halfAmplitude;
        const auto top = centre - scale * hi;
        const auto bottom = centre - scale * lo;

        // Wider columns are at least 1 px high, so silence still leaves a mark.
        if (step == 1)
            g.drawVerticalLine (column, top, bottom);
        else
            g.fillRect (juce::Rectangle<float> (c0, top, std::max (c1 - c0, 1.0f), std::max (bottom - top, 1.0f)));
    }

    // Catches a cancel that came after the last check in the loop.
    return ! cancel.cancelled();
}

bool drawWaveform (juce::Graphics& g, const TimelineWaveformDrawParameters& parameters)
{
    return drawWaveformColumns (g, parameters, {});
}

TimelineWaveformCompletedTile renderTile (const TimelineWaveformTileRequest& request,
                                          TimelineWaveformCancelCheck cancel)
{
    TimelineWaveformCompletedTile result;
    // The identity is copied before any early return, so an empty result can still be matched to
    // its request.
    result.key = request.key;
    result.version = request.version;
    result.epoch = request.epoch;

    if (request.peaks == nullptr || request.peaks->empty() || request.tileWidth <= 0 || request.tileHeight <= 0 ||
        request.stripWidth <= 1 || cancel.cancelled())
        return result;

    // Tile coordinates: strip x minus the tile's left edge.
    const auto tileX = static_cast<float> (request.tileX);
    // With the tile at 512 and a clip at 500 that is 300 wide, the clip spans -12..288 here; a 256
    // px tile inside the strip is then drawn over its full width.
    const auto clipLeft = request.clipX - tileX;
    const auto clipRight = clipLeft + request.clipWidth;
    const auto stripLeft = -tileX;
    const auto stripRight = stripLeft + static_cast<float> (request.stripWidth);
    const auto drawLeft = std::max ({0.0f, clipLeft, stripLeft});
    const auto drawRight = std::min ({static_cast<float> (request.tileWidth), clipRight, stripRight});
    const auto drawWidth = std::max (0.0f, drawRight - drawLeft);
    const auto height = static_cast<float> (request.tileHeight);

    if (drawWidth <= 1.0f || height <= 1.0f || cancel.cancelled())
        return result;

    // The image starts transparent, so pixels outside the clip stay empty. The software type keeps
    // its pixels in ordinary memory, which suits drawing on a worker thread.
    juce::Image image (juce::Image::ARGB, request.tileWidth, request.tileHeight, true, juce::SoftwareImageType());

    {
        // The inner block ends the graphics context before the image is handed to the result.
        juce::Graphics g (image);
        TimelineWaveformDrawParameters parameters;
        parameters.drawArea = {drawLeft, 0.0f, drawWidth, height};
        parameters.clipArea = {clipLeft, 0.0f, std::max (0.0f, request.clipWidth), height};
        parameters.contentArea = {stripLeft, 0.0f, static_cast<float> (request.stripWidth), height};
        parameters.peaks = request.peaks.get();
        parameters.sourceStartFraction = request.sourceStartFraction;
        parameters.sourceEndFraction = request.sourceEndFraction;
        parameters.reverse = request.reverse;
        parameters.gainDb = request.gainDb;
        parameters.fadeInTicks = request.fadeInTicks;
        parameters.fadeOutTicks = request.fadeOutTicks;
        parameters.clipLengthTicks = request.clipLengthTicks;
        parameters.colour = juce::Colours::white;
        parameters.columnStep = request.version.columnStep;

        if (! drawWaveformColumns (g, parameters, cancel))
            return result;
    }

    result.image = image;
    result.byteSize = tileImageBytes (request.tileWidth, request.tileHeight);
    return result;
}

} // namespace qo::desktop
