/*
 * Holds the steps that turn a captured song into something a private engine can render. A
 * selection is first widened by range or used as given, then the engine's arrangement is cut down
 * to it, which also yields the tracks that must be heard; the mix builder takes that set to lift
 * mutes and solos. Pads and audio clips are loaded from the capture's folders. The remaining
 * helpers turn ticks into a bounded frame count, describe the engine's counters and reserve an
 * output file.
 */
#include "runtime/render/OfflineTimelineRender.h"

#include "audio/mixer/EngineMixStateBuilder.h"
#include "project/ProjectAssetRoots.h"
#include "runtime/PadSampleRenderResolution.h"
#include "sequencer/TickRules.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace qo::runtime
{

namespace
{
    constexpr double fallbackTempoBpm = 120.0;
    constexpr double ticksPerQuarterNote = 96.0;
    constexpr double longestRenderSeconds = 600.0;
    constexpr int mostRenderFileNumbers = 100000;

    // Works on any clip list: `idOf` reads an item's id, `keep` decides on it, and `remove` takes
    // the id back to the arrangement that owns the list.
    template <typename Items, typename Id, typename Keep>
    void removeUnkept (const Items& items, Id idOf, Keep keep, const std::function<void (std::uint64_t)>& remove)
    {
        // The whole list first: removing changes the container walked.
        std::vector<std::uint64_t> doomed;

        for (const auto& item : items)
            if (! keep (item))
                doomed.push_back (idOf (item));

        for (const auto id : doomed)
            remove (id);
    }
} // namespace

// Both spans are half open, so items that merely touch do not overlap: an item at 96 of length 96
// ends at 192 and is outside a range starting at 192. An item without length is never inside.
bool timelineItemOverlaps (std::int64_t itemStart, std::int64_t itemLength, std::int64_t startTick,
                           std::int64_t endTick) noexcept
{
    return itemLength > 0 && itemStart < endTick && startTick < itemStart + itemLength;
}

// Adds to the ids already in the selection and clears none, so a caller wanting the range alone
// has to start with empty sets.
void selectItemsOverlappingRange (TimelineBounceRenderRequest& selection,
                                  const sequencer::SequencerArrangement& arrangement)
{
    const auto overlaps = [&selection] (std::int64_t start, std::int64_t length)
    { return timelineItemOverlaps (start, length, selection.startTick, selection.endTick); };

    for (const auto& block : arrangement.sequenceBlocks())
        if (overlaps (block.timelineStartTick, block.timelineLengthTicks))
            selection.sequenceBlockIds.insert (block.blockId);

    for (const auto& clip : arrangement.padClips())
        if (overlaps (clip.timelineStartTick, clip.timelineLengthTicks))
            selection.padClipIds.insert (clip.clipId);

    for (const auto& clip : arrangement.audioClips())
        if (overlaps (clip.timelineStartTick, clip.timelineLengthTicks))
            selection.audioClipIds.insert (clip.audioClipId);

    for (const auto& clip : arrangement.midiClips())
        if (overlaps (clip.timelineStartTick, clip.timelineLengthTicks))
            selection.midiClipIds.insert (clip.midiClipId);
}

// Edits the arrangement in place and returns the ids of the tracks that the selected audio and
// MIDI clips play through. The set stays empty unless `forceSelectionAudible` is given, and pad
// clips add nothing to it.
std::set<std::uint64_t> reduceArrangementToSelection (sequencer::SequencerArrangement& arrangement,
                                                      const TimelineBounceRenderRequest& selection)
{
    std::set<std::uint64_t> audibleTracks;

    removeUnkept (
        arrangement.audioClips(), [] (const sequencer::AudioClip& clip) { return clip.audioClipId; },
        [&selection] (const sequencer::AudioClip& clip) { return selection.audioClipIds.contains (clip.audioClipId); },
        [&arrangement] (std::uint64_t id) { arrangement.removeAudioClip (id); });

    if (selection.forceSelectionAudible)
    {
        // Runs over the selected ids rather than the remaining clips, so an id without a clip can
        // turn up; the lookup below skips it.
        for (const auto id : selection.audioClipIds)
        {
            arrangement.setAudioClipMuted (id, false);

            if (const auto* clip = arrangement.findAudioClip (id))
                if (const auto* lane = arrangement.findAudioLane (clip->audioLaneId); lane != nullptr)
                    if (lane->outputRouteId != 0)
                        audibleTracks.insert (lane->outputRouteId);
        }
    }

    removeUnkept (
        arrangement.midiClips(), [] (const sequencer::MidiClip& clip) { return clip.midiClipId; },
        [&selection] (const sequencer::MidiClip& clip) { return selection.midiClipIds.contains (clip.midiClipId); },
        [&arrangement] (std::uint64_t id) { arrangement.removeMidiClip (id); });

    if (selection.forceSelectionAudible)
    {
        for (const auto id : selection.midiClipIds)
        {
            // Audible means the clip's own mute too, as for the audio clips above.
            arrangement.setMidiClipMuted (id, false);

            // A MIDI clip carries its track id itself, so no lane lookup is needed; 0 again means
            // none.
            if (const auto* clip = arrangement.findMidiClip (id); clip != nullptr && clip->audioTrackId != 0)
                audibleTracks.insert (clip->audioTrackId);
        }
    }

    removeUnkept (
        arrangement.padClips(), [] (const sequencer::PadClip& clip) { return clip.clipId; },
        [&selection] (const sequencer::PadClip& clip)
        {
            // A pad clip survives through its block or by its own id: a clip in selected block 7
            // stays even when its own id was not selected. Block id 0 means the clip belongs to no
            // block, so it is ruled out before the lookup.
            const auto inSelectedBlock =
                clip.sequenceBlockId != 0 && selection.sequenceBlockIds.contains (clip.sequenceBlockId);
            return inSelectedBlock || selection.padClipIds.contains (clip.clipId);
        },
        [&arrangement] (std::uint64_t id) { arrangement.removePadClip (id); });

    return audibleTracks;
}

bool hasRenderableClips (const sequencer::SequencerArrangement& arrangement) noexcept
{
    return arrangement.padClipCount() > 0 || arrangement.audioClipCount() > 0 || arrangement.midiClipCount() > 0;
}

// A package is used only when it is set and exists as a folder; otherwise samples are looked up in
// the session folder.
juce::File renderAssetRoot (const OfflineTimelineSources& sources)
{
    return sources.packageLocation != juce::File() && sources.packageLocation.isDirectory() ? sources.packageLocation
                                                                                            : sources.sessionDirectory;
}

void loadPadsForRender (audio::PadAuditionEngine& engine, const OfflineTimelineSources& sources)
{
    const auto assetRoot = renderAssetRoot (sources);

    for (const auto& group : sources.project.groups())
    {
        for (const auto& pad : group.padTracks())
        {
            const auto index = pad.id().toGlobalPadIndex();

            if (! sequencer::isValidGlobalPadIndex (index))
                continue;

            if (const auto description = resolvePadSampleForRender (assetRoot, pad);
                description.status == PadSampleRenderDescription::ready)
                engine.updatePadPlaybackSettings (index, description.toPlaybackSource(), false);
            else
                engine.resetPadPlaybackSettings (index, false);
        }
    }

    engine.publishPadPlaybackSettings();
}

// A null `audibleTracks` leaves the project's mutes and solos as built. A set, even an empty one,
// clears the solos and unmutes just the tracks it names; other muted tracks stay muted.
std::unique_ptr<audio::EngineMixState> buildRenderMix (const OfflineTimelineSources& sources,
                                                       const std::set<std::uint64_t>* audibleTracks)
{
    auto mix = std::make_unique<audio::EngineMixState>();
    audio::applyAutomationToEngine (sources.project, *mix, std::nullopt, sources.sendReturnMixes[0],
                                    sources.sendReturnMixes[1]);

    if (audibleTracks != nullptr)
    {
        // Cleared because a solo set elsewhere in the project would otherwise carry over into a
        // mix meant to let the selection be heard.
        mix->anyPadSoloed = 0;
        mix->anyGroupSoloed = 0;
        mix->anyAudioTrackSoloed = 0;
        // Bounds the walk to the fixed array, whatever count the mix holds.
        const auto used = std::clamp<std::int32_t> (mix->audioTrackCount, 0, audio::engineAudioTrackCapacity);

        for (std::int32_t i = 0; i < used; ++i)
        {
            auto& track = mix->audioTracks[static_cast<std::size_t> (i)];
            track.soloed = 0;

            if (audibleTracks->contains (track.trackId))
                track.muted = 0;
        }
    }

    return mix;
}

void publishRenderAudioClips (audio::PadAuditionEngine& engine, const OfflineTimelineSources& sources)
{
    // The roots are moved into the lambda as its own object, so it does not depend on a local of
    // this function.
    engine.publishTimelineAudioClips (
        [roots = project::ProjectAssetRoots (sources.sessionDirectory, sources.packageLocation)] (
            const domain::AudioAssetReference& asset) { return roots.resolveAssetFile (asset); });
}

std::int64_t renderFrameLimit (double sampleRate) noexcept
{
    return static_cast<std::int64_t> (sampleRate * longestRenderSeconds);
}

// One tick lasts 60 / (tempo * 96) seconds. At 48000 Hz and 120 BPM that is 250 frames, so 384
// ticks give 96000 frames, or two seconds. A tempo of zero or less counts as 120, which also
// avoids a division by zero.
std::int64_t rangeFrameCount (double sampleRate, double tempoBpm, std::int64_t startTick, std::int64_t endTick) noexcept
{
    const auto tempo = tempoBpm > 0.0 ? tempoBpm : fallbackTempoBpm;
    const auto frames =
        std::llround (sampleRate * 60.0 / (tempo * ticksPerQuarterNote) * static_cast<double> (endTick - startTick));

    // A range that rounds to nothing, or a reversed one, still gives one frame.
    if (frames < 1)
        return 1;

    return std::min<std::int64_t> (frames, renderFrameLimit (sampleRate));
}

juce::String describeRenderCounters (const audio::EnginePerformanceStats& stats)
{
    return " callbackMisses=" + juce::String (stats.callbackMisses) +
           " voiceExhaustions=" + juce::String (stats.voiceExhaustions) +
           " schedulerOverflows=" + juce::String (stats.schedulerOverflows) +
           " insertLockSkips=" + juce::String (stats.insertLockSkips) +
           " maxEventsSeen=" + juce::String (stats.maxEventsSeen) + " blocks=" + juce::String (stats.callbackBlocks);
}

// Returns a file that already exists, empty and readable and writable by its owner only, so the
// name stays taken until the caller writes to it. The first try is "take.wav" for base name
// "take", then "take(2).wav", "take(3).wav" and so on.
juce::File createFreshRenderFile (const juce::File& folder, const juce::String& baseName, const juce::String& extension)
{
    for (int number = 1; number <= mostRenderFileNumbers; ++number)
    {
        const auto name = number == 1 ? baseName + extension : baseName + "(" + juce::String (number) + ")" + extension;
        const auto file = folder.getChildFile (name);

        // Created exclusively: another render choosing the same name at the same moment takes
        // the next one instead of writing into this one.
        const auto descriptor =
            ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);

        if (descriptor >= 0)
        {
            ::close (descriptor);
            return file;
        }

        // Only a taken name is worth another number. A missing folder or denied access would fail
        // the same way for the next one, so the search ends with an empty file.
        if (errno != EEXIST)
            return {};
    }

    return {};
}

} // namespace qo::runtime
