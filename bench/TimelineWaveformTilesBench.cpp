#include "bench/MessageThreadBenchmarkMain.h"
#include "desktop/timeline/waveforms/TimelineWaveformDrawing.h"
#include "desktop/timeline/waveforms/TimelineWaveformTileCache.h"
#include "desktop/timeline/waveforms/TimelineWaveformTileLayout.h"

#include <cmath>
#include <memory>

// The timeline's waveform tiles for a 10-minute 48 kHz stereo clip (512,000 peaks, 300 bars at
// 120 BPM): how many 512 x 64 tiles a second one worker renders at step 1 at 24, 88 and 4000 px
// per bar (goal: at least 5,000), and the cache's bytes while every tile of the strip is
// scrolled through end to end at 8 zoom levels (goal: never above 50,331,648).

namespace
{
constexpr int peakCount = 512000;
constexpr int clipBars = 300;

std::shared_ptr<const qo::audio::WaveformPeakLevel> clipPeaks()
{
    static const auto peaks = []
    {
        qo::audio::WaveformPeakLevel level;
        level.reserve (peakCount);

        for (int i = 0; i < peakCount; ++i)
        {
            const auto envelope = static_cast<float> (0.5 + 0.45 * std::sin (i * 0.0007));
            level.push_back ({-envelope, envelope * 0.9f});
        }

        return std::make_shared<const qo::audio::WaveformPeakLevel> (std::move (level));
    }();
    return peaks;
}

qo::desktop::TimelineWaveformTileRequest tileOf (int stripColumns, int tileIndex, int height)
{
    qo::desktop::TimelineWaveformTileRequest request;
    request.peaks = clipPeaks();
    request.version = {static_cast<std::uint64_t> (peakCount), 1};
    request.stripWidth = stripColumns;
    request.clipWidth = static_cast<float> (stripColumns);
    request.tileX = tileIndex * qo::desktop::waveformTileColumns;
    request.tileWidth = qo::desktop::waveformTileWidth (stripColumns, tileIndex);
    request.tileHeight = height;
    request.fadeInTicks = 960;
    request.fadeOutTicks = 960;
    request.clipLengthTicks = clipBars * 384;
    request.key.sourceKey = "take|/library/take.wav|size=115200044|mtime=1";
    request.key.stripWidth = stripColumns;
    request.key.tileIndex = tileIndex;
    request.key.tileWidth = request.tileWidth;
    request.key.tileHeight = height;
    return request;
}

void tilesRenderedPerSecond (benchmark::State& state)
{
    const auto pixelsPerBar = static_cast<double> (state.range (0));
    const auto zoom = qo::desktop::waveformZoomStep (pixelsPerBar);
    const auto columns = qo::desktop::waveformStripColumns (clipBars * pixelsPerBar, pixelsPerBar, zoom);
    const auto tiles = (columns + qo::desktop::waveformTileColumns - 1) / qo::desktop::waveformTileColumns;
    auto next = 0;

    for (auto _ : state)
    {
        // Whole tiles only: the strip's last, narrower tile would flatter the figure.
        auto request = tileOf (columns, next, 64);
        next = (next + 1) % std::max (1, tiles - 1);
        auto tile = qo::desktop::renderTile (request, {});
        benchmark::DoNotOptimize (tile.image);
    }

    state.SetItemsProcessed (state.iterations());
    state.counters["tilesPerSecond"] =
        benchmark::Counter (static_cast<double> (state.iterations()), benchmark::Counter::kIsRate);
}

void cacheBytesWhileScrolling (benchmark::State& state)
{
    std::uint64_t highest = 0;

    for (auto _ : state)
    {
        qo::desktop::TimelineWaveformTileCache cache (50331648, 256);

        // 8 zoom levels from 24 px per bar up, each scrolled end to end over 16 rows of 60 px.
        for (int level = 0; level < 8; ++level)
        {
            const auto pixelsPerBar = 24.0 * std::pow (2.0, level);
            const auto zoom = qo::desktop::waveformZoomStep (pixelsPerBar);
            const auto columns = qo::desktop::waveformStripColumns (clipBars * pixelsPerBar, pixelsPerBar, zoom);
            const auto tiles = (columns + qo::desktop::waveformTileColumns - 1) / qo::desktop::waveformTileColumns;

            for (int tile = 0; tile < tiles; ++tile)
            {
                for (int row = 0; row < 16; ++row)
                {
                    qo::desktop::TimelineWaveformCompletedTile completed;
                    completed.key = tileOf (columns, tile, 60).key;
                    completed.key.zoomStep = zoom;
                    completed.key.sourceStartSample = row;
                    completed.version = {static_cast<std::uint64_t> (peakCount), 1};
                    completed.image =
                        juce::Image (juce::Image::ARGB, completed.key.tileWidth, 60, false, juce::SoftwareImageType());
                    completed.byteSize = qo::desktop::tileImageBytes (completed.key.tileWidth, 60);
                    cache.insert (completed);
                    highest = std::max (highest, cache.getStats().bytes);
                }
            }
        }
    }

    state.counters["highestBytes"] = static_cast<double> (highest);
    state.counters["budgetBytes"] = 50331648.0;
}
} // namespace

BENCHMARK (tilesRenderedPerSecond)->Arg (24)->Arg (88)->Arg (4000)->Unit (benchmark::kMicrosecond);
BENCHMARK (cacheBytesWhileScrolling)->Iterations (1)->Unit (benchmark::kMillisecond);

int main (int argc, char** argv)
{
    return qo::bench::runOnMessageThread (argc, argv);
}
