#pragma once

#include "audio/engine/PadRenderContext.h"
#include "audio/live/LiveEffectTypes.h"
#include "domain/PadTrackId.h"
#include "runtime/TimelineBounceRenderRequest.h"
#include "runtime/render/TimelineRenderRecords.h"

#include <juce_core/juce_core.h>

#include <functional>

namespace qo::audio
{
class PadAuditionEngine;
class ExternalPluginInsertProcessor;
} // namespace qo::audio

/*
    A pad print and a selection's bounce split in two: the capture, on the
    message thread, of everything the render reads (the pad as it sounds, or
    the live engine's song with a copy of the project), and the render of that
    capture on any thread, which never touches a session. A stem separation
    captures on the message thread and renders on its worker, so a long
    sample or selection never holds the message thread.

        auto source = captureTimelineBounce (session, liveEngine, request);   // message thread
        auto rendered = renderTimelineBounceSource (source, stopped);         // any thread

    The session's own `renderPadToTemporaryFile` and
    `renderTimelineBounceToTemporaryFile` are the two steps one after the other.
*/
namespace qo::runtime
{

class ProjectSession;

/** A pad print captured for a render on another thread: the pad as it sounds when played and
    the live engine's plug-in host, or why it cannot be printed (`error`). */
struct PadRenderSource
{
    audio::PadRenderContext context;
    audio::ExternalPluginInsertProcessor* externalPluginProcessor = nullptr;
    juce::String label;
    juce::String error;
};

/** A bounce captured for a render on another thread: the selection at the live engine's rate,
    its live effect rack, and in `sources` the sequencer state, the plug-in host, a copy of the
    project with the send returns and the folders. */
struct TimelineBounceRenderSource
{
    TimelineBounceRenderRequest request;
    double sampleRate = 0.0;
    audio::live::LiveEffectRackState liveEffects;
    TimelineExportRenderRequest sources;
};

/** Message thread: the pad as it sounds when played (its sample, mix level and pan, inserts and
    the live effect rack), labelled after its sample ("<name> RENDER"). */
PadRenderSource capturePadRender (const ProjectSession& session, const audio::PadAuditionEngine& liveEngine,
                                  const domain::PadTrackId& padTrackId);

/** Any thread: the print of a captured pad into a temporary WAV file. */
TimelineAudioClipRenderResult renderPadSource (const PadRenderSource& source);

/** Message thread: what the bounce of `request` reads. */
TimelineBounceRenderSource captureTimelineBounce (const ProjectSession& session,
                                                  const audio::PadAuditionEngine& liveEngine,
                                                  const TimelineBounceRenderRequest& request);

/** Any thread: the selection's range through a private engine made from the capture:
    "bounces/timeline-bounce.wav" (then "(2)" and so on) in the working folder, 2 channels of
    32-bit float, labelled "BOUNCE"; logs one "QO Studio bounce: " line. `stopped`, when given,
    is asked before every block: once it answers true the render ends without a file. */
TimelineAudioClipRenderResult renderTimelineBounceSource (const TimelineBounceRenderSource& source,
                                                          const std::function<bool()>& stopped = {});

} // namespace qo::runtime
