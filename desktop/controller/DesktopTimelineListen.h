#pragma once

#include "audio/mixer/EngineMixState.h"
#include "desktop/timeline/trackarea/TimelineListenRequest.h"

#include <functional>
#include <memory>

namespace qo::audio
{
class PadAuditionEngine;
}

namespace qo::runtime
{
class ProjectSession;
}

namespace qo::desktop
{

/**
    The host's side of the song timeline's LISTEN tool: while the button is
    held on an item, the engine plays just that item from the pressed tick,
    with the automation of that tick and every other channel muted; the
    release stops it and gives the engine the song back.

    At most one listen plays: a new one stops the old first. A preview the
    engine refuses plays nothing and leaves the engine resynchronised with the
    project; the release then does nothing.

    Message thread only; the session and the engine outlive it.
*/
class DesktopTimelineListen final
{
public:
    /** The controller's steps around the engine; each may stay empty. */
    struct Hooks
    {
        /** Publishes the song's audio clips to the engine again. */
        std::function<void()> publishTimelineAudioClips;
        /** Brings the engine's mix back in line with the project. */
        std::function<void()> syncEngineWithSession;
        /** Re-lays the song playhead overlay and repaints the timeline. */
        std::function<void()> refreshTimeline;
    };

    DesktopTimelineListen (runtime::ProjectSession& session, audio::PadAuditionEngine& engine, Hooks hooks);
    ~DesktopTimelineListen();

    /** Stops a running listen, then previews the request's items and plays them from its tick;
        whether the engine accepted. */
    bool start (const TimelineListenRequest& request);
    /** Only while listening: the engine stops, its target is cleared, the song's clips are
        published again and the engine resynchronised. */
    void stop();
    bool isListening() const noexcept { return listening; }

    /** The mix a listen publishes: the project's with automation at the start tick, every
        channel but the listened items' muted, the listened ones (and their groups) heard. */
    void prepareListenMix (const TimelineListenRequest& request);
    const audio::EngineMixState& getListenMix() const noexcept { return *mix; }

private:
    bool previewItems (const TimelineListenRequest& request);

    runtime::ProjectSession& session;
    audio::PadAuditionEngine& engine;
    Hooks hooks;
    /** Large (every insert chain): made once, refilled by each listen. */
    std::unique_ptr<audio::EngineMixState> mix;
    bool listening = false;
};

} // namespace qo::desktop
