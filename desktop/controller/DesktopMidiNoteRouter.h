#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <optional>

namespace qo::runtime
{
class ProjectSession;
}

namespace qo::desktop
{

class DesktopLowerWorkspaceHost;
class DesktopPadAudition;

/**
    Where a played note goes: a MIDI input's notes and the computer keyboard's.

    An instrument track armed for MIDI recording takes every note (the song
    timeline's routing, reached through `routeToRecordingTrack`). Otherwise the
    pads page on screen decides by its mode:
      - PADS: notes 48..63 press pads 1..16 of the selected group (key note + 300);
      - NOTES: the selected pad, chromatically, note 48 at its own pitch, up to
        note 87 (key note + 400);
      - CHORDS, LEVELS: notes 48..63 press and release chord or level pads 1..16;
      - SLICES: notes 48..63 play slices 1..16.
    A pad pressed by a note is held until that note ends (or is pressed again);
    the pads page itself uses keys 1..16, 101.. and 201.., so a release always
    finds its own press.

        router.handleMidiNoteMessage (48, 100, true, "jack:keys:out");   // pad 1 down
        router.handleMidiNoteMessage (48, 127, false, "jack:keys:out");  // pad 1 up

    Message thread only; what the constructor takes outlives the router.
*/
class DesktopMidiNoteRouter
{
public:
    /** The source identifier of the computer keyboard's notes. */
    static constexpr const char* internalKeyboardSource = "__internal_keyboard";

    DesktopMidiNoteRouter (runtime::ProjectSession& session, DesktopPadAudition& padAudition,
                           std::function<DesktopLowerWorkspaceHost&()> hostInUse);

    /** The instrument track armed for MIDI recording, if any. */
    std::function<std::optional<std::uint64_t>()> midiArmedTrack;
    /** Plays (and, while the song records, records) the note on that track; false when no
        instrument track is armed (or the note is above 127). */
    std::function<bool (int note, int velocity, bool isNoteOn, const juce::String& source,
                        std::optional<double> playedAtSeconds)>
        routeToRecordingTrack;

    /** A note of a MIDI input (velocity 1..127 for a note-on, 127 for a note-off), played at
        `playedAtSeconds` on the engine's clock when known (a recorded hit lands there). */
    void handleMidiNoteMessage (int note, int velocity, bool isNoteOn, const juce::String& sourceIdentifier,
                                std::optional<double> playedAtSeconds = std::nullopt);

    /** The computer keyboard's note: `padIndex` is the key's cell 0..15 (16 and beyond for keys
        that play notes only), played at `playedAtSeconds` when known. */
    void handleComputerKeyboardNote (int note, unsigned int padIndex, bool isNoteOn,
                                     std::optional<double> playedAtSeconds = std::nullopt);

    /** An armed instrument track with a complete instrument plug-in listens to all inputs or to
        the computer keyboard: the keyboard then plays notes, not pads. */
    bool armedTrackUsesInternalKeyboard() const;

private:
    runtime::ProjectSession& session;
    DesktopPadAudition& padAudition;
    std::function<DesktopLowerWorkspaceHost&()> hostInUse;
};

} // namespace qo::desktop
