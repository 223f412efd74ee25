// A move of every pad clip of a big song on the SONG page: the dense song of
// bench/SongFixtures.h (4,096 pad clips of group A), the track area 1600 x 1000 with group A
// expanded, every pad clip selected, the controller's undo machinery behind the area's edit
// callbacks. Measured: each move update of a drag with the repaint it asks for, beside a still
// paint; the release's arrangement part (one batch move of 4,096 clips; the single moves one
// after the other for comparison); the whole release (arrangement, stored state, schedule,
// undo step, index); one commitSequencerEdit of the song.
// Goals: an update with its repaint under 8 ms and within 1.5 x a still paint ("ratio"); the
// batch move under 10 ms; the whole release under 3 x one commitSequencerEdit.
#include "bench/MessageThreadBenchmarkMain.h"
#include "bench/SongFixtures.h"
#include "desktop/timeline/trackarea/TimelineTrackArea.h"
#include "desktop/undo/DesktopEditTransactions.h"
#include "desktop/undo/DesktopUndoHistory.h"
#include "desktop/undo/UndoSnapshotRegistry.h"
#include "domain/ProjectFactory.h"
#include "runtime/ProjectSession.h"
#include "tests/support/UiEvents.h"
#include "ui/theme/ThemeSettings.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>

namespace
{
using Clock = std::chrono::steady_clock;
using Item = qo::desktop::SelectedTimelineItem;
constexpr int placements = 128; // x 32 pad clips = 4,096
constexpr float barPixels = 88.0f;

double millisecondsSince (Clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
}

/** The song in the session, the track area over it with every pad clip selected, and the
    controller's edit transactions and undo history behind the area's edit callbacks. */
struct MoveScene
{
    MoveScene()
    {
        session.commitSequencerEdit (*engine, false);
        view.barCount = placements * 8 + 64; // room for a bar to the right
        area.setBounds (0, 0, 1600, 1000);
        area.setVisible (true);
        area.setAuditionEngine (engine.get());
        area.setGroupExpanded (1, true);
        view.scrollX = 40 * view.pixelsPerBar; // from bar 40
        area.updateScrollLimits();
        area.onBeginSequencerEdit = [this] (const juce::String& name) { transactions.beginSequencerEdit (name); };
        area.onCommitSequencerEdit = [this] { transactions.commitSequencerEdit(); };

        std::vector<Item> items;

        for (const auto& clip : engine->getArrangement().padClips())
            items.push_back (
                Item::makePadClip (clip.sequenceBlockId, clip.sourcePatternId, clip.timelineStartTick, clip.clipId));

        area.selectItems (items);
        paint();
    }

    std::size_t padClipCount() const { return engine->getArrangement().padClips().size(); }

    /** The centre of a selected pad clip in view, where a press starts the move. */
    juce::Point<float> pressPoint() const
    {
        for (const auto& item : area.getSelection().getItems())
            if (const auto bounds = area.getItemBounds (item);
                bounds.has_value() && bounds->getX() > 400 && bounds->getRight() < 1200 && bounds->getY() > 100)
                return bounds->getCentre().toFloat();

        return {};
    }

    void paint()
    {
        juce::Graphics g (image);
        area.paintEntireComponent (g, false);
    }

    const juce::ScopedJuceInitialiser_GUI juceGui;
    qo::ui::ThemeSettings theme;
    qo::runtime::ProjectSession session{qo::domain::makeNewProjectWithEightGroups()};
    std::unique_ptr<qo::audio::PadAuditionEngine> engine = qo::bench::engineWithDenseSong (placements);
    qo::desktop::DesktopUndoHistory history;
    std::shared_ptr<qo::desktop::UndoSnapshotRegistry> registry = std::make_shared<qo::desktop::UndoSnapshotRegistry>();
    qo::desktop::DesktopEditTransactions transactions{session, *engine, history, registry};
    qo::desktop::TimelineViewState view;
    qo::desktop::TimelineTrackArea area{theme, session, view};
    juce::Image image{juce::Image::ARGB, 1600, 1000, true, juce::SoftwareImageType()};
};

bool checkScene (benchmark::State& state, const MoveScene& scene, juce::Point<float> press)
{
    if (scene.padClipCount() != placements * qo::bench::padClipsPerPlacement ||
        scene.area.getSelection().getItems().size() != scene.padClipCount())
    {
        state.SkipWithError ("the song does not hold 4,096 selected pad clips");
        return false;
    }

    if (press.isOrigin())
    {
        state.SkipWithError ("no selected pad clip in view");
        return false;
    }

    return true;
}
} // namespace

/** Each iteration one drag step (one bar on or back, so the preview changes every time) and a
    paint of the whole area; a still paint of the same area beside it. */
static void moveUpdateWithRepaint (benchmark::State& state)
{
    MoveScene scene;
    const auto press = scene.pressPoint();

    if (! checkScene (state, scene, press))
        return;

    auto still = 0.0;

    for (int i = 0; i < 10; ++i)
    {
        const auto start = Clock::now();
        scene.paint();
        still += millisecondsSince (start);
    }

    still /= 10.0;
    qo::test::pressAt (scene.area, press);
    // The first drag event starts the move (its entries are made once, not timed).
    qo::test::dragAt (scene.area, press, press + juce::Point<float> (barPixels * 2, 0.0f));
    auto step = 0;
    auto total = 0.0;

    for (auto _ : state)
    {
        const auto start = Clock::now();
        qo::test::dragAt (scene.area, press, press + juce::Point<float> (barPixels * (1 + step++ % 2), 0.0f));
        scene.paint();
        const auto elapsed = millisecondsSince (start);
        total += elapsed;
        state.SetIterationTime (elapsed / 1000.0);
    }

    if (! scene.area.getMoveState().active || scene.area.getMoveState().entries.size() != scene.padClipCount())
        state.SkipWithError ("the drag did not move every pad clip");

    qo::test::releaseAt (scene.area, press, juce::ModifierKeys::leftButtonModifier, press);
    const auto perUpdate = total / static_cast<double> (state.iterations());
    state.counters["msPerUpdate"] = perUpdate;
    state.counters["msStillPaint"] = still;
    state.counters["ratio"] = perUpdate / still;
}
BENCHMARK (moveUpdateWithRepaint)->UseManualTime()->Unit (benchmark::kMillisecond);

/** The arrangement part of the release: 4,096 pad clips a bar on, then back, as one batch. */
static void batchMoveOfEveryPadClip (benchmark::State& state)
{
    auto engine = qo::bench::engineWithDenseSong (placements);
    auto& arrangement = engine->getArrangement();
    auto direction = 1;

    for (auto _ : state)
    {
        state.PauseTiming();
        std::vector<qo::sequencer::ArrangementItemMove> moves;
        moves.reserve (arrangement.padClips().size());

        for (const auto& clip : arrangement.padClips())
            moves.push_back ({qo::sequencer::ArrangementItemMove::Kind::padClip, clip.clipId,
                              clip.timelineStartTick + direction * qo::sequencer::ticksPerFourFourBar});

        direction = -direction;
        state.ResumeTiming();

        if (arrangement.moveItems (moves) != static_cast<int> (moves.size()))
            state.SkipWithError ("a move was refused");
    }
}
BENCHMARK (batchMoveOfEveryPadClip)->Unit (benchmark::kMillisecond);

/** For comparison: the same as single moves, each sorting every list. */
static void singleMovesOfEveryPadClip (benchmark::State& state)
{
    auto engine = qo::bench::engineWithDenseSong (placements);
    auto& arrangement = engine->getArrangement();
    auto direction = 1;

    for (auto _ : state)
    {
        std::vector<std::pair<std::uint64_t, qo::sequencer::Tick>> moves;

        for (const auto& clip : arrangement.padClips())
            moves.emplace_back (clip.clipId, clip.timelineStartTick + direction * qo::sequencer::ticksPerFourFourBar);

        direction = -direction;

        for (const auto& [clipId, start] : moves)
            arrangement.movePadClip (clipId, start);
    }
}
BENCHMARK (singleMovesOfEveryPadClip)->Unit (benchmark::kMillisecond)->Iterations (2);

/** The whole release: a press and a one-bar drag (not timed), then the release with its stored
    state, schedule and undo step, and the index rebuilt for the next paint. */
static void releaseOfEveryPadClip (benchmark::State& state)
{
    MoveScene scene;
    const auto press = scene.pressPoint();

    if (! checkScene (state, scene, press))
        return;

    auto direction = 1.0f;
    const auto steps = scene.history.getUndoStepNames().size();

    for (auto _ : state)
    {
        qo::test::pressAt (scene.area, press);
        const auto to = press + juce::Point<float> (direction * barPixels, 0.0f);
        qo::test::dragAt (scene.area, press, to);
        direction = -direction;

        const auto start = Clock::now();
        qo::test::releaseAt (scene.area, to, juce::ModifierKeys::leftButtonModifier, press);
        benchmark::DoNotOptimize (scene.area.getArrangementIndex().getEntries().size());
        state.SetIterationTime (millisecondsSince (start) / 1000.0);
    }

    if (scene.history.getUndoStepNames().size() != steps + static_cast<std::size_t> (state.iterations()))
        state.SkipWithError ("a release did not make one undo step");
}
BENCHMARK (releaseOfEveryPadClip)->UseManualTime()->Unit (benchmark::kMillisecond);

/** The reference of the release: one commitSequencerEdit of the song, each after a change. */
static void commitSequencerEditOfTheSong (benchmark::State& state)
{
    MoveScene scene;
    auto& arrangement = scene.engine->getArrangement();
    const auto clip = arrangement.padClips().back().clipId;
    auto start = arrangement.padClips().back().timelineStartTick;

    for (auto _ : state)
    {
        state.PauseTiming();
        start += 1;
        arrangement.movePadClip (clip, start);
        state.ResumeTiming();
        scene.session.commitSequencerEdit (*scene.engine, false);
    }
}
BENCHMARK (commitSequencerEditOfTheSong)->Unit (benchmark::kMillisecond);

int main (int argc, char** argv)
{
    return qo::bench::runOnMessageThread (argc, argv);
}
