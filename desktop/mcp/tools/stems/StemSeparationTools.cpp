/*
 * Starts, reads and cancels stem separation jobs for timeline audio through hooks of the host. A
 * start request is first reduced to a set of audio clip ids, either named directly or found by
 * track and tick range, and then handed over with the stem and the import options. The host
 * answers with a job, which the job tools address by id. Two older tool names lead to the same
 * functions. Every refusal made here goes through refuseSeparation, which throws and so ends the
 * call before the hook is reached.
 */
#include "desktop/mcp/tools/stems/StemSeparationTools.h"

#include "audio/engine/PadAuditionEngine.h"
#include "desktop/mcp/McpToolArguments.h"
#include "desktop/mcp/McpToolContext.h"
#include "desktop/mcp/tools/render/RenderSelection.h"
#include "mcp/ToolSchema.h"
#include "runtime/ProjectSession.h"
#include "runtime/render/OfflineTimelineRender.h"

#include <limits>

namespace qo::desktop
{
namespace
{
    // The limit for ticks and track ids when arguments are read, wider than the one in the
    // schemas.
    constexpr juce::int64 largestInteger = std::numeric_limits<juce::int64>::max();
    // 2^31 - 1, the limit the schemas state. It also bounds the expected generation, which is
    // later narrowed to an int.
    constexpr juce::int64 largestPublished = 2147483647;

    // The noreturn mark matters: it lets a function that returns a value end in a refusal, as
    // parseStemSeparationRequest does, and makes it plain that code after a null test runs only
    // with a valid pointer.
    [[noreturn]] void refuseSeparation (const juce::String& message)
    {
        throw mcp::ToolError (message.toStdString());
    }

    // The single source for both the schema's enum and the check at the start of a job, so what is
    // published and what is accepted stay the same.
    const juce::StringArray& stemIds()
    {
        // Built once at the first call and kept until the program ends, so the returned reference
        // stays valid.
        static const juce::StringArray ids{"vocals",          "drum",        "bass",    "piano", "electric_guitar",
                                           "acoustic_guitar", "synthesizer", "strings", "wind"};
        return ids;
    }

    /** [start, end) from "range" or from the top-level ticks. */
    std::pair<juce::int64, juce::int64> readTickRange (const juce::var& arguments)
    {
        // Starts as the argument object itself, so the same two reads below serve both forms.
        // Copying a var that holds an object shares the object and does not duplicate it.
        auto source = arguments;

        if (hasJsonProperty (arguments, "range"))
        {
            // A given range replaces the top-level ticks completely: with range {startTick: 0,
            // endTick: 1920} and a top-level startTick of 960, the result is 0 to 1920.
            source = getProperty (arguments, "range");

            // A malformed range is refused instead of falling back to the top-level ticks, which
            // could select other audio than the caller meant.
            if (! source.isObject())
                refuseSeparation ("range must be an object with startTick and endTick");
        }

        const auto start = requireIntegerInRange (source, "startTick", 0, largestInteger);
        const auto end = requireIntegerInRange (source, "endTick", 0, largestInteger);

        // The end is exclusive, so equal ticks would be an empty range. As start is at least 0,
        // this also rules out an end of 0, in line with the published minimum of 1.
        if (start >= end)
            refuseSeparation ("range endTick must be greater than startTick");

        return {start, end};
    }

    // Turns a track and a range into the request that named clips would give, so the rest of the
    // path need not know which form was used.
    runtime::TimelineBounceRenderRequest clipsOfTrackInRange (const juce::var& arguments, McpToolContext& service)
    {
        // The range check from 1 comes before the cast, so a negative number cannot turn into a
        // huge unsigned id.
        const auto trackId =
            static_cast<std::uint64_t> (requireIntegerInRange (arguments, "audioTrackId", 1, largestInteger));

        // Asked of the session before the range is read, so a wrong id gets its own message and is
        // not mistaken for a track without audio in the range.
        if (service.getSession().findAudioTrack (trackId) == nullptr)
            refuseSeparation ("Unknown audioTrackId");

        const auto [start, end] = readTickRange (arguments);
        runtime::TimelineBounceRenderRequest request;
        request.startTick = start;
        request.endTick = end;
        const auto& arrangement = service.getEngine().getArrangement();

        // Lanes are matched by their output route. The search goes on after a match, so clips are
        // gathered from every lane that leads to this track.
        for (const auto& lane : arrangement.audioLanes())
        {
            if (lane.outputRouteId != trackId)
                continue;

            // An id without a clip in the arrangement is passed over. A partly covered clip
            // counts: one at tick 0 with length 1000 shares ticks 960 to 1000 with the range 960
            // to 1920, so its id is added. The request's own ticks still carry the requested
            // limits.
            for (const auto id : lane.audioClipIds)
                if (const auto* clip = arrangement.findAudioClip (id);
                    clip != nullptr &&
                    runtime::timelineItemOverlaps (clip->timelineStartTick, clip->timelineLengthTicks, start, end))
                    request.audioClipIds.insert (id);
        }

        // An empty selection is refused here, so no job is started for nothing.
        if (request.audioClipIds.empty())
            refuseSeparation ("No audio clips on audioTrackId overlap the requested range");

        return request;
    }

    // Arguments are read and checked before the hook is looked up, so a faulty request is told
    // what is wrong with it even in a host that cannot separate stems.
    juce::var separateTimelineStem (McpToolContext& service, const juce::var& arguments)
    {
        // First of all, because the clip and track ids that follow are looked up in the current
        // project.
        service.checkExpectedGeneration (arguments);
        const auto stem = requireOneOf (requireString (arguments, "stem"), stemIds(), "stem");
        const auto selection = parseStemSeparationRequest (arguments, service);
        // Absent means true, the default the schema's description promises.
        const auto importBackTrack =
            hasJsonProperty (arguments, "importBackTrack") ? requireBool (arguments, "importBackTrack") : true;
        // An absent or void generation becomes -1, which no real value can equal because the
        // accepted range starts at 0. The upper limit fits an int, so the cast loses nothing. The
        // value goes to the hook in addition to the check already made above.
        const auto expectedGeneration =
            hasJsonProperty (arguments, "expectedGeneration") &&
                    ! getProperty (arguments, "expectedGeneration").isVoid()
                ? static_cast<int> (requireIntegerInRange (arguments, "expectedGeneration", 0, largestPublished))
                : -1;
        const auto& hook = service.getHooks().requestStemSeparation;

        if (hook == nullptr)
            refuseSeparation ("Stem separation is not available in this host");

        // Returns the hook's answer as it is, without waiting for the job to end.
        return hook (stem, selection, importBackTrack, expectedGeneration);
    }

    // Turns an absent id into an empty text, which is how the hooks are told that the caller named
    // no job.
    juce::String readJobId (const juce::var& arguments)
    {
        return hasJsonProperty (arguments, "jobId") ? requireString (arguments, "jobId") : juce::String();
    }

    // The job tools look for their hook before they read their arguments.
    juce::var getStemSeparationJob (McpToolContext& service, const juce::var& arguments)
    {
        const auto& hook = service.getHooks().getStemSeparationJob;

        if (hook == nullptr)
            refuseSeparation ("Stem separation job status is not available in this host");

        // The id is not checked for existence here; the hook has to answer for a job it does not
        // know.
        return hook (readJobId (arguments));
    }

    /** Without `readsJobId` (the older tool, which publishes no arguments) the current job. */
    juce::var cancelStemSeparationJob (McpToolContext& service, const juce::var& arguments, bool readsJobId)
    {
        const auto& hook = service.getHooks().cancelStemSeparationJob;

        if (hook == nullptr)
            refuseSeparation ("Stem separation cancellation is not available in this host");

        // With readsJobId false, a jobId sent anyway is not looked at, so the older tool cannot
        // address a particular job.
        return hook (readsJobId ? readJobId (arguments) : juce::String());
    }

    // Shared by the start tool and its alias, so both publish the same arguments.
    juce::var makeSeparationProperties()
    {
        // Both ticks are required inside the range object, while their top-level twins are
        // optional because they serve only when range is left out.
        const auto tickRange = mcp::makeObjectSchema (
            makeJsonObject ({{"startTick", mcp::makeIntegerProperty (0, largestPublished, "Start tick, inclusive")},
                             {"endTick", mcp::makeIntegerProperty (1, largestPublished, "End tick, exclusive")}}),
            {"startTick", "endTick"});

        // The choice between clip ids and a track with a range is not expressed in the schema;
        // parseStemSeparationRequest enforces it when the call comes in.
        return makeJsonObject (
            {{"stem", mcp::makeStringEnumProperty (stemIds(), "A single LALAL.AI stem id; no multistem request is "
                                                              "exposed.")},
             {"audioClipIds",
              makePositiveIntegerArraySchema ("An audio clip id from the timelineItems list of qo_get_project_state")},
             {"audioTrackId",
              mcp::makeIntegerProperty (1, largestPublished,
                                        "An audio track id from the audioTracks list of qo_get_project_state")},
             {"range", tickRange},
             {"startTick",
              mcp::makeIntegerProperty (0, largestPublished, "Range start tick, used when range is omitted")},
             {"endTick", mcp::makeIntegerProperty (1, largestPublished, "Range end tick, used when range is omitted")},
             {"importBackTrack",
              mcp::makeBooleanProperty ("Also import the back track (the audio without the stem). Default true.")},
             {"expectedGeneration", mcp::makeExpectedGenerationProperty()}});
    }

    // Shared by the status and cancel tools. The id stays optional, so neither tool lists it as
    // required.
    juce::var makeJobIdProperties()
    {
        return makeJsonObject (
            {{"jobId", mcp::makeStringProperty ("Optional job id returned by qo_separate_timeline_stem")}});
    }
} // namespace

// The form is chosen by which property is present, and audioClipIds is tested first: when a call
// gives both, the track lookup is not reached.
runtime::TimelineBounceRenderRequest parseStemSeparationRequest (const juce::var& arguments, McpToolContext& service)
{
    if (hasJsonProperty (arguments, "audioClipIds"))
    {
        // Uses the selection parser of the render tools, with the current arrangement to resolve
        // the ids against.
        auto request = parseTimelineBounceRequest (arguments, service.getEngine().getArrangement());

        // A parsed request can still hold no audio clip, for which there would be nothing to
        // separate.
        if (request.audioClipIds.empty())
            refuseSeparation ("Provide at least one audioClipId");

        return request;
    }

    if (hasJsonProperty (arguments, "audioTrackId"))
        return clipsOfTrackInRange (arguments, service);

    // Ends the function without a return value, which works because refuseSeparation never
    // returns.
    refuseSeparation ("Provide audioClipIds or audioTrackId with range");
}

// The handlers keep a reference to the service, so it must outlive the returned records.
std::vector<CataloguedTool> makeStemSeparationTools (McpToolContext& service)
{
    // One handler is copied into both the start tool and its alias, so the two cannot behave
    // differently.
    const auto separate = [&service] (const juce::var& arguments) { return separateTimelineStem (service, arguments); };
    // Kept apart from the records because the alias puts its own note in front of this same text.
    const auto separateDescription =
        "Start a LALAL.AI stem separation job for SONG timeline audio, given either audioClipIds or audioTrackId "
        "plus range (or startTick and endTick). The call returns at once with a jobId; upload, split, polling, "
        "download and import run in the background: poll qo_get_stem_separation_job.";

    // Positions 159 and 160 are the older names. 159 repeats 156 in schema and handler; 160
    // differs from 158 in publishing no arguments and passing false, so it reaches only the
    // current job. Only the status tool is marked read-only.
    return {
        {156,
         {.name = "qo_separate_timeline_stem",
          .title = "Separate Timeline Stem",
          .description = separateDescription,
          .inputSchema = mcp::makeObjectSchema (makeSeparationProperties(), {"stem"}),
          .handler = separate}},
        {157,
         {.name = "qo_get_stem_separation_job",
          .title = "Get Stem Separation Job",
          .description = "Read a timeline stem separation job returned by qo_separate_timeline_stem: its status, "
                         "progress and result. Without jobId it reads the latest stem separation job of this "
                         "desktop session.",
          .inputSchema = mcp::makeObjectSchema (makeJobIdProperties()),
          .readOnly = true,
          .handler = [&service] (const juce::var& arguments) { return getStemSeparationJob (service, arguments); }}},
        {158,
         {.name = "qo_cancel_stem_separation_job",
          .title = "Cancel Stem Separation Job",
          .description = "Cancel a running timeline stem separation job. Without jobId it cancels the current stem "
                         "separation job, as the CANCEL button of the separation overlay does.",
          .inputSchema = mcp::makeObjectSchema (makeJobIdProperties()),
          .handler = [&service] (const juce::var& arguments)
          { return cancelStemSeparationJob (service, arguments, true); }}},
        {159,
         {.name = "qo_request_stem_separation",
          .title = "Request Stem Separation",
          .description = juce::String ("Compatibility alias of qo_separate_timeline_stem; new agents should use "
                                       "qo_separate_timeline_stem. ") +
                         separateDescription,
          .inputSchema = mcp::makeObjectSchema (makeSeparationProperties(), {"stem"}),
          .handler = separate}},
        {160,
         {.name = "qo_cancel_stem_separation",
          .title = "Cancel Stem Separation",
          .description = "Compatibility alias of qo_cancel_stem_separation_job: cancels the current stem "
                         "separation job.",
          .inputSchema =
              mcp::makeObjectSchema (juce::var (new juce::DynamicObject()), {}, mcp::SchemaProperties::alwaysWrite),
          .handler = [&service] (const juce::var& arguments)
          { return cancelStemSeparationJob (service, arguments, false); }}},
    };
}

} // namespace qo::desktop
