// The POOL page repaints while lists scroll and items are dragged; this measures one paint of a
// 1280 x 400 page in the software renderer with 8 groups of 64 patterns of 512 events and 99
// listed sequences, and the same page with 8 patterns per group. Goals: under 16 ms per paint
// ("msPerPaint") and the large store within 1.5 x of the small one.
#include "audio/engine/PadAuditionEngine.h"
#include "desktop/pool/DesktopPoolWorkspace.h"
#include "domain/ProjectFactory.h"
#include "runtime/ProjectSession.h"
#include "ui/theme/ThemeSettings.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>

namespace
{
/** 512 events: 16 pads x 32 sixteenths over the pattern's 2 bars. */
void fillPattern (qo::sequencer::SequencerPatternEngine& patterns, std::uint64_t id, int group)
{
    qo::sequencer::PhraseEventSettings settings;
    settings.lengthTicks = 12;

    for (int pad = 0; pad < 16; ++pad)
        for (int step = 0; step < 32; ++step)
            patterns.addEvent (id, group * 16 + pad, step * 24, settings);
}

void fillStores (qo::audio::PadAuditionEngine& engine, int patternsPerGroup)
{
    auto& patterns = engine.getPatternEngine();
    auto& sequences = engine.getSequenceEngine();
    patterns.clearPatterns();
    sequences.clearSequences();

    for (int group = 0; group < 8; ++group)
        for (int i = 0; i < patternsPerGroup; ++i)
            fillPattern (patterns, patterns.createPattern (group, ""), group);

    // Every sequence named and holding one pattern per group, so all 99 are listed.
    for (int n = 1; n <= 99; ++n)
    {
        const auto number = sequences.createSequence ("SONG PART " + std::to_string (n));

        for (int group = 0; group < 8; ++group)
            sequences.addPatternSlot (patterns, number, group,
                                      patterns.patternIdInGroupAt (group, n % patternsPerGroup), 0);
    }
}
} // namespace

static void paintPoolPage (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juceGui;
    qo::ui::ThemeSettings theme;
    qo::runtime::ProjectSession session (qo::domain::makeNewProjectWithEightGroups());
    qo::audio::PadAuditionEngine engine (qo::audio::PadAuditionEngineOptions{0, 0});
    fillStores (engine, static_cast<int> (state.range (0)));

    qo::desktop::DesktopPoolWorkspace page (theme, session);
    page.setBounds (0, 0, 1280, 400);
    page.setAuditionEngine (&engine);

    if (page.getSequenceRows().size() != 99u)
    {
        state.SkipWithError ("the sequences are not all listed");
        return;
    }

    juce::Image image (juce::Image::ARGB, 1280, 400, true, juce::SoftwareImageType());
    const auto start = std::chrono::steady_clock::now();

    for (auto _ : state)
    {
        juce::Graphics g (image);
        page.paint (g);
    }

    const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;

    if (state.iterations() > 0)
        state.counters["msPerPaint"] = elapsed.count() / static_cast<double> (state.iterations());
}
BENCHMARK (paintPoolPage)->ArgName ("patternsPerGroup")->Arg (8)->Arg (64)->Unit (benchmark::kMillisecond);
