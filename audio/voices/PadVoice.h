#pragma once

#include "audio/effects/MarlCharacterProcessor.h"
#include "audio/effects/OstraCharacterProcessor.h"
#include "audio/engine/EngineCommand.h"
#include "audio/mixer/EngineMixState.h"
#include "audio/mixer/MixLaws.h"
#include "audio/voices/PadPlaybackStatus.h"
#include "domain/SamplePlaybackSettings.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

/*
    One note of a sample pad: reads the pad's decoded sample from its region
    at a pitch-dependent rate with linear interpolation, shapes it with an
    envelope whose times are fractions of the region, an optional sustain loop
    with crossfade, edge fades and click-avoidance ramps, and adds it with its
    pan into an output buffer.

    The engine keeps a fixed pool of these; `start` fills one without
    allocating (it only takes a reference to the shared sample, which the
    sample cache keeps alive). Every member function runs on the rendering
    thread.
*/
namespace qo::audio
{

/** The gains of both sides for a balance b (clamped to -1..1): the far side falls to 1 - |b|. */
PanGains balanceGains (float balance) noexcept;

/** One source sample of output channel `channel` at played frame `frame` of a region of
    `length` frames from `firstFrame`, read backwards when `reverse`; 0 for an empty source.
*/
float readSourceSample (const juce::AudioBuffer<float>& source, int firstFrame, int length, int frame, int channel,
                        domain::SampleChannelMode mode, bool reverse) noexcept;

/** Everything a voice start takes. */
struct PadVoiceStart
{
    /** The pad's id text; it must outlive the call. */
    std::string_view padId;
    /** The pad's global index, -1 for a pad outside the grid (the browser's preview). */
    int globalPadIndex = -1;
    std::shared_ptr<const juce::AudioBuffer<float>> sample;
    double sourceSampleRate = 0.0;
    double outputSampleRate = 0.0;
    double pitchRatio = 1.0;
    std::int32_t voiceKey = 0;
    std::int32_t note = 60;
    std::int32_t velocity = 127;
    std::int32_t slice = 0;
    float gain = 1.0f;
    std::int32_t pan = 0;
    std::int32_t firstFrame = 0;
    std::int32_t lengthFrames = 0;
    domain::AdsrEnvelope envelope;
    std::int32_t fadeInFrames = 0;
    std::int32_t fadeOutFrames = 0;
    double regionStartNormalized = 0.0;
    double regionEndNormalized = 1.0;
    std::uint32_t startSerial = 0;
    domain::SampleLoopSettings loop;
    domain::SampleCharacterSettings character;
    std::int32_t muteGroup = 0;
    domain::SampleChannelMode channelMode = domain::SampleChannelMode::stereo;
    bool reverse = false;
    bool declick = false;
    std::uint8_t origin = 0;
    std::uint64_t eventId = 0;
    std::int64_t noteStartTick = 0;
    bool gate = true;
};

struct PadVoice
{
    /** Held inside the voice: starting or reusing a voice never touches the heap. */
    EngineCommandText padId;
    int globalPadIndex = -1;
    std::int32_t voiceKey = 0;
    std::int32_t note = 60;
    std::int32_t velocity = 127;
    std::int32_t slice = 0;
    float gain = 1.0f;
    std::int32_t pan = 0;
    std::shared_ptr<const juce::AudioBuffer<float>> sample;
    std::int32_t regionStartFrame = 0;
    double position = 0.0;
    double increment = 1.0;
    double sourceSampleRate = 0.0;
    double outputSampleRate = 0.0;
    double pitchRatio = 1.0;
    std::int32_t effectiveNote = 60;
    std::int32_t regionLengthFrames = 0;
    std::int32_t attackFrames = 0;
    std::int32_t decayFrames = 0;
    std::int32_t releaseFrames = 0;
    float attackLevel = 1.0f;
    float sustainLevel = 1.0f;
    std::int32_t fadeInFrames = 0;
    std::int32_t fadeOutFrames = 0;
    double envelopeTime = 0.0;
    std::int32_t releaseFadePosition = 0;
    std::int32_t releaseFadeLength = 0;
    float releaseFadeStartGain = 0.0f;
    bool active = false;
    bool releaseFading = false;
    double regionStartNormalized = 0.0;
    double regionEndNormalized = 1.0;
    std::uint32_t startSerial = 0;
    bool looping = false;
    double loopStartFrame = 0.0;
    double loopEndFrame = 0.0;
    double crossfadeFrames = 0.0;
    std::int32_t loopReleaseFrame = 0;
    bool releasedFromLoop = false;
    bool releaseCrossfading = false;
    double releaseCrossfadeStart = 0.0;
    float releaseCrossfadeWeight = 0.0f;
    bool releasing = false;
    std::int32_t releaseCounter = 0;
    std::int32_t muteGroup = 0;
    domain::SampleChannelMode channelMode = domain::SampleChannelMode::stereo;
    bool reverse = false;
    bool declick = false;
    std::uint8_t origin = 0;
    std::uint64_t eventId = 0;
    std::int64_t noteStartTick = 0;
    bool gate = true;
    std::int32_t endRampFrames = 0;
    std::int32_t startRampFrames = 0;
    domain::SampleCharacterSettings character;
    /** Character engines: entry 0 serves output channel 0, entry 1 every other channel. */
    std::array<OstraCharacterProcessor, 2> ostraProcessors;
    std::array<MarlCharacterProcessor, 2> marlProcessors;

    /** Fills the voice; false (the voice unchanged) for an empty sample or a rate not above 0. */
    bool start (const PadVoiceStart& parameters) noexcept;

    /**
        Adds `numFrames` frames from output frame `firstFrame` into `output`, the fastest way
        the voice allows: `renderPlain` for a default one-shot, otherwise a block at a time
        (control values for the frames first, then each channel's samples in one pass), and
        frame at a time through `render` only where a character engine serves more than two
        output channels. Gives the same samples and state as `render`. Peaks as for `render`.
    */
    void renderBlock (juce::AudioBuffer<float>& output, int firstFrame, int numFrames, const EngineChannelMix& mix,
                      bool anySoloed, float& peakLeft, float& peakRight) noexcept;

    /** Adds `numFrames` frames from output frame `firstFrame` into `output`, one frame at a
        time. Peaks are raised to the largest magnitude written on the left and right side.
    */
    void render (juce::AudioBuffer<float>& output, int firstFrame, int numFrames, const EngineChannelMix& mix,
                 bool anySoloed, float& peakLeft, float& peakRight) noexcept;

    /** The branch-free path for a default one-shot; gives the same samples as `render`. */
    void renderPlain (juce::AudioBuffer<float>& output, int firstFrame, int numFrames, const EngineChannelMix& mix,
                      bool anySoloed, float& peakLeft, float& peakRight) noexcept;

    /** True when `renderPlain` may stand in for `render`. */
    bool canRenderPlain() const noexcept;

    /** Note-off: note-off fade, leaving the loop, or the kill fade. */
    void release() noexcept;

    /** The 2 ms kill fade at the output rate (nothing when it already runs). */
    void startKillFade() noexcept;

    void applyLoopSettings (const domain::SampleLoopSettings& loop) noexcept;
    void applyCharacterSettings (const domain::SampleCharacterSettings& settings) noexcept;

    /** The voice's display status, time-stamped `timestampSeconds`. */
    PadPlaybackStatus getStatus (double timestampSeconds, double windowSeconds) const noexcept;

    /** The envelope level at envelope time `t` (frames). */
    float envelopeLevel (double t) const noexcept;

    /** Back to the default voice, dropping the sample reference. */
    void reset() noexcept;

private:
    int playableLength() const noexcept;

    /** What bounds a render call's frames, fixed for the call. */
    struct FrameBounds
    {
        int length = 0;
        bool loopRuns = false;
        int releaseTailStart = 0;
        int end = 0;
        int endFade = 0;
        double releaseCrossfadeLength = 0.0;
        int killLength = 0;
    };

    FrameBounds frameBounds() const noexcept;

    /** The gain (envelope, ramps, fades, release) of the frame reading whole frame `w` at
        envelope time `t`, moving the release fades on; false when the note-off fade has
        reached silence, which ends the voice at this frame.
    */
    bool frameGain (const FrameBounds& bounds, int w, double t, float& level) noexcept;

    /** The weight of the crossfade partner at read position `at`; false outside a crossfade. */
    bool crossfadeWeight (const FrameBounds& bounds, double at, float& weight) const noexcept;

    /** The block-wise form of `render` for any voice, when `output` has at most two channels
        or the voice has no character engine (whose second processor serves every channel
        after the first, one frame at a time).
    */
    void renderBlockwise (juce::AudioBuffer<float>& output, int firstFrame, int numFrames, const EngineChannelMix& mix,
                          bool anySoloed, float& peakLeft, float& peakRight) noexcept;

    /** One interpolated sample through the channel's processor of the selected engine. */
    float applyCharacterProcessing (float sampleValue, int channel) noexcept;
};

} // namespace qo::audio
