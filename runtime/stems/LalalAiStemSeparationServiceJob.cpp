/*
 * Runs one separation from start to end: it checks the minutes left, uploads the source, starts
 * the split, polls the task and downloads its tracks. A single Result travels through these steps
 * and gathers the source id, task id and minutes as replies bring them, so an early exit still
 * hands back what was learned. Once a source id is known, every failure deletes the remote source
 * on its way out, and a cancel or timeout during the split or polling cancels the task before
 * that. The cancelRequested flag is shared with requestCancel on another thread and is read after
 * each request, before the reply's status is judged.
 */
#include "runtime/SessionHelpers.h"
#include "runtime/stems/LalalAiStemSeparationService.h"

namespace qo::runtime
{

// One whole separation on the caller's worker thread; progress is reported on that thread.

namespace
{
    using Service = LalalAiStemSeparationService;

    // A reply that never arrived is ruled out first, whatever its status code holds; then 200 to
    // 299 inclusive counts as success.
    bool isSuccessStatus (const Service::Reply& reply)
    {
        return ! reply.connectionFailed && reply.statusCode >= 200 && reply.statusCode <= 299;
    }

    // Numbers sent as text, such as "12", and booleans do not count, so callers fall back to zero
    // for them.
    bool isNumber (const juce::var& value)
    {
        return value.isInt() || value.isInt64() || value.isDouble();
    }

    juce::var jsonObject (std::initializer_list<std::pair<const char*, juce::var>> properties)
    {
        // The unique_ptr owns the object while properties are added; release then hands it to the
        // reference-counted var, which frees it with its last copy.
        auto object = std::make_unique<juce::DynamicObject>();

        for (const auto& [name, value] : properties)
            object->setProperty (name, value);

        return juce::var (object.release());
    }

    /** The first free "lalal-<name>.wav", then "lalal-<name>(2).wav" and on, in `folder`. */
    juce::File freeTrackFile (const juce::File& folder, const juce::String& name)
    {
        auto file = folder.getChildFile ("lalal-" + name + ".wav");

        // Numbering starts at 2 because the plain name counts as the first. The loop only looks
        // for a free name and creates nothing, so the name is not reserved until a file is written
        // there.
        for (int number = 2; file.exists(); ++number)
            file = folder.getChildFile ("lalal-" + name + "(" + juce::String (number) + ").wav");

        return file;
    }
} // namespace

// A size of zero or less counts as zero and leaves just the megabyte. A source of 10 MiB gives 80
// + 1 = 81 MiB for all tracks together.
juce::int64 Service::maximumDownloadBytes (juce::int64 sourceBytes)
{
    // Each track lasts as long as the source: a stem and its remainder are each about the
    // source's size, twice that when the service writes deeper samples than the render. Eight
    // times the source over all tracks (and a megabyte for headers) leaves that room and still
    // bounds what a faulty reply, or one listing track after track, can write to the disk.
    return 8 * std::max<juce::int64> (0, sourceBytes) + 1024 * 1024;
}

// Blocks until the job succeeds, fails or is cancelled. The cancel flag is not cleared here, so
// one raised beforehand ends the job right after the minutes request.
Service::Result Service::separate (const Request& request, const ProgressCallback& progress)
{
    Result result;
    // False means the wait was cut short by a cancel, and the caller must then leave the polling
    // loop. A set wait function replaces the real sleep.
    const auto waitFor = [this] (int milliseconds)
    {
        return wait != nullptr ? wait (cancelRequested, milliseconds)
                               : sleepUnlessCancelled (cancelRequested, milliseconds);
    };
    const auto fail = [&result] (const juce::String& message)
    {
        result.error = message;
        return result;
    };
    // Deletes before it writes the error. With no source id yet, deleteRemoteSource returns
    // without sending anything, so this can be called even when an upload's reply was lost.
    const auto deleteSourceAndFail = [&] (const juce::String& message)
    {
        deleteRemoteSource (request, result.sourceId, progress);
        return fail (message);
    };
    const auto cancelled = [&]
    {
        result.cancelled = true;
        return deleteSourceAndFail ("LALAL.AI separation cancelled.");
    };
    // The order matters: the task is told to stop before the source it works on is deleted. An
    // empty task id skips the first step.
    const auto cancelTaskAndFail = [&] (const juce::String& message, bool wasCancelled)
    {
        result.cancelled = wasCancelled;
        cancelTask (request, result.taskId, progress);
        return deleteSourceAndFail (message);
    };
    /** A failure read from a reply, keeping what the job already knows of the source and task. */
    const auto failedReply = [&result] (const Reply& reply, const juce::String& fallback)
    {
        // failureFromResponse starts from a blank Result, so the ids and figures must be copied
        // over before it replaces the job's own. Without the source id, the delete that follows a
        // failed split would do nothing.
        auto failure = failureFromResponse (reply, fallback);
        failure.sourceId = result.sourceId;
        failure.taskId = result.taskId;
        failure.minutesLeft = result.minutesLeft;
        failure.durationSeconds = result.durationSeconds;
        result = std::move (failure);
        return result;
    };
    // Shown only when neither the transport nor the service's reply gives a message of its own.
    const auto rateLimitText = juce::String ("LALAL.AI rate limit reached. Try again in a moment.");

    // These three checks need no network, so a missing key, source or folder is reported before
    // anything is sent. The folder is made now rather than after the split, when minutes may
    // already have been used.
    if (normaliseKey (request.key).isEmpty())
        return fail ("Enter a LALAL.AI license key first.");

    if (! request.sourceFile.existsAsFile())
        return fail ("Stem source WAV is not available.");

    if (! request.downloadFolder.createDirectory().wasOk() || ! request.downloadFolder.isDirectory())
        return fail ("Could not create the stem download folder.");

    const auto base = resolveApiBaseUrl (request.apiBaseUrl);

    // Minutes.
    reportProgress (progress, {Stage::checkingMinutes, "Checking LALAL.AI minutes...", 0.05, -1});
    const auto minutes = postJson (base, "/limits/minutes_left/", juce::var (new juce::DynamicObject()), request.key);

    // A cancel also ends the request in flight: whatever that request answered, the job is cancelled.
    if (cancelRequested.load())
    {
        result.cancelled = true;
        return fail ("LALAL.AI separation cancelled.");
    }

    if (minutes.statusCode == 429)
        return failedReply (minutes, rateLimitText);

    if (! isSuccessStatus (minutes))
        return failedReply (minutes, "Could not check LALAL.AI minutes.");

    const auto minutesLeft = minutes.json.getProperty ("minutes_left", {});
    // A missing or non-numeric figure becomes 0, which the next check treats as no minutes left.
    result.minutesLeft = isNumber (minutesLeft) ? static_cast<double> (minutesLeft) : 0.0;

    if (result.minutesLeft <= 0.0)
    {
        result.insufficientMinutes = true;
        return fail ("No LALAL.AI processing minutes left.");
    }

    if (cancelRequested.load())
    {
        result.cancelled = true;
        return fail ("LALAL.AI separation cancelled.");
    }

    // Upload.
    reportProgress (progress, {Stage::uploading, "Uploading source WAV to LALAL.AI...", 0.12, -1});
    const auto upload = uploadSource (base, "/upload/", request.sourceFile, request.key);

    if (cancelRequested.load())
    {
        // The upload may have finished just as the cancel came. Its id is read before the status
        // is looked at, so that a source already stored can still be deleted.
        result.sourceId = jsonStringProperty (upload.json, "id");
        return cancelled();
    }

    if (upload.statusCode == 429)
        return failedReply (upload, rateLimitText);

    if (! isSuccessStatus (upload))
        return failedReply (upload, "LALAL.AI upload failed.");

    result.sourceId = jsonStringProperty (upload.json, "id");
    const auto duration = upload.json.getProperty ("duration", {});
    // The cast drops fractions, so 90.7 seconds becomes 90. A missing duration becomes 0, which
    // skips the length check below.
    result.durationSeconds = isNumber (duration) ? static_cast<int> (duration) : 0;

    // Without an id there is nothing to name in a delete request, hence the plain failure.
    if (result.sourceId.isEmpty())
        return fail ("LALAL.AI upload did not return a source id.");

    // The 0.001 minute allowance absorbs rounding. With 2.0 minutes left, 120 seconds is 2.0 and
    // passes, while 121 seconds is about 2.017, above 2.001, and is refused before the split
    // starts.
    if (result.durationSeconds >= 1 && result.durationSeconds / 60.0 > result.minutesLeft + 0.001)
    {
        result.insufficientMinutes = true;
        return deleteSourceAndFail ("LALAL.AI minutes left are not enough for this selection.");
    }

    if (cancelRequested.load())
        return cancelled();

    // Split.
    auto presets = std::make_unique<juce::DynamicObject>();
    presets->setProperty ("stem", request.stem);
    presets->setProperty ("encoder_format", "wav");
    presets->setProperty ("extraction_level", "deep_extraction");

    // Only these three stems name a splitter; for the others the property is left out of the
    // request altogether.
    if (request.stem == "synthesizer" || request.stem == "strings" || request.stem == "wind")
        presets->setProperty ("splitter", "phoenix");

    // The idempotency key is a fresh UUID on each run, so two separations never share one.
    const auto splitBody = jsonObject ({{"source_id", result.sourceId},
                                        {"presets", juce::var (presets.release())},
                                        {"idempotency_key", juce::Uuid().toString().toLowerCase()}});
    reportProgress (progress, {Stage::startingSplit, "Starting LALAL.AI stem separation...", 0.2, -1});
    const auto split = postJson (base, "/split/stem_separator/", splitBody, request.key);

    if (cancelRequested.load())
    {
        // As with the upload, the split may have started before the cancel took hold, so its task
        // id is taken from whatever reply came back.
        result.taskId = jsonStringProperty (split.json, "task_id");
        return cancelTaskAndFail ("LALAL.AI separation cancelled.", true);
    }

    if (split.statusCode == 429)
    {
        // Called for what it does to result, not for its return value: it fills in the error and
        // flags, and the error is then passed on through the delete.
        failedReply (split, rateLimitText);
        return deleteSourceAndFail (result.error);
    }

    if (! isSuccessStatus (split))
    {
        failedReply (split, "LALAL.AI could not start stem separation.");
        return deleteSourceAndFail (result.error);
    }

    result.taskId = jsonStringProperty (split.json, "task_id");

    if (result.taskId.isEmpty())
        return deleteSourceAndFail ("LALAL.AI split did not return a task id.");

    // Status checks.
    juce::var entry;
    juce::String status;
    bool ended = false;

    // Rate-limited checks count towards the maximum as well, so a service that keeps answering 429
    // cannot hold the job here forever.
    for (int check = 0; check < maximumStatusChecks && ! ended; ++check)
    {
        if (cancelRequested.load())
            return cancelTaskAndFail ("LALAL.AI separation cancelled.", true);

        const auto reply =
            postJson (base, "/check/", jsonObject ({{"task_ids", juce::Array<juce::var>{result.taskId}}}), request.key);

        if (cancelRequested.load())
            return cancelTaskAndFail ("LALAL.AI separation cancelled.", true);

        if (reply.statusCode == 429)
        {
            reportProgress (progress, {Stage::polling, "LALAL.AI rate limit. Waiting before next check...", 0.35, -1});

            if (! waitFor (rateLimitWaitMs))
                return cancelTaskAndFail ("LALAL.AI separation cancelled.", true);

            continue;
        }

        if (! isSuccessStatus (reply))
        {
            failedReply (reply, "Could not check LALAL.AI task status.");
            return deleteSourceAndFail (result.error);
        }

        const auto results = reply.json.getProperty ("result", {});
        // The reply keys its results by task id. Anything other than an object under this id stops
        // the job.
        entry = results.isObject() ? results.getProperty (juce::Identifier (result.taskId), {}) : juce::var();

        if (! entry.isObject())
            return deleteSourceAndFail ("LALAL.AI check response did not include this task.");

        status = entry.getProperty ("status", {}).toString();

        // Any other status ends the polling, even an empty or unknown one; the branches after the
        // loop sort them out.
        if (status != "progress")
        {
            ended = true;
            break;
        }

        const auto percent = static_cast<int> (entry.getProperty ("progress", 0));
        // Polling fills the bar from 0.25 to 0.80, below the 0.84 where downloads begin. At 40
        // percent it shows 0.25 + 0.55 * 0.4 = 0.47. The clamp keeps odd percentages within that
        // span, though the message shows the number as received.
        const auto fraction = 0.25 + 0.55 * juce::jlimit (0.0, 1.0, percent / 100.0);
        reportProgress (progress, {Stage::polling,
                                   "LALAL.AI processing " + request.stemLabel + ": " + juce::String (percent) + "%",
                                   fraction, percent});

        if (! waitFor (progressWaitMs))
            return cancelTaskAndFail ("LALAL.AI separation cancelled.", true);
    }

    // The checks ran out while the task was still going. It is cancelled on the service, but the
    // result is not marked cancelled, since nobody asked for that.
    if (! ended)
        return cancelTaskAndFail ("LALAL.AI task timed out.", false);

    // The task's outcome.
    if (status == "cancelled")
        return cancelled();

    if (status == "error" || status == "server_error")
    {
        const auto error = entry.getProperty ("error", {});
        const auto code = error.isObject() ? jsonStringProperty (error, "code") : juce::String();
        // The error may be plain text or an object with a detail. For any other shape
        // jsonStringProperty gives an empty string, and a general message takes its place.
        auto message = error.isString() ? error.toString() : jsonStringProperty (error, "detail");

        if (message.isEmpty())
            message = status == "server_error" ? "LALAL.AI server error." : "LALAL.AI stem separation failed.";

        result.notDetected = isNotDetectedError (code, message);
        result.insufficientMinutes = isMinutesOrSizeError (code, message);
        return deleteSourceAndFail (message);
    }

    if (status != "success")
        return deleteSourceAndFail ("LALAL.AI returned unknown task status: " + status);

    // A missing level gives an empty var rather than a failure, so a reply without tracks ends as
    // a null pointer here.
    const auto* elements = entry.getProperty ("result", {}).getProperty ("tracks", {}).getArray();

    if (elements == nullptr || elements->isEmpty())
    {
        result.notDetected = true;
        return deleteSourceAndFail ("LALAL.AI did not return separated tracks.");
    }

    bool stemFound = false;
    std::vector<Track> tracks;

    for (const auto& element : *elements)
    {
        if (! element.isObject())
            continue;

        Track track;
        track.type = element.getProperty ("type", {}).toString();
        track.label = element.getProperty ("label", {}).toString();
        track.url = element.getProperty ("url", {}).toString();
        stemFound = stemFound || track.type == "stem";

        if (track.url.isNotEmpty())
            tracks.push_back (std::move (track));
    }

    if (! stemFound)
    {
        result.notDetected = true;
        return deleteSourceAndFail ("LALAL.AI did not detect " + request.stemLabel + " in this audio.");
    }

    // Downloads.
    reportProgress (progress, {Stage::downloading, "Downloading separated LALAL.AI tracks...", 0.84, -1});
    const auto count = static_cast<int> (tracks.size());
    // One allowance for all tracks together: each finished file is taken off it, and the next
    // download gets only the rest.
    auto bytesLeft = maximumDownloadBytes (request.sourceFile.getSize());

    for (int index = 0; index < count; ++index)
    {
        if (cancelRequested.load())
            return cancelled();

        auto& track = tracks[static_cast<size_t> (index)];
        auto name = sanitizeTrackFileName (track.label.isNotEmpty() ? track.label : track.type);

        // Reached when the label or type has nothing usable in a file name; the first track is
        // then "track-1".
        if (name.isEmpty())
            name = "track-" + juce::String (index + 1);

        // Chosen just before each download, so files written earlier in this loop are seen: two
        // tracks labelled "vocals" become lalal-vocals.wav and lalal-vocals(2).wav.
        track.file = freeTrackFile (request.downloadFolder, name);
        juce::String downloadError;

        if (! downloadTrack (track.url, track.file, bytesLeft, downloadError))
        {
            result.cancelled = cancelRequested.load() || downloadError.containsIgnoreCase ("cancelled");
            result.tracks = tracks;
            // Keeps only the tracks finished before this one. If the third fails, index is 2 and
            // the first two remain in the result.
            result.tracks.resize (static_cast<size_t> (index));
            return deleteSourceAndFail (
                downloadError.isNotEmpty() ? downloadError : juce::String ("Could not download LALAL.AI result."));
        }

        bytesLeft -= track.file.getSize();
        // Downloads fill 0.84 to 0.96. With two tracks the steps are 0.90 and 0.96.
        reportProgress (progress,
                        {Stage::downloading,
                         "Downloaded " + juce::String (index + 1) + " / " + juce::String (count) + " LALAL.AI tracks",
                         0.84 + 0.12 * (index + 1) / std::max (count, 1), -1});
    }

    // No delete is sent on success; the source id stays in the result, and deleteSource takes that
    // id.
    result.tracks = std::move (tracks);
    result.success = true;
    return result;
}

} // namespace qo::runtime
