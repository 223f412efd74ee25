#pragma once

#include "desktop/undo/DesktopEditTransactions.h"
#include "runtime/PadSampleJobRecords.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <utility>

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

class DesktopUndoHistory;

/**
    What the header's TEMPO and SIG controls do: their value texts, steps and
    typed texts, and the gesture brackets that make one gesture one named
    project undo step ("Change TEMPO to 140", "Change SIGNATURE 4/4 to 3/4").

    After a tempo change, the song's audio clips that hold their tempo are
    stretched again to the ticks they cover, one clip after the other; the
    gesture's project edit stays open (owned, so no other commit or cancel
    closes it) until the last stretch finished, so one undo step covers the
    tempo and every stretched clip. A gesture begins only when no project edit
    is open and no undo or redo runs; ending a gesture that never began leaves
    whatever edit is open alone.

    Message thread only. The session, the engine, the transactions and the
    history outlive it; stretch completions arriving after it is gone are
    dropped.
*/
class DesktopTempoSignatureChanges final
{
public:
    using StretchCallback = std::function<void (runtime::TimelineAudioStretchCompletion)>;
    /** Asks for one clip's audio to fill (start, length) ticks at the engine's tempo; returns
        the session's outcome status (0 when a job started, which then calls back once). */
    using StretchRequest = std::function<std::int32_t (std::uint64_t audioClipId, std::int64_t timelineStartTick,
                                                       std::int64_t timelineLengthTicks, StretchCallback callback)>;

    DesktopTempoSignatureChanges (runtime::ProjectSession& session, audio::PadAuditionEngine& engine,
                                  DesktopEditTransactions& transactions, DesktopUndoHistory& history);

    /** A failed stretch's message, for the audio import failure overlay. */
    std::function<void (const juce::String&)> showStretchFailure;
    /** After the last stretch of a chain: the song timeline shows the new audio. */
    std::function<void()> repaintTimeline;
    /** The session's timeline clip stretch with the engine, unless a test replaces it. */
    StretchRequest requestStretch;

    //==============================================================================
    // The header's TEMPO control
    juce::String tempoText() const;
    /** Current + delta BPM, held in 30..320. */
    void stepTempo (int delta);
    bool canStepTempo (int direction) const;
    void commitTempoText (const juce::String& text);
    void beginTempoChange();
    void finishTempoChange();

    // The header's SIG control
    juce::String signatureText() const;
    /** Moves along the header's signature cycle, wrapping. */
    void stepSignature (int delta);
    void commitSignatureText (const juce::String& text);
    void beginSignatureChange();
    void finishSignatureChange();

    //==============================================================================
    // The held-tempo stretch chain

    /** Queues every song audio clip holding its tempo and starts the first stretch; true when
        one started and the chain will commit the open project edit as `undoName` itself. */
    bool startHeldTempoAudioClipStretches (const juce::String& undoName);
    /** Starts the next queued stretch, skipping clips that are gone or refused. */
    bool startNextHeldTempoAudioClipStretch();
    void onHeldTempoAudioClipStretchFinished (std::uint64_t audioClipId,
                                              const runtime::TimelineAudioStretchCompletion& completion);

    /** The project edit was cancelled from anywhere: the gestures it belonged to are over. */
    void projectEditCancelled();

    bool isTempoChangePending() const noexcept { return tempoChangePending; }
    bool isSignatureChangePending() const noexcept { return signatureChangePending; }
    bool isHeldTempoStretchRunning() const noexcept { return heldTempoStretchRunning > 0; }

private:
    bool canBeginGesture() const;
    void setTempo (double bpm);

    runtime::ProjectSession& session;
    audio::PadAuditionEngine& engine;
    DesktopEditTransactions& transactions;
    DesktopUndoHistory& history;
    const std::shared_ptr<bool> lifetime = std::make_shared<bool> (true);

    bool tempoChangePending = false;
    double tempoBeforeChange = 0.0;
    bool signatureChangePending = false;
    std::pair<int, int> signatureBeforeChange{4, 4};

    std::deque<std::uint64_t> heldTempoStretchQueue;
    int heldTempoStretchRunning = 0;
    juce::String heldTempoUndoName;
    DesktopEditTransactions::OwnerId heldTempoEditOwner = 0;

    JUCE_DECLARE_NON_COPYABLE (DesktopTempoSignatureChanges)
};

} // namespace qo::desktop
