/*
 * Applies switches that act on many clips or tracks at once and reports what changed. Both clip
 * toggles take the new state from the clicked clip and give it to the whole selection, so a mixed
 * selection ends up uniform instead of each clip flipping. Their arrangement changes run between
 * onBeginSequencerEdit and onCommitSequencerEdit. The clearing of mutes or solos edits copies of
 * mixes read from the project and writes them back through the session, between a begun project
 * edit and its commit or cancel.
 */
#include "desktop/timeline/trackarea/TimelineTrackArea.h"

#include "audio/engine/PadAuditionEngine.h"
#include "runtime/ProjectSession.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qo::desktop
{

// Commands on selected audio clips (HOLD TEMPO, REVERSE) and the clearing of every MUTE or
// SOLO, each one undo step. Clips whose job runs and ids the arrangement does not know are
// skipped. Message thread.

juce::String audioClipCountText (int count)
{
    // A single clip is named without a number; 3 gives "3 timeline audio clips".
    return count == 1 ? juce::String ("timeline audio clip") : juce::String (count) + " timeline audio clips";
}

// Works in two passes: the first collects the ids to change with their new lengths and may still
// refuse without having touched anything, the second applies them inside the undo step. A stored
// length of 0 means that the clip keeps its length, which is the case for all clips when HOLD
// TEMPO goes on.
bool TimelineTrackArea::toggleAudioClipHoldTempo (const std::vector<std::uint64_t>& selectedIds,
                                                  std::uint64_t clickedId)
{
    if (engine == nullptr || selectedIds.empty())
        return false;

    auto& arrangement = engine->getArrangement();
    const auto* clicked = arrangement.findAudioClip (clickedId);

    // A busy clicked clip refuses the whole command, while other busy clips in the selection are
    // only passed over.
    if (clicked == nullptr || isAudioClipBusy (clickedId))
        return false;

    const auto switchingOff = clicked->holdTempo;
    const auto tempo = session.getProject().tempo();
    // A repeated id would be changed twice and counted twice in the name of the undo step.
    auto ids = selectedIds;
    std::sort (ids.begin(), ids.end());
    ids.erase (std::unique (ids.begin(), ids.end()), ids.end());
    std::vector<std::pair<std::uint64_t, sequencer::Tick>> changes;

    for (const auto id : ids)
    {
        const auto* clip = arrangement.findAudioClip (id);

        if (clip == nullptr || isAudioClipBusy (id))
            continue;

        sequencer::Tick length = 0;

        if (switchingOff)
        {
            sequencer::ArrangementAudioAsset asset;

            // One clip without a usable asset, source length, sample rate or tempo stops the
            // command for all of them, before a step is open.
            if (! arrangement.getAudioAsset (clip->audioAssetId, asset) || clip->sourceLengthSamples <= 0 ||
                asset.sourceSampleRate <= 0.0 || tempo <= 0.0)
                return false;

            // Source duration in ticks at the project tempo: 88200 samples at 44100 Hz are 2
            // seconds, at tempo 120 that is 4 beats, and 4 * 96 gives 384 ticks.
            const auto ticks =
                static_cast<double> (clip->sourceLengthSamples) * tempo * 96.0 / (asset.sourceSampleRate * 60.0);

            if (! std::isfinite (ticks) || ticks <= 0.0)
                return false;

            // llround has no defined result for values beyond its range, so 2^63 and above is
            // caught first. A tiny length that rounds to 0 is raised to 1, because 0 would read as
            // "keep the length" in the second pass.
            length = ticks >= 9223372036854775808.0 ? std::numeric_limits<sequencer::Tick>::max()
                                                    : std::max<sequencer::Tick> (std::llround (ticks), 1);
        }

        changes.emplace_back (id, length);
    }

    if (changes.empty())
        return false;

    if (onBeginSequencerEdit != nullptr)
        onBeginSequencerEdit ("Change HOLD TEMPO to " + juce::String (switchingOff ? "OFF" : "ON") + " for " +
                              audioClipCountText (static_cast<int> (changes.size())));

    auto changed = false;

    for (const auto& [id, length] : changes)
    {
        const auto* clip = arrangement.findAudioClip (id);

        if (clip == nullptr)
            continue;

        // An equal length is not written, so it does not count as a change.
        if (length > 0 && length != clip->timelineLengthTicks)
        {
            // The step is already open here, so this early return has to commit it too. Clips
            // handled before the refusal keep their new state.
            if (! arrangement.setAudioClipLength (id, length))
            {
                if (changed)
                    finishTimelineEdit();

                if (onCommitSequencerEdit != nullptr)
                    onCommitSequencerEdit();

                return false;
            }

            changed = true;
        }

        // The call stands left of the || so that it runs for each clip; the other way round, the
        // first change would short-circuit the rest.
        changed = arrangement.setAudioClipHoldTempo (id, ! switchingOff) || changed;
    }

    if (changed)
    {
        finishTimelineEdit();
        repaint();
    }

    if (onCommitSequencerEdit != nullptr)
        onCommitSequencerEdit();

    return changed;
}

bool TimelineTrackArea::toggleAudioClipReverse (const std::vector<std::uint64_t>& selectedIds, std::uint64_t clickedId)
{
    if (engine == nullptr || selectedIds.empty())
        return false;

    auto& arrangement = engine->getArrangement();
    const auto* clicked = arrangement.findAudioClip (clickedId);

    if (clicked == nullptr || isAudioClipBusy (clickedId))
        return false;

    // With a reversed clip A and a forward clip B selected, a click on A turns both to forward, a
    // click on B turns both to reversed.
    const auto reverse = ! clicked->reverse;

    if (onBeginSequencerEdit != nullptr)
        onBeginSequencerEdit ("Change REVERSE to " + juce::String (reverse ? "ON" : "OFF") + " for " +
                              audioClipCountText (static_cast<int> (selectedIds.size())));

    auto changed = false;

    for (const auto id : selectedIds)
        if (arrangement.findAudioClip (id) != nullptr && ! isAudioClipBusy (id))
            changed = arrangement.setAudioClipReverse (id, reverse) || changed;

    if (changed)
    {
        finishTimelineEdit();
        repaint();
    }

    if (onCommitSequencerEdit != nullptr)
        onCommitSequencerEdit();

    return changed;
}

// Kind 1 clears MUTE and kind 2 clears SOLO; another value does nothing. The ids are gathered
// first, so no setter runs while the project's lists are being walked. Returns how many mixes the
// session accepted.
int TimelineTrackArea::clearAllMutesOrSolos (int kind)
{
    if (kind != 1 && kind != 2)
        return 0;

    // Returns a reference into the mix it is given, so the same lambda serves to test the flag and
    // to clear it.
    const auto flagOf = [kind] (auto& mix) -> bool& { return kind == 1 ? mix.muted : mix.soloed; };
    std::vector<std::uint16_t> groups;
    std::vector<domain::PadTrackId> pads;
    std::vector<std::uint64_t> tracks;
    const auto& project = session.getProject();

    for (const auto& group : project.groups())
    {
        if (auto mix = group.mix(); flagOf (mix))
            groups.push_back (group.id());

        for (const auto& pad : group.padTracks())
            if (auto mix = pad.mix(); flagOf (mix))
                pads.push_back (pad.id());
    }

    for (const auto& track : project.audioTracks())
        if (auto mix = track.mix(); flagOf (mix))
            tracks.push_back (track.id());

    if (groups.empty() && pads.empty() && tracks.empty())
        return 0;

    if (onBeginProjectEdit != nullptr)
        onBeginProjectEdit (kind == 1 ? "Change MUTE to OFF for all timeline tracks"
                                      : "Change SOLO to OFF for all timeline tracks");

    int count = 0;

    // Each id is looked up and its flag tested again, since the begin callback has run in between.
    // The mix is a copy: clearing its flag has no effect until the session takes it.
    for (const auto id : groups)
        if (const auto* group = session.findGroup (id))
            if (auto mix = group->mix(); flagOf (mix))
            {
                flagOf (mix) = false;
                count += session.setGroupMix (id, mix) ? 1 : 0;
            }

    for (const auto& id : pads)
        if (const auto* pad = session.findPadTrack (id))
            if (auto mix = pad->mix(); flagOf (mix))
            {
                flagOf (mix) = false;
                count += session.setPadTrackMix (id, mix) ? 1 : 0;
            }

    for (const auto id : tracks)
        if (const auto* track = session.findAudioTrack (id))
            if (auto mix = track->mix(); flagOf (mix))
            {
                flagOf (mix) = false;
                count += session.setAudioTrackMix (id, mix) ? 1 : 0;
            }

    // When the session accepted none of the changes, the opened step is cancelled so that no empty
    // one remains.
    if (count == 0)
    {
        if (onCancelProjectEdit != nullptr)
            onCancelProjectEdit();

        return 0;
    }

    if (onCommitProjectEdit != nullptr)
        onCommitProjectEdit();

    repaint();

    if (onRulerRepaintRequest != nullptr)
        onRulerRepaintRequest();

    return count;
}

} // namespace qo::desktop
