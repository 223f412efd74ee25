#pragma once

#include "audio/engine/EngineCommandKind.h"
#include "audio/engine/FixedText.h"
#include "audio/voices/PadTrigger.h"
#include "domain/SamplePlaybackSettings.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>

namespace qo::audio
{

/**
    A short text held inside a command record (a pad id, an instrument key),
    so that the record stays trivially copyable and the rendering side never
    touches the heap to read it.
*/
using EngineCommandText = FixedText<127>;

/**
    One request from the message thread to the rendering side of the engine:
    start, release or reshape sounding notes. Which fields matter depends on
    `kind` (see `EngineCommandKind`).

    A plain, trivially copyable record, so posting copies bytes and the
    rendering side frees nothing when it is done with a slot. The pad settings
    of a pad note-on are too large and own shared data, so they do not travel
    in the record: the engine keeps them in a table beside its queue and the
    record names the entry (`settingsSlot`).
*/
struct EngineCommand
{
    static constexpr std::int32_t noSettingsSlot = -1;

    EngineCommandKind kind = EngineCommandKind::none;
    /** Kind 1: the engine's entry holding the pad settings to play; -1 = none. */
    std::int32_t settingsSlot = noSettingsSlot;
    /** Kind 1: how to play them. */
    PadTrigger trigger;
    /** Kinds 5 to 9: the pad's id text. */
    EngineCommandText padTrackId;
    /** Kinds 2 to 4: the instrument track. */
    std::uint64_t trackId = 0;
    /** Kinds 2 and 3: the instrument's slot key in the plug-in host. */
    EngineCommandText instrumentKey;
    /** Kinds 2 and 3: 0..127. */
    std::int32_t note = 0;
    /** Kind 2: 1..127. */
    std::int32_t velocity = 0;
    /** Kinds 2, 3 and 6: pairs a note-off with its note-on. */
    std::int32_t voiceKey = 0;
    /** Kinds 5, 6 and 9: leave notes that the playback schedule started alone. */
    bool liveOnly = false;
    /** Kind 9: the new voice gain, 0..1. */
    float level = 1.0f;
    /** Kind 7. */
    domain::SampleLoopSettings loop;
    /** Kind 8. */
    domain::SampleCharacterSettings character;

    /** True when only a block rendered by the device thread may apply the command
        (a live pad note-on and kinds 2 to 10 and 12).
    */
    bool requiresDeviceThread() const noexcept;
};

static_assert (std::is_trivially_copyable_v<EngineCommand>);

} // namespace qo::audio
