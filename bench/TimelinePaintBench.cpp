// The SONG page's track area repaints on every zoom, scroll and playhead frame. This measures,
// in the software renderer into a kept 1600 x 1000 image, a full paint of a dense song (4,096
// pad clips of group A from bench/SongFixtures.h, the group collapsed and expanded, and 256
// audio clips on 16 tracks) at 24, 88 and 1,000 pixels per bar, the repaint of a 40 px
// playhead strip, and a rebuild of the arrangement index. Goals: a full paint under 6 ms at
// 88 and 1,000 px a bar, under 10 ms at 24 ("msPerPaint"); a strip under 0.5 ms; an index
// rebuild under 3 ms; no index rebuild during the paints ("indexBuilds" 0). The track list's
// meter overlay over 64 track rows repaints under 0.5 ms ("msPerPaint" of paintMeterOverlay).
#include "bench/MessageThreadBenchmarkMain.h"
#include "bench/SongFixtures.h"
#include "desktop/timeline/trackarea/TimelineTrackArea.h"
#include "domain/ProjectFactory.h"
#include "runtime/ProjectSession.h"
#include "ui/theme/ThemeSettings.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>

namespace
{
constexpr int placements = 128; // x 32 pad clips = 4,096
constexpr int audioTracks = 16;
constexpr int clipsPerTrack = 16;

/** The song with its tracks, and a track area over it in a kept image. */
struct TimelineScene
{
    explicit TimelineScene (bool expanded)
    {
        for (int track = 0; track < audioTracks; ++track)
        {
            std::uint64_t trackId = 0;
            session.appendAudioTrack (*engine, trackId, qo::domain::AudioTrackChannelMode::stereo);
            const auto* lane = findLane (trackId);

            for (int clip = 0; clip < clipsPerTrack; ++clip)
            {
                const auto assetId = static_cast<std::uint64_t> (track * clipsPerTrack + clip + 1);
                qo::sequencer::ArrangementAudioAsset asset;
                asset.audioAssetId = assetId;
                asset.sourceLengthSamples = 48000 * 4;
                asset.sourceSampleRate = 48000.0;
                asset.numChannels = 2;
                asset.asset.assetId = "bench-" + std::to_string (assetId);
                asset.asset.packageRelativeAssetPath = "assets/bench-" + std::to_string (assetId) + ".wav";
                asset.asset.displayName = "TAKE " + std::to_string (assetId);
                engine->getArrangement().addAudioAsset (asset);
                // Two bars each, one every four bars, every track a little later than the last.
                engine->getArrangement().addAudioClip (lane->audioLaneId, assetId,
                                                       (clip * 4 + track % 4) * qo::sequencer::ticksPerFourFourBar,
                                                       2 * qo::sequencer::ticksPerFourFourBar, 0, 48000 * 4);
            }
        }

        session.commitSequencerEdit (*engine, false);
        area.setBounds (0, 0, 1600, 1000);
        area.setVisible (true);
        area.setAuditionEngine (engine.get());
        area.setGroupExpanded (1, expanded);
    }

    const qo::sequencer::AudioLane* findLane (std::uint64_t trackId) const
    {
        const auto& arrangement = engine->getArrangement();

        for (int i = 0; i < arrangement.audioLaneCount(); ++i)
            if (const auto* lane = arrangement.audioLaneAt (i); lane->outputRouteId == trackId)
                return lane;

        return nullptr;
    }

    void paint (juce::Rectangle<int> region)
    {
        juce::Graphics g (image);
        g.reduceClipRegion (region);
        area.paint (g);
    }

    const juce::ScopedJuceInitialiser_GUI juceGui;
    qo::ui::ThemeSettings theme;
    qo::runtime::ProjectSession session{qo::domain::makeNewProjectWithEightGroups()};
    std::unique_ptr<qo::audio::PadAuditionEngine> engine = qo::bench::engineWithDenseSong (placements);
    qo::desktop::TimelineViewState view;
    qo::desktop::TimelineTrackArea area{theme, session, view};
    juce::Image image{juce::Image::ARGB, 1600, 1000, true, juce::SoftwareImageType()};
};

void reportPaints (benchmark::State& state, std::chrono::steady_clock::time_point start, int builds)
{
    const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
    state.counters["msPerPaint"] = elapsed.count() / static_cast<double> (state.iterations());
    state.counters["indexBuilds"] = builds;

    if (builds != 0)
        state.SkipWithError ("a paint of an unchanged song rebuilt the index");
}
} // namespace

/** range(0): pixels per bar; range(1): 1 with group A expanded. */
static void paintTrackArea (benchmark::State& state)
{
    TimelineScene scene (state.range (1) != 0);
    scene.view.pixelsPerBar = static_cast<int> (state.range (0));
    scene.view.scrollX = 40 * static_cast<int> (state.range (0)); // from bar 40
    scene.area.updateScrollLimits();

    if (scene.area.getArrangementIndex().getPadClips().size() != placements * qo::bench::padClipsPerPlacement)
    {
        state.SkipWithError ("the song does not hold 4,096 pad clips");
        return;
    }

    scene.paint (scene.image.getBounds());
    const auto builds = scene.area.getIndexBuildCount();
    const auto start = std::chrono::steady_clock::now();

    for (auto _ : state)
        scene.paint (scene.image.getBounds());

    reportPaints (state, start, scene.area.getIndexBuildCount() - builds);
}
BENCHMARK (paintTrackArea)->ArgsProduct ({{24, 88, 1000}, {0, 1}})->Unit (benchmark::kMillisecond);

static void paintPlayheadStrip (benchmark::State& state)
{
    TimelineScene scene (true);
    scene.view.scrollX = 40 * scene.view.pixelsPerBar;
    scene.paint (scene.image.getBounds());
    const auto builds = scene.area.getIndexBuildCount();
    const juce::Rectangle<int> strip (800, 0, 40, 1000);
    const auto start = std::chrono::steady_clock::now();

    for (auto _ : state)
        scene.paint (strip);

    reportPaints (state, start, scene.area.getIndexBuildCount() - builds);
}
BENCHMARK (paintPlayheadStrip)->Unit (benchmark::kMillisecond);

static void paintMeterOverlay (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juceGui;
    qo::ui::ThemeSettings theme;
    qo::runtime::ProjectSession session{qo::domain::makeNewProjectWithEightGroups()};
    auto engine = qo::bench::engineWithDenseSong (0);
    qo::desktop::TimelineViewState view;
    qo::desktop::TimelineTrackArea area{theme, session, view};

    for (int track = 0; track < 64; ++track)
    {
        std::uint64_t trackId = 0;
        session.appendAudioTrack (*engine, trackId,
                                  track % 2 == 0 ? qo::domain::AudioTrackChannelMode::stereo
                                                 : qo::domain::AudioTrackChannelMode::mono);
    }

    area.setBounds (0, 0, 1600, 64 * 44 + 60);
    area.setAuditionEngine (engine.get());
    const auto overlay = area.getSidebarMeterOverlay().getLocalBounds();
    juce::Image image (juce::Image::ARGB, std::max (1, overlay.getWidth()), std::max (1, overlay.getHeight()), true,
                       juce::SoftwareImageType());

    if (area.getRows().size() != 64 || overlay.isEmpty())
    {
        state.SkipWithError ("the overlay does not cover 64 track rows");
        return;
    }

    const auto start = std::chrono::steady_clock::now();

    for (auto _ : state)
    {
        juce::Graphics g (image);
        area.paintSidebarMeters (g, overlay);
    }

    reportPaints (state, start, 0);
}
BENCHMARK (paintMeterOverlay)->Unit (benchmark::kMillisecond);

static void rebuildArrangementIndex (benchmark::State& state)
{
    TimelineScene scene (false);
    const auto start = std::chrono::steady_clock::now();

    for (auto _ : state)
    {
        scene.area.invalidateArrangementIndex();
        benchmark::DoNotOptimize (scene.area.getArrangementIndex().getEntries().size());
    }

    const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
    state.counters["msPerRebuild"] = elapsed.count() / static_cast<double> (state.iterations());
}
BENCHMARK (rebuildArrangementIndex)->Unit (benchmark::kMillisecond);

int main (int argc, char** argv)
{
    return qo::bench::runOnMessageThread (argc, argv);
}
