/*
 * Plays one sample note from start to silence. A start request is turned into clamped frame
 * counts, loop points and ramps, and each rendered frame then moves a read position and an
 * envelope clock through the region by the same increment. Note-off only sets flags and starting
 * levels; the gain and crossfade steps act on them in later frames, until a fade, the region end
 * or the release point clears the active flag. The frame limits, gain and crossfade weights worked
 * out here also feed the block-wise renderer, so a change to them alters both paths. The fade
 * counters move once per gain call, so each output frame must ask for its gain exactly once.
 */
#include "audio/voices/PadVoice.h"

#include "audio/voices/PadVoiceRendering.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace qo::audio
{
using namespace voice_rendering;

namespace
{
    // Non-finite values take the fallback before the clamp, because std::clamp passes a NaN
    // through and casting one to an integer is undefined. The clamp runs in double, so a huge
    // value is brought into T's range before the cast.
    template <typename T> T clampFinite (double value, T low, T high, T fallback) noexcept
    {
        if (! std::isfinite (value))
            return fallback;

        return static_cast<T> (std::clamp (value, static_cast<double> (low), static_cast<double> (high)));
    }
} // namespace

PanGains balanceGains (float balance) noexcept
{
    return balancePanGains (1.0f, balance);
}

float readSourceSample (const juce::AudioBuffer<float>& source, int firstFrame, int length, int frame, int channel,
                        domain::SampleChannelMode mode, bool reverse) noexcept
{
    const auto channels = source.getNumChannels();

    if (channels < 1 || length <= 0)
        return 0.0f;

    // Reverse mirrors the frame inside the region: with firstFrame 1000 and length 100, frame 0
    // reads index 1099 and frame 99 reads index 1000.
    const auto index = firstFrame + (reverse ? length - frame - 1 : frame);

    if (index < 0 || index >= source.getNumSamples())
        return 0.0f;

    // A one-channel source returns here whatever the mode, so monoSideGain is applied only to
    // sources with two or more channels.
    if (channels == 1)
        return source.getSample (0, index);

    switch (mode)
    {
    case domain::SampleChannelMode::monoLeft:
        return source.getSample (0, index) * monoSideGain;
    case domain::SampleChannelMode::monoRight:
        return source.getSample (1, index) * monoSideGain;
    case domain::SampleChannelMode::mono:
        return (source.getSample (0, index) + source.getSample (1, index)) * 0.5f;
    case domain::SampleChannelMode::stereo:
    default:
        // Output channels beyond the source's last one repeat that last channel, so output channel
        // 3 of a stereo source reads channel 1.
        return source.getSample (std::min (std::max (channel, 0), channels - 1), index);
    }
}

//==============================================================================
bool PadVoice::start (const PadVoiceStart& p) noexcept
{
    // The rates are tested as not above 0 rather than as <= 0, so a NaN rate is refused too.
    if (p.sample == nullptr || p.sample->getNumSamples() < 1 || ! (p.sourceSampleRate > 0.0) ||
        ! (p.outputSampleRate > 0.0))
        return false;

    // An id too long for the voice's text could not be matched by stop and
    // release commands, so such a note is not started.
    if (! padId.assign (p.padId))
        return false;

    const auto frames = p.sample->getNumSamples();

    globalPadIndex = p.globalPadIndex;
    sample = p.sample;
    voiceKey = p.voiceKey;
    note = std::clamp (p.note, 0, 127);
    // A velocity of 0 or less becomes 1, which keeps the stored value within 1..127.
    velocity = p.velocity <= 0 ? 1 : std::min (p.velocity, 127);
    slice = std::clamp (p.slice, 0, 64);
    gain = clampFinite (p.gain, 0.0f, 1.0f, 0.0f);
    pan = std::clamp (p.pan, -100, 100);
    // The region start stays on an existing frame, which leaves at least one frame for the length
    // worked out below.
    regionStartFrame = std::clamp (p.firstFrame, 0, frames - 1);
    position = 0.0;
    envelopeTime = 0.0;
    sourceSampleRate = p.sourceSampleRate;
    outputSampleRate = p.outputSampleRate;
    // Source frames read per output frame: a 44100 Hz sample on a 48000 Hz output at ratio 2 moves
    // 1.8375 frames each time.
    increment = p.sourceSampleRate / p.outputSampleRate * p.pitchRatio;
    // The floor of 0.001 keeps the logarithm on the next line finite for a ratio of zero or below.
    pitchRatio = std::isfinite (p.pitchRatio) ? std::max (p.pitchRatio, 0.001) : 1.0;
    // The ratio as a MIDI note around 60: ratio 2 gives 72 and ratio 0.5 gives 48.
    effectiveNote = std::clamp (static_cast<int> (std::lround (12.0 * std::log2 (pitchRatio))) + 60, 0, 127);
    // A length of 0 or less becomes one frame; a longer one is cut at the end of the sample. The
    // length is therefore at least 1, and the envelope and loop sums below can divide by it.
    regionLengthFrames = p.lengthFrames > 0 ? std::min (p.lengthFrames, frames - regionStartFrame) : 1;
    regionStartNormalized = p.regionStartNormalized;
    regionEndNormalized = p.regionEndNormalized;
    startSerial = p.startSerial;
    muteGroup = p.muteGroup;
    channelMode = p.channelMode;
    reverse = p.reverse;
    declick = p.declick;
    origin = p.origin;
    eventId = p.eventId;
    noteStartTick = p.noteStartTick;
    gate = p.gate;
    // A reused voice may still carry the last note's release state. It has to be cleared before
    // applyLoopSettings, which returns early while releasedFromLoop is set and would leave the new
    // note without its loop.
    releasedFromLoop = false;
    releaseCrossfading = false;
    releaseCrossfadeStart = 0.0;
    releaseCrossfadeWeight = 0.0f;
    releasing = false;
    releaseCounter = 0;
    looping = false;
    loopStartFrame = 0.0;
    loopEndFrame = 0.0;
    crossfadeFrames = 0.0;

    // Needs the region, position and source rate set above, since it converts normalized points to
    // frames and compares the loop end with the position.
    applyLoopSettings (p.loop);

    // Puts the mode back to its default, so the engine-change test in applyCharacterSettings does
    // not compare with the previous note's mode.
    character = {};

    for (auto& ostra : ostraProcessors)
        ostra.prepare (outputSampleRate);

    for (auto& marl : marlProcessors)
        marl.prepare (outputSampleRate);

    applyCharacterSettings (p.character);

    const auto length = regionLengthFrames;
    auto a = clampFinite (p.envelope.attackFraction, 0.0, 1.0, 0.0);
    auto d = clampFinite (p.envelope.decayFraction, 0.0, 1.0, 0.0);
    auto r = clampFinite (p.envelope.releaseFraction, 0.0, 1.0, 0.0);

    // Fractions that add up to more than the region are scaled to fill it exactly: 0.8, 0.4 and
    // 0.8 become 0.4, 0.2 and 0.4.
    if (const auto sum = a + d + r; sum > 1.0)
    {
        a /= sum;
        d /= sum;
        r /= sum;
    }

    // Each stage is limited to what the earlier ones left, because rounding can overshoot: for 3
    // frames with attack and decay of 0.5, both round to 2 and decay is cut to 1. The three stages
    // together never exceed the length.
    attackFrames = std::clamp (static_cast<int> (std::lround (length * a)), 0, length);
    decayFrames = std::clamp (static_cast<int> (std::lround (length * d)), 0, length - attackFrames);
    releaseFrames = std::clamp (static_cast<int> (std::lround (length * r)), 0, length - attackFrames - decayFrames);
    attackLevel = clampFinite (p.envelope.attackLevel, 0.0f, 1.0f, 0.0f);
    sustainLevel = clampFinite (p.envelope.sustainLevel, 0.0f, 1.0f, 0.0f);

    // Half the region each at most, so the fade-in and fade-out cannot overlap.
    fadeInFrames = std::clamp (p.fadeInFrames, 0, length / 2);
    fadeOutFrames = std::clamp (p.fadeOutFrames, 0, length / 2);

    endRampFrames = 0;
    startRampFrames = 0;

    if (declick && sourceSampleRate > 0.0 && length >= 2)
    {
        // The end ramp is 2% of the region, kept between 1 ms and 50 ms. At 48000 Hz, 1000 frames
        // give 48 (the 1 ms floor), 48000 frames give 960, and 240000 frames give 2400 (the 50 ms
        // cap).
        auto ramp = static_cast<int> (std::ceil (0.001 * sourceSampleRate));
        const auto share = static_cast<int> (std::lround (0.02 * length));

        if (share >= ramp)
            ramp = std::min (share, std::max (ramp, static_cast<int> (std::floor (0.05 * sourceSampleRate))));

        endRampFrames = std::min (std::max (length / 2, 1), ramp);

        // The start ramp is 3 ms, 144 frames at 48000 Hz, but at most a quarter of the region, so
        // that with the end ramp's limit of half the two do not meet.
        const auto startRamp = static_cast<int> (std::ceil (0.003 * sourceSampleRate));
        startRampFrames = startRamp < 1 ? 1 : std::min (std::max (length / 4, 1), startRamp);
    }

    releaseFadePosition = 0;
    releaseFadeLength = 0;
    releaseFadeStartGain = 0.0f;
    releaseFading = false;
    active = true;
    return true;
}

void PadVoice::reset() noexcept
{
    *this = PadVoice{};
}

int PadVoice::playableLength() const noexcept
{
    if (sample == nullptr)
        return 0;

    // Also checks the sample's real size, so a region reaching past the buffer is shortened and
    // one starting beyond it gives 0.
    return std::max (std::min (regionLengthFrames, sample->getNumSamples() - regionStartFrame), 0);
}

// Covers attack, decay and sustain only; the release belongs to frameGain. With attack 100, decay
// 200, attack level 1 and sustain 0.5, t = 25 gives 0.25 and t = 200 gives 0.75. A stage of zero
// frames is skipped, which also avoids dividing by zero.
float PadVoice::envelopeLevel (double t) const noexcept
{
    if (attackFrames > 0 && t < attackFrames)
        return static_cast<float> (t / attackFrames * attackLevel);

    if (decayFrames > 0 && t < attackFrames + decayFrames)
        return static_cast<float> (attackLevel + (t - attackFrames) / decayFrames * (sustainLevel - attackLevel));

    return sustainLevel;
}

float PadVoice::applyCharacterProcessing (float sampleValue, int channel) noexcept
{
    const auto which = channel == 0 ? 0u : 1u;

    switch (character.characterMode)
    {
    case domain::CharacterMode::ostra:
        return ostraProcessors[which].processSample (sampleValue);
    case domain::CharacterMode::marl:
        return marlProcessors[which].processSample (sampleValue);
    case domain::CharacterMode::clean:
    default:
        return sampleValue;
    }
}

// Hands the new values to both engines whatever the mode, then prepares an engine only when the
// mode changes. It reads outputSampleRate, pitchRatio and effectiveNote, so start sets those
// first.
void PadVoice::applyCharacterSettings (const domain::SampleCharacterSettings& settings) noexcept
{
    using domain::CharacterMode;

    const auto previous = character.characterMode;
    const auto next = settings.characterMode;
    character = settings;

    MarlCharacterProcessor::Settings marl{settings.marlRate, settings.marlFilter, settings.marlAaFilter,
                                          settings.marlGain, settings.marlOutput};

    for (auto& ostra : ostraProcessors)
    {
        ostra.setHostSampleRate (outputSampleRate);
        ostra.setRateMode (settings.ostraRate);
    }

    for (auto& processor : marlProcessors)
    {
        processor.setHostSampleRate (outputSampleRate);
        processor.setPitchTracking (pitchRatio, effectiveNote);
        processor.setSettings (marl);
    }

    // Stores the Marl values as marl holds them after the setSettings calls.
    character.marlRate = marl.rate;
    character.marlFilter = marl.filter;
    character.marlAaFilter = marl.aaFilter;
    character.marlGain = marl.gain;
    character.marlOutput = marl.output;

    // A change of engine starts the new one from cleared states; an update
    // within the same engine keeps them, so a sounding voice does not click.
    const auto prepareOstra = [this]
    {
        for (auto& ostra : ostraProcessors)
        {
            ostra.prepare (outputSampleRate);
            ostra.setRateMode (character.ostraRate);
        }
    };

    const auto prepareMarl = [this, &marl]
    {
        for (auto& processor : marlProcessors)
        {
            processor.prepare (outputSampleRate);
            processor.setSettings (marl);
            processor.setPitchTracking (pitchRatio, effectiveNote);
        }
    };

    // Going from marl to ostra leaves the Marl states as they are; prepareMarl clears them when
    // marl is next chosen.
    if (next == CharacterMode::ostra)
    {
        if (previous != CharacterMode::ostra)
            prepareOstra();

        return;
    }

    if (previous == CharacterMode::ostra)
        for (auto& ostra : ostraProcessors)
            ostra.prepare (outputSampleRate);

    if (next == CharacterMode::marl && previous != CharacterMode::marl)
        prepareMarl();
    else if (next == CharacterMode::clean && previous == CharacterMode::marl)
        for (auto& processor : marlProcessors)
            processor.prepare (outputSampleRate);
}

// Can run on a sounding voice as well as from start. Loop points come in as fractions of the file
// and become frames of the region: for a region 0.25..0.75 of 48000 frames, 0.5 becomes frame
// 24000.
void PadVoice::applyLoopSettings (const domain::SampleLoopSettings& loop) noexcept
{
    if (sample == nullptr)
        return;

    const auto span = regionEndNormalized - regionStartNormalized;
    const auto length = regionLengthFrames;
    const auto frameOf = [&] (double x) { return (x - regionStartNormalized) / span * length; };

    loopReleaseFrame = span > 0.0 ? clampFinite (frameOf (loop.loopReleaseNormalized), 0, length, length) : length;

    // Once note-off has left the loop, only the release point may still move. The loop frames must
    // stay as they were, because a release crossfade in progress still reads them.
    if (releasedFromLoop)
        return;

    if (! loop.loopActive || ! (span > 0.0))
    {
        looping = false;
        return;
    }

    loopStartFrame = clampFinite (frameOf (loop.loopStartNormalized), 0.0, static_cast<double> (length), 0.0);
    const auto end = frameOf (loop.loopEndNormalized);
    loopEndFrame = std::isfinite (end) ? std::min (end, static_cast<double> (length)) : static_cast<double> (length);
    // Keeps the loop at least one frame long. This can put its end past the region when the start
    // sits on the last edge; frameBounds then does not run the loop.
    loopEndFrame = std::max (loopEndFrame, loopStartFrame + 1.0);
    // The release point may not lie before the loop end, or a voice leaving the loop could already
    // be past its end.
    loopReleaseFrame = std::max (loopReleaseFrame, static_cast<std::int32_t> (std::ceil (loopEndFrame)));

    // A voice that has already played past the loop end carries on as a one-shot; looping now
    // would make it jump back.
    if (loopEndFrame <= position)
    {
        crossfadeFrames = 0.0;
        looping = false;
        return;
    }

    // At most half the loop, so the distance of a wrap stays positive: a loop of 1000 frames with
    // 2400 requested gets 500.
    crossfadeFrames =
        clampFinite (loop.crossfadeSeconds * sourceSampleRate, 0.0, (loopEndFrame - loopStartFrame) / 2.0, 0.0);
    looping = true;
}

void PadVoice::startKillFade() noexcept
{
    // A second call must not reset the counter, which would lift a half-faded voice back up.
    if (releasing)
        return;

    releasing = true;
    releaseCounter = 0;
}

// Chooses one of three endings: the kill fade for a declick voice, a note-off fade when the
// envelope has a release and is audible, or, without such a fade, playing on from a loop to the
// release point. A one-shot without a fade gets the kill fade.
void PadVoice::release() noexcept
{
    if (! active)
        return;

    if (declick)
    {
        startKillFade();
        return;
    }

    const auto wasLooping = looping;

    if (looping)
    {
        const auto crossfadeStart = loopEndFrame - crossfadeFrames;

        // Note-off inside the loop crossfade keeps the partner's current weight, so
        // crossfadeWeight can fade it out instead of cutting it. With loop end 2000, crossfade 500
        // and position 1750, the weight is 0.5.
        if (crossfadeFrames > 0.0 && position >= crossfadeStart && position < loopEndFrame)
        {
            releaseCrossfadeStart = position;
            releaseCrossfading = true;
            releaseCrossfadeWeight = static_cast<float> ((position - crossfadeStart) / crossfadeFrames);
        }
        else
        {
            releaseCrossfading = false;
        }

        releasedFromLoop = true;
        looping = false;
    }

    // Starts the fade from the level reached now, so a note let go halfway through its attack does
    // not jump to full level first.
    releaseFadeStartGain = std::clamp (envelopeLevel (envelopeTime), 0.0f, 1.0f) * gain;
    releaseFadeLength = releaseFrames;
    releaseFadePosition = 0;

    if (releaseFrames > 0 && releaseFadeStartGain > 0.0f)
    {
        releaseFading = true;
        return;
    }

    releaseFading = false;

    // Tests the saved flag because looping has been cleared above.
    if (! wasLooping)
        startKillFade();
}

//==============================================================================
PadVoice::FrameBounds PadVoice::frameBounds() const noexcept
{
    FrameBounds bounds;
    bounds.length = playableLength();
    // A loop of one frame or less, or one ending past the playable frames, is not run, and the
    // voice plays straight through.
    bounds.loopRuns = looping && loopEndFrame - loopStartFrame > 1.0 && loopEndFrame <= bounds.length;
    bounds.releaseTailStart = std::max (bounds.length - releaseFrames, 0);
    bounds.end = bounds.length;

    if (releasedFromLoop)
    {
        bounds.end = std::clamp (loopReleaseFrame, 0, bounds.length);
        bounds.endFade = std::min (static_cast<int> (std::ceil (sourceSampleRate * 0.002)), bounds.end);
    }

    // This length is compared with read positions and so uses the source rate; the kill length
    // below counts rendered frames and uses the output rate. At 48000 Hz, 2 ms is 96 frames.
    bounds.releaseCrossfadeLength = releaseCrossfading ? std::max (std::ceil (sourceSampleRate * 0.002), 1.0) : 0.0;
    bounds.killLength = releasing ? std::max (static_cast<int> (std::ceil (outputSampleRate * 0.002)), 1) : 0;
    return bounds;
}

bool PadVoice::frameGain (const FrameBounds& bounds, int w, double t, float& level) noexcept
{
    const auto length = bounds.length;
    auto b = gain * envelopeLevel (t);

    // A raised cosine from 0 to 1, 0.5 at its middle. It follows envelope time, which never wraps,
    // so a loop back to the region's start does not repeat it.
    if (declick && startRampFrames > 0 && t < startRampFrames)
        b *= static_cast<float> ((1.0 - std::cos (juce::MathConstants<double>::pi * t / startRampFrames)) / 2.0);

    // The envelope's release at the natural end of the region, linear over the last releaseFrames:
    // with length 1000 and release 200, w = 900 gives 0.5. A running loop or a note-off fade takes
    // its place.
    if (! bounds.loopRuns && ! releaseFading && releaseFrames > 0 && w >= bounds.releaseTailStart)
        b *= std::clamp (1.0f - static_cast<float> (w - bounds.releaseTailStart) / static_cast<float> (releaseFrames),
                         0.0f, 1.0f);

    if (declick && ! bounds.loopRuns && ! releaseFading && endRampFrames > 0 && w >= length - endRampFrames)
    {
        const auto q = std::clamp (static_cast<double> (w + endRampFrames - length) / endRampFrames, 0.0, 1.0);
        b *= static_cast<float> ((1.0 + std::cos (juce::MathConstants<double>::pi * q)) / 2.0);
    }
    else if (releaseFading)
    {
        if (releaseFadeLength > 0 && releaseFadePosition < releaseFadeLength)
        {
            // Replaces the level instead of scaling it, since the start gain already includes gain
            // and envelope. At position 50 of 200 from 0.8 it gives 0.6.
            b = (1.0f - static_cast<float> (releaseFadePosition) / static_cast<float> (releaseFadeLength)) *
                releaseFadeStartGain;
            ++releaseFadePosition;
        }
        else
        {
            // The note-off fade has reached silence: the voice ends here, also
            // when it left a loop and had not yet reached its release point.
            releaseFading = false;
            return false;
        }
    }

    if (fadeInFrames > 0 && w < fadeInFrames)
        b *= static_cast<float> (w) / static_cast<float> (fadeInFrames);

    // Reaches zero on the last frame: with length 1000 and a fade of 100, w = 900 gives 0.99 and w
    // = 999 gives 0.
    if (fadeOutFrames > 0 && w >= length - fadeOutFrames)
        b *= static_cast<float> (std::max (length - w - 1, 0)) / static_cast<float> (fadeOutFrames);

    // After leaving a loop the voice stops at the release point, which may lie mid-waveform, so
    // the last 2 ms before it are faded.
    if (releasedFromLoop && bounds.endFade > 0 && w >= bounds.end - bounds.endFade)
        b *= static_cast<float> (std::max (bounds.end - w, 0)) / static_cast<float> (bounds.endFade);

    // Scales whatever the other stages gave, so the kill fade can start at any moment without a
    // step. Its first frame keeps full level.
    if (releasing)
    {
        b *= 1.0f - static_cast<float> (releaseCounter) / static_cast<float> (bounds.killLength);
        ++releaseCounter;
    }

    level = b;
    return true;
}

bool PadVoice::crossfadeWeight (const FrameBounds& bounds, double at, float& weight) const noexcept
{
    const auto crossfadeStart = loopEndFrame - crossfadeFrames;

    // Needs no upper limit, because the renderers wrap the position below the loop end before
    // asking.
    if (bounds.loopRuns && crossfadeFrames > 0.0 && at >= crossfadeStart)
    {
        weight = static_cast<float> ((at - crossfadeStart) / crossfadeFrames);
        return true;
    }

    if (releasedFromLoop && releaseCrossfading && at >= releaseCrossfadeStart &&
        at < releaseCrossfadeStart + bounds.releaseCrossfadeLength)
    {
        // Falls from the weight held at note-off to 0: from 0.5, 24 frames into a 96-frame fade,
        // it is 0.375.
        weight = static_cast<float> (1.0 - (at - releaseCrossfadeStart) / bounds.releaseCrossfadeLength) *
                 releaseCrossfadeWeight;
        return true;
    }

    return false;
}

void PadVoice::render (juce::AudioBuffer<float>& output, int firstFrame, int numFrames, const EngineChannelMix& mix,
                       bool anySoloed, float& peakLeft, float& peakRight) noexcept
{
    if (! active)
        return;

    const auto bounds = frameBounds();
    const auto length = bounds.length;
    const auto channels = output.getNumChannels();
    const auto g = busGain (mix, anySoloed);
    const auto balance = balanceGains (mix.pan);

    for (int i = 0; i < numFrames; ++i)
    {
        // Wraps before the end test below; a loop ending exactly at the region's end would
        // otherwise stop the voice.
        if (bounds.loopRuns && position >= loopEndFrame)
            position = wrapIntoLoop (position, loopEndFrame, loopEndFrame - loopStartFrame - crossfadeFrames);

        // Written as not less than, so a NaN position also ends the voice, and tested before the
        // cast to int, which a very large position would overflow. The sample reference stays held
        // until reset or the next start.
        if (! (position < bounds.end) || (releasing && releaseCounter >= bounds.killLength))
        {
            active = false;
            return;
        }

        const auto w = static_cast<int> (position);
        auto b = 0.0f;

        // Called once per frame, outside the channel loop, because it advances the release
        // counters.
        if (! frameGain (bounds, w, envelopeTime, b))
        {
            active = false;
            return;
        }

        const auto crossfadeStart = loopEndFrame - crossfadeFrames;
        auto partnerWeight = 0.0f;
        const auto crossfading = crossfadeWeight (bounds, position, partnerWeight);

        CrossfadePartner partner;

        if (crossfading)
            partner = crossfadePartner (position, crossfadeStart, loopStartFrame, length);

        const auto fraction = static_cast<float> (position - w);
        // The last frame interpolates with itself, so nothing beyond the region is read.
        const auto next = std::min (w + 1, length - 1);

        for (int channel = 0; channel < channels; ++channel)
        {
            const auto s0 = readSourceSample (*sample, regionStartFrame, length, w, channel, channelMode, reverse);
            const auto s1 = readSourceSample (*sample, regionStartFrame, length, next, channel, channelMode, reverse);
            auto value = s0 + (s1 - s0) * fraction;

            if (crossfading)
            {
                const auto p0 =
                    readSourceSample (*sample, regionStartFrame, length, partner.first, channel, channelMode, reverse);
                const auto p1 =
                    readSourceSample (*sample, regionStartFrame, length, partner.second, channel, channelMode, reverse);
                value = (p0 + (p1 - p0) * partner.fraction) * partnerWeight + value * (1.0f - partnerWeight);
            }

            // The character engine gets the sample before gain and pan, so the envelope does not
            // change the level driven into it.
            value = applyCharacterProcessing (value, channel);
            value *= channelGain (channel, channels, pan, b, g, balance);
            output.addSample (channel, firstFrame + i, value);
            raisePeaks (value, channel, channels, peakLeft, peakRight);
        }

        // Envelope time advances in source frames too, so a higher pitch shortens the envelope
        // along with the sample.
        position += increment;
        envelopeTime += increment;
    }
}

//==============================================================================
PadPlaybackStatus PadVoice::getStatus (double timestampSeconds, double windowSeconds) const noexcept
{
    PadPlaybackStatus status;
    status.active = active;
    status.note = note;
    status.velocity = velocity;
    status.slice = slice;
    status.voiceKey = voiceKey;
    status.voiceSerial = startSerial;
    status.timestampSeconds = std::isfinite (timestampSeconds) ? timestampSeconds : 0.0;
    status.extrapolationWindowSeconds = std::isfinite (windowSeconds) ? windowSeconds : 0.1;
    status.valid = true;

    const auto span = regionEndNormalized - regionStartNormalized;
    const auto length = static_cast<double> (regionLengthFrames);
    auto u = std::isfinite (position) ? position : 0.0;
    // Turns a played fraction into a file position, mirrored for reverse: in a region 0.2..0.6, a
    // quarter of the way is 0.3 forwards and 0.5 in reverse.
    const auto toFile = [&] (double fractionOfRegion)
    {
        const auto v = std::clamp (fractionOfRegion, 0.0, 1.0);
        return regionStartNormalized + span * (reverse ? 1.0 - v : v);
    };

    // An inactive voice reports only where it stopped; its loop and rate fields keep their
    // defaults.
    if (! (active && sample != nullptr && regionLengthFrames > 0))
    {
        status.positionNormalized = regionLengthFrames > 0 ? toFile (u / length) : regionStartNormalized;
        return status;
    }

    if (looping && ! releasedFromLoop && loopEndFrame - loopStartFrame > 1.0 && loopEndFrame <= playableLength())
    {
        const auto step = loopEndFrame - loopStartFrame - crossfadeFrames;

        // The position may stand past the loop end, since render wraps it only at the next frame.
        // For a loop 1000..2000 with crossfade 500, 2000 becomes 1500. A step of 0 or less would
        // never finish, hence the test.
        if (step > 0.0)
            while (u >= loopEndFrame)
                u -= step;

        const auto edgeA = toFile (loopStartFrame / length);
        const auto edgeB = toFile (loopEndFrame / length);
        status.looping = true;
        // Reverse swaps the two edges, so the smaller one is reported as the start.
        status.loopStartNormalized = std::clamp (std::min (edgeA, edgeB), 0.0, 1.0);
        status.loopEndNormalized = std::max (status.loopStartNormalized, std::min (std::max (edgeA, edgeB), 1.0));
    }

    status.positionNormalized = std::clamp (toFile (u / length), 0.0, 1.0);

    // File fraction per second, negative in reverse: 48000 Hz with increment 1 over 96000 frames
    // of the whole file gives 0.5.
    const auto rate = outputSampleRate * increment / length * span * (reverse ? -1.0 : 1.0);
    status.positionRatePerSecond = outputSampleRate != 0.0 && std::isfinite (rate) ? rate : 0.0;
    return status;
}

} // namespace qo::audio
