#pragma once

#include "audio/voices/PadPlaybackSource.h"
#include "domain/AudioAssetReference.h"
#include "domain/AudioSampleAnalysis.h"
#include "domain/AudioSampleSource.h"
#include "domain/MixState.h"
#include "domain/PadTrackId.h"
#include "domain/SampleChop.h"
#include "domain/SamplePlaybackSettings.h"
#include "runtime/ProjectAssetResolution.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>
#include <string>

namespace qo::audio
{
class PadAuditionEngine;
}

/*
    The records that travel with a destructive pad sample operation (analyse,
    normalise, truncate, remove, stretch, resample) and with a timeline clip
    stretch or bend: the outcome a request answers at once, the completion
    its callback receives on the message thread, and what a job hands back
    from the worker thread.

    Callers compare the outcome's status against numbers; the numbers differ
    between the records (the same "pad busy" is 1 for analyse and 2 for
    normalise), so each record names its own.

    Also here: the result of loading an audio file onto a pad, and the two
    descriptions through which a pad's sample reaches the engine for an
    offline render or for playing one chop slice.
*/
namespace qo::runtime
{

//==============================================================================
// Immediate outcomes of the requests. Only status 0 queues a job; with any other status
// the callback is destroyed without being called and nothing changed.

/** 0 job started, 1 pad busy, 2 not eligible. */
struct PadAnalyzeOutcome
{
    static constexpr std::int32_t started = 0;
    static constexpr std::int32_t padBusy = 1;
    static constexpr std::int32_t notEligible = 2;

    std::int32_t status = started;
};

/** 0 job started, 1 pad busy, 2 not eligible. */
struct PadResampleOutcome
{
    static constexpr std::int32_t started = 0;
    static constexpr std::int32_t padBusy = 1;
    static constexpr std::int32_t notEligible = 2;

    std::int32_t status = started;
};

/** 0 job started, 1 nothing to do (empty region), 2 pad busy, 3 not eligible. */
struct PadNormalizeOutcome
{
    static constexpr std::int32_t started = 0;
    static constexpr std::int32_t nothingToDo = 1;
    static constexpr std::int32_t padBusy = 2;
    static constexpr std::int32_t notEligible = 3;

    std::int32_t status = started;
};

/** 0 job started, 1 nothing to do (the region is already the whole sample), 2 pad busy,
    3 not eligible. */
struct PadTruncateOutcome
{
    static constexpr std::int32_t started = 0;
    static constexpr std::int32_t nothingToDo = 1;
    static constexpr std::int32_t padBusy = 2;
    static constexpr std::int32_t notEligible = 3;

    std::int32_t status = started;
};

/** 0 job started, 1 no change (same length), 2 pad busy, 3 not eligible. */
struct PadStretchOutcome
{
    static constexpr std::int32_t started = 0;
    static constexpr std::int32_t noChange = 1;
    static constexpr std::int32_t padBusy = 2;
    static constexpr std::int32_t notEligible = 3;

    std::int32_t status = started;
};

/** 0 job started, 1 whole sample removed at once (no job), 2 nothing to remove, 3 pad busy,
    4 not eligible. */
struct PadRemoveOutcome
{
    static constexpr std::int32_t started = 0;
    static constexpr std::int32_t removedWholeSample = 1;
    static constexpr std::int32_t nothingToRemove = 2;
    static constexpr std::int32_t padBusy = 3;
    static constexpr std::int32_t notEligible = 4;

    std::int32_t status = started;
};

/** 0 job started, 1 no change, 2 clip busy, 3 not eligible. */
struct TimelineAudioStretchOutcome
{
    static constexpr std::int32_t started = 0;
    static constexpr std::int32_t noChange = 1;
    static constexpr std::int32_t clipBusy = 2;
    static constexpr std::int32_t notEligible = 3;

    std::int32_t status = started;
};

//==============================================================================
// Completions, delivered at most once to the caller's callback on the message thread.
// status: 0 applied; 1 failed or nothing done (message says why); 2 discarded because the
// project changed while the job ran (message empty).

/** The statuses every completion below shares. */
struct JobCompletionStatus
{
    static constexpr std::int32_t applied = 0;
    static constexpr std::int32_t failed = 1;
    static constexpr std::int32_t discarded = 2;
};

struct PadNormalizeCompletion
{
    std::int32_t status = 0;
    juce::String message;
};

struct PadTruncateCompletion
{
    std::int32_t status = 0;
    juce::String message;
};

struct PadRemoveCompletion
{
    std::int32_t status = 0;
    juce::String message;
};

struct PadStretchCompletion
{
    std::int32_t status = 0;
    juce::String message;
};

struct PadResampleCompletion
{
    std::int32_t status = 0;
    juce::String message;
};

struct TimelineAudioStretchCompletion
{
    std::int32_t status = 0;
    juce::String message;
};

/** As the others, plus the analysis that was stored (status 0 only). */
struct PadAnalyzeCompletion
{
    std::int32_t status = 0;
    juce::String message;
    std::optional<domain::AudioSampleAnalysis> analysis;
};

/** Argument of the stretch request. */
struct PadStretchRequest
{
    /** The wanted length of the stretched region, in beats. */
    double targetBeats = 0.0;
};

//==============================================================================
/**
    What a pad sample job hands back to the message thread. It is built on the worker thread
    from the job's copies and moved into the posted completion; the session pointer, the
    alive flag and the caller's callback travel beside it in that completion, so the record
    never names the session.

    The first fields are the request's snapshot (what the apply step compares to decide
    whether the result is still current); the rest is the job's answer.
*/
struct PadSampleJobResult
{
    domain::PadTrackId padTrackId;
    /** The model generation when the request was made. */
    std::int32_t modelGeneration = 0;
    /** Identity of the sample the job started from. */
    std::string assetId;
    std::string contentHash;
    /** The asset roots at request time; a stored result lives under them. */
    juce::File sessionDirectory;
    juce::File packageLocation;
    /** The engine given to the request; may be null. Used on the message thread only. */
    audio::PadAuditionEngine* engine = nullptr;
    /** The routine worked (normalise: false with `message` when it failed). */
    bool success = false;
    /** A new asset file was written under the captured roots and `newSource` names it. */
    bool stored = false;
    domain::AudioSampleSource newSource;
    juce::String message;
    /** Analyse only: what the analysis found (success true). */
    std::optional<domain::AudioSampleAnalysis> analysis;
};

//==============================================================================
/** Result of loading an audio file onto a pad. */
struct PadSampleReplacementResult
{
    /** False until the sample is in place. */
    bool ok = false;
    /** Empty on success. */
    juce::String message;
};

//==============================================================================
/**
    A pad's sample as the offline renders (pad print, bounce, export, resample) and the
    controller's pad trigger need it. Fields past `status` are filled for status 0 only.
*/
struct PadSampleRenderDescription
{
    enum Status : std::int32_t
    {
        ready = 0,
        emptySource = 1,
        sampleFileMissing = 2,
        notRenderable = 3
    };

    Status status = notRenderable;

    domain::PadTrackId padTrackId;
    /** The resolved asset: its status, the reference's five texts and the file. */
    ResolvedAudioAsset asset;
    domain::AudioSampleMetadata metadata;
    domain::SampleRegion region;
    /** The chop cues with their count. */
    domain::SampleChop chop;
    domain::SampleTriggerMode triggerMode = domain::SampleTriggerMode::oneShot;
    std::int32_t pitchSemitones = 0;
    domain::AdsrEnvelope adsr;
    domain::SampleLoopSettings loop;
    bool reverse = false;
    domain::SampleVoiceSettings voice;
    domain::SampleCharacterSettings character;
    std::int32_t muteGroup = 0;
    domain::PadTrackMixState mix;

    /** The engine's per-pad playback source of a ready description (sample branch only). */
    audio::PadPlaybackSource toPlaybackSource() const;
};

//==============================================================================
/** One chop slice of a pad, ready for the engine. `source` is filled for status 0 only. */
struct ChopSlicePlayback
{
    enum Status : std::int32_t
    {
        ready = 0,
        emptySource = 1,
        sampleFileMissing = 2,
        notPlayable = 3,
        noSuchSlice = 4
    };

    Status status = notPlayable;
    audio::PadPlaybackSource source;
};

} // namespace qo::runtime
