// The SONG page's clip drawers and automation lanes on a full song: in the software renderer
// into a kept 1600 x 1000 image, a full paint of the track area with all eight groups expanded
// (four pads each, every pad a 1-bar pattern of sixteen notes looped over 200 bars), 16
// instrument tracks each holding one 200-bar MIDI clip of 2,000 notes, and 8 audio tracks; then
// the same in automation mode, every one of the 64 rows showing a lane of 500 points. At 24,
// 88 and 4,000 pixels per bar. Goal: a median paint under 16 ms ("msPerPaint").
// Beside it, a repaint of the meter overlay (the meters' column at the right of the track list)
// over all 64 rows: the area made as tall as its rows for that, so every row's band and meter is
// drawn. The engine runs no audio here, so the meters read silence: a lit level adds one
// rectangle per bar. Goal: a median repaint under 0.5 ms ("msPerRepaint").
#include "audio/engine/PadAuditionEngine.h"
#include "bench/MessageThreadBenchmarkMain.h"
#include "desktop/timeline/trackarea/TimelineTrackArea.h"
#include "domain/ProjectFactory.h"
#include "runtime/ProjectSession.h"
#include "sequencer/SequencerArrangement.h"
#include "ui/theme/ThemeSettings.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace
{
constexpr int songBars = 200;
constexpr int instrumentTracks = 16;
constexpr int audioTracks = 8;
constexpr int notesPerClip = 2000;
constexpr int pointsPerLane = 500;
constexpr qo::sequencer::Tick bar = qo::sequencer::ticksPerFourFourBar;

qo::domain::AutomationLane laneOf (const std::string& parameterId, double low, double high)
{
    qo::domain::AutomationLane lane;
    lane.parameterId = parameterId;

    for (int i = 0; i < pointsPerLane; ++i)
        lane.points.push_back ({i * (songBars * 4.0) / pointsPerLane, i % 2 == 0 ? low : high});

    return lane;
}

struct ClipsScene
{
    ClipsScene()
    {
        auto& patterns = engine.getPatternEngine();

        for (int group = 0; group < 8; ++group)
        {
            const auto pattern = patterns.createPattern (group, "LOOP " + std::to_string (group + 1));

            for (int pad = 0; pad < 4; ++pad)
                for (int step = 0; step < 16; ++step)
                    patterns.addEvent (pattern, group * 16 + pad, step * 24, {});

            engine.addPatternToArrangement (pattern, 0, songBars * bar);
        }

        for (int track = 0; track < instrumentTracks; ++track)
        {
            std::uint64_t trackId = 0;
            session.addInstrumentTrack (engine, trackId);
            auto& arrangement = engine.getArrangement();
            const auto clip = arrangement.addMidiClip (trackId, 0, songBars * bar);

            for (int note = 0; note < notesPerClip; ++note)
                arrangement.addMidiNote (clip, note * (songBars * bar / notesPerClip), 24, 36 + (note * 7) % 48, 100);

            trackIds.push_back (trackId);
        }

        for (int track = 0; track < audioTracks; ++track)
        {
            std::uint64_t trackId = 0;
            session.appendAudioTrack (engine, trackId, qo::domain::AudioTrackChannelMode::stereo);
            trackIds.push_back (trackId);
        }

        session.commitSequencerEdit (engine, false);

        // A level lane on every group and track, a pan lane on every pad: one per row.
        for (std::uint16_t group = 1; group <= 8; ++group)
        {
            session.setGroupAutomationLane (group, laneOf ("mix.levelDecibels", -30.0, 6.0));

            for (std::uint16_t pad = 1; pad <= 4; ++pad)
                session.setPadTrackAutomationLane (qo::domain::PadTrackId::fromGroupAndPad (group, pad),
                                                   laneOf ("mix.pan", -1.0, 1.0));
        }

        for (const auto trackId : trackIds)
            session.setAudioTrackAutomationLane (trackId, laneOf ("mix.levelDecibels", -60.0, 0.0));

        area.setBounds (0, 0, 1600, 1000);
        area.setVisible (true);
        area.setAuditionEngine (&engine);

        for (std::uint16_t group = 1; group <= 8; ++group)
            area.setGroupExpanded (group, true);
    }

    void paint()
    {
        juce::Graphics g (image);
        area.paint (g);
    }

    int rowsWithLanes() const
    {
        return static_cast<int> (std::count_if (area.getRows().begin(), area.getRows().end(),
                                                [this] (const auto& row)
                                                { return area.automationLaneForRow (row) != nullptr; }));
    }

    const juce::ScopedJuceInitialiser_GUI juceGui;
    qo::ui::ThemeSettings theme;
    qo::runtime::ProjectSession session{qo::domain::makeNewProjectWithEightGroups()};
    qo::audio::PadAuditionEngine engine{qo::audio::PadAuditionEngineOptions{0, 0}};
    qo::desktop::TimelineViewState view;
    qo::desktop::TimelineTrackArea area{theme, session, view};
    std::vector<std::uint64_t> trackIds;
    juce::Image image{juce::Image::ARGB, 1600, 1000, true, juce::SoftwareImageType()};
};
} // namespace

/** range(0): pixels per bar; range(1): 1 in automation mode. */
static void paintClipsAndLanes (benchmark::State& state)
{
    ClipsScene scene;
    scene.view.pixelsPerBar = static_cast<int> (state.range (0));
    scene.view.scrollX = 40 * static_cast<int> (state.range (0)); // from bar 40
    scene.area.setAutomationMode (state.range (1) != 0);
    scene.area.updateScrollLimits();

    if (scene.area.getRows().size() != 64u || scene.rowsWithLanes() != 64)
    {
        const auto found =
            "the song does not have 64 rows with lanes: " + std::to_string (scene.area.getRows().size()) + " rows, " +
            std::to_string (scene.rowsWithLanes()) + " with lanes";
        state.SkipWithError (found.c_str());
        return;
    }

    scene.paint();
    std::vector<double> times;

    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        scene.paint();
        times.push_back (std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count());
    }

    std::sort (times.begin(), times.end());
    state.counters["msPerPaint"] = times.empty() ? 0.0 : times[times.size() / 2];
}
BENCHMARK (paintClipsAndLanes)->ArgsProduct ({{24, 88, 4000}, {0, 1}})->Unit (benchmark::kMillisecond);

/** The meter overlay's repaint over the 64 rows, as its 30 Hz poll asks for it. */
static void repaintMeterOverlayOf64Rows (benchmark::State& state)
{
    ClipsScene scene;
    scene.area.setBounds (0, 0, 1600, scene.area.contentHeight() + 200);
    auto& overlay = scene.area.getSidebarMeterOverlay();
    auto rowsHeight = 0;

    for (const auto& row : scene.area.getRows())
        rowsHeight += row.height;

    if (scene.area.getRows().size() != 64u || ! overlay.isVisible() || overlay.getHeight() < rowsHeight)
    {
        state.SkipWithError ("the meter overlay does not show 64 rows");
        return;
    }

    juce::Image image (juce::Image::ARGB, overlay.getWidth(), overlay.getHeight(), true, juce::SoftwareImageType());
    std::vector<double> times;

    for (auto _ : state)
    {
        scene.area.pollMeters();
        const auto start = std::chrono::steady_clock::now();
        juce::Graphics g (image);
        overlay.paintEntireComponent (g, false);
        times.push_back (std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count());
    }

    std::sort (times.begin(), times.end());
    state.counters["msPerRepaint"] = times.empty() ? 0.0 : times[times.size() / 2];
    state.counters["overlayHeight"] = overlay.getHeight();
}
BENCHMARK (repaintMeterOverlayOf64Rows)->Unit (benchmark::kMicrosecond);

int main (int argc, char** argv)
{
    return qo::bench::runOnMessageThread (argc, argv);
}
