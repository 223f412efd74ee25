// The piano roll takes the owner's note list after every model change and
// repaints while the user scrolls, zooms and drags. With 8,192 notes over 64
// bars this measures:
//   - `setNotes` of an unchanged list: under 1 ms ("msPerCall"), and no repaint ("repaints" 0);
//   - one full paint of a 1200 x 500 roll in the software renderer at FIT: under 16 ms
//     ("msPerPaint"), and a small fraction of that at zoom 4.
#include "ui/sequencer/PianoRollComponent.h"
#include "ui/theme/ThemeSettings.h"

#include "tests/support/RepaintRecorder.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <vector>

namespace
{

using qo::ui::sequencer::PianoRollComponent;
using qo::ui::sequencer::PianoRollNote;

constexpr std::int64_t bars = 64;
constexpr std::int64_t ticksPerBar = 384;

// 8 notes on each of the 1,024 sixteenths, 24 to 96 ticks long, over the 25 keys the
// centred roll shows at this height, so at FIT every note is drawn.
std::vector<PianoRollNote> denseNotes()
{
    std::vector<PianoRollNote> notes;
    std::uint64_t id = 1;

    for (std::int64_t step = 0; step < bars * 16; ++step)
        for (int voice = 0; voice < 8; ++voice)
        {
            PianoRollNote note;
            note.id = id++;
            note.startTick = step * 24;
            note.lengthTicks = 24 * (1 + (step + voice) % 4);
            note.key = 52 + static_cast<int> ((step * 5 + voice * 3) % 25);
            note.velocity = 40 + static_cast<int> ((step + voice * 11) % 80);
            notes.push_back (note);
        }

    return notes;
}

void showNotes (PianoRollComponent& roll, const std::vector<PianoRollNote>& notes)
{
    roll.setBounds (0, 0, 1200, 500);
    roll.setVisible (true);
    roll.setTimeline (bars * ticksPerBar, 24, ticksPerBar);
    roll.setNotes (notes);
}

} // namespace

static void setUnchangedNotes (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juceGui;
    qo::ui::ThemeSettings theme;
    PianoRollComponent roll (theme);
    const auto notes = denseNotes();
    showNotes (roll, notes);
    auto& repaints = qo::test::RepaintRecorder::installOn (roll);
    const auto start = std::chrono::steady_clock::now();

    for (auto _ : state)
        roll.setNotes (notes);

    const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;

    if (state.iterations() > 0)
        state.counters["msPerCall"] = elapsed.count() / static_cast<double> (state.iterations());

    state.counters["repaints"] = static_cast<double> (repaints.areas.size());
}
BENCHMARK (setUnchangedNotes)->Unit (benchmark::kMillisecond);

// Argument: 0 paints at FIT, 4 at zoom 4 (a quarter bar across the grid).
static void paintRoll (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juceGui;
    qo::ui::ThemeSettings theme;
    PianoRollComponent roll (theme);
    showNotes (roll, denseNotes());

    while (roll.getZoom() != static_cast<double> (state.range (0)))
        roll.cycleZoom();

    juce::Image image (juce::Image::ARGB, 1200, 500, true, juce::SoftwareImageType());
    const auto start = std::chrono::steady_clock::now();

    for (auto _ : state)
    {
        juce::Graphics g (image);
        roll.paint (g);
    }

    const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;

    if (state.iterations() > 0)
        state.counters["msPerPaint"] = elapsed.count() / static_cast<double> (state.iterations());
}
BENCHMARK (paintRoll)->Arg (0)->Arg (4)->Unit (benchmark::kMillisecond);
