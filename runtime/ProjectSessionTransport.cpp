/*
 * Runs the transport's states and the tempo, time signature and playback target of the session.
 * State changes pass through changeTransportState, which tells listeners only when the state
 * really differs. Tempo and time signature go to the engine first; the project then takes over the
 * result, the song target is selected again if it is active, and the engine's state text is stored
 * before listeners are called. A new tempo also gives audio clips a new length in ticks, unless
 * they hold their tempo.
 */
#include "runtime/ProjectSession.h"

#include "runtime/SessionHelpers.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace qo::runtime
{

namespace
{
    // In beats per minute: a request for 120.0004 while the engine runs at 120 counts as no
    // change.
    constexpr double tempoTolerance = 0.001;

    bool sameTarget (const domain::PlaybackTarget& a, const domain::PlaybackTarget& b) noexcept
    {
        return a.kind() == b.kind() && a.sequenceNumber() == b.sequenceNumber();
    }

    /** The clip's length in ticks at `bpm`, or 0 when it has none. */
    sequencer::Tick ticksForSourceLength (std::int64_t sourceLengthSamples, double sampleRate, double bpm)
    {
        // For example, 96000 samples at 48000 Hz last 2 seconds, which at 120 bpm is four quarter
        // notes of ticks. A rate of zero gives an infinity or NaN here, which the next test turns
        // into 0.
        const auto seconds = static_cast<double> (sourceLengthSamples) / sampleRate;

        if (! std::isfinite (seconds) || seconds <= 0.0)
            return 0;

        const auto ticks = bpm * seconds * static_cast<double> (sequencer::ticksPerQuarterNote) / 60.0;

        if (! std::isfinite (ticks) || ticks <= 0.0)
            return 0;

        // This is 2 to the power 63, one past the largest signed 64-bit value; rounding from there
        // up would not fit, so the length is capped.
        if (ticks >= 9223372036854775808.0)
            return std::numeric_limits<sequencer::Tick>::max();

        // A very short sound may round to 0 ticks, but 0 means "no length" to the caller, so the
        // least answer is 1.
        return std::max<sequencer::Tick> (1, std::llround (ticks));
    }
} // namespace

void ProjectSession::changeTransportState (TransportState newState, bool emptyHeldHits)
{
    // Done before the early return, so stopping an already stopped transport still empties the
    // held hits.
    if (emptyHeldHits)
        heldRecordHits.clear();

    if (newState == transportState)
        return;

    transportState = newState;
    callListeners ([] (Listener& l, ProjectSession& s) { l.transportStateChanged (s); });
}

// Pressing play while recording drops back to playing and keeps the held hits, whereas
// toggleRecord makes the same move and empties them.
void ProjectSession::startTransport()
{
    QO_ASSERT_OWNER_THREAD (ownerThread);

    switch (transportState)
    {
    case TransportState::stopped:
        changeTransportState (TransportState::playing, false);
        break;
    case TransportState::playing:
        break;
    case TransportState::recordArmed:
        changeTransportState (TransportState::recording, false);
        break;
    case TransportState::recording:
        changeTransportState (TransportState::playing, false);
        break;
    }
}

void ProjectSession::stopTransport()
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    changeTransportState (TransportState::stopped, true);
}

void ProjectSession::hardStopTransport (audio::PadAuditionEngine* engine)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    // The state changes before the voices are released. If the transport was already stopped,
    // listeners get no state change but still get the hard stop below.
    stopTransport();

    if (engine != nullptr)
        engine->releaseAllVoices();

    callListeners ([] (Listener& l, ProjectSession& s) { l.transportHardStopped (s); });
}

// Arms from stopped and disarms back to stopped; while playing it switches recording on and off
// without stopping playback.
void ProjectSession::toggleRecord()
{
    QO_ASSERT_OWNER_THREAD (ownerThread);

    switch (transportState)
    {
    case TransportState::stopped:
        changeTransportState (TransportState::recordArmed, true);
        break;
    case TransportState::playing:
        changeTransportState (TransportState::recording, false);
        break;
    case TransportState::recordArmed:
        changeTransportState (TransportState::stopped, true);
        break;
    case TransportState::recording:
        changeTransportState (TransportState::playing, true);
        break;
    }
}

//==============================================================================
bool ProjectSession::setTempo (audio::PadAuditionEngine& engine, double bpm)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    double tempo = engine.getTempoBpm();

    // A NaN request fails the comparison and falls to the second branch.
    if (std::abs (tempo - bpm) >= tempoTolerance)
    {
        engine.setTempoBpm (bpm);
        // Read back because the engine decides which tempo it really runs at, and the project and
        // clips must follow that one.
        tempo = engine.getTempoBpm();
    }
    else if (std::abs (project.tempo() - tempo) < tempoTolerance)
    {
        // Engine and project already agree. If only the project differs, say 100 against the
        // engine's 120, the code goes on and brings it to 120.
        return true;
    }

    if (! project.setTempo (tempo))
        return false;

    // Must come before the state text is taken, or the stored arrangement would keep the old clip
    // lengths.
    retimeAudioClipsForTempo (engine.getArrangement(), tempo);

    if (project.activePlaybackTarget().isSong())
        engine.selectSongPlaybackTarget();

    project.setSequencerStateJson (engineStateText.of (engine));
    recordModelChange();
    callListeners ([] (Listener& l, ProjectSession& s) { l.sequencerStateChanged (s); });
    return true;
}

bool ProjectSession::retimeAudioClipsForTempo (sequencer::SequencerArrangement& arrangement, double bpm)
{
    // New lengths are collected first and applied afterwards, so the clips are not altered while
    // being walked.
    std::vector<std::pair<std::uint64_t, sequencer::Tick>> changes;

    for (int index = 0; index < arrangement.audioClipCount(); ++index)
    {
        const auto* clip = arrangement.audioClipAt (index);

        if (clip == nullptr || clip->audioClipId == 0 || clip->holdTempo || clip->sourceLengthSamples <= 0)
            continue;

        sequencer::ArrangementAudioAsset asset;

        if (! arrangement.getAudioAsset (clip->audioAssetId, asset) || ! (asset.sourceSampleRate > 0.0) ||
            ! isValidProjectTempo (bpm))
            continue;

        const auto length = ticksForSourceLength (clip->sourceLengthSamples, asset.sourceSampleRate, bpm);

        if (length > 0 && length != clip->timelineLengthTicks)
            changes.emplace_back (clip->audioClipId, length);
    }

    bool changed = false;

    // The call stands left of the `||` so that it runs for each clip, even once `changed` is true.
    for (const auto& [clipId, length] : changes)
        changed = arrangement.setAudioClipLength (clipId, length) || changed;

    return changed;
}

bool ProjectSession::setTimeSignature (audio::PadAuditionEngine& engine, int numerator, int denominator)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);

    if (numerator == engine.getSignatureNumerator() && denominator == engine.getSignatureDenominator())
        return true;

    // The engine judges whether the signature is valid; on a refusal the project is left
    // untouched.
    if (! engine.setTimeSignature (numerator, denominator))
        return false;

    if (project.activePlaybackTarget().isSong())
        engine.selectSongPlaybackTarget();

    project.setSequencerStateJson (engineStateText.of (engine));
    recordModelChange();
    callListeners ([] (Listener& l, ProjectSession& s) { l.sequencerStateChanged (s); });
    return true;
}

bool ProjectSession::setActivePlaybackTarget (domain::PlaybackTarget target)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);

    // Choosing the current target again succeeds without recording a change or calling listeners.
    if (sameTarget (target, project.activePlaybackTarget()))
        return true;

    project.setActivePlaybackTarget (target);
    recordModelChange();
    callListeners ([] (Listener& l, ProjectSession& s) { l.playbackTargetChanged (s); });
    return true;
}

} // namespace qo::runtime
