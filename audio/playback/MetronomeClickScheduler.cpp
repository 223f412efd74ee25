/*
 * Turns the tick range of one block into metronome clicks. The range is converted to whole step
 * numbers on a grid set by the division, each step is ranked by its place in the quarter and the
 * bar, and its level, pitch and length go to the click voices with a sample offset. Nothing is
 * remembered between calls, so the position comes from the block's timing alone.
 */
#include "audio/playback/MetronomeClickScheduler.h"

#include "audio/playback/ClickVoiceBank.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace qo::audio
{

namespace
{
    struct ClickSound
    {
        float frequencyHz;
        float durationSeconds;
    };

    constexpr ClickSound barClick{1760.0f, 0.05f};
    constexpr ClickSound quarterClick{1320.0f, 0.035f};
    constexpr ClickSound eighthClick{1120.0f, 0.03f};
    constexpr ClickSound sixteenthClick{990.0f, 0.026f};

    std::int64_t clicksPerQuarter (std::uint8_t division) noexcept
    {
        if (division == 16)
            return 4;

        if (division == 8)
            return 2;

        return 1;
    }
} // namespace

void scheduleMetronomeClicks (const BlockTiming& timing, bool enabled, const MetronomeSettings& settings,
                              int signatureNumerator, double sampleRate, ClickVoiceBank& clicks) noexcept
{
    // Written as a negated comparison so that a NaN tempo step is rejected too. Non-finite ticks
    // must stop here because the casts to 64-bit integers below would be undefined for them.
    if (! enabled || ! timing.playing || timing.numSamples < 1 || ! (timing.ticksPerSample > 0.0) ||
        ! std::isfinite (timing.startTicks) || ! std::isfinite (timing.endTicks))
        return;

    const auto perQuarter = clicksPerQuarter (settings.division);
    const auto stepTicks = static_cast<double> (sequencer::ticksPerQuarterNote / perQuarter);
    // At least 1, since the bar test takes a remainder by this value.
    const auto quartersPerBar = static_cast<std::int64_t> (std::max (signatureNumerator, 1));
    const auto blockStart = ClickVoiceBank::snapToWholeTick (timing.startTicks);
    const auto blockEnd = ClickVoiceBank::snapToWholeTick (timing.endTicks);
    const auto firstStep = static_cast<std::int64_t> (std::ceil (blockStart / stepTicks));
    // Rounding both ends up makes the range half-open: a step exactly on the block's end is left
    // to the block that starts there, so it does not click twice.
    const auto endStep = static_cast<std::int64_t> (std::ceil (blockEnd / stepTicks));

    for (auto step = firstStep; step < endStep; ++step)
    {
        const auto tick = static_cast<double> (step) * stepTicks;

        if (tick < blockStart || tick >= blockEnd)
            continue;

        // With division 16 and four quarters per bar, step 16 gives subdivision 0 of quarter 4, a
        // bar click; step 18 gives subdivision 2, an eighth click.
        const auto subdivision = step % perQuarter;
        const auto quarter = step / perQuarter;

        auto level = settings.sixteenthAccent;
        auto sound = sixteenthClick;

        if (subdivision == 0 && quarter % quartersPerBar == 0)
        {
            level = settings.barAccent;
            sound = barClick;
        }
        else if (subdivision == 0)
        {
            level = settings.quarterAccent;
            sound = quarterClick;
        }
        else if (perQuarter >= 2 && subdivision % 2 == 0)
        {
            level = settings.eighthAccent;
            sound = eighthClick;
        }

        const auto offset =
            ClickVoiceBank::offsetForTicks (tick - blockStart, timing.ticksPerSample, timing.numSamples);
        clicks.triggerClick (level, sound.frequencyHz, sound.durationSeconds, offset, sampleRate);
    }
}

} // namespace qo::audio
