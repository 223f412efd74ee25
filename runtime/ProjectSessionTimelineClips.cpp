/*
 * Places audio files on the song timeline as clips, splits a stereo clip into two mono ones, and
 * mutes clips. An import runs from track choice through stored copy, asset, lane and clip to a
 * commit, and a failure on the way undoes what was made so far. The split renders each channel to
 * a temporary file and sends it through that same import, then carries the old clip's settings
 * over. Changes go to the engine's arrangement first and reach the project through
 * commitSequencerEdit.
 */
#include "runtime/ProjectSession.h"

#include "audio/sample/OfflineSampleRoutines.h"
#include "project/ProjectAssetRoots.h"
#include "runtime/ProjectAssetResolution.h"
#include "runtime/TimelineAudioAssets.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <limits>

namespace qo::runtime
{

namespace
{
    constexpr double ticksPerBeat = 96.0;

    /** The clip length in ticks of `durationSeconds` at `tempoBpm`; 0 when there is none. */
    std::int64_t clipLengthTicks (double tempoBpm, double durationSeconds) noexcept
    {
        // The range test is negated so that a NaN tempo, which fails every comparison, also ends
        // up here.
        if (! (tempoBpm >= 20.0 && tempoBpm <= 320.0) || ! std::isfinite (durationSeconds) || durationSeconds <= 0.0)
            return 0;

        // At 120 BPM a 2 second sample gives 120 * 2 * 96 / 60 = 384 ticks.
        const auto ticks = tempoBpm * durationSeconds * ticksPerBeat / 60.0;

        if (! std::isfinite (ticks) || ticks <= 0.0)
            return 0;

        // 2^63 is exactly representable; anything at or beyond it cannot be rounded into range.
        if (ticks >= 9223372036854775808.0)
            return std::numeric_limits<std::int64_t>::max();

        // A very short sample could round to 0, which callers read as failure, so the result is at
        // least one tick.
        return std::max<std::int64_t> (std::llround (ticks), 1);
    }

    // Falls back to length over rate when the metadata has no duration: 96000 samples at 48000 Hz
    // give 2 seconds. The caller must have checked that the rate is above zero.
    double sampleDurationSeconds (const domain::AudioSampleMetadata& metadata) noexcept
    {
        if (metadata.durationSeconds > 0.0)
            return metadata.durationSeconds;

        return static_cast<double> (metadata.lengthInSamples) / metadata.sampleRate;
    }

    /** The temporary channel files of a split go whatever way the split ends. */
    struct TemporaryFiles
    {
        juce::File left;
        juce::File right;

        // A default File marks a channel that was never rendered, so an early return deletes only
        // what exists.
        ~TemporaryFiles()
        {
            if (left != juce::File())
                left.deleteFile();

            if (right != juce::File())
                right.deleteFile();
        }
    };
} // namespace

//==============================================================================
TimelineAudioClipImportResult ProjectSession::addAudioClipFromFile (audio::PadAuditionEngine& engine,
                                                                    const juce::File& file, std::int64_t startTick,
                                                                    std::uint64_t audioLaneId,
                                                                    std::uint64_t audioTrackId,
                                                                    const juce::String& displayName)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    TimelineAudioClipImportResult result;
    auto& arrangement = engine.getArrangement();

    // Stores the message and returns the result, whose `ok` is not set before the very end of the
    // import.
    const auto fail = [&result] (const juce::String& message)
    {
        result.message = message;
        return result;
    };

    if (! file.existsAsFile())
        return fail ("Dropped file is not available.");

    std::uint64_t trackId = 0;
    bool makeTrack = false;

    // The target is settled before anything is stored, so these failures need no cleanup. A lane
    // id wins over a track id, and with neither a new track is planned.
    if (audioLaneId != 0)
    {
        const auto* lane = arrangement.findAudioLane (audioLaneId);

        if (lane == nullptr)
            return fail ("Selected audio lane is not available.");

        trackId = lane->outputRouteId;

        if (trackId == 0)
            return fail ("Selected audio lane has no audio track route.");

        if (findAudioTrack (trackId) == nullptr)
            return fail ("Selected audio lane is not routed to an audio track.");
    }
    else if (audioTrackId != 0)
    {
        trackId = audioTrackId;

        if (findAudioTrack (trackId) == nullptr)
            return fail ("Selected audio track is not available.");
    }
    else
    {
        // Only the id is taken here. The track itself joins the project after the last step that
        // can fail, so no failure path has to remove it.
        trackId = nextAudioTrackId();
        makeTrack = true;

        if (trackId == 0)
            return fail ("Could not allocate an audio track.");
    }

    const project::ProjectAssetRoots roots (sessionDirectory, projectLocation);
    const auto imported = project::importAudioFileAsAsset (file, roots, audioImportOptions);

    if (! imported.succeeded)
        return fail (imported.message.isNotEmpty() ? imported.message
                                                   : juce::String ("Selected file could not be decoded as audio."));

    // From here on every failure takes the stored copy away again; its name is fresh, so
    // nothing else can refer to it yet.
    const auto& sample = imported.source;
    const auto discardStoredCopy = [this, &sample]
    { deleteUnappliedJobFile (sample.asset, sessionDirectory, projectLocation); };

    const auto& metadata = sample.metadata;

    // Checked before any use of the metadata, as the duration fallback divides by the sample rate.
    // The negated test also refuses a NaN rate.
    if (metadata.lengthInSamples <= 0 || ! (metadata.sampleRate > 0.0) || metadata.numChannels == 0)
    {
        discardStoredCopy();
        return fail ("Imported audio file has invalid metadata.");
    }

    const auto assetId = nextTimelineAudioAssetId (arrangement);

    if (assetId == 0)
    {
        discardStoredCopy();
        return fail ("Could not allocate an audio asset.");
    }

    auto asset = makeTimelineAudioAsset (assetId, sample);

    // A name of blanks only counts as none and leaves the asset's own name in place.
    if (const auto name = displayName.trim(); name.isNotEmpty())
        asset.asset.displayName = name.toStdString();

    if (! arrangement.addAudioAsset (asset))
    {
        discardStoredCopy();
        return fail ("Could not register imported audio.");
    }

    // Undoes the steps in reverse: lane, asset, stored file. Pass 0 when the lane came from the
    // caller, so that a lane which existed before the import is never removed.
    const auto undoRegistration = [&] (std::uint64_t madeLaneId)
    {
        if (madeLaneId != 0)
            arrangement.removeAudioLane (madeLaneId, true);

        arrangement.removeAudioAssetIfUnused (assetId);
        discardStoredCopy();
    };

    std::uint64_t laneId = audioLaneId;
    std::uint64_t madeLaneId = 0;

    // A new lane is routed to trackId, which for a planned track is an id the project does not
    // hold yet.
    if (laneId == 0)
    {
        madeLaneId = arrangement.addAudioLane (trackId, false);

        if (madeLaneId == 0)
        {
            undoRegistration (0);
            return fail ("Could not create an audio lane.");
        }

        laneId = madeLaneId;
    }

    // The length in ticks follows the tempo at the moment of import. A tempo outside 20 to 320 BPM
    // gives 0 and fails the import.
    const auto lengthTicks = clipLengthTicks (engine.getTempoBpm(), sampleDurationSeconds (sample.metadata));

    if (lengthTicks <= 0)
    {
        undoRegistration (madeLaneId);
        return fail ("Could not determine imported audio length.");
    }

    // A negative start is moved to tick 0. The clip covers the whole source, from sample 0 to its
    // full length.
    const auto clipId = arrangement.addAudioClip (laneId, assetId, std::max<std::int64_t> (startTick, 0), lengthTicks,
                                                  0, sample.metadata.lengthInSamples);

    if (clipId == 0)
    {
        undoRegistration (madeLaneId);
        return fail ("Could not create an audio clip.");
    }

    // Nothing below can fail, so the track may now be added. Its name is the display name, else
    // the file name, else one built from the id, such as "AUDIO 7".
    if (makeTrack)
    {
        auto name = displayName.trim();

        if (name.isEmpty())
            name = file.getFileNameWithoutExtension().trim();

        if (name.isEmpty())
            name = "AUDIO " + juce::String (trackId);

        // Anything with two or more channels becomes a stereo track.
        const auto channelMode = sample.metadata.numChannels < 2 ? domain::AudioTrackChannelMode::mono
                                                                 : domain::AudioTrackChannelMode::stereo;
        project.addAudioTrack (domain::AudioTrack (trackId, name.toStdString(), domain::MixState{}, {}, {}, channelMode,
                                                   domain::AudioTrackKind::audio, std::nullopt, {}));
    }

    commitSequencerEdit (engine, false);

    // Only a new track changes the track list and the mixer; a clip on an existing track needs no
    // more than the commit's sequencer notice.
    if (makeTrack)
    {
        callListeners ([] (Listener& l, ProjectSession& s) { l.projectChanged (s); });
        callListeners ([] (Listener& l, ProjectSession& s) { l.mixerChanged (s); });
    }

    result.ok = true;
    result.audioTrackId = trackId;
    result.audioLaneId = laneId;
    result.audioClipId = clipId;
    result.audioAssetId = assetId;
    return result;
}

//==============================================================================
StereoClipSplitResult ProjectSession::splitStereoAudioClip (audio::PadAuditionEngine& engine, std::uint64_t audioClipId)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    StereoClipSplitResult result;
    auto& arrangement = engine.getArrangement();

    const auto fail = [&result] (const juce::String& message)
    {
        result.message = message;
        return result;
    };

    const auto* found = audioClipId != 0 ? arrangement.findAudioClip (audioClipId) : nullptr;

    if (found == nullptr || found->sourceLengthSamples <= 0)
        return fail ("Selected audio clip is not available.");

    // A copy: the arrangement's storage moves as tracks, lanes and clips are added below.
    const auto clip = *found;
    const auto* lane = arrangement.findAudioLane (clip.audioLaneId);
    const auto* track = lane != nullptr && lane->outputRouteId != 0 ? findAudioTrack (lane->outputRouteId) : nullptr;

    if (track == nullptr)
        return fail ("Selected audio clip is not routed to an audio track.");

    if (track->channelMode() == domain::AudioTrackChannelMode::mono)
        return fail ("Selected audio clip is not on a stereo audio track.");

    // Kept by value, because adding tracks below may move the storage that `track` points into.
    const auto sourceTrackId = track->id();
    sequencer::ArrangementAudioAsset asset;

    // The length is compared with what remains after the start, which avoids overflow in start
    // plus length. For an asset of 1000 samples and a clip starting at 600, a length of 400 passes
    // and 401 fails.
    if (! arrangement.getAudioAsset (clip.audioAssetId, asset) || asset.numChannels < 2 ||
        asset.sourceLengthSamples <= 0 || clip.sourceStartSample < 0 ||
        clip.sourceStartSample > asset.sourceLengthSamples ||
        clip.sourceLengthSamples > asset.sourceLengthSamples - clip.sourceStartSample)
        return fail ("Selected audio clip source is not stereo.");

    const auto resolved = resolveAudioAsset (getAssetRootDirectory(), asset.asset);

    if (resolved.status != ResolvedAudioAsset::resolved)
        return fail ("Selected audio clip source file is not available.");

    const auto firstSample = clip.sourceStartSample;
    const auto endSample = clip.sourceStartSample + clip.sourceLengthSamples;
    TemporaryFiles channels;
    // The clip's reverse setting is rendered into the file, so the new clips are not set to
    // reverse later.
    const auto left = audio::writeMonoChannelSample (resolved.file, 0, firstSample, endSample, clip.reverse);

    if (! left.ok)
        return fail (left.message.isNotEmpty() ? left.message : juce::String ("Could not render the left channel."));

    // Handed over at once, so that the left file is deleted even if rendering the right channel
    // fails.
    channels.left = left.outputFile;
    const auto right = audio::writeMonoChannelSample (resolved.file, 1, firstSample, endSample, clip.reverse);

    if (! right.ok)
        return fail (right.message.isNotEmpty() ? right.message : juce::String ("Could not render the right channel."));

    channels.right = right.outputFile;

    auto base = makeTimelineAudioClipName (asset, clip).trim();

    if (base.isEmpty())
        base = "TIMELINE AUDIO";

    // The ids are references into `result`, so whatever was created is reported to the caller even
    // when a later step fails.
    struct Side
    {
        juce::File file;
        juce::String name;
        double pan;
        std::uint64_t& trackId;
        std::uint64_t& laneId;
        std::uint64_t& clipId;
    };

    Side sides[] = {
        {channels.left, base + " L", -1.0, result.leftAudioTrackId, result.leftAudioLaneId, result.leftAudioClipId},
        {channels.right, base + " R", 1.0, result.rightAudioTrackId, result.rightAudioLaneId, result.rightAudioClipId},
    };

    // The left side stays when the right one fails; its clip settings were changed after the
    // import's commit, so they are committed too, or the project would lose them on saving.
    const auto failAfterLeftSide = [&] (const juce::String& message)
    {
        if (result.leftAudioClipId != 0)
            commitSequencerEdit (engine, false);

        return fail (message);
    };

    // The left track is added with the source track's id, the right one with the left track's id.
    auto previousTrackId = sourceTrackId;

    for (auto& side : sides)
    {
        if (! addAudioTrack (engine, previousTrackId, side.trackId, domain::AudioTrackChannelMode::mono))
            return failAfterLeftSide ("Could not create a mono audio track.");

        previousTrackId = side.trackId;
        findAudioTrack (side.trackId)->setName (side.name.toStdString());

        auto mix = findAudioTrack (side.trackId)->mix();
        mix.pan = side.pan;
        setAudioTrackMix (side.trackId, mix);

        // The new track's lane is found by its route; if several lanes match, the last one is
        // taken.
        for (const auto& candidate : arrangement.audioLanes())
            if (candidate.outputRouteId == side.trackId)
                side.laneId = candidate.audioLaneId;

        if (side.laneId == 0)
            return failAfterLeftSide ("Could not create a mono audio lane.");

        // Giving the lane makes the import use the track just created rather than plan another. It
        // stores its own copy of the file, so the temporary one may go afterwards.
        const auto imported =
            addAudioClipFromFile (engine, side.file, clip.timelineStartTick, side.laneId, 0, side.name);

        if (! imported.ok)
            return failAfterLeftSide (
                imported.message.isNotEmpty() ? imported.message : juce::String ("Could not import a mono channel."));

        side.clipId = imported.audioClipId;

        // The import derived its length from the current tempo; the old clip's length in ticks
        // replaces it, so both halves cover the same stretch of timeline.
        if (clip.timelineLengthTicks > 0)
            arrangement.setAudioClipLength (side.clipId, clip.timelineLengthTicks);

        arrangement.setAudioClipGainDb (side.clipId, clip.gainDb);
        arrangement.setAudioClipFades (side.clipId, clip.fadeInTicks, clip.fadeOutTicks);

        if (clip.holdTempo)
            arrangement.setAudioClipHoldTempo (side.clipId, true);
    }

    // The original is muted, not removed, and only once both sides exist, so a failed split leaves
    // it as it was.
    arrangement.setAudioClipMuted (clip.audioClipId, true);
    commitSequencerEdit (engine, false);
    result.ok = true;
    return result;
}

//==============================================================================
bool ProjectSession::setAudioClipsMuted (audio::PadAuditionEngine& engine, const std::set<std::uint64_t>& audioClipIds,
                                         bool muted)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    auto& arrangement = engine.getArrangement();
    bool changed = false;

    // Ids the arrangement does not know are skipped. However many clips change, there is a single
    // commit, and none if nothing changed.
    for (const auto id : audioClipIds)
        if (arrangement.findAudioClip (id) != nullptr && arrangement.setAudioClipMuted (id, muted))
            changed = true;

    if (changed)
        commitSequencerEdit (engine, false);

    return changed;
}

juce::String ProjectSession::makeTimelineAudioClipName (const sequencer::ArrangementAudioAsset& asset,
                                                        const sequencer::AudioClip& clip)
{
    auto name = juce::String (asset.asset.displayName).trim();

    if (name.isEmpty())
        name = "TIMELINE AUDIO";

    // A clip that plays only part of its asset gets the suffix once: "Kick" becomes "Kick CLIP",
    // while "Kick clip" stays as it is.
    const bool playsPart = clip.sourceStartSample != 0 || clip.sourceLengthSamples != asset.sourceLengthSamples;

    if (playsPart && ! name.endsWithIgnoreCase (" CLIP"))
        name << " CLIP";

    return name;
}

} // namespace qo::runtime
