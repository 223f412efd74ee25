#pragma once

#include "desktop/controller/DesktopMidiInputHandOver.h"
#include "desktop/controller/MidiControlMessage.h"
#include "desktop/timeline/trackarea/TimelineListenRequest.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qo::audio
{
class PadAuditionEngine;
}

namespace qo::runtime
{
class ProjectSession;
}

namespace qo::desktop
{

class DesktopLowerWorkspaceHost;
class DesktopMidiNoteRouter;
class DesktopPadAudition;
class DesktopTimelineWorkspace;
class DesktopTransportRecording;
struct DesktopTimelineSettingsLink;

/**
    Where the player's MIDI input goes once it is on the message thread: each message shows in
    the footer monitor (or reports an unmappable message to a waiting learn), feeds mapped
    control and, as a note, plays what the note router says: a pad of the pads page on screen,
    or the instrument of the song's armed instrument track, which records it while the song
    records.

    Every input reaches the controller on its own thread and crosses in the hand-over's batches;
    `deliver` takes them from there. Message thread only; what the context references outlives
    the routing.
*/
class DesktopMidiInputRouting
{
public:
    struct Context
    {
        runtime::ProjectSession& session;
        audio::PadAuditionEngine& engine;
        DesktopPadAudition& padAudition;
        DesktopTransportRecording& transportRecording;
        /** The link to the song page's track area (its armed instrument track). */
        std::function<DesktopTimelineSettingsLink&()> timelineLink;
        /** The host whose pads page the notes press. */
        std::function<DesktopLowerWorkspaceHost&()> lowerWorkspaceHostInUse;
        /** The song page; null while the timeline slot holds something else. */
        std::function<DesktopTimelineWorkspace*()> findTimelineWorkspace;
        std::function<bool()> isLiveMidiBounceActive;
        /** A message's text for the footer monitor. */
        std::function<void (const juce::String&)> showMidiInputActivity;
    };

    explicit DesktopMidiInputRouting (Context context);
    ~DesktopMidiInputRouting();

    /** The monitor line, the control message, the note, in that order. */
    void deliver (const DesktopMidiInputHandOver::Message& message);
    void handleMidiNoteMessage (int note, int velocity, bool isNoteOn, const juce::String& sourceIdentifier);
    /** The computer keyboard's notes ("__internal_keyboard"), played at `playedAtSeconds` when
        known. */
    void handleComputerKeyboardNote (int note, unsigned int padIndex, bool isNoteOn,
                                     std::optional<double> playedAtSeconds = std::nullopt);
    bool armedTrackUsesInternalKeyboard() const;
    /** The instrument track armed for MIDI recording takes the note; false when none is. */
    bool routeMidiNoteToRecordingTrack (int note, int velocity, bool isNoteOn, const juce::String& sourceIdentifier,
                                        std::optional<double> playedAtSeconds);
    /** Ends the pad press the note holds, if any. */
    void releaseMidiPadNote (int note);
    /** A note for the armed instrument track: false when none is armed or the note is above 127;
        otherwise played (and recorded while the song records) or released, true. */
    bool recordArmedTrackNoteOn (int note, int velocity, bool noteOn, const juce::String& sourceIdentifier,
                                 std::optional<double> playedAtSeconds = std::nullopt);

    /** The notes held on the armed instrument track while the song records. */
    std::vector<TimelineMidiNotePreview> getMidiNotePreviews() const;

    /** Fills the link's armed instrument track and note routing, and the transport recording's
        view of the page's arming. */
    void wireMidiRecording (DesktopTimelineSettingsLink& link);

    /** MIDI learn and mapped control plug in here: a learn waiting for a message, and what a
        control message does. Empty: no learn, control messages unused. */
    std::function<bool()> isMidiLearnPending;
    std::function<void (const MidiControlMessage&)> onMidiControlMessage;
    /** Receives each message after it was routed. */
    std::function<void (const DesktopMidiInputHandOver::Message&)> onMidiMessage;

private:
    std::optional<std::uint64_t> armedInstrumentTrack() const;

    Context context;
    std::unique_ptr<DesktopMidiNoteRouter> noteRouter;

    JUCE_DECLARE_NON_COPYABLE (DesktopMidiInputRouting)
};

} // namespace qo::desktop
