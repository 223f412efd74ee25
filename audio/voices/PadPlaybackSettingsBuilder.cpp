/*
 * Picks one of three pad kinds in a fixed order, plug-in instrument, then MIDI instrument, then
 * sample, and fills a fresh record with the fields that kind uses. A source that names an
 * instrument never falls through to the sample path, even if the instrument is unusable. The
 * record turns valid after its kind's check has passed, so every early return hands back the
 * default one. The audition trigger is worked out from the source alone, without the cache or a
 * built record.
 */
#include "audio/voices/PadPlaybackSettingsBuilder.h"

#include "audio/voices/PadSampleCache.h"

#include <algorithm>
#include <cmath>

namespace qo::audio
{
namespace
{
    constexpr std::int32_t panLimit = 100;

    std::int32_t clampPan (std::int32_t pan) noexcept
    {
        return std::clamp (pan, -panLimit, panLimit);
    }

    std::uint64_t clampChordToneCount (std::uint64_t count) noexcept
    {
        return std::min<std::uint64_t> (count, PadPlaybackSettings::maxChordTones);
    }

    // Works on its own copy, so the source keeps its count. A negative count becomes 0 and one
    // past the position array becomes its size; the positions pass through unchecked.
    domain::SampleChop clampChop (domain::SampleChop chop) noexcept
    {
        chop.cueCount =
            std::clamp<std::int32_t> (chop.cueCount, 0, static_cast<std::int32_t> (chop.cuePositionsNormalized.size()));
        return chop;
    }

    // The whole array is copied whatever the count says. The count is unsigned and needs just an
    // upper bound: 7 becomes 5.
    void copyChordTones (const PadPlaybackSource& source, PadPlaybackSettings& settings) noexcept
    {
        settings.chordTones = source.chordTones;
        settings.chordToneCount = clampChordToneCount (source.chordToneCount);
    }
} // namespace

PadPlaybackSettings buildPadPlaybackSettings (const PadPlaybackSource& source, PadSampleCache& cache)
{
    PadPlaybackSettings settings;

    if (source.instrumentPlugin.has_value())
    {
        if (! source.instrumentPlugin->isValid())
            return settings;

        settings.valid = true;
        settings.padTrackId = source.padTrackId;
        settings.hasInstrumentPlugin = true;
        settings.instrumentPlugin = *source.instrumentPlugin;
        // A source without a key falls back to the text of its pad track id.
        settings.instrumentKey = source.instrumentKey.empty() ? source.padTrackId.text() : source.instrumentKey;
        copyChordTones (source, settings);
        settings.panOffset = clampPan (source.panOffset);
        return settings;
    }

    if (source.midiInstrument.has_value())
    {
        if (source.midiInstrument->midiOutputIdentifier.empty())
            return settings;

        settings.valid = true;
        settings.padTrackId = source.padTrackId;
        settings.hasMidiInstrument = true;
        settings.midiInstrument = *source.midiInstrument;
        settings.panOffset = clampPan (source.panOffset);
        return settings;
    }

    const auto entry = cache.load (source);

    if (! entry.has_value())
        return settings;

    settings.valid = true;
    settings.padTrackId = source.padTrackId;
    settings.sample = entry->sample;
    settings.sourceSampleRate = entry->sourceSampleRate;
    settings.regionLengthFrames = entry->regionLengthFrames;
    settings.regionStartFrame = entry->regionStartFrame;
    settings.fadeInFrames = entry->fadeInFrames;
    settings.fadeOutFrames = entry->fadeOutFrames;
    settings.region = entry->region;
    settings.chop = clampChop (source.chop);
    settings.pitchSemitones = source.pitchSemitones;
    settings.adsr = source.adsr;
    settings.voice = source.voice;
    settings.character = source.character;
    settings.loop = source.loop;
    settings.reverse = source.reverse;
    settings.triggerMode = source.triggerMode;
    copyChordTones (source, settings);
    settings.muteGroup = source.muteGroup;
    settings.sliceAudition = source.sliceAudition;
    settings.panOffset = clampPan (source.panOffset);
    return settings;
}

PadTrigger buildAuditionTrigger (const PadPlaybackSource& source) noexcept
{
    // A NaN velocity has no loudness to keep; it plays at the source default (full).
    const auto velocity = std::isnan (source.velocity) ? 1.0f : std::clamp (source.velocity, 0.0f, 1.0f);

    PadTrigger trigger;
    trigger.origin = 0;
    trigger.padIndex = 0;
    // Added in 64 bits so that an extreme transpose cannot overflow before the clamp; a transpose
    // of 70 gives 130, then 127.
    const auto note = 60 + static_cast<std::int64_t> (source.transpose);
    trigger.note = static_cast<std::int32_t> (std::clamp<std::int64_t> (note, 0, 127));
    // The floor of 1 keeps a zero velocity from becoming 0, which MIDI reads as note-off. 0.5
    // gives 63.5, rounded to 64.
    trigger.velocity = std::clamp (static_cast<std::int32_t> (std::lround (velocity * 127.0f)), 1, 127);
    // A negative, infinite or NaN gain becomes -1, which stays distinct from a real gain of 0; 1.5
    // is capped at 1.
    trigger.gain = std::isfinite (source.gain) && source.gain >= 0.0f ? std::min (source.gain, 1.0f) : -1.0f;
    trigger.pan = clampPan (source.panOffset);
    trigger.voiceKey = source.triggerKey;
    trigger.slice = source.sliceAudition ? source.triggerKey : 0;
    trigger.eventId = 0;
    trigger.noteStartTick = 0;
    return trigger;
}

} // namespace qo::audio
