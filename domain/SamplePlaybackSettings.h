#pragma once

#include <cstdint>
#include <optional>

/*
    How a pad plays its sample: the played region, trigger mode, pitch,
    envelope, sustain loop, direction, voice allocation, character engine and
    mute group, with the validity rules the pad setters apply.

    Plain values. The functions here hold no state, so the engine and the
    background jobs may use them on copies from any thread; inside the project
    document they change only on the message thread.
*/
namespace qo::domain
{

/** The values of these enums are stored in project files. */
enum class SampleTriggerMode : std::int32_t
{
    oneShot = 0,
    gate = 1,
};

enum class VoiceAllocationMode : std::int32_t
{
    polyphonic = 0,
    monophonic = 1,
};

enum class SampleChannelMode : std::int32_t
{
    stereo = 0,
    monoLeft = 1,
    monoRight = 2,
    mono = 3,
};

enum class CharacterMode : std::int32_t
{
    clean = 0,
    marl = 1,
    ostra = 2,
};

enum class OstraRateMode : std::int32_t
{
    hifi = 0,
    standard = 1,
    lofi = 2,
    lofi2 = 3,
};

/** The played part of a sample, as fractions of its length. */
struct SampleRegion
{
    double startNormalized = 0.0;
    double endNormalized = 1.0;

    /** 0 <= start < end <= 1. */
    bool isValid() const noexcept;

    bool operator== (const SampleRegion&) const noexcept = default;
};

/** Three fractions of the played length and two gains. */
struct AdsrEnvelope
{
    double attackFraction = 0.0;
    double attackLevel = 1.0;
    double decayFraction = 0.0;
    double sustainLevel = 1.0;
    double releaseFraction = 0.0;

    /** All five in 0..1 and attack + decay + release <= 1. */
    bool isValid() const noexcept;

    bool operator== (const AdsrEnvelope&) const noexcept = default;
};

/** The sustain loop; positions are fractions of the whole sample, like the region. */
struct SampleLoopSettings
{
    bool loopActive = false;
    double loopStartNormalized = 0.0;
    double loopEndNormalized = 1.0;
    double crossfadeSeconds = 0.0;
    /** Where the voice goes on release; between the loop end and the sample end. */
    double loopReleaseNormalized = 1.0;

    /** 0 <= start < end <= release <= 1 and crossfade >= 0. */
    bool isValid() const noexcept;

    bool operator== (const SampleLoopSettings&) const noexcept = default;
};

/** Voice allocation and channel use; the pad setter takes all four together. */
struct SampleVoiceSettings
{
    VoiceAllocationMode allocationMode = VoiceAllocationMode::polyphonic;
    std::int32_t maxVoices = 1;
    /** 1..16 when present. */
    std::optional<std::int32_t> chokeGroup;
    SampleChannelMode channelMode = SampleChannelMode::stereo;

    /** maxVoices 1..64 and a present choke group 1..16; the modes are not checked. */
    bool isValid() const noexcept;

    bool operator== (const SampleVoiceSettings&) const noexcept = default;
};

/** The pad's character engine and its settings. */
struct SampleCharacterSettings
{
    CharacterMode characterMode = CharacterMode::clean;
    std::int32_t marlRate = 100;
    std::int32_t marlFilter = 99;
    std::int32_t marlAaFilter = 99;
    std::int32_t marlGain = 25;
    std::int32_t marlOutput = 66;
    OstraRateMode ostraRate = OstraRateMode::hifi;

    /** marlRate into 30..200, the other four MARL values into 0..99; the modes stay. */
    void clampToRanges() noexcept;

    bool operator== (const SampleCharacterSettings&) const noexcept = default;
};

inline constexpr std::int32_t maxMuteGroup = 32;

struct SamplePlaybackSettings
{
    SampleRegion region;
    SampleTriggerMode triggerMode = SampleTriggerMode::oneShot;
    /** Kept within -24..24 by the storage layer and the parameter mapping, not here. */
    std::int32_t pitchSemitones = 0;
    AdsrEnvelope adsr;
    SampleLoopSettings loop;
    bool reverse = false;
    SampleVoiceSettings voice;
    SampleCharacterSettings character;
    /** 0 for none, else 1..32. */
    std::int32_t muteGroup = 0;

    /** Region, envelope and loop valid, voice settings valid and muteGroup 0..32.
        Trigger mode, pitch and the enum values are not looked at. */
    bool isValid() const noexcept;

    /**
        Settings for audio that was cut down to `region`: the region becomes
        0..1 and the loop points are re-expressed inside the cut audio, then
        fitted to it with `durationSeconds` (the cut audio's duration).
    */
    static SamplePlaybackSettings rebasedToRegion (const SamplePlaybackSettings& settings, const SampleRegion& region,
                                                   double durationSeconds) noexcept;

    bool operator== (const SamplePlaybackSettings&) const noexcept = default;
};

/** The shortest loop, as a fraction of the sample. */
inline constexpr double minimumLoopLengthNormalized = 0.0005;

/**
    The loop made consistent with the region: start and end moved inside it
    (at least the shortest loop apart, or the whole region when that is
    shorter), the release point between the loop end and the region end, and
    the crossfade at most half the loop's length in seconds (0 when the
    duration is unknown). An empty or inverted region leaves the loop alone;
    `loopActive` never changes.
*/
SampleLoopSettings clampLoopToRegion (const SampleLoopSettings& loop, const SampleRegion& region,
                                      double durationSeconds) noexcept;

} // namespace qo::domain
