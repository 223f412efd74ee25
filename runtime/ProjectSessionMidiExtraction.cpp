/*
 * Turns an audio clip on the timeline into notes on a new instrument track. Preparation takes a
 * snapshot of the clip together with the model generation, the analysis works from that snapshot,
 * and application compares it with the live session before it edits the arrangement. A failure is
 * carried as text, first in the source or the analysis result and then in the outcome. Once a
 * track has been added, a run that ends up with no MIDI clip or no notes removes it again.
 */
#include "runtime/ProjectSession.h"

#include "project/ProjectAssetRoots.h"
#include "runtime/extraction/TimelineAudioMidiAnalysis.h"

#include <algorithm>

/*
    Audio-to-MIDI extraction's two message-thread steps: preparation copies the
    clip, its resolved file and the model generation into a source; application
    checks that nothing changed since and writes the analysed notes into a new
    instrument track. The analysis between them runs wherever the caller likes
    (the song page's pool thread, or here for the one-call form).
*/
namespace qo::runtime
{
namespace
{
    constexpr const char* staleProjectText = "Project changed while audio MIDI extraction was running.";
    constexpr const char* clipChangedText = "Selected audio clip changed while extraction was running.";
    constexpr const char* noTrackText = "Could not create an instrument track for extracted MIDI.";
    constexpr const char* noMidiClipText = "Could not create a MIDI clip for extracted notes.";
    constexpr const char* noNotesWrittenText = "Detected notes could not be written to the MIDI clip.";

    /** The clip still plays what was analysed, where it was; gain, pan, fades and mute may change. */
    bool playsTheAnalysedAudio (const sequencer::AudioClip& now, const sequencer::AudioClip& analysed) noexcept
    {
        // Position and length count as well as content, because application places the notes
        // relative to the live clip's start and cuts them at its length. The direction counts too:
        // the same samples reversed sound at other times.
        return now.audioAssetId == analysed.audioAssetId && now.timelineStartTick == analysed.timelineStartTick &&
               now.timelineLengthTicks == analysed.timelineLengthTicks &&
               now.sourceStartSample == analysed.sourceStartSample &&
               now.sourceLengthSamples == analysed.sourceLengthSamples && now.reverse == analysed.reverse;
    }

    TimelineAudioMidiExtractionOutcome failedOutcome (std::uint64_t audioClipId, const juce::String& message)
    {
        TimelineAudioMidiExtractionOutcome outcome;
        outcome.audioClipId = audioClipId;
        outcome.message = message;
        return outcome;
    }

    // An earlier stage may fail without giving a text; the fallback then fills the outcome's
    // message.
    juce::String orDefault (const juce::String& message, const char* fallback)
    {
        return message.isNotEmpty() ? message : juce::String (fallback);
    }
} // namespace

TimelineAudioMidiExtractionSource
ProjectSession::prepareTimelineAudioMidiExtraction (audio::PadAuditionEngine& engine, std::uint64_t audioClipId,
                                                    TimelineAudioMidiExtractionMode mode)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    TimelineAudioMidiExtractionSource source;
    source.audioClipId = audioClipId;
    source.mode = mode;
    // Adopting a project or restoring a snapshot raises this counter, so a differing value at
    // application shows that the analysis belongs to an older model.
    source.modelGeneration = modelGeneration;

    const auto& arrangement = engine.getArrangement();
    // Id 0 stands for no clip and skips the lookup.
    const auto* clip = audioClipId != 0 ? arrangement.findAudioClip (audioClipId) : nullptr;

    if (clip == nullptr || clip->sourceLengthSamples <= 0 || clip->timelineLengthTicks <= 0)
    {
        source.errorMessage = extractionMessage::clipUnavailable;
        return source;
    }

    // Compared by subtraction: start + length could overflow for a hostile document.
    sequencer::ArrangementAudioAsset asset;

    // The start is checked before the subtraction, so the remainder cannot be negative. With an
    // asset of 1000 samples, a clip starting at 900 may use 100 of them; a length of 200 is
    // refused because it exceeds 1000 - 900.
    if (! arrangement.getAudioAsset (clip->audioAssetId, asset) || asset.sourceLengthSamples <= 0 ||
        clip->sourceStartSample < 0 || clip->sourceStartSample > asset.sourceLengthSamples ||
        clip->sourceLengthSamples > asset.sourceLengthSamples - clip->sourceStartSample)
    {
        source.errorMessage = extractionMessage::invalidSourceData;
        return source;
    }

    const project::ProjectAssetRoots roots (sessionDirectory, projectLocation);
    const auto file = roots.resolveAssetFile (asset.asset);

    if (file == juce::File() || ! file.existsAsFile())
    {
        source.errorMessage = extractionMessage::sourceFileUnavailable;
        return source;
    }

    source.valid = true;
    // A copy rather than a pointer, so that the analysis and the later comparison see the clip as
    // it was, whatever happens to the arrangement meanwhile.
    source.clip = *clip;
    source.sourceFile = file;
    source.displayName = makeTimelineAudioClipName (asset, *clip);
    return source;
}

// The checks run from the run's own state (cancelled, invalid source, failed analysis) to the
// session's, and they all come before the first edit. A refusal up to the empty-notes test
// therefore leaves the project untouched; later failures have to take the new track back out.
TimelineAudioMidiExtractionOutcome
ProjectSession::applyTimelineAudioMidiExtraction (audio::PadAuditionEngine& engine,
                                                  const TimelineAudioMidiExtractionSource& source,
                                                  const TimelineAudioMidiExtractionAnalysisResult& result)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    const auto clipId = source.audioClipId;

    if (result.cancelled || source.cancelled)
        return failedOutcome (clipId, extractionMessage::cancelled);

    if (! source.valid)
        return failedOutcome (clipId, orDefault (source.errorMessage, extractionMessage::clipUnavailable));

    if (! result.success)
        return failedOutcome (clipId, orDefault (result.message, extractionMessage::extractFailed));

    // Tested before the clip is looked up: after a project swap, the same id could belong to an
    // unrelated clip.
    if (modelGeneration != source.modelGeneration)
        return failedOutcome (clipId, staleProjectText);

    auto& arrangement = engine.getArrangement();
    const auto* clip = arrangement.findAudioClip (clipId);

    if (clip == nullptr || ! playsTheAnalysedAudio (*clip, source.clip))
        return failedOutcome (clipId, clipChangedText);

    if (result.notes.empty())
        return failedOutcome (clipId, noExtractableNotesMessage (source.mode));

    // Start and length are copied out because the edits below change the arrangement; nothing
    // reads through the clip pointer after these two lines.
    const auto clipStart = clip->timelineStartTick;
    const auto clipLength = clip->timelineLengthTicks;
    std::uint64_t trackId = 0;

    if (! addInstrumentTrack (engine, trackId))
        return failedOutcome (clipId, noTrackText);

    renameAudioTrack (trackId, "EXTRACTED MIDI " + timelineAudioMidiExtractionModeName (source.mode));

    const auto midiClipId = arrangement.addMidiClip (trackId, clipStart, clipLength);

    if (midiClipId == 0)
    {
        // The track was made for this clip alone, so it goes too instead of staying behind empty.
        removeAudioTrack (engine, trackId);
        return failedOutcome (clipId, noMidiClipText);
    }

    std::int32_t written = 0;

    for (const auto& note : result.notes)
    {
        // Note ticks count from the clip's start. In a clip of 960 ticks, a start of -20 becomes
        // 0, while 1000 is clamped to 960 and skipped by the next test, as no room is left.
        const auto start = std::clamp<std::int64_t> (note.startTick, 0, clipLength);

        if (start >= clipLength)
            continue;

        // The start is below the clip length here, so at least one tick remains. At start 900 of
        // 960 a length of 200 is cut to 60, and a length of 0 becomes 1.
        const auto length = note.lengthTicks <= 0 ? std::int64_t{1} : std::min (note.lengthTicks, clipLength - start);

        // An id of 0 means the note was not added, so the count covers the notes that really
        // landed.
        if (arrangement.addMidiNote (midiClipId, clipStart + start, length, note.key, note.velocity) != 0)
            ++written;
    }

    if (written == 0)
    {
        removeAudioTrack (engine, trackId);
        return failedOutcome (clipId, noNotesWrittenText);
    }

    // Called once after the loop rather than per note, and reached only when at least one note was
    // written.
    commitSequencerEdit (engine, false);

    TimelineAudioMidiExtractionOutcome outcome;
    outcome.success = true;
    outcome.audioClipId = clipId;
    outcome.audioTrackId = trackId;
    outcome.midiClipId = midiClipId;
    outcome.noteCount = written;
    return outcome;
}

// Runs the three stages back to back on the owner thread, which is blocked until the analysis
// ends. An invalid source returns before any analysis is started.
TimelineAudioMidiExtractionOutcome
ProjectSession::extractMidiFromTimelineAudioClip (audio::PadAuditionEngine& engine, std::uint64_t audioClipId,
                                                  TimelineAudioMidiExtractionMode mode)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    const auto source = prepareTimelineAudioMidiExtraction (engine, audioClipId, mode);

    if (! source.valid)
        return failedOutcome (audioClipId, orDefault (source.errorMessage, extractionMessage::clipUnavailable));

    const auto result = analyzeTimelineAudioMidiExtraction (source, nullptr);

    if (! result.success)
        return failedOutcome (audioClipId, orDefault (result.message, extractionMessage::extractFailed));

    return applyTimelineAudioMidiExtraction (engine, source, result);
}

} // namespace qo::runtime
