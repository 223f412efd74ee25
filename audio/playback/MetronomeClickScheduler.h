#pragma once

#include "audio/engine/BlockTiming.h"
#include "audio/playback/MetronomeSettings.h"

/*
    The metronome: the clicks of one played block, triggered at their sample
    offsets in the click voices. Call it on the rendering side once per block,
    after the block's schedule events, with the settings read once for the
    block. Allocation-free.
*/
namespace qo::audio
{

class ClickVoiceBank;

/**
    Clicks on every quarter, eighth (division 8) or sixteenth (division 16) that
    lies in [timing.startTicks, timing.endTicks), counted from tick 0: the
    first quarter of every `signatureNumerator` quarters is a bar click (1760 Hz,
    `barAccent`), other quarters are quarter clicks (1320 Hz, `quarterAccent`),
    the eighth off-beats at division 16 are eighth clicks (1120 Hz,
    `eighthAccent`), and every other click is a sixteenth click (990 Hz,
    `sixteenthAccent`), which includes the off-beats at division 8. Bars are
    counted in quarter notes whatever the denominator (6/8 accents every sixth
    quarter). Nothing when not `enabled`, not playing, or for a block that does
    not advance.
*/
void scheduleMetronomeClicks (const BlockTiming& timing, bool enabled, const MetronomeSettings& settings,
                              int signatureNumerator, double sampleRate, ClickVoiceBank& clicks) noexcept;

} // namespace qo::audio
