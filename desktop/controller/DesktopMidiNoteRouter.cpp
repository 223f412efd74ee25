/*
 * Sends a played note to one destination. A MIDI note is first offered to the recording route, and
 * if that declines it, the pad mode on screen picks a slice, level or chord pad in the host or a
 * pad audition. Computer keys are checked for an armed track, then go by cell in the slices,
 * levels and chords modes, and otherwise pass through the MIDI path at full velocity. Auditioned
 * pads are held under their note number, which is how their release finds them.
 */
#include "desktop/controller/DesktopMidiNoteRouter.h"

#include "desktop/controller/DesktopPadAudition.h"
#include "desktop/workspace/DesktopLowerWorkspaceHost.h"
#include "runtime/ProjectSession.h"
#include "ui/pads/PadMode.h"
#include "ui/pads/PadRequests.h"

namespace qo::desktop
{
namespace
{
    constexpr int firstPadNote = 48;
    constexpr int lastPadNote = 63;
    constexpr int highestChromaticNote = 87;
    // Added to the note to form the audition key. Group pads get 348 to 363 and chromatic notes
    // 400 to 487, so the two ranges never meet.
    constexpr int groupPadKeyBase = 300;
    constexpr int chromaticKeyBase = 400;
    constexpr int padsPerPage = 16;

    using ui::PadMode;
} // namespace

DesktopMidiNoteRouter::DesktopMidiNoteRouter (runtime::ProjectSession& sessionToUse, DesktopPadAudition& audition,
                                              std::function<DesktopLowerWorkspaceHost&()> host)
    : session (sessionToUse)
    , padAudition (audition)
    , hostInUse (std::move (host))
{
}

void DesktopMidiNoteRouter::handleMidiNoteMessage (int note, int velocity, bool isNoteOn,
                                                   const juce::String& sourceIdentifier,
                                                   std::optional<double> playedAtSeconds)
{
    if (note < 0 || note > 127)
        return;

    // A true answer means the note was taken, releases included; a false one lets it go on to the
    // pads.
    if (routeToRecordingTrack != nullptr &&
        routeToRecordingTrack (note, velocity, isNoteOn, sourceIdentifier, playedAtSeconds))
        return;

    auto& host = hostInUse();
    const auto mode = static_cast<PadMode> (host.getPadModeOnScreen());
    const auto inRange = note >= firstPadNote && note <= lastPadNote;
    const auto pad = note - firstPadNote;

    // Releases are handled before the press switch. Level and chord pads are released by position,
    // the rest by note number, so a changed pad or group selection does not matter to them.
    if (! isNoteOn)
    {
        if (inRange && mode == PadMode::levels)
            host.triggerLevelPad (pad, true);
        else if (inRange && mode == PadMode::chords)
            host.triggerChordPad (pad, true);
        else
            padAudition.releaseMidiPadNote (note, playedAtSeconds);

        return;
    }

    // Shared by the notes and pads modes. It ends the old hold, sends the press, then records the
    // new hold; recording it before the release would end the new press at once.
    const auto press = [this, note, velocity, playedAtSeconds] (const domain::PadTrackId& id, int transpose, int key)
    {
        // A second press of a held note ends the first.
        padAudition.releaseMidiPadNote (note, playedAtSeconds);

        ui::PadAuditionRequest request;
        request.padTrackId = id;
        request.phase = ui::padRequestPhasePress;
        request.transpose = transpose;
        request.key = key;
        request.velocity = velocity;
        request.playedAtSeconds = playedAtSeconds;
        padAudition.handlePadAuditionRequest (request);
        padAudition.holdMidiPad (note, id, key);
    };

    switch (mode)
    {
    // Slices are started by the press alone; no release is sent to the host.
    case PadMode::slices:
        if (inRange)
            host.triggerSlicePad (pad);
        return;

    case PadMode::levels:
        if (inRange)
            host.triggerLevelPad (pad, false);
        return;

    case PadMode::chords:
        if (inRange)
            host.triggerChordPad (pad, false);
        return;

    case PadMode::notes:
    {
        // There is no lower limit beyond 0, so notes below 48 transpose down: note 36 gives -12
        // and key 436, note 60 gives 12 and key 460.
        if (note > highestChromaticNote)
            return;

        if (const auto* selected = session.findSelectedPadTrack())
            press (selected->id(), note - firstPadNote, note + chromaticKeyBase);

        return;
    }

    case PadMode::pads:
    default:
    {
        if (! inRange)
            return;

        const auto* group = session.findSelectedGroup();

        // A group may have fewer pads than the page has cells: with 4 pads, note 52 means index 4
        // and is ignored.
        if (group == nullptr || pad >= static_cast<int> (group->padTracks().size()))
            return;

        // Note 50 presses the pad at index 2, untransposed, with key 350.
        press (group->padTracks()[static_cast<std::size_t> (pad)].id(), 0, note + groupPadKeyBase);
        return;
    }
    }
}

void DesktopMidiNoteRouter::handleComputerKeyboardNote (int note, unsigned int padIndex, bool isNoteOn,
                                                        std::optional<double> playedAtSeconds)
{
    // While a track is armed the key stops here, even when the route is unset or declines the
    // note, so typing does not also play pads.
    if (midiArmedTrack != nullptr && midiArmedTrack().has_value())
    {
        if (routeToRecordingTrack != nullptr)
            routeToRecordingTrack (note, 127, isNoteOn, internalKeyboardSource, playedAtSeconds);

        return;
    }

    auto& host = hostInUse();
    // These modes use the key's cell and not its note. Cells of 16 and above lie off the page and
    // are ignored.
    const auto cell = static_cast<int> (padIndex);
    const auto onPage = padIndex < padsPerPage;

    switch (static_cast<PadMode> (host.getPadModeOnScreen()))
    {
    case PadMode::slices:
        if (isNoteOn && onPage)
            host.triggerSlicePad (cell);
        return;

    case PadMode::levels:
        if (onPage)
            host.triggerLevelPad (cell, ! isNoteOn);
        return;

    case PadMode::chords:
        if (onPage)
            host.triggerChordPad (cell, ! isNoteOn);
        return;

    case PadMode::notes:
    case PadMode::pads:
    default:
        handleMidiNoteMessage (note, 127, isNoteOn, internalKeyboardSource, playedAtSeconds);
        return;
    }
}

bool DesktopMidiNoteRouter::armedTrackUsesInternalKeyboard() const
{
    const auto armed = midiArmedTrack != nullptr ? midiArmedTrack() : std::nullopt;

    if (! armed.has_value())
        return false;

    // The armed id may no longer name a track, in which case the lookup gives null and the answer
    // is no.
    const auto* track = session.findAudioTrack (*armed);

    if (track == nullptr || ! track->isInstrument())
        return false;

    const auto plugin = track->instrumentPlugin();

    if (! plugin.has_value() || ! plugin->isValid())
        return false;

    const auto& source = track->instrumentMidiInputSourceId();
    // An empty source stands for all inputs; the identifier of any other input leaves the keyboard
    // to the pads.
    return source.empty() || source == internalKeyboardSource;
}

} // namespace qo::desktop
