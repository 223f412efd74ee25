/*
 * Turns header edits into tempo and signature changes on the session and groups each gesture into
 * a single undo step. A begin call notes the old value and opens an edit; the matching finish call
 * cancels it if the value came back to where it was, or commits it under a name. A tempo change
 * may first have to stretch the clips that hold their tempo, one after another, and then the edit
 * stays open until the chain ends and is committed there.
 */
#include "desktop/chrome/DesktopTempoSignatureChanges.h"

#include "audio/engine/EngineTransport.h"
#include "audio/engine/PadAuditionEngine.h"
#include "desktop/chrome/TempoSignatureText.h"
#include "desktop/undo/DesktopUndoHistory.h"
#include "runtime/ProjectSession.h"
#include "sequencer/TempoTolerance.h"

#include <algorithm>
#include <cmath>

namespace qo::desktop
{

DesktopTempoSignatureChanges::DesktopTempoSignatureChanges (runtime::ProjectSession& sessionToUse,
                                                            audio::PadAuditionEngine& engineToUse,
                                                            DesktopEditTransactions& transactionsToUse,
                                                            DesktopUndoHistory& historyToUse)
    : session (sessionToUse)
    , engine (engineToUse)
    , transactions (transactionsToUse)
    , history (historyToUse)
{
    // The clip keeps its start and length: the stretch is a re-render for the new tempo.
    requestStretch = [this] (std::uint64_t clipId, std::int64_t start, std::int64_t length, StretchCallback callback) {
        // Only the immediate status is returned here, telling whether the stretch started; its
        // result arrives later through the callback.
        return session.requestTimelineAudioClipStretch (engine, clipId, start, length, std::move (callback), true)
            .status;
    };
}

//==============================================================================
juce::String DesktopTempoSignatureChanges::tempoText() const
{
    return formatTempo (engine.getTempoBpm());
}

void DesktopTempoSignatureChanges::setTempo (double bpm)
{
    // Steps and typed text both pass through this clamp, so neither can push the tempo outside the
    // transport's limits.
    session.setTempo (engine,
                      std::clamp (bpm, audio::EngineTransport::minTempoBpm, audio::EngineTransport::maxTempoBpm));
}

void DesktopTempoSignatureChanges::stepTempo (int delta)
{
    // A step adds whole beats per minute and keeps the fraction: 120.5 stepped by 1 becomes 121.5.
    setTempo (engine.getTempoBpm() + delta);
}

bool DesktopTempoSignatureChanges::canStepTempo (int direction) const
{
    const auto tempo = engine.getTempoBpm();
    return direction < 0 ? tempo > audio::EngineTransport::minTempoBpm : tempo < audio::EngineTransport::maxTempoBpm;
}

void DesktopTempoSignatureChanges::commitTempoText (const juce::String& text)
{
    // Text that does not parse changes nothing, and the stepper's refresh then shows the old tempo
    // again.
    if (const auto parsed = parseTempoText (text); parsed.valid)
        setTempo (parsed.bpm);
}

bool DesktopTempoSignatureChanges::canBeginGesture() const
{
    // A gesture may not open its edit inside another one, nor record changes that undo or redo is
    // making itself.
    return ! transactions.isProjectEditOpen() && ! history.isPerformingUndoRedo();
}

void DesktopTempoSignatureChanges::beginTempoChange()
{
    if (! canBeginGesture())
        return;

    // The starting tempo must be noted before the first step. If the gesture was refused above,
    // the pending flag stays false and `finishTempoChange` leaves the open edit alone.
    tempoBeforeChange = engine.getTempoBpm();
    tempoChangePending = true;
    transactions.beginProjectEdit ("Change TEMPO");
}

void DesktopTempoSignatureChanges::finishTempoChange()
{
    // Without a gesture of its own the open edit is someone else's (a recording, a strip drag,
    // a running stretch chain): it stays open.
    if (! tempoChangePending)
        return;

    tempoChangePending = false;
    const auto tempo = engine.getTempoBpm();

    // Tempos are doubles, so they are compared with a tolerance: going from 120 to 123 and back to
    // 120 cancels the edit and leaves no undo step.
    if (sequencer::tempoWithinTolerance (tempo, tempoBeforeChange))
    {
        transactions.cancelProjectEdit();
        return;
    }

    const auto name = "Change TEMPO to " + formatTempo (tempo);

    // Exactly one side closes the edit: the stretch chain if it started, otherwise the commit
    // here.
    if (! startHeldTempoAudioClipStretches (name))
        transactions.commitProjectEdit (name);
}

//==============================================================================
juce::String DesktopTempoSignatureChanges::signatureText() const
{
    return formatSignature (engine.getSignatureNumerator(), engine.getSignatureDenominator());
}

void DesktopTempoSignatureChanges::stepSignature (int delta)
{
    const auto [numerator, denominator] =
        stepHeaderSignature (engine.getSignatureNumerator(), engine.getSignatureDenominator(), delta);
    session.setTimeSignature (engine, numerator, denominator);
}

void DesktopTempoSignatureChanges::commitSignatureText (const juce::String& text)
{
    if (const auto parsed = parseSignatureText (text); parsed.valid)
        session.setTimeSignature (engine, parsed.numerator, parsed.denominator);
}

void DesktopTempoSignatureChanges::beginSignatureChange()
{
    if (! canBeginGesture())
        return;

    signatureBeforeChange = {engine.getSignatureNumerator(), engine.getSignatureDenominator()};
    signatureChangePending = true;
    transactions.beginProjectEdit ("Change SIGNATURE");
}

void DesktopTempoSignatureChanges::finishSignatureChange()
{
    // As with the tempo, a finish without its own accepted begin must not close an edit that
    // belongs to something else.
    if (! signatureChangePending)
        return;

    signatureChangePending = false;
    const std::pair<int, int> now{engine.getSignatureNumerator(), engine.getSignatureDenominator()};

    // The signature is a pair of integers, so an exact comparison is enough to tell that the
    // gesture ended where it began.
    if (now == signatureBeforeChange)
    {
        transactions.cancelProjectEdit();
        return;
    }

    transactions.commitProjectEdit ("Change SIGNATURE " +
                                    formatSignature (signatureBeforeChange.first, signatureBeforeChange.second) +
                                    " to " + formatSignature (now.first, now.second));
}

void DesktopTempoSignatureChanges::projectEditCancelled()
{
    // With the edit gone, a finish call that still follows must find nothing pending, or it would
    // cancel or commit an edit that is not its own.
    tempoChangePending = false;
    signatureChangePending = false;
}

//==============================================================================
bool DesktopTempoSignatureChanges::startHeldTempoAudioClipStretches (const juce::String& undoName)
{
    // One chain runs at a time, because the queue, the undo name and the edit's owner are single
    // fields that a second chain would overwrite.
    if (heldTempoStretchRunning > 0)
        return false;

    // Ids are queued rather than pointers, since the arrangement can change while earlier clips
    // are being stretched. Clips without an id, a length or source samples are left out, as are
    // those that don't hold their tempo.
    std::deque<std::uint64_t> queue;

    for (const auto& clip : engine.getArrangement().audioClips())
        if (clip.audioClipId != 0 && clip.holdTempo && clip.timelineLengthTicks > 0 && clip.sourceLengthSamples > 0)
            queue.push_back (clip.audioClipId);

    if (queue.empty())
        return false;

    heldTempoUndoName = undoName;
    heldTempoStretchQueue = std::move (queue);

    if (startNextHeldTempoAudioClipStretch())
    {
        // The chain holds the gesture's edit until its last stretch ended.
        heldTempoEditOwner = transactions.beginOwnedProjectEdit (undoName);
        return true;
    }

    // No stretch could be started, so the chain's state is cleared and the caller commits the
    // gesture's edit itself.
    heldTempoUndoName = {};
    heldTempoStretchQueue.clear();
    return false;
}

bool DesktopTempoSignatureChanges::startNextHeldTempoAudioClipStretch()
{
    // Clips that have disappeared or whose stretch does not start are passed over. With 5, 7 and 9
    // queued and 7 deleted meanwhile, the end of 5 leads straight to 9. False means that the queue
    // ran out.
    while (! heldTempoStretchQueue.empty())
    {
        const auto clipId = heldTempoStretchQueue.front();
        heldTempoStretchQueue.pop_front();

        const auto* clip = engine.getArrangement().findAudioClip (clipId);

        if (clip == nullptr)
            continue;

        // The completion can arrive after this object is destroyed. The weak pointer then fails to
        // lock and `this` is not touched.
        const std::weak_ptr<bool> alive = lifetime;
        const auto status = requestStretch (clipId, clip->timelineStartTick, clip->timelineLengthTicks,
                                            [this, alive, clipId] (runtime::TimelineAudioStretchCompletion completion)
                                            {
                                                if (alive.lock() != nullptr)
                                                    onHeldTempoAudioClipStretchFinished (clipId, completion);
                                            });

        if (status == runtime::TimelineAudioStretchOutcome::started)
        {
            heldTempoStretchRunning = 1;
            return true;
        }
    }

    return false;
}

void DesktopTempoSignatureChanges::onHeldTempoAudioClipStretchFinished (
    std::uint64_t audioClipId, const runtime::TimelineAudioStretchCompletion& completion)
{
    // A completion that arrives when no stretch is counted as running is ignored, so it cannot
    // commit an edit a second time.
    if (heldTempoStretchRunning <= 0)
        return;

    // A failure is reported but does not end the chain: the remaining clips are still tried, and
    // the tempo change is still committed.
    if (completion.status == 1 && showStretchFailure != nullptr)
        showStretchFailure (completion.message.isNotEmpty()
                                ? completion.message
                                : "HOLD TEMPO TIMESTRETCH FAILED FOR AUDIO CLIP " + juce::String (audioClipId));

    heldTempoStretchRunning = 0;

    if (startNextHeldTempoAudioClipStretch())
        return;

    // The name is copied out before the field is cleared, as the commit at the end still needs it.
    const auto name = heldTempoUndoName.isNotEmpty() ? heldTempoUndoName : juce::String ("Change TEMPO");
    heldTempoUndoName = {};
    heldTempoStretchQueue.clear();

    if (repaintTimeline != nullptr)
        repaintTimeline();

    // The owner is taken and reset to 0 before the commit, so the finished chain leaves no stale
    // id for the next. A nonzero owner closes the edit that the chain held; with 0 the ordinary
    // project edit is committed.
    const auto owner = std::exchange (heldTempoEditOwner, DesktopEditTransactions::OwnerId{0});

    if (owner != 0)
        transactions.commitOwnedProjectEdit (owner, name);
    else
        transactions.commitProjectEdit (name);
}

} // namespace qo::desktop
