// The event extraction asks these rules for every event of every block on the
// audio thread; this measures what one call costs.
#include "sequencer/PatternGeometry.h"
#include "sequencer/TickRules.h"

#include <benchmark/benchmark.h>

using namespace qo::sequencer;

static void geometryOfEveryPatternShape (benchmark::State& state)
{
    const int signatures[][2] = {{3, 4}, {4, 4}, {5, 4}, {6, 8}, {7, 8}};
    for (auto _ : state)
        for (const auto& sig : signatures)
            for (int bars = 1; bars <= maxPatternBars; ++bars)
                for (int timing = 0; timing <= 8; ++timing)
                    benchmark::DoNotOptimize (PatternGeometry (bars, sig[0], sig[1], timing));
    state.SetItemsProcessed (state.iterations() * 5 * maxPatternBars * 9);
}
BENCHMARK (geometryOfEveryPatternShape);

static void padAddressRoundTrip (benchmark::State& state)
{
    for (auto _ : state)
        for (int index = 0; index < padCount; ++index)
            benchmark::DoNotOptimize (globalPadIndexFromPadAddress (padAddressFromGlobalPadIndex (index)));
    state.SetItemsProcessed (state.iterations() * padCount);
}
BENCHMARK (padAddressRoundTrip);
