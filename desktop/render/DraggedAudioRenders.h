#pragma once

#include "desktop/timeline/drags/TimelineDragPayloads.h"
#include "runtime/render/TimelineRenderRecords.h"
#include "ui/pads/PadTimelineDropRenderer.h"

#include <juce_core/juce_core.h>

#include <optional>

namespace qo::audio
{
class PadAuditionEngine;
}

namespace qo::runtime
{
class ProjectSession;
}

/*
    Audio dragged about the window, rendered into a temporary WAV file where
    it lands: a song audio clip or a bounce of song items dropped onto a pad,
    a pad dropped onto the SONG page, and (for drags leaving the window) any
    of the three. The renders are the session's; this is only what each drag
    description asks of them.

    Message thread: the renders read the project and the live engine. The
    files belong to the receiver.
*/
namespace qo::desktop
{

/** A song audio clip drag or a song bounce drag: what a pad takes as a drop. */
bool isTimelineAudioDrag (const juce::var& description);

/**
    The audio the description names: a song audio clip (its clip render), a bounce of song items
    (a bounce render of its range and ids, named with the description's label when that is set),
    and, with `includePads`, a pad (its pad render). Nothing for a description of another kind.
*/
std::optional<runtime::TimelineAudioClipRenderResult> renderDraggedAudio (const runtime::ProjectSession& session,
                                                                          const audio::PadAuditionEngine& engine,
                                                                          const juce::var& description,
                                                                          bool includePads);

/** The pads pages' renderer of song drags dropped onto a pad. The session outlives it. */
ui::PadTimelineDropRenderer makePadTimelineDropRenderer (const runtime::ProjectSession& session);

/** A pad rendered for a drop onto the SONG page, as the track area takes it. */
TimelinePadRenderResult renderPadForSongDrop (const runtime::ProjectSession& session,
                                              const audio::PadAuditionEngine& engine, const domain::PadTrackId& pad);

} // namespace qo::desktop
