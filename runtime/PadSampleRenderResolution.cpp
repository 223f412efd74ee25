/*
 * Translates a pad of the project into the source the audio engine plays, for the whole pad or for
 * one chop slice. Both resolvers work as a chain of early returns: a failed check leaves either a
 * specific status or the one the result started with, and the playback fields are filled only once
 * the asset file was found. A whole pad passes through a description that is later converted and
 * put into a render context, whereas a slice fills its playback source directly.
 */
#include "runtime/PadSampleRenderResolution.h"

#include "domain/InsertEffectState.h"
#include "runtime/ProjectAssetResolution.h"

#include <algorithm>

namespace qo::runtime
{

// The description's status and mix are not part of the playback source, so a caller that needs the
// pad's level or pan has to read them from the description.
audio::PadPlaybackSource PadSampleRenderDescription::toPlaybackSource() const
{
    audio::PadPlaybackSource source;
    source.padTrackId = padTrackId;
    source.sampleFile = asset.file;
    source.metadata = metadata;
    source.region = region;
    source.chop = chop;
    source.pitchSemitones = pitchSemitones;
    source.adsr = adsr;
    source.voice = voice;
    source.character = character;
    source.loop = loop;
    source.reverse = reverse;
    source.triggerMode = triggerMode;
    source.muteGroup = muteGroup;
    return source;
}

PadSampleRenderDescription resolvePadSampleForRender (const juce::File& assetRoot, const domain::PadTrack& pad)
{
    PadSampleRenderDescription description;

    // Asked first so that an empty pad gets its own status instead of the general one for a pad
    // that has no audio sample.
    if (pad.sourceKind() == domain::PadTrackSourceKind::empty)
    {
        description.status = PadSampleRenderDescription::emptySource;
        return description;
    }

    const auto& sample = pad.source().audioSample;

    // has_value() has to come first, since the playback check reads through the optional. All
    // these tests work in memory and run before the file system is queried; a failure returns the
    // initial status.
    if (! sample.has_value() || ! sample->playback.isValid() || ! pad.mix().isValid() ||
        ! domain::isValidInsertChain (pad.insertChain()))
        return description;

    const auto resolved = resolveAudioAsset (assetRoot, sample->asset);

    if (resolved.status == ResolvedAudioAsset::missing)
    {
        description.status = PadSampleRenderDescription::sampleFileMissing;
        return description;
    }

    // Missing was handled above, so this catches a refused reference.
    if (resolved.status != ResolvedAudioAsset::resolved)
        return description;

    const auto& playback = sample->playback;
    description.status = PadSampleRenderDescription::ready;
    description.padTrackId = pad.id();
    description.asset = resolved;
    description.metadata = sample->metadata;
    description.region = playback.region;
    description.chop = sample->chop;
    description.triggerMode = playback.triggerMode;
    description.pitchSemitones = playback.pitchSemitones;
    description.adsr = playback.adsr;
    description.loop = playback.loop;
    description.reverse = playback.reverse;
    description.voice = playback.voice;
    description.character = playback.character;
    description.muteGroup = playback.muteGroup;
    description.mix = pad.mix();
    return description;
}

ChopSlicePlayback prepareChopSlicePlayback (const juce::File& assetRoot, const domain::PadTrack& pad,
                                            std::int32_t sliceNumber)
{
    ChopSlicePlayback playback;

    if (pad.sourceKind() == domain::PadTrackSourceKind::empty)
    {
        playback.status = ChopSlicePlayback::emptySource;
        return playback;
    }

    const auto& sample = pad.source().audioSample;

    // Mix and insert chain are not checked here, unlike for a whole pad, because the slice source
    // carries neither.
    if (! sample.has_value() || ! sample->playback.isValid())
        return playback;

    const auto& chop = sample->chop;
    // The stored count is bounded before use because it decides which indices into the cue array
    // are allowed below.
    const auto cueCount = std::clamp<std::int32_t> (chop.cueCount, 0, domain::maxChopCues);

    // Checked before the file is looked up, so a wrong slice number is reported as such even when
    // the sample file is missing too.
    if (sliceNumber < 1 || sliceNumber > cueCount)
    {
        playback.status = ChopSlicePlayback::noSuchSlice;
        return playback;
    }

    const auto resolved = resolveAudioAsset (assetRoot, sample->asset);

    if (resolved.status == ResolvedAudioAsset::missing)
    {
        playback.status = ChopSlicePlayback::sampleFileMissing;
        return playback;
    }

    if (resolved.status != ResolvedAudioAsset::resolved)
        return playback;

    auto& source = playback.source;
    source.padTrackId = pad.id();
    source.sampleFile = resolved.file;
    source.metadata = sample->metadata;
    // Slices count from 1 and cues from 0. With four cues, slice 2 runs from cue index 1 to index
    // 2, and slice 4 runs from index 3 to the sample's end at 1.0.
    source.region.startNormalized = chop.cuePositionsNormalized[(size_t)sliceNumber - 1];
    source.region.endNormalized = sliceNumber < cueCount ? chop.cuePositionsNormalized[(size_t)sliceNumber] : 1.0;
    source.pitchSemitones = sample->playback.pitchSemitones;
    source.reverse = sample->playback.reverse;
    source.character = sample->playback.character;
    // Only one voice may sound. Envelope and loop are not copied from the pad, so they keep the
    // defaults of a new playback source.
    source.voice.allocationMode = domain::VoiceAllocationMode::monophonic;
    source.voice.maxVoices = 1;
    source.triggerKey = sliceNumber;
    source.sliceAudition = true;
    playback.status = ChopSlicePlayback::ready;
    return playback;
}

// Replaces the context's whole source without looking at the status, so the caller must have
// checked for `ready` before.
void assignPadTrack (audio::PadRenderContext& context, const PadSampleRenderDescription& description)
{
    context.source = description.toPlaybackSource();
}

} // namespace qo::runtime
