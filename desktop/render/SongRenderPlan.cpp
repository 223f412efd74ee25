/*
 * Turns a render request into a list of export requests, one per output file, and later runs that
 * list. makeSongRenderPlan settles the folders, gives each file its clip ids and its names, or
 * refuses with a reason in `error`. runSongRender takes the exports in order, renders each to a
 * temporary file, writes it under a free name and stops at the first failure. It does not look at
 * `ok`, so the caller has to: a refused plan has no exports, and running it would create the
 * folder and report success.
 */
#include "desktop/render/SongRenderPlan.h"

#include "desktop/render/RenderFileWriting.h"
#include "desktop/render/StemRenderPlanning.h"
#include "project/ProjectNaming.h"

namespace qo::desktop
{

namespace
{
    namespace text
    {
        constexpr auto noRange = "There is no song timeline range to render.";
        constexpr auto noAudio = "There is no song timeline audio to render.";
        constexpr auto noStems = "No stems are selected for render.";
        constexpr auto stemsEmpty = "Selected stems do not contain clips in the selected range.";
        constexpr auto noFolder = "Could not create the render destination folder.";
        constexpr auto renderFailed = "Render failed.";
    } // namespace text

    bool holdsItems (const runtime::TimelineExportRenderRequest& request)
    {
        return ! request.sequenceBlockIds.empty() || ! request.padClipIds.empty() || ! request.audioClipIds.empty() ||
               ! request.midiClipIds.empty();
    }

    // A failure that comes without a reason gets the general text, so the result's message is not
    // empty.
    SongRenderResult failedRender (juce::String message)
    {
        return {false, {}, message.isNotEmpty() ? message : juce::String (text::renderFailed)};
    }
} // namespace

juce::File resolveRenderDirectory (const SettingsRenderRequest& request, const juce::File& libraryFolder)
{
    const auto destination = request.destinationDirectory.trim();

    // The order of the tests matters: juce::File expects an absolute path, so a relative one has
    // to be caught before a File is made from it. The library is compared as a file, not as text,
    // so a trailing separator still matches.
    if (destination.isEmpty() || ! juce::File::isAbsolutePath (destination) ||
        juce::File (destination) == libraryFolder)
        return libraryFolder.getChildFile ("Renders");

    return juce::File (destination);
}

juce::String sanitizeRenderFileName (const juce::String& text)
{
    return project::sanitizeProjectName (text.trim());
}

SongRenderPlan makeSongRenderPlan (const SettingsRenderRequest& request,
                                   runtime::TimelineExportRenderRequest baseExport,
                                   const sequencer::SequencerArrangement& arrangement, const juce::File& libraryFolder)
{
    SongRenderPlan plan;
    // Moved out before the base is copied for each file, so those copies carry no state.
    plan.sequencerState = std::make_shared<const std::string> (std::move (baseExport.sequencerState));
    // A moved-from string may hold anything, so it is cleared: runSongRender takes an empty state
    // as the sign to fill in the shared one.
    baseExport.sequencerState = {};
    plan.renderDirectory = resolveRenderDirectory (request, libraryFolder);
    plan.outputDirectory = request.type == 0
                               ? plan.renderDirectory
                               : plan.renderDirectory.getChildFile (sanitizeRenderFileName (request.name));

    // The end is exclusive, so equal ticks are an empty range too.
    if (baseExport.startTick >= baseExport.endTick)
    {
        plan.error = text::noRange;
        return plan;
    }

    if (request.type == 0)
    {
        auto master = baseExport;
        collectMasterRenderClips (master, arrangement);

        if (! holdsItems (master))
        {
            plan.error = text::noAudio;
            return plan;
        }

        master.fileBaseName = sanitizeRenderFileName (request.name);
        master.label = "master";
        plan.exports.push_back (std::move (master));
        plan.ok = true;
        return plan;
    }

    const auto stems = makeRenderStems (request);

    if (stems.empty())
    {
        plan.error = text::noStems;
        return plan;
    }

    for (const auto& stem : stems)
    {
        // A fresh copy for each stem: collecting adds ids and removes none, so a shared request
        // would carry the clips of the stems before it.
        auto file = baseExport;
        collectStemRenderClips (file, stem, arrangement);

        // A stem with nothing in the range is left out without a word.
        if (! holdsItems (file))
            continue;

        // Two stems may share a label and so a base name. They are told apart when written, "Song
        // - Kick.wav" and then "Song - Kick(2).wav".
        file.fileBaseName = sanitizeRenderFileName (request.name + " - " + stem.label);
        file.label = stem.label;
        plan.exports.push_back (std::move (file));
    }

    if (plan.exports.empty())
        plan.error = text::stemsEmpty;
    else
        plan.ok = true;

    return plan;
}

SongRenderResult runSongRender (const SettingsRenderRequest& request, const SongRenderPlan& plan,
                                const SongRenderExport& renderExport, const SongRenderProgress& progress,
                                const std::atomic<bool>* stop)
{
    // At least 1, so a progress callback can divide by the total.
    const auto count = std::max (1, static_cast<int> (plan.exports.size()));
    const auto report = [&progress, count] (int done, const juce::String& text)
    {
        if (progress != nullptr)
            progress (done, count, text);
    };

    if (! plan.outputDirectory.createDirectory())
        return failedRender (text::noFolder);

    const auto extension = request.fileType == 1 ? ".mp3" : ".wav";

    for (int index = 0; index < static_cast<int> (plan.exports.size()); ++index)
    {
        auto file = plan.exports[static_cast<std::size_t> (index)];
        file.stopRequested = stop;

        // The full state is copied into this pass's request alone, so one copy at a time exists
        // beside the shared one.
        if (file.sequencerState.empty() && plan.sequencerState != nullptr)
            file.sequencerState = *plan.sequencerState;

        report (index, "Rendering " + file.label);

        const auto rendered = renderExport (file);

        if (! rendered.success)
            return failedRender (rendered.error);

        // Picked just before writing, so names taken by earlier files of this run are seen.
        const auto target = plan.outputDirectory.getNonexistentChildFile (file.fileBaseName, extension, true);
        juce::String failure;
        const auto written = writeRenderFile (rendered.file, target, request, failure, stop);
        // Deleted before the result is looked at, so a failed write leaves no temporary render
        // either.
        rendered.file.deleteFile();

        if (! written)
            return failedRender (failure);

        // Counts finished files: a run of three reports 0, 1, 1, 2, 2, 3 of 3.
        report (index + 1, "Rendered " + file.label);
    }

    return {true, plan.renderDirectory, {}};
}

} // namespace qo::desktop
