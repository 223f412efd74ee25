#pragma once

#include "audio/effects/EngineInsertChainState.h"
#include "domain/ExternalPluginInsertState.h"
#include "sequencer/TickRules.h"

#include <array>
#include <cstdint>
#include <string>

/*
    The mix the engine plays: every pad, group, audio track, send return and
    the master with its linear gain, pan, sends, mute and solo and its insert
    chain, automation already applied.

    The message thread builds a complete record and hands it to the engine with
    `EngineMixer::publishMixState`; the rendering thread only reads it. The
    record is large (203 insert chains) and is copied by assignment, never
    reallocated: keep it on the heap.
*/
namespace qo::audio
{

inline constexpr int engineAudioTrackCapacity = 64;

/** One mixer channel. */
struct EngineChannelMix
{
    /** Linear; 0 for a level at or below -96 dB. */
    float gain = 1.0f;
    /** -1 (left) .. +1 (right); the engine clamps it. */
    float pan = 0.0f;
    /** 0..1, post-fader and post-pan; the engine clamps them. */
    float sendALevel = 0.0f;
    float sendBLevel = 0.0f;
    std::uint8_t muted = 0;
    std::uint8_t soloed = 0;
    audio::EngineInsertChainState insertChain;
};

struct EnginePadMix : EngineChannelMix
{
    /** 0..7: the parent group. Any other value keeps the pad out of the mix. */
    std::int32_t groupIndex = -1;
    /** For a pad playing an external MIDI instrument: the first device input
        channel carrying its audio return; -1 otherwise. */
    std::int32_t audioInputFirstChannel = -1;
};

struct EngineTrackMix : EngineChannelMix
{
    /** 0 = no track in this entry. */
    std::uint64_t trackId = 0;
    /** First device input channel for live input, -1 = none. */
    std::int32_t inputFirstChannel = -1;
    /** 1 mono or 2 stereo. */
    std::int32_t inputChannelCount = 2;
    std::uint8_t inputEnabled = 0;
    /** The key under which an instrument track's plug-in is prepared; empty for audio tracks. */
    std::string instrumentSlotKey;
    domain::ExternalPluginInsertState instrumentPlugin;
};

struct EngineMixState
{
    /** Pads get their own group (index / 16), everything else the defaults above. */
    EngineMixState() noexcept
    {
        for (int pad = 0; pad < sequencer::padCount; ++pad)
            pads[static_cast<std::size_t> (pad)].groupIndex = pad / sequencer::padsPerGroup;
    }

    /** By global pad index (group x 16 + pad). */
    std::array<EnginePadMix, sequencer::padCount> pads{};
    std::array<EngineChannelMix, sequencer::groupCount> groups{};
    std::array<EngineTrackMix, engineAudioTrackCapacity> audioTracks{};
    EngineChannelMix sendA;
    EngineChannelMix sendB;
    EngineChannelMix master;
    /** 0..64; entries from here on are ignored. */
    std::int32_t audioTrackCount = 0;
    /** Set by the builder from the channels' solo flags; the engine never recomputes them. */
    std::uint8_t anyPadSoloed = 0;
    std::uint8_t anyGroupSoloed = 0;
    std::uint8_t anyAudioTrackSoloed = 0;
};

/** Calls `visit (index, chain)` for every insert chain of the mix in one fixed order: master,
    send A, send B, the groups, the pads, then every audio track entry (used or not). */
template <typename Visitor> void forEachInsertChain (const EngineMixState& state, Visitor&& visit)
{
    int index = 0;
    visit (index++, state.master.insertChain);
    visit (index++, state.sendA.insertChain);
    visit (index++, state.sendB.insertChain);

    for (const auto& group : state.groups)
        visit (index++, group.insertChain);

    for (const auto& pad : state.pads)
        visit (index++, pad.insertChain);

    for (const auto& track : state.audioTracks)
        visit (index++, track.insertChain);
}

} // namespace qo::audio
