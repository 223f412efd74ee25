#pragma once

#include "domain/MixState.h"
#include "domain/Project.h"
#include "runtime/TimelineBounceRenderRequest.h"
#include "sequencer/ArrangementAudioRecords.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <set>
#include <string>

namespace qo::audio
{
class ExternalPluginInsertProcessor;
}

/*
    What the session's offline renders of the song timeline take and give
    (ProjectSessionTimelineRenders.cpp, ProjectSessionPadRenders.cpp).

    A bounce reads the live engine and the session on the message thread.
    An export may run on a render thread of its own, so its request carries
    everything it reads, captured on the message thread beforehand
    (`ProjectSession::captureTimelineExportSources`): the sequencer state, an
    immutable copy of the project with the send returns, the asset folders,
    the plug-in host and the flag that stops it. The export never touches the
    session, so edits made while it runs (an AI tool, the user) cannot reach
    the file it writes.

    Plain values; the files named in the results belong to the caller, who
    imports, copies or deletes them.
*/
namespace qo::runtime
{

/** One rendered sound: a bounce, a pad or an audio clip. */
struct TimelineAudioClipRenderResult
{
    /** False until the file is written. */
    bool success = false;
    /** The WAV file written. */
    juce::File file;
    /** What the new clip or pad is called ("BOUNCE" for a bounce). */
    juce::String label;
    /** Why, when `success` is false. */
    juce::String error;
};

/** A song audio clip captured for a render on another thread: the clip as it was and the
    source file it plays. `error` says why it cannot be rendered (the clip is still copied when
    it was found). */
struct TimelineAudioClipRenderSource
{
    sequencer::AudioClip clip;
    juce::File sourceFile;
    juce::String label;
    juce::String error;
};

/** One output file of a song render. */
struct TimelineExportRenderRequest
{
    std::int64_t startTick = 0;
    /** Exclusive. */
    std::int64_t endTick = 0;
    /** The render's rate; 0 or less renders at 44100 Hz. */
    double sampleRate = 0.0;
    /** Keeps rendering past the range until the sound has died away (whole-song renders). */
    bool includeTail = false;
    /** The live engine's sequencer state as it was when the request was made. */
    std::string sequencerState;
    /** The live engine's plug-in host; may be null. Offline instances of its plug-ins are the
        render's own. */
    audio::ExternalPluginInsertProcessor* externalPluginProcessor = nullptr;
    /** The selection; when all four are empty, everything in the range. */
    std::set<std::uint64_t> sequenceBlockIds;
    std::set<std::uint64_t> padClipIds;
    std::set<std::uint64_t> audioClipIds;
    std::set<std::uint64_t> midiClipIds;
    /** Carried for the render flow; the render does not read them. */
    juce::String fileBaseName;
    juce::String label;

    /** The project as it was when the request was made (pads, mixer, inserts, automation), and
        the session's send returns, which the project file does not hold. */
    std::shared_ptr<const domain::Project> project;
    std::array<domain::MixState, 2> sendReturnMixes{};
    /** The session's working folder (where the render file goes, and where assets of a project
        never saved live) and the project's package folder (empty when never saved). */
    juce::File sessionDirectory;
    juce::File packageLocation;
    /** Read before every block when given: once set, the render ends without a file. */
    const std::atomic<bool>* stopRequested = nullptr;
};

struct TimelineExportRenderResult
{
    bool success = false;
    juce::File file;
    juce::String error;
};

} // namespace qo::runtime
