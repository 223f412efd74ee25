/*
 * Runs a batch of audio-to-MIDI conversions for the timeline. startAudioClipToMidiExtraction
 * filters the ids and starts the first job; each result then enters
 * finishAudioClipToMidiExtraction, which applies it and calls startNextMidiExtraction until the
 * queue is done or something fails. A failure or a cancel stops the whole run, but clips already
 * applied stay, as each has its own edit step. The queue, the cancel flag and the serial live in
 * the area, and a run ends through endMidiExtractionRun, which clears the queue, so totals for a
 * message must be read before it.
 */
#include "desktop/timeline/trackarea/TimelineTrackArea.h"

#include "audio/engine/PadAuditionEngine.h"
#include "runtime/ProjectSession.h"

#include <algorithm>

namespace qo::desktop
{

// Audio-to-MIDI extraction runs: the queue of selected clips, one analysis job at a time on the
// area's pool thread, each result applied here as its own project step. The cancel flag is the
// only thing the job shares with the message thread; its result comes back through a posted
// call holding a weak reference and the job's serial, so a result outliving the area or its run
// changes nothing. Message thread.

namespace
{
    constexpr double successHideMilliseconds = 850.0;
    constexpr int maxShutdownWaitMilliseconds = 1000;
    constexpr const char* prepareFailedText = "Could not prepare the audio clip for extraction.";
    constexpr const char* extractFailedText = "Could not extract MIDI from the audio clip.";
} // namespace

bool TimelineTrackArea::canExtractMidiFromAudioClip (std::uint64_t audioClipId) const
{
    if (engine == nullptr || audioClipId == 0 || isAudioClipBusy (audioClipId) || extractionOverlay.isBusy())
        return false;

    const auto* clip = engine->getArrangement().findAudioClip (audioClipId);
    return clip != nullptr && clip->timelineLengthTicks > 0 && clip->sourceLengthSamples > 0;
}

bool TimelineTrackArea::startAudioClipToMidiExtraction (const std::set<std::uint64_t>& audioClipIds,
                                                        runtime::TimelineAudioMidiExtractionMode mode)
{
    if (engine == nullptr || extractionOverlay.isBusy())
        return false;

    std::vector<std::uint64_t> ids;

    // The set is in ascending order already.
    for (const auto id : audioClipIds)
        if (canExtractMidiFromAudioClip (id))
            ids.push_back (id);

    if (ids.empty())
        return false;

    extractionQueue.clear();
    extractionQueue.audioClipIds = std::move (ids);
    extractionQueue.mode = mode;
    // Each run gets a fresh flag. A job of an earlier run holds its own shared pointer to the old
    // one, so a cancel set there cannot stop this run.
    extractionCancelFlag = std::make_shared<std::atomic<bool>> (false);
    extractionHide.reset();

    if (! startNextMidiExtraction())
    {
        // When the first clip cannot be prepared, startNextMidiExtraction has already put the
        // error on the overlay, so only the queue and the flag are dropped here.
        endMidiExtractionRun();
        return false;
    }

    return true;
}

bool TimelineTrackArea::startNextMidiExtraction()
{
    auto& queue = extractionQueue;

    if (engine == nullptr || queue.isEmpty() || queue.nextIndex >= queue.audioClipIds.size() ||
        extractionCancelFlag == nullptr || extractionCancelFlag->load())
        return false;

    auto source = session.prepareTimelineAudioMidiExtraction (*engine, queue.audioClipIds[queue.nextIndex], queue.mode);

    if (! source.valid)
    {
        const auto problem = source.errorMessage.isNotEmpty() ? source.errorMessage : juce::String (prepareFailedText);
        showTimelineMessage (problem);
        extractionOverlay.setBounds (getLocalBounds());
        extractionOverlay.setVisible (true);
        extractionOverlay.toFront (false);
        extractionOverlay.showResult (problem, true);
        return false;
    }

    // The serial counts jobs, not runs, so within one run too a result is accepted only for the
    // job started last. It rises only once the source has proved valid.
    ++extractionSerial;
    const auto label = midiExtractionProgressLabel (source.displayName, queue.nextIndex, queue.audioClipIds.size());
    extractionOverlay.setBounds (getLocalBounds());
    extractionOverlay.showProgress (runtime::timelineAudioMidiExtractionModeName (queue.mode), label);

    if (extractionPool == nullptr)
        extractionPool = std::make_unique<juce::ThreadPool> (1);

    // The result reaches this area only while it exists: a late one after its end is dropped.
    auto deliver = [safe = juce::Component::SafePointer<TimelineTrackArea> (this)] (
                       std::uint64_t serial, const runtime::TimelineAudioMidiExtractionSource& analysed,
                       const runtime::TimelineAudioMidiExtractionAnalysisResult& result)
    {
        if (auto* target = safe.getComponent())
            target->finishAudioClipToMidiExtraction (serial, analysed, result);
    };
    // The label above reads source.displayName, so it must be built before source is moved into
    // the job. The final true makes the pool delete the job once it has finished.
    extractionPool->addJob (new TimelineMidiExtractionJob (std::move (deliver), extractionSerial, std::move (source),
                                                           extractionCancelFlag, extractionAnalysis),
                            true);
    return true;
}

void TimelineTrackArea::finishAudioClipToMidiExtraction (
    std::uint64_t serial, const runtime::TimelineAudioMidiExtractionSource& source,
    const runtime::TimelineAudioMidiExtractionAnalysisResult& result)
{
    if (serial != extractionSerial)
        return;

    // The flag is checked again because a cancel can arrive after the analysis ended but before
    // its result is handled here. This comes before the edit step is opened, so a cancelled clip
    // leaves nothing to revert.
    if (result.cancelled || (extractionCancelFlag != nullptr && extractionCancelFlag->load()))
    {
        endMidiExtractionRun();
        extractionOverlay.showResult ("Extraction cancelled.", false);
        return;
    }

    if (! result.success)
    {
        endMidiExtractionRun();
        extractionOverlay.showResult (result.message.isNotEmpty() ? result.message : juce::String (extractFailedText),
                                      true);
        return;
    }

    if (engine == nullptr)
    {
        endMidiExtractionRun();
        extractionOverlay.showResult ("Audio engine is not available.", true);
        return;
    }

    auto& queue = extractionQueue;

    if (onBeginProjectEdit != nullptr)
        onBeginProjectEdit (midiExtractionStepName (queue.mode, source.audioClipId));

    const auto outcome = session.applyTimelineAudioMidiExtraction (*engine, source, result);

    if (! outcome.success)
    {
        // The step is already open, so a refused result has to take it back: revert is preferred,
        // and cancel is used only when no revert callback is set.
        if (onRevertProjectEdit != nullptr)
            onRevertProjectEdit();
        else if (onCancelProjectEdit != nullptr)
            onCancelProjectEdit();

        endMidiExtractionRun();
        extractionOverlay.showResult (outcome.message.isNotEmpty() ? outcome.message : juce::String (extractFailedText),
                                      true);
        return;
    }

    std::optional<SelectedTimelineItem> made;

    if (const auto* midiClip = engine->getArrangement().findMidiClip (outcome.midiClipId))
        made = SelectedTimelineItem::makeMidiClip (midiClip->timelineStartTick, midiClip->midiClipId);

    ensureSongPlaybackTarget();
    rebuildRows();

    queue.notesExtracted += outcome.noteCount;
    ++queue.clipsDone;
    ++queue.nextIndex;

    if (made.has_value())
        queue.createdItems.push_back (*made);

    const auto done = queue.nextIndex >= queue.audioClipIds.size();

    // The selection changes once, after the last clip, and takes in the clips made by the whole
    // run with the newest as primary.
    if (done && ! queue.createdItems.empty())
        setSelection (queue.createdItems, queue.createdItems.back());

    notifyTimelineViewChanged();

    if (onCommitProjectEdit != nullptr)
        onCommitProjectEdit();

    repaint();

    if (done)
    {
        const auto message = midiExtractionDoneMessage (queue.notesExtracted, queue.clipsDone);
        endMidiExtractionRun();
        extractionOverlay.showResult (message, false);
        // With now() at 10000 the success message is due to close at 10850. Only this branch sets
        // a deadline; error and cancel results get none.
        extractionHide = std::make_pair (now() + successHideMilliseconds, extractionSerial);
        return;
    }

    if (! startNextMidiExtraction())
    {
        const auto clipsDone = queue.clipsDone;
        endMidiExtractionRun();
        extractionOverlay.showResult (midiExtractionContinueFailedMessage (clipsDone), true);
    }
}

void TimelineTrackArea::endMidiExtractionRun()
{
    extractionCancelFlag.reset();
    extractionQueue.clear();
}

void TimelineTrackArea::upkeepMidiExtraction (double nowMilliseconds)
{
    if (! extractionHide.has_value() || nowMilliseconds < extractionHide->first)
        return;

    // If another job has started since the deadline was set, the serials differ; the deadline is
    // then dropped and the overlay left alone.
    const auto sameRun = extractionHide->second == extractionSerial;
    extractionHide.reset();

    if (sameRun && ! extractionOverlay.isBusy())
        extractionOverlay.close();
}

void TimelineTrackArea::shutDownMidiExtraction()
{
    // The flag is raised before the wait, so that a job checking it can stop early; removeAllJobs
    // then also asks running jobs to exit and waits for at most one second.
    if (extractionCancelFlag != nullptr)
        extractionCancelFlag->store (true);

    if (extractionPool != nullptr)
        extractionPool->removeAllJobs (true, maxShutdownWaitMilliseconds);
}

} // namespace qo::desktop
