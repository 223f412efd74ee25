/*
 * Keeps a record of the latest stem separation job and reports it as JSON to callers that ask by
 * id. `begin` and `recordRejected` put a new record in place of the old one; progress and `finish`
 * change it only while their job id is still the current one, so late reports for a replaced job
 * are dropped. `lock` guards the record. `modelGeneration` is called outside the lock throughout,
 * but the clock is often read while it is held, so a clock passed in must not call back into this
 * class.
 */
#include "desktop/stems/StemSeparationJobs.h"

#include "desktop/mcp/JsonArrays.h"
#include "desktop/stems/StemTargets.h"

namespace qo::desktop
{

namespace
{
    std::int64_t wallClockMs()
    {
        return juce::Time::currentTimeMillis();
    }

    juce::DynamicObject::Ptr newObject()
    {
        return new juce::DynamicObject();
    }
} // namespace

// "stem-" followed by the UUID's 32 hex digits, 37 characters in all.
juce::String makeStemSeparationJobId()
{
    return "stem-" + juce::Uuid().toString().toLowerCase();
}

// An empty clock falls back to the wall clock; `modelGeneration` has no fallback and is called
// untested, so it must be set.
StemSeparationJobs::StemSeparationJobs (Generation modelGenerationToUse, Clock clockToUse)
    : modelGeneration (std::move (modelGenerationToUse))
    , now (clockToUse ? std::move (clockToUse) : Clock (wallClockMs))
{
}

// Fills in what accepted and rejected jobs have in common. It works on a local record and takes no
// lock, so callers can finish the record before they publish it.
StemSeparationJob StemSeparationJobs::makeJob (const StemSeparationJobSubject& subject) const
{
    StemSeparationJob made;
    made.jobId = makeStemSeparationJobId();
    made.stem = lalalStemIdForTarget (subject.target);
    made.stemLabel = stemSeparationTargetLabel (subject.target);
    made.startTick = subject.selection.startTick;
    made.endTick = subject.selection.endTick;
    made.audioClipIds = subject.selection.audioClipIds;
    made.sourceAudioTrackId = subject.sourceAudioTrackId;
    made.sourceAudioTrackName = subject.sourceAudioTrackName;
    made.importBackTrack = subject.importBackTrack;
    // The generation the caller expected, kept beside the one found now; the two can differ.
    made.expectedGeneration = subject.expectedGeneration;
    made.startedGeneration = modelGeneration();
    made.startedAtMs = now();
    made.updatedAtMs = made.startedAtMs;
    return made;
}

juce::String StemSeparationJobs::begin (const StemSeparationJobSubject& subject, const juce::String& message)
{
    auto made = makeJob (subject);
    made.status = "running";
    made.stage = "rendering";
    made.message = message;
    made.running = made.accepted = made.started = true;

    // The record is complete before the lock is taken and is moved in whole, so a reader sees
    // either the old job or the new one, never a half-filled one.
    const std::scoped_lock held (lock);
    job = std::move (made);
    return job->jobId;
}

// A rejected job is over from the outset: it starts and finishes at the same time and generation,
// and because `finishedAtMs` is set, its JSON carries the finish fields like that of any ended
// job.
juce::String StemSeparationJobs::recordRejected (const StemSeparationJobSubject& subject, const juce::String& text)
{
    auto made = makeJob (subject);
    made.status = made.stage = "rejected";
    made.message = made.error = text;
    made.failed = true;
    made.finishedGeneration = made.startedGeneration;
    made.finishedAtMs = made.startedAtMs;

    const std::scoped_lock held (lock);
    job = std::move (made);
    return job->jobId;
}

// Takes the lock itself, so it must be called without it. If job B has replaced job A, a report
// for A changes nothing.
void StemSeparationJobs::update (const juce::String& jobId, const juce::String& status, const juce::String& stage,
                                 const juce::String& message, double progress, int remoteProgress)
{
    const std::scoped_lock held (lock);

    if (! job || job->jobId != jobId)
        return;

    job->status = status;
    job->stage = stage;
    job->message = message;
    job->progress = progress;
    job->remoteProgress = remoteProgress;
    job->updatedAtMs = now();
}

// Returns the text to show for this report: its own, a general one when it has none, or the stored
// cancelling message.
juce::String StemSeparationJobs::applyProgress (const juce::String& jobId,
                                                const runtime::LalalAiStemSeparationService::Progress& progress)
{
    {
        // A report the worker posted before it saw the cancel must not put the job back to
        // its earlier stage: it stays cancelling, and its card says so, until it ends.
        const std::scoped_lock held (lock);

        // The lock lasts only for this block, because `isRunning` and `update` below each take it
        // again.
        if (job && job->jobId == jobId && job->running && job->cancelRequested)
            return job->message;
    }

    const auto text =
        progress.text.isNotEmpty() ? progress.text : juce::String ("LALAL.AI stem separation is running...");
    const auto stage = stageWord (progress.stage);
    // Status is the coarse word, stage the fine one: a polling report for the running job gives
    // "running" and "polling", while a cancelling report gives "cancelling" for both.
    const auto status = stage == "cancelling" ? juce::String ("cancelling")
                        : isRunning (jobId)   ? juce::String ("running")
                                              : juce::String ("unknown");
    update (jobId, status, stage, text, progress.fraction, progress.percent);
    return text;
}

// Exactly one of the three outcome flags ends up true. Any word other than "succeeded" or
// "cancelled" counts as a failure, and its message is then kept as the error too.
void StemSeparationJobs::finish (const juce::String& jobId, const juce::String& statusWord, const juce::String& message,
                                 int importedTrackCount)
{
    // Read before the lock is taken, so the callback never runs while the record is held.
    const auto generation = modelGeneration();
    const std::scoped_lock held (lock);

    if (! job || job->jobId != jobId)
        return;

    job->status = job->stage = statusWord;
    job->message = message;
    job->running = false;
    job->succeeded = statusWord == "succeeded";
    job->cancelled = statusWord == "cancelled";
    job->failed = ! job->succeeded && ! job->cancelled;

    if (job->failed)
        job->error = message;

    job->importedTrackCount = importedTrackCount;
    job->finishedGeneration = generation;
    job->updatedAtMs = job->finishedAtMs = now();
}

// An empty id asks about whichever job is current; any other id has to match it.
bool StemSeparationJobs::isRunning (const juce::String& jobId) const
{
    const std::scoped_lock held (lock);

    if (! job || (jobId.isNotEmpty() && jobId != job->jobId))
        return false;

    return job->running;
}

// Marks the record only; stopping the work is up to the caller. `running` stays true until
// `finish`, so a second call also answers true, and false means there was nothing to cancel.
bool StemSeparationJobs::markCancelling()
{
    const std::scoped_lock held (lock);

    if (! job || ! job->running)
        return false;

    job->status = job->stage = "cancelling";
    job->message = "Cancelling LALAL.AI separation...";
    // From here on `applyProgress` leaves the record alone, which keeps later reports from hiding
    // the cancel.
    job->cancelRequested = true;
    job->updatedAtMs = now();
    return true;
}

juce::String StemSeparationJobs::currentJobId() const
{
    const std::scoped_lock held (lock);
    return job ? job->jobId : juce::String();
}

std::optional<StemSeparationJob> StemSeparationJobs::currentJob() const
{
    const std::scoped_lock held (lock);
    // A copy, so the caller can read it without the lock while the job goes on changing.
    return job;
}

// An empty or matching id gives the job's record, an id that does not match gives an error with
// status "unknown", and an empty id before any job gives "idle".
juce::var StemSeparationJobs::toJson (const juce::String& jobId) const
{
    std::optional<StemSeparationJob> copy;

    {
        const std::scoped_lock held (lock);

        if (job && (jobId.isEmpty() || jobId == job->jobId))
            copy = job;
    }

    // The generation at the time of the question, not of the job; compared with
    // `startedGeneration` it shows whether the model has moved on since.
    const auto generation = modelGeneration();

    if (copy)
        return recordToJson (*copy, generation);

    auto object = newObject();

    if (jobId.isNotEmpty())
    {
        object->setProperty ("ok", false);
        object->setProperty ("jobId", jobId);
        object->setProperty ("status", "unknown");
        object->setProperty ("error", "Unknown stem separation jobId");
    }
    else
    {
        object->setProperty ("ok", true);
        object->setProperty ("status", "idle");
        object->setProperty ("running", false);
        object->setProperty ("message", "No LALAL.AI stem separation job has run in this session.");
    }

    object->setProperty ("operation", operationName);
    object->setProperty ("modelGeneration", generation);
    // The object is reference counted: the var takes its own reference, so it outlives the local
    // pointer.
    return juce::var (object.get());
}

// `ok` says that the job was found, not that it went well: a failed job also has it true and tells
// its failure in `failed` and `error`.
juce::var StemSeparationJobs::recordToJson (const StemSeparationJob& record, int generation)
{
    auto object = newObject();
    object->setProperty ("ok", true);
    object->setProperty ("jobId", record.jobId);
    object->setProperty ("operation", operationName);
    object->setProperty ("stem", record.stem);
    object->setProperty ("stemLabel", record.stemLabel);
    object->setProperty ("status", record.status);
    object->setProperty ("stage", record.stage);
    object->setProperty ("message", record.message);
    object->setProperty ("running", record.running);
    object->setProperty ("accepted", record.accepted);
    object->setProperty ("started", record.started);
    object->setProperty ("cancelRequested", record.cancelRequested);
    object->setProperty ("succeeded", record.succeeded);
    object->setProperty ("cancelled", record.cancelled);
    object->setProperty ("failed", record.failed);
    object->setProperty ("progress", record.progress);
    object->setProperty ("remoteProgress", record.remoteProgress);
    object->setProperty ("importBackTrack", record.importBackTrack);
    object->setProperty ("importedTrackCount", record.importedTrackCount);
    object->setProperty ("expectedGeneration", record.expectedGeneration);
    object->setProperty ("audioClipIds",
                         jsonArrayOf (record.audioClipIds, [] (std::uint64_t id) { return juce::var (jsonId (id)); }));
    object->setProperty ("sourceAudioTrackId", static_cast<juce::int64> (record.sourceAudioTrackId));
    object->setProperty ("sourceAudioTrackName", record.sourceAudioTrackName);
    object->setProperty ("startTick", static_cast<juce::int64> (record.startTick));
    object->setProperty ("endTick", static_cast<juce::int64> (record.endTick));
    object->setProperty ("startedGeneration", record.startedGeneration);
    object->setProperty ("modelGeneration", generation);
    // `std::int64_t` may be a different type from `juce::int64` (long against long long), and
    // without the cast the choice of var constructor could be ambiguous.
    object->setProperty ("startedAtMs", static_cast<juce::int64> (record.startedAtMs));
    object->setProperty ("updatedAtMs", static_cast<juce::int64> (record.updatedAtMs));

    // Zero means not ended yet, so a running job has no finish fields at all rather than zeros.
    if (record.finishedAtMs > 0)
    {
        object->setProperty ("finishedGeneration", record.finishedGeneration);
        object->setProperty ("finishedAtMs", static_cast<juce::int64> (record.finishedAtMs));
    }

    // Present only for failed or rejected jobs; a cancelled one explains itself in `message`.
    if (record.error.isNotEmpty())
        object->setProperty ("error", record.error);

    return juce::var (object.get());
}

// These words go out in the JSON, and `applyProgress` compares against "cancelling", so changing
// one affects readers as well as the status.
juce::String StemSeparationJobs::stageWord (runtime::LalalAiStemSeparationService::Stage stage)
{
    using Stage = runtime::LalalAiStemSeparationService::Stage;

    switch (stage)
    {
    case Stage::checkingMinutes:
        return "checking_minutes";
    case Stage::uploading:
        return "uploading";
    case Stage::startingSplit:
        return "starting_split";
    case Stage::polling:
        return "polling";
    case Stage::downloading:
        return "downloading";
    case Stage::cancelling:
        return "cancelling";
    case Stage::deleting:
        return "deleting";
    }

    // Outside the switch, which has no default, so compilers can warn when a new stage lacks a
    // word; until it has one it reads as "running".
    return "running";
}

} // namespace qo::desktop
