#pragma once

#include <cstdint>

namespace qo::audio
{

/**
    What one engine command asks the rendering side to do. Stored in one byte
    of the command record; the numbers are fixed.
*/
enum class EngineCommandKind : std::uint8_t
{
    none = 0,
    padNoteOn = 1,
    instrumentNoteOn = 2,
    instrumentNoteOff = 3,
    instrumentAllNotesOff = 4,
    stopPad = 5,
    padNoteOff = 6,
    updateVoiceLoop = 7,
    updateVoiceCharacter = 8,
    setPadLevel = 9,
    releaseAll = 10,
    stopPlayback = 11,
    resetVoices = 12,
};

/** Origin of a pad trigger that the user played live (an audition). */
inline constexpr int liveTriggerOrigin = 0;

/** Origin of a pad trigger that the playback schedule started. */
inline constexpr int scheduledTriggerOrigin = 1;

/**
    True when the command must wait for a block rendered by the device thread
    instead of the render-ahead worker, because it answers the user at the
    moment they act: a pad note-on that the schedule did not start, and kinds
    2 to 10 and 12. A scheduled pad note-on, stop-playback and unknown kinds
    may be applied by either thread. `triggerOrigin` matters only for a pad
    note-on.
*/
constexpr bool commandRequiresDeviceThread (EngineCommandKind kind, int triggerOrigin) noexcept
{
    switch (kind)
    {
    case EngineCommandKind::padNoteOn:
        return triggerOrigin != scheduledTriggerOrigin;

    case EngineCommandKind::instrumentNoteOn:
    case EngineCommandKind::instrumentNoteOff:
    case EngineCommandKind::instrumentAllNotesOff:
    case EngineCommandKind::stopPad:
    case EngineCommandKind::padNoteOff:
    case EngineCommandKind::updateVoiceLoop:
    case EngineCommandKind::updateVoiceCharacter:
    case EngineCommandKind::setPadLevel:
    case EngineCommandKind::releaseAll:
    case EngineCommandKind::resetVoices:
        return true;

    case EngineCommandKind::none:
    case EngineCommandKind::stopPlayback:
    default:
        return false;
    }
}

} // namespace qo::audio
