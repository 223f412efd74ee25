#pragma once

#include "desktop/timeline/drags/TimelineBounceSelection.h"
#include "runtime/stems/LalalAiStemSeparationService.h"
#include "ui/pads/StemSeparationTarget.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <set>

/*
    The latest SONG stem separation as a job an assistant can start, poll and cancel: its
    status and stage through the run, the service's progress, the outcome, and the JSON the
    job tools answer with. Only the latest job is kept; a new one replaces it. Pad separations
    and key checks make no job.

    Message thread. Every access takes the job lock all the same, so a reader never sees a
    half-written record.
*/
namespace qo::desktop
{

struct StemSeparationJob
{
    juce::String jobId;
    juce::String stem;
    juce::String stemLabel;
    juce::String status;
    juce::String stage;
    juce::String message;
    juce::String error;
    std::int64_t startTick = 0;
    std::int64_t endTick = 0;
    std::set<std::uint64_t> audioClipIds;
    std::int64_t sourceAudioTrackId = 0;
    juce::String sourceAudioTrackName;
    bool importBackTrack = true;
    bool running = false;
    bool accepted = false;
    bool started = false;
    bool cancelRequested = false;
    bool succeeded = false;
    bool cancelled = false;
    bool failed = false;
    double progress = -1.0;
    int remoteProgress = -1;
    int importedTrackCount = 0;
    int expectedGeneration = -1;
    int startedGeneration = 0;
    int finishedGeneration = 0;
    std::int64_t startedAtMs = 0;
    std::int64_t updatedAtMs = 0;
    std::int64_t finishedAtMs = 0;
};

/** What a job is about when it is made. */
struct StemSeparationJobSubject
{
    TimelineBounceSelection selection;
    ui::StemSeparationTarget target{};
    bool importBackTrack = true;
    int expectedGeneration = -1;
    std::int64_t sourceAudioTrackId = 0;
    juce::String sourceAudioTrackName;
};

class StemSeparationJobs
{
public:
    /** The project's model generation now. */
    using Generation = std::function<int()>;
    /** Wall-clock milliseconds since 1970. */
    using Clock = std::function<std::int64_t()>;

    explicit StemSeparationJobs (Generation modelGeneration, Clock now = {});

    /** A running job (status "running", stage "rendering") becomes the current one; its id. */
    juce::String begin (const StemSeparationJobSubject& subject, const juce::String& message);
    /** A job refused at its start, finished at once with the text as message and error; its id. */
    juce::String recordRejected (const StemSeparationJobSubject& subject, const juce::String& text);
    /** Sets the five fields of the current job when the id is its. */
    void update (const juce::String& jobId, const juce::String& status, const juce::String& stage,
                 const juce::String& message, double progress, int remoteProgress);
    /** A service progress recorded on the job; the text shown for it (a default when empty).
        Once a cancel was asked, the job keeps its cancelling stage and text, which it answers. */
    juce::String applyProgress (const juce::String& jobId,
                                const runtime::LalalAiStemSeparationService::Progress& progress);
    /** Ends the job with "succeeded", "cancelled" or another word (which counts as failed). */
    void finish (const juce::String& jobId, const juce::String& statusWord, const juce::String& message,
                 int importedTrackCount);
    /** Whether the current job (when the id is empty, or is its) still runs. */
    bool isRunning (const juce::String& jobId) const;
    /** Marks the running job as cancelling; false when no job runs. */
    bool markCancelling();
    /** The current job's id; empty when none. */
    juce::String currentJobId() const;
    std::optional<StemSeparationJob> currentJob() const;

    /** The job tools' object for the id (empty: the current job, or the idle object). */
    juce::var toJson (const juce::String& jobId) const;
    /** The job's object with the generation of the call. */
    static juce::var recordToJson (const StemSeparationJob& job, int modelGeneration);
    /** The word a progress stage is reported under ("uploading", ...; "running" otherwise). */
    static juce::String stageWord (runtime::LalalAiStemSeparationService::Stage stage);

    static constexpr const char* operationName = "separate_timeline_stem";

private:
    StemSeparationJob makeJob (const StemSeparationJobSubject& subject) const;

    Generation modelGeneration;
    Clock now;
    mutable std::mutex lock;
    std::optional<StemSeparationJob> job;
};

/** "stem-" and a fresh UUID as 32 lower-case hexadecimal digits. */
juce::String makeStemSeparationJobId();

} // namespace qo::desktop
