#include "runtime/ProjectSession.h"

#include <juce_events/juce_events.h>

#include <optional>

/*
    The playback settings and chop cues of a pad's sample. Message thread.

    Every setter here works on a pad that holds a sample and leaves the pad's kept
    sample alone: a parameter tweak must not cost the user the undo of the last
    destructive sample operation. The validation is the pad's own (its setters refuse
    what the engine could not play); the session adds the "no change" answers the
    pages rely on to avoid empty undo steps.
*/
namespace qo::runtime
{

namespace
{
    /** The pad's sample, or null when the pad is missing or holds no sample. */
    const domain::AudioSampleSource* sampleOf (const domain::PadTrack* pad) noexcept
    {
        if (pad == nullptr || ! pad->source().audioSample.has_value())
            return nullptr;

        return &*pad->source().audioSample;
    }
} // namespace

bool ProjectSession::setPadAdsr (const domain::PadTrackId& padTrackId, const domain::AdsrEnvelope& envelope)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    auto* pad = findPadTrack (padTrackId);
    const auto* sample = sampleOf (pad);

    if (sample == nullptr || ! envelope.isValid())
        return false;

    if (sample->playback.adsr == envelope)
        return true;

    if (! pad->setAdsr (envelope))
        return false;

    markPadTrackChanged (padTrackId);
    return true;
}

bool ProjectSession::setPadRegion (const domain::PadTrackId& padTrackId, const domain::SampleRegion& region)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    auto* pad = findPadTrack (padTrackId);
    const auto* sample = sampleOf (pad);

    if (sample == nullptr || ! region.isValid())
        return false;

    if (sample->playback.region == region)
        return true;

    if (! pad->setSampleRegion (region))
        return false;

    markPadTrackChanged (padTrackId);
    return true;
}

bool ProjectSession::setPadLoop (const domain::PadTrackId& padTrackId, const domain::SampleLoopSettings& loop)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    auto* pad = findPadTrack (padTrackId);

    if (sampleOf (pad) == nullptr)
        return false;

    // The pad fits the loop into the region before checking it, so a loop dragged past
    // the region's edges lands on them instead of being refused.
    auto fitted = loop;

    if (! pad->setLoopSettings (fitted))
        return false;

    markPadTrackChanged (padTrackId);
    return true;
}

bool ProjectSession::setPadTriggerMode (const domain::PadTrackId& padTrackId, domain::SampleTriggerMode mode)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    auto* pad = findPadTrack (padTrackId);
    const auto* sample = sampleOf (pad);

    // A sustain loop only ends on release, which a one-shot voice never gets.
    if (sample == nullptr || (mode == domain::SampleTriggerMode::oneShot && sample->playback.loop.loopActive))
        return false;

    if (sample->playback.triggerMode == mode)
        return true;

    auto playback = sample->playback;
    playback.triggerMode = mode;
    auto source = pad->source();
    source.audioSample->playback = playback;
    pad->setSource (std::move (source));

    markPadTrackChanged (padTrackId);
    return true;
}

bool ProjectSession::setPadPitch (const domain::PadTrackId& padTrackId, std::int32_t semitones)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    auto* pad = findPadTrack (padTrackId);

    if (pad == nullptr)
        return false;

    if (pad->pitchSemitones() == semitones)
        return true;

    pad->setPitchSemitones (semitones);
    markPadTrackChanged (padTrackId);
    return true;
}

bool ProjectSession::setPadReverse (const domain::PadTrackId& padTrackId, bool reverse)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    auto* pad = findPadTrack (padTrackId);

    if (sampleOf (pad) == nullptr)
        return false;

    pad->setReverse (reverse);
    markPadTrackChanged (padTrackId);
    return true;
}

bool ProjectSession::setPadMuteGroup (const domain::PadTrackId& padTrackId, std::int32_t muteGroup)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    auto* pad = findPadTrack (padTrackId);

    if (sampleOf (pad) == nullptr)
        return false;

    pad->setMuteGroup (muteGroup);
    markPadTrackChanged (padTrackId);
    return true;
}

bool ProjectSession::setPadVoice (const domain::PadTrackId& padTrackId, const domain::SampleVoiceSettings& voice)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    auto* pad = findPadTrack (padTrackId);

    if (sampleOf (pad) == nullptr || ! pad->setVoiceSettings (voice))
        return false;

    markPadTrackChanged (padTrackId);
    return true;
}

bool ProjectSession::setPadCharacter (const domain::PadTrackId& padTrackId,
                                      const domain::SampleCharacterSettings& character)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    auto* pad = findPadTrack (padTrackId);

    if (sampleOf (pad) == nullptr)
        return false;

    auto clamped = character;
    pad->setCharacterSettings (clamped);
    markPadTrackChanged (padTrackId);
    return true;
}

bool ProjectSession::setPadChop (const domain::PadTrackId& padTrackId, const domain::SampleChop& chop)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    auto* pad = findPadTrack (padTrackId);

    if (sampleOf (pad) == nullptr || ! pad->setSampleChop (chop))
        return false;

    markPadTrackChanged (padTrackId);
    return true;
}

bool ProjectSession::movePadChopCue (const domain::PadTrackId& padTrackId, std::int32_t cueIndex, double position)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    const auto* sample = sampleOf (findPadTrack (padTrackId));

    if (sample == nullptr)
        return false;

    return setPadChop (padTrackId, domain::SampleChop::withMovedCue (sample->chop, cueIndex, position,
                                                                     sample->metadata.lengthInSamples));
}

bool ProjectSession::addPadChopCue (const domain::PadTrackId& padTrackId, double position)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    const auto* sample = sampleOf (findPadTrack (padTrackId));

    if (sample == nullptr)
        return false;

    const auto appended =
        domain::SampleChop::withAppendedCue (sample->chop, position, sample->metadata.lengthInSamples);

    return appended.has_value() && setPadChop (padTrackId, *appended);
}

bool ProjectSession::ensurePadChop (const domain::PadTrackId& padTrackId)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    const auto* sample = sampleOf (findPadTrack (padTrackId));

    if (sample == nullptr)
        return false;

    if (sample->chop.cueCount > 0)
        return true;

    domain::SampleChop chop;
    chop.cueCount = 1;
    chop.creationMode = domain::ChopCreationMode::manual;
    return setPadChop (padTrackId, chop);
}

} // namespace qo::runtime
