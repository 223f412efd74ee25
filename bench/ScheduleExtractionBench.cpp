// Event extraction of one rendered block from a published one-bar pattern at
// 120 BPM and 48 kHz, as a share of the time the block lasts
// ("percentOfDeadline"), with the events it delivered ("eventsPerBlock"):
// a typical pattern (10 notes per 1/16 step, ~20 events per block) and a
// dense one (300 notes per step, ~600 events per block, past the 512 the
// output holds). "Plain" reads a schedule without probability, humanize or
// latency compensation on 512-sample blocks; "humanized" turns all three on
// and uses 4096-sample render-ahead blocks so the moved steps stay inside.
#include "audio/playback/ScheduleEventExtraction.h"

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>

using namespace qo::audio;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr double bpm = 120.0;
constexpr double ticksPerSample = bpm * 96.0 / 60.0 / sampleRate;
constexpr std::int64_t barTicks = 384;
constexpr std::int64_t stepTicks = 24;
constexpr int stepCount = 16;

/** Every 1/16 step holds `notesPerStep` one-tick notes on changing pads. */
std::unique_ptr<PlaybackSchedule> denseBar (int notesPerStep, bool humanized)
{
    auto schedule = std::make_unique<PlaybackSchedule>();
    schedule->resetHeader();
    schedule->sourceId = 1;
    schedule->key = 1;
    schedule->lengthTicks = barTicks;
    schedule->loopLengthTicks = barTicks;

    if (humanized)
    {
        schedule->humanizePercent = 50;
        schedule->humanizeWindowTicks = 4;

        for (int pad = 0; pad < 128; pad += 8)
            schedule->padLatencyMs[static_cast<std::size_t> (pad)] = 10;

        schedule->maxPadLatencyMs = 10;
    }

    std::uint64_t nextId = 1;

    for (int step = 0; step < stepCount; ++step)
    {
        for (const bool isNoteOn : {true, false})
        {
            for (int note = 0; note < notesPerStep; ++note)
            {
                ScheduleRecord record;
                record.noteStartTick = step * stepTicks;
                record.tick = record.noteStartTick + (isNoteOn ? 0 : 1);
                record.stepIndex = step;
                record.eventId = nextId + static_cast<std::uint64_t> (note);
                record.pad = static_cast<std::uint8_t> (note % 128);
                record.probabilityPercent = humanized && note % 4 == 0 ? 25 : 0;
                record.velocity = 100;
                record.isNoteOn = isNoteOn;

                const auto index = schedule->recordCount++;
                schedule->records[static_cast<std::size_t> (index)] = record;
                schedule->sortedIndex[static_cast<std::size_t> (index)] = index;
            }
        }

        nextId += static_cast<std::uint64_t> (notesPerStep);
    }

    schedule->sortedCount = schedule->recordCount;
    schedule->maxTick = (stepCount - 1) * stepTicks + 1;
    return schedule;
}

/** Cycles through blocks centred on each step of pass after pass. */
void extractBlocks (benchmark::State& state, bool humanized)
{
    const auto notesPerStep = static_cast<int> (state.range (0));
    const auto blockSamples = static_cast<int> (state.range (1));

    auto buffer = std::make_unique<ScheduleTripleBuffer>();
    buffer->publish (*denseBar (notesPerStep, humanized));

    std::array<ScheduledEvent, maxBlockEvents> out{};
    const auto blockTicks = blockSamples * ticksPerSample;
    std::int64_t block = 0;
    std::int64_t events = 0;
    double busySeconds = 0.0;

    for (auto _ : state)
    {
        const auto stepStart = (block / stepCount) * barTicks + (block % stepCount) * stepTicks;

        BlockTiming timing;
        timing.playing = true;
        timing.startTicks = static_cast<double> (stepStart) - 0.5 * blockTicks + 0.5;
        timing.endTicks = timing.startTicks + blockTicks;
        timing.ticksPerSample = ticksPerSample;
        timing.bpm = bpm;
        timing.numSamples = blockSamples;

        const auto start = std::chrono::steady_clock::now();
        const auto result = extractBlockEvents (*buffer, timing, out.data(), maxBlockEvents);
        busySeconds += std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();

        benchmark::DoNotOptimize (out.data());
        events += result.eventCount;
        ++block;
    }

    const auto blocks = static_cast<double> (state.iterations());
    const auto audioSeconds = blocks * blockSamples / sampleRate;
    state.counters["percentOfDeadline"] = audioSeconds > 0.0 ? 100.0 * busySeconds / audioSeconds : 0.0;
    state.counters["eventsPerBlock"] = blocks > 0.0 ? static_cast<double> (events) / blocks : 0.0;
}
} // namespace

static void plainBlockExtraction (benchmark::State& state)
{
    extractBlocks (state, false);
}
BENCHMARK (plainBlockExtraction)->Args ({10, 512})->Args ({300, 512});

static void humanizedBlockExtraction (benchmark::State& state)
{
    extractBlocks (state, true);
}
BENCHMARK (humanizedBlockExtraction)->Args ({10, 4096})->Args ({300, 4096});
