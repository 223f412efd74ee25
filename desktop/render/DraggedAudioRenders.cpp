/*
 * Reads a drag description, decides which kind of audio it names, and passes the matching render
 * request to the session. The kinds are tried in turn and the first that parses is rendered, so an
 * empty optional means the description named nothing to render, while a failed render comes back
 * as a result with `success` unset. The pad and song entry points only repack that result into the
 * record their receiver takes.
 */
#include "desktop/render/DraggedAudioRenders.h"

#include "runtime/ProjectSession.h"

namespace qo::desktop
{

namespace
{
    // The request holds sets, so repeated ids collapse and the drag's order is lost.
    std::set<std::uint64_t> idSet (const std::vector<std::uint64_t>& ids)
    {
        return {ids.begin(), ids.end()};
    }

    runtime::TimelineBounceRenderRequest bounceRequestOf (const TimelineBounceDrag& drag)
    {
        runtime::TimelineBounceRenderRequest request;
        request.startTick = drag.startTick;
        request.endTick = drag.endTick;
        request.sequenceBlockIds = idSet (drag.sequenceBlockIds);
        request.padClipIds = idSet (drag.padClipIds);
        request.audioClipIds = idSet (drag.audioClipIds);
        request.midiClipIds = idSet (drag.midiClipIds);
        return request;
    }
} // namespace

bool isTimelineAudioDrag (const juce::var& description)
{
    return timelineAudioClipDragFromDescription (description).has_value() ||
           timelineBounceDragFromDescription (description).has_value();
}

// Pads are tried last and only on request; the song kinds are rendered whatever `includePads`
// says.
std::optional<runtime::TimelineAudioClipRenderResult> renderDraggedAudio (const runtime::ProjectSession& session,
                                                                          const audio::PadAuditionEngine& engine,
                                                                          const juce::var& description,
                                                                          bool includePads)
{
    if (const auto clip = timelineAudioClipDragFromDescription (description))
        return session.renderTimelineAudioClipToTemporaryFile (engine, clip->audioClipId);

    if (const auto bounce = timelineBounceDragFromDescription (description))
    {
        auto rendered = session.renderTimelineBounceToTemporaryFile (engine, bounceRequestOf (*bounce));

        // The label replaces the render's own name only on success, so a failed result passes
        // through as the session made it.
        if (rendered.success && bounce->label.isNotEmpty())
            rendered.label = bounce->label;

        return rendered;
    }

    if (const auto pad = padTimelineRenderDragFromDescription (description); includePads && pad.has_value())
        return session.renderPadToTemporaryFile (engine, pad->padTrackId);

    return std::nullopt;
}

// The callback keeps a reference to the session, not a copy. It passes false for `includePads`,
// which limits it to the same two kinds that `isTimelineDrag` accepts; for another description the
// result stays as constructed.
ui::PadTimelineDropRenderer makePadTimelineDropRenderer (const runtime::ProjectSession& session)
{
    ui::PadTimelineDropRenderer renderer;
    renderer.isTimelineDrag = [] (const juce::var& description) { return isTimelineAudioDrag (description); };
    renderer.render = [&session] (const juce::var& description, audio::PadAuditionEngine& engine)
    {
        ui::PadTimelineDropRenderer::Result result;

        if (const auto rendered = renderDraggedAudio (session, engine, description, false))
        {
            result.ok = rendered->success;
            result.file = rendered->file;
            result.displayName = rendered->label;
            result.error = rendered->error;
        }

        return result;
    };
    return renderer;
}

TimelinePadRenderResult renderPadForSongDrop (const runtime::ProjectSession& session,
                                              const audio::PadAuditionEngine& engine, const domain::PadTrackId& pad)
{
    const auto rendered = session.renderPadToTemporaryFile (engine, pad);
    // The values are given by position: success, file, label, error.
    return {rendered.success, rendered.file, rendered.label, rendered.error};
}

} // namespace qo::desktop
