#pragma once

#include "domain/AudioAssetReference.h"
#include "sequencer/TickRules.h"

#include <cstdint>
#include <vector>

/*
    The audio side of the song arrangement: the audio files the song uses
    (assets), the lanes that carry audio clips, and the clips, each playing a
    range of sample frames of one asset over a range of timeline ticks. Plain
    records; `SequencerArrangement` validates, orders and edits them on the
    message thread.

    The sample range and the tick range of a clip are independent numbers: a
    clip may be stretched or squeezed, and the model never derives one from the
    other on its own.
*/
namespace qo::sequencer
{

struct ArrangementAudioAsset
{
    /** Chosen by the caller (not drawn from a counter); non-zero and unique. */
    std::uint64_t audioAssetId = 0;
    /** Length of the file in sample frames, > 0. */
    std::int64_t sourceLengthSamples = 0;
    /** Finite and > 0. */
    double sourceSampleRate = 0.0;
    /** 1..8 */
    std::int32_t numChannels = 0;
    /** Where the file lies in the project package. */
    qo::domain::AudioAssetReference asset;

    bool operator== (const ArrangementAudioAsset&) const = default;
};

struct AudioLane
{
    std::uint64_t audioLaneId = 0;
    /** Id of the audio track whose channel the lane plays into; a track's lane is found by it. */
    std::uint64_t outputRouteId = 0;
    /** The lane goes away when its last clip goes. */
    bool autoRemoveWhenEmpty = false;
    std::vector<std::uint64_t> audioClipIds;

    bool operator== (const AudioLane&) const = default;
};

struct AudioClip
{
    std::uint64_t audioClipId = 0;
    std::uint64_t audioLaneId = 0;
    std::uint64_t audioAssetId = 0;
    /** >= 0 */
    Tick timelineStartTick = 0;
    /** > 0 */
    Tick timelineLengthTicks = 0;
    /** First sample frame of the asset that plays, >= 0. */
    std::int64_t sourceStartSample = 0;
    /** > 0; start + length stays within the asset. */
    std::int64_t sourceLengthSamples = 0;
    /** Finite, -96..24 dB. */
    float gainDb = 0.0f;
    /** -100..100; only loading or copying sets it. */
    std::int8_t panPercent = 0;
    Tick fadeInTicks = 0;
    /** fadeInTicks + fadeOutTicks never exceed timelineLengthTicks. */
    Tick fadeOutTicks = 0;
    bool reverse = false;
    /** Stored for the song page and playback; the model gives it no meaning. */
    bool holdTempo = false;
    bool muted = false;

    bool operator== (const AudioClip&) const = default;
};

} // namespace qo::sequencer
