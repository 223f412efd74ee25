#include "audio/engine/PadAuditionEngine.h"
#include "audio/waveform/WaveformPreviewModel.h"
#include "bench/BenchFiles.h"
#include "desktop/timeline/trackarea/TimelineTrackArea.h"
#include "desktop/timeline/waveforms/TimelineWaveformDetail.h"
#include "desktop/timeline/waveforms/TimelineWaveformDrawing.h"
#include "desktop/timeline/waveforms/TimelineWaveformTileCache.h"
#include "desktop/timeline/waveforms/TimelineWaveformTileLayout.h"
#include "domain/ProjectFactory.h"
#include "project/ProjectAssetRoots.h"
#include "runtime/ProjectSession.h"
#include "sequencer/SequencerArrangement.h"
#include "tests/support/TestHome.h"
#include "ui/theme/ThemeSettings.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The timeline's waveform tiles for a 10-minute 48 kHz stereo clip (512,000 peaks, 300 bars at
// 120 BPM): how many 512 x 64 tiles a second one worker renders at step 1 at 24, 88 and 4000 px
// per bar (goal: at least 5,000), and the cache's bytes while every tile of the strip is
// scrolled through end to end at 8 zoom levels (goal: never above 50,331,648).
// Then the real track area at 1600 x 1000 with 16 audio rows, each holding a 10-minute clip:
// after one zoom step the next paint ("msNextPaint", goal under 8 ms) and the wall time until
// every visible tile is cached at full quality ("msUntilVisibleTilesCached", goal within 300 ms,
// the 240 ms settle included).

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

namespace
{
constexpr int viewRows = 16;
constexpr int clipSeconds = 600;
// One file shared by the 16 clips: row r's clip plays seconds r .. r + 600 of it, so every clip
// has a range (and tiles) of its own while the file is read and held as one model.
constexpr int fileSeconds = clipSeconds + viewRows - 1;
constexpr std::int64_t framesPerSecond = 48000;
// The clip's bar 100 at the lanes' left edge: well inside the clips at every zoom measured.
constexpr int firstBarInView = 100;

/** The area's clock: wall time, so its 240 ms settle is real time as in the program. */
double wallMs()
{
    return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now().time_since_epoch()).count();
}

/** Dispatches messages until `done` holds or `limitMs` of wall time went by. */
bool pumpUntil (const std::function<bool()>& done, double limitMs)
{
    const auto start = wallMs();

    while (! done())
    {
        if (wallMs() - start > limitMs)
            return false;

        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }

    return true;
}

struct SixteenLongClipsScene
{
    SixteenLongClipsScene()
    {
        area.clock = wallMs;
        area.setBounds (0, 0, 1600, 1000);
        area.setVisible (true);
        area.setAuditionEngine (&engine);

        for (int track = 0; track < viewRows; ++track)
        {
            std::uint64_t trackId = 0;
            session.appendAudioTrack (engine, trackId, qo::domain::AudioTrackChannelMode::stereo);
        }

        std::vector<std::uint64_t> lanes;

        for (const auto& row : area.getRows())
            if (row.kind == qo::desktop::TimelineRowKind::audioTrack && row.audioLaneId != 0)
                lanes.push_back (row.audioLaneId);

        if (lanes.size() != static_cast<std::size_t> (viewRows))
        {
            error = "the song has " + std::to_string (lanes.size()) + " audio lanes, not 16";
            return;
        }

        const auto file = qo::bench::writeStereoWav (scratch.folder.getChildFile ("take.wav"), fileSeconds);
        const auto added = session.addAudioClipFromFile (engine, file, 0, lanes.front(), 0, "TAKE");

        if (! added.ok)
        {
            error = "the take was not imported: " + added.message.toStdString();
            return;
        }

        auto& arrangement = engine.getArrangement();
        const auto* imported = arrangement.findAudioClip (added.audioClipId);
        const auto clipTicks = imported->timelineLengthTicks * clipSeconds / fileSeconds;
        const auto clipFrames = clipSeconds * framesPerSecond;
        const auto trimmed =
            arrangement.replaceAudioClipSource (added.audioClipId, added.audioAssetId, 0, clipTicks, 0, clipFrames);
        clipIds.push_back (trimmed ? added.audioClipId : 0);

        for (int row = 1; row < viewRows; ++row)
            clipIds.push_back (arrangement.addAudioClip (lanes[static_cast<std::size_t> (row)], added.audioAssetId, 0,
                                                         clipTicks, row * framesPerSecond, clipFrames));

        session.commitSequencerEdit (engine, false);

        if (std::count (clipIds.begin(), clipIds.end(), 0u) != 0)
            error = "a clip was refused";
        else if (! loadModel())
            error = "the take's waveform model did not load";
    }

    void paint()
    {
        juce::Graphics g (image);
        area.paint (g);
    }

    /** A paint queues the model; the area's timer makes it once the view rests. */
    bool loadModel()
    {
        area.notifyTimelineViewChanged();
        paint();
        return pumpUntil (
            [this]
            {
                area.upkeepTick (wallMs());
                const auto* model = findModel();
                return model != nullptr && model->getStatus() == qo::audio::WaveformPreviewModel::Status::Ready;
            },
            600000.0);
    }

    const qo::audio::WaveformPreviewModel* findModel()
    {
        const auto& index = area.getArrangementIndex();
        const auto* clip = index.findAudioClip (clipIds.front());
        const auto* entry =
            clip == nullptr
                ? nullptr
                : area.getWaveformModels().resolve (*clip, index, engine.getArrangement().revision(),
                                                    {session.getSessionDirectory(), session.getProjectLocation()});
        return entry != nullptr ? area.getWaveformModels().findModel (*entry) : nullptr;
    }

    /** Runs the area's timer and the message loop (the worker's tiles arrive there) from a
        view change at `fromMs` until every visible tile is cached at full quality: the paint
        the settle asks for requests the visible tiles (and one neighbour each side, which are
        not waited for), and a paint after the last of them came asks for nothing. The wall time
        from `fromMs`, or -1 when that never happened within a minute. */
    double untilVisibleTilesCached (double fromMs)
    {
        auto paintedAtRest = false;
        const auto done = pumpUntil (
            [this, &paintedAtRest]
            {
                const auto now = wallMs();
                area.upkeepTick (now);

                if (! area.computeWaveformPaintState (now).requestTiles)
                    return false;

                if (paintedAtRest && area.getPendingWaveformTileCount() > 0)
                    return false;

                paint();

                if (! paintedAtRest)
                    visibleTilesAsked = static_cast<int> (area.getPendingWaveformTileCount());

                const auto complete = paintedAtRest && area.getPendingWaveformTileCount() == 0;
                paintedAtRest = true;
                return complete;
            },
            60000.0);
        return done ? wallMs() - fromMs : -1.0;
    }

    /** The view at rest at this zoom with bar 100 at the left, every visible tile rendered anew
        for it: the zoom step then finds the previous level cached and its own not. */
    bool restAt (int pixelsPerBar)
    {
        view.pixelsPerBar = pixelsPerBar;
        view.scrollX = firstBarInView * pixelsPerBar;
        area.notifyTimelineViewChanged();
        area.resetWaveformTiles();
        return untilVisibleTilesCached (wallMs()) >= 0.0;
    }

    int visibleAudioRows() const
    {
        return qo::desktop::countVisibleAudioRows (area.getRows(), area.getLanesViewport(), view.scrollY);
    }

    const juce::ScopedJuceInitialiser_GUI juceGui;
    qo::bench::BenchScratchFolder scratch{"qo-timeline-waveform-view"};
    qo::ui::ThemeSettings theme;
    qo::runtime::ProjectSession session{qo::domain::makeNewProjectWithEightGroups()};
    qo::audio::PadAuditionEngine engine{qo::audio::PadAuditionEngineOptions{0, 0}};
    qo::desktop::TimelineViewState view;
    qo::desktop::TimelineTrackArea area{theme, session, view};
    std::vector<std::uint64_t> clipIds;
    juce::Image image{juce::Image::ARGB, 1600, 1000, true, juce::SoftwareImageType()};
    int visibleTilesAsked = 0;
    std::string error;
};

/** Made once (the file and its model take long) and let go before the message thread. */
std::unique_ptr<SixteenLongClipsScene>& sixteenLongClips()
{
    static std::unique_ptr<SixteenLongClipsScene> scene;

    if (scene == nullptr)
        scene = std::make_unique<SixteenLongClipsScene>();

    return scene;
}

double median (std::vector<double> values)
{
    if (values.empty())
        return 0.0;

    std::sort (values.begin(), values.end());
    return values[values.size() / 2];
}
} // namespace

/** range(0): pixels per bar before the step; the step is the toolbar's zoom in (x 1.32). The
    iteration time is the wall time until every visible tile is cached. */
static void zoomStepThenVisibleTilesAtFullQuality (benchmark::State& state)
{
    auto& scene = *sixteenLongClips();

    if (! scene.error.empty())
    {
        state.SkipWithError (scene.error.c_str());
        return;
    }

    const auto pixelsPerBar = static_cast<int> (state.range (0));
    std::vector<double> paints;
    std::vector<double> settles;

    for (auto _ : state)
    {
        if (! scene.restAt (pixelsPerBar))
        {
            state.SkipWithError ("the view at rest never had its visible tiles");
            return;
        }

        const auto zoomed = wallMs();
        scene.area.zoomAroundCentre (1.32f);
        const auto paintStart = wallMs();
        scene.paint();
        paints.push_back (wallMs() - paintStart);
        const auto settled = scene.untilVisibleTilesCached (zoomed);

        if (settled < 0.0)
        {
            state.SkipWithError ("the visible tiles of the new zoom were never all cached");
            return;
        }

        settles.push_back (settled);
        state.SetIterationTime (settled / 1000.0);
    }

    state.counters["msNextPaint"] = median (paints);
    state.counters["msNextPaintMax"] = paints.empty() ? 0.0 : *std::max_element (paints.begin(), paints.end());
    state.counters["msUntilVisibleTilesCached"] = median (settles);
    state.counters["msUntilVisibleTilesCachedMax"] =
        settles.empty() ? 0.0 : *std::max_element (settles.begin(), settles.end());
    state.counters["pixelsPerBarAfter"] = scene.view.pixelsPerBar;
    state.counters["visibleAudioRows"] = scene.visibleAudioRows();
    state.counters["visibleTiles"] = scene.visibleTilesAsked;
}
BENCHMARK (zoomStepThenVisibleTilesAtFullQuality)
    ->Arg (24)
    ->Arg (88)
    ->Arg (4000)
    ->Iterations (8)
    ->UseManualTime()
    ->Unit (benchmark::kMillisecond);

int main (int argc, char** argv)
{
    // Importing the take writes into the session's folder: a private home keeps it from the
    // user's caches, and goes at exit.
    qo::test::installTemporaryHome();
    juce::MessageManager::getInstance();
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    sixteenLongClips().reset();
    juce::MessageManager::deleteInstance();
    return 0;
}
