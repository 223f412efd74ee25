#pragma once

#include "desktop/controller/SettingsRenderRequest.h"
#include "runtime/render/TimelineRenderRecords.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qo::sequencer
{
class SequencerArrangement;
}

/*
    A song render from request to files: the plan, made on the message thread
    from the request and the export request every file starts from, and the
    run of that plan, on the render thread, that renders each file offline
    and writes it where and as the request asks.

        auto plan = makeSongRenderPlan (request, makeTimelineExportRequest (...), arrangement, library);
        if (! plan.ok) ... show plan.error ...
        auto result = runSongRender (request, plan, renderExport, progress);

    The plan holds copies of all the render reads (the project, the sequencer
    state, the asset folders), so edits made after it was made never reach
    its files.
*/
namespace qo::desktop
{

struct SongRenderPlan
{
    bool ok = false;
    /** The folder the user sees as the destination. */
    juce::File renderDirectory;
    /** Where the files go: the destination, or for stems its sub-folder named after the render. */
    juce::File outputDirectory;
    juce::String error;
    /** One per output file, each with its file base name and its label. Their sequencer state
        is left empty: the render thread copies in `sequencerState` before it renders a file. */
    std::vector<runtime::TimelineExportRenderRequest> exports;
    /** The live engine's sequencer state every file renders from, held once: copied per file on
        the message thread (megabytes for a long, dense song) it would hold that thread. */
    std::shared_ptr<const std::string> sequencerState;
};

struct SongRenderResult
{
    bool success = false;
    /** The render folder, on success. */
    juce::File directory;
    juce::String message;
};

/** The render folder: the library's "Renders" when the destination is empty or the library
    itself, else the destination. Pure. */
juce::File resolveRenderDirectory (const SettingsRenderRequest& request, const juce::File& libraryFolder);

/** A file base name: trimmed, then the project name rule (only letters, digits, space and
    - _ ( ) . kept; ':' '/' '\' become '-'; empty gives "NEW PROJECT"). Pure. */
juce::String sanitizeRenderFileName (const juce::String& text);

/**
    The files of the request: MASTER one file of every song item in the range, named after the
    render; STEMS one file per stem that has clips in the range, "<name> - <stem>" in the
    render's sub-folder. Refused (with the reason) for an empty range, a master with nothing in
    its range, no stem selected, or stems with nothing in the range. Pure of its arguments;
    message thread (the arrangement is the live engine's).
*/
SongRenderPlan makeSongRenderPlan (const SettingsRenderRequest& request,
                                   runtime::TimelineExportRenderRequest baseExport,
                                   const sequencer::SequencerArrangement& arrangement, const juce::File& libraryFolder);

using SongRenderExport =
    std::function<runtime::TimelineExportRenderResult (const runtime::TimelineExportRenderRequest&)>;
/** (done, total, text): "Rendering <label>" before a file, "Rendered <label>" after it. */
using SongRenderProgress = std::function<void (int done, int total, const juce::String& text)>;

/**
    Renders and writes the plan's files in order into free names of the output folder
    ("<base>.wav", "<base>(2).wav", ...), deleting each temporary render. The first failure
    ends the run with its reason; files written before it stay. `stop`, once set, ends the
    render at its next block and the run without a partial file. Render thread.
*/
SongRenderResult runSongRender (const SettingsRenderRequest& request, const SongRenderPlan& plan,
                                const SongRenderExport& renderExport, const SongRenderProgress& progress,
                                const std::atomic<bool>* stop = nullptr);

} // namespace qo::desktop
