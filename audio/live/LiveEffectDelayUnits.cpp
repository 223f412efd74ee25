/*
 * Five effects that work in place on the wet buffer, each reading delayed signal from its own
 * two-channel ring. `prepare` sizes the ring, sets the glide times and ends in `clear`, which
 * silences the ring and then calls `reset`. A reset leaves the old samples in place but zeroes the
 * fill count, and each `process` checks that count before it uses a tap, so stale audio is not
 * heard. The vinyl and pitch units write the input first and read behind it; the other three read
 * their taps first, because what they write contains the feedback. The write position advances
 * once per frame, after all channels.
 */
#include "audio/live/LiveEffectDelayUnits.h"
#include "audio/live/LiveEffectUnitMath.h"

#include <algorithm>
#include <cmath>

namespace qo::audio::live
{

namespace
{
    // Rounds up and adds 8 spare samples for the neighbours that interpolation reads: 1.5 s at 48
    // kHz gives 72008.
    int ringLengthFor (double sampleRate, double seconds) noexcept
    {
        return static_cast<int> (std::ceil (seconds * sampleRate)) + 8;
    }

    double validRate (double sampleRate) noexcept
    {
        return sampleRate > 0.0 ? sampleRate : 44100.0;
    }

} // namespace

//==============================================================================
void LiveEffectDelayRing::allocate (int newLength)
{
    newLength = std::max (newLength, 0);

    if (newLength != length || samples.getNumChannels() != 2)
        samples.setSize (2, newLength);

    // The length must be stored even when the buffer is kept, and the samples cleared in either
    // case, since resizing does not promise silent contents.
    length = newLength;
    clearSamples();
    restart();
}

void LiveEffectDelayRing::clearSamples() noexcept
{
    samples.clear();
}

void LiveEffectDelayRing::restart() noexcept
{
    writePosition = 0;
    fillCount = 0;
}

float LiveEffectDelayRing::at (int channel, int index) const noexcept
{
    // The remainder keeps the sign of the index, so -1 in a ring of 7208 stays -1 and the step
    // below makes it 7207. The length must not be 0 here, as a remainder by zero is undefined.
    index %= length;

    if (index < 0)
        index += length;

    return samples.getSample (channel, index);
}

float LiveEffectDelayRing::tap (int channel, double position) const noexcept
{
    if (position < 0.0)
        position += length;
    else if (position >= length)
        position -= length;

    // Catches positions more than one length away, and also a tiny negative one: adding the length
    // to it can round to exactly the length, which this turns into 0.
    if (position < 0.0 || position >= length)
        position = std::fmod (std::fmod (position, length) + length, length);

    const auto floorPosition = std::floor (position);
    auto index = static_cast<int> (floorPosition);

    if (index >= length)
        index -= length;

    // Linear interpolation that wraps at the end: position 7207.25 in a ring of 7208 takes three
    // quarters of sample 7207 and one quarter of sample 0.
    const auto fraction = static_cast<float> (position - floorPosition);
    const auto next = index + 1 == length ? 0 : index + 1;
    const auto* data = samples.getReadPointer (channel);
    return data[index] + fraction * (data[next] - data[index]);
}

//==============================================================================
void VinylWarpUnit::prepare (double newSampleRate)
{
    sampleRate = validRate (newSampleRate);
    // The modulated lag reaches at most 52 ms (2 ms plus twice the 25 ms wobble), well inside 0.15
    // s.
    ring.allocate (ringLengthFor (sampleRate, 0.15));
    rate.reset (sampleRate, 0.035);
    depth.reset (sampleRate, 0.045);
    wetLevel.reset (sampleRate, 0.045);
    clear();
}

void VinylWarpUnit::reset() noexcept
{
    ring.restart();
    phase = 0.0;
    lag = 0.002 * sampleRate;
    rate.setCurrentAndTargetValue (0.1f * std::sqrt (120.0f));
    depth.setCurrentAndTargetValue (0.5f);
    wetLevel.setCurrentAndTargetValue (0.0f);
    running = false;
}

void VinylWarpUnit::clear() noexcept
{
    ring.clearSamples();
    reset();
}

void VinylWarpUnit::process (juce::AudioBuffer<float>& wet, int numSamples, int numChannels,
                             const LiveEffectParameterRamp& ramp) noexcept
{
    // Exponential, so equal steps of A multiply the rate equally: 0.1 Hz at 0, about 1.1 Hz at 0.5
    // (the value `reset` starts from) and 12 Hz at 1.
    rate.setTargetValue (0.1f * std::pow (120.0f, ramp.a()));
    depth.setTargetValue (ramp.b());

    if (! running)
    {
        wetLevel.setCurrentAndTargetValue (0.0f);
        running = true;
    }

    wetLevel.setTargetValue (1.0f);

    const auto channels = processedChannels (wet, numChannels);
    const auto n = std::min (numSamples, wet.getNumSamples());
    const auto length = ring.getLength();

    if (length < 5 || n <= 0 || channels <= 0)
        return;

    const auto baseLag = std::max (0.002 * sampleRate, 1.0);
    // One-pole smoothing of about 6 ms, so that a jump in the target lag becomes a slide of the
    // read position and not a click.
    const auto follow = 1.0 - std::exp (-1.0 / std::max (0.006 * sampleRate, 1.0));
    const auto longestLag = static_cast<double> (length - 4);

    for (int i = 0; i < n; ++i)
    {
        for (int channel = 0; channel < channels; ++channel)
            ring.write (channel, wet.getSample (channel, i));

        ring.countWrite();

        const auto r = static_cast<double> (rate.getNextValue());
        const auto d = static_cast<double> (depth.getNextValue());
        const auto wobble = d * 25.0 * 0.001 * sampleRate;
        // Adding the wobble once more keeps the sine's lowest point at the base lag. At full depth
        // the target swings between 2 ms and 52 ms, so the read stays behind the newest sample.
        const auto target = static_cast<double> (sineOf (phase)) * wobble + baseLag + wobble;
        lag += (std::clamp (target, 1.0, longestLag) - lag) * follow;
        lag = std::clamp (lag, 1.0, longestLag);

        auto read = static_cast<double> (ring.getWritePosition()) - lag;

        if (read < 0.0)
            read += length;

        const auto floorRead = std::floor (read);
        const auto fraction = static_cast<float> (read - floorRead);
        const auto index = static_cast<int> (floorRead);
        const auto wetShare = wetLevel.getNextValue();

        // The cubic also reads one sample before the read index, hence the margin of 3. With a lag
        // of 96 samples the input passes untouched until 99 samples are written, while the wet
        // level is already gliding up.
        if (wetShare > 0.000001f && static_cast<double> (ring.getFillCount()) >= lag + 3.0)
        {
            for (int channel = 0; channel < channels; ++channel)
            {
                // Catmull-Rom through the four samples around the read position.
                const auto ym1 = ring.at (channel, index - 1);
                const auto y0 = ring.at (channel, index);
                const auto y1 = ring.at (channel, index + 1);
                const auto y2 = ring.at (channel, index + 2);
                const auto c1 = 0.5f * (y1 - ym1);
                const auto c2 = ym1 - 2.5f * y0 + 2.0f * y1 - 0.5f * y2;
                const auto c3 = 1.5f * (y0 - y1) + 0.5f * (y2 - ym1);
                // A fraction of 0 gives y0 and a fraction of 1 would give y1, so the curve joins
                // up from one pair of samples to the next.
                const auto y = ((c3 * fraction + c2) * fraction + c1) * fraction + y0;
                const auto x = wet.getSample (channel, i);
                wet.setSample (channel, i, y * wetShare + (1.0f - wetShare) * x);
            }
        }

        ring.advance();
        phase += r * twoPi / sampleRate;

        if (phase >= twoPi)
            phase -= twoPi;
    }
}

//==============================================================================
void DubDelayUnit::prepare (double newSampleRate)
{
    sampleRate = validRate (newSampleRate);
    // Longer than the 1.2 s at which `process` limits the synced time, and which the free time
    // reaches at A = 1.
    ring.allocate (ringLengthFor (sampleRate, 1.25));
    time.reset (sampleRate, 0.025);
    feedback.reset (sampleRate, 0.025);
    clear();
}

void DubDelayUnit::reset() noexcept
{
    ring.restart();
    // A restarted echo starts from the synced placeholder time (1/2 quarter note at
    // 120 BPM) with no feedback, gliding from there to its first target.
    time.setCurrentAndTargetValue (0.25f);
    feedback.setCurrentAndTargetValue (0.0f);
    pendingSyncedTime = 0.25f;
}

void DubDelayUnit::clear() noexcept
{
    ring.clearSamples();
    reset();
}

double DubDelayUnit::syncedBeatsFor (float a) noexcept
{
    if (a < 0.2f)
        return 0.125;
    if (a < 0.4f)
        return 0.25;
    if (a < 0.6f)
        return 0.5;
    if (a < 0.8f)
        return 1.0;
    return 2.0;
}

void DubDelayUnit::process (juce::AudioBuffer<float>& wet, int numSamples, int numChannels,
                            const LiveEffectParameterRamp& ramp, const LiveEffectPositionInfo& position) noexcept
{
    const auto length = ring.getLength();

    if (length < 5)
        return;

    const auto a = ramp.a();
    const auto bpm = position.bpm > 0.0 ? position.bpm : 120.0;
    const auto beats = syncedBeatsFor (a);
    // Half a quarter note at 120 BPM gives 0.25 s. Two quarter notes at 60 BPM would be 2 s and
    // are held at 1.2 s.
    const auto syncedTime = std::clamp (60.0 / std::max (bpm, 40.0) * beats, 0.01, 1.2);

    // While the position advances, the new time is only stored, and the loop below applies it at a
    // grid line. Otherwise A sets the time directly, from 35 ms to 1.2 s, and that time stays in
    // force after a start until the first line.
    if (position.isAdvancing)
        pendingSyncedTime = static_cast<float> (syncedTime);
    else
        time.setTargetValue (0.035f + 1.165f * a);

    feedback.setTargetValue (std::clamp (0.88f * ramp.bEnd, 0.0f, 0.88f));

    const auto channels = processedChannels (wet, numChannels);
    const auto n = std::min (numSamples, wet.getNumSamples());
    const auto beatsPerSample = liveEffectBeatsPerSample (bpm, sampleRate);
    const auto longestDelay = static_cast<double> (length - 3);

    for (int i = 0; i < n; ++i)
    {
        // Tempo-synced times change only on the grid lines of their own length.
        if (position.isAdvancing && crossesBeatGrid (position.ppqPosition, i, beatsPerSample, beats))
            time.setTargetValue (pendingSyncedTime);

        const auto seconds = static_cast<double> (time.getNextValue());
        // The lower limit of 1 keeps the interpolation off the slot this frame has not written
        // yet: a delay of 1.5 reads the samples 2 and 1 behind the write position.
        const auto delay = std::clamp (sampleRate * seconds, 1.0, longestDelay);
        const auto amount = feedback.getNextValue();
        const auto readPosition = static_cast<double> (ring.getWritePosition()) - delay;
        const auto tapAvailable = static_cast<double> (ring.getFillCount()) >= delay + 1.0;

        for (int channel = 0; channel < channels; ++channel)
        {
            const auto echo = tapAvailable ? ring.tap (channel, readPosition) : 0.0f;
            const auto input = std::clamp (wet.getSample (channel, i), -4.0f, 4.0f);
            // The tanh keeps stored samples within -1 to 1, and the feedback of at most 0.88 makes
            // each repeat weaker than the one before.
            ring.write (channel, std::tanh (amount * echo + input));
            wet.setSample (channel, i, std::clamp (input + 0.72f * echo, -2.0f, 2.0f));
        }

        // Counted once per frame, after both channels, so that both see the same fill count and
        // write position.
        ring.countWrite();
        ring.advance();
    }
}

//==============================================================================
void SpaceFreezeUnit::prepare (double newSampleRate)
{
    sampleRate = validRate (newSampleRate);
    ring.allocate (ringLengthFor (sampleRate, 1.5));
    size.reset (sampleRate, 0.04);
    feedback.reset (sampleRate, 0.04);
    clear();
}

void SpaceFreezeUnit::reset() noexcept
{
    ring.restart();
    // Restarts from the bottom of both ranges: the shortest size (50 ms) is longer than
    // the 40 ms glide to the first target, so no tap is read while the size still moves.
    size.setCurrentAndTargetValue (0.05f);
    feedback.setCurrentAndTargetValue (0.55f);
    damping = {};
}

void SpaceFreezeUnit::clear() noexcept
{
    ring.clearSamples();
    reset();
}

void SpaceFreezeUnit::process (juce::AudioBuffer<float>& wet, int numSamples, int numChannels,
                               const LiveEffectParameterRamp& ramp) noexcept
{
    const auto length = ring.getLength();

    if (length < 5)
        return;

    size.setTargetValue (std::clamp (0.05f + 1.15f * ramp.aEnd, 0.05f, 1.2f));
    feedback.setTargetValue (std::clamp (0.55f + 0.415f * ramp.bEnd, 0.55f, 0.965f));

    const auto channels = processedChannels (wet, numChannels);
    const auto n = std::min (numSamples, wet.getNumSamples());
    const auto longestDelay = static_cast<double> (length - 3);

    for (int i = 0; i < n; ++i)
    {
        // With at least 8 samples, the shorter tap at 0.618 of the delay is still nearly 5 samples
        // behind the write position.
        const auto delay = std::clamp (static_cast<double> (size.getNextValue()) * sampleRate, 8.0, longestDelay);
        const auto amount = feedback.getNextValue();
        const auto writePosition = static_cast<double> (ring.getWritePosition());
        // Tested against the longer tap, which covers the shorter one too.
        const auto tapsAvailable = static_cast<double> (ring.getFillCount()) >= delay + 1.0;

        for (int channel = 0; channel < channels; ++channel)
        {
            const auto w1 = tapsAvailable ? ring.tap (channel, writePosition - delay) : 0.0f;
            // A size of 100 ms gives echoes at 100 ms and 61.8 ms, so the repeats of the two taps
            // do not simply fall on each other.
            const auto w2 = tapsAvailable ? ring.tap (channel, writePosition - 0.618 * delay) : 0.0f;
            const auto average = 0.5f * (w1 + w2);
            auto& damped = damping[(size_t)channel];
            // A one-pole low-pass inside the feedback path: each trip round the ring loses more
            // treble. The output below takes the undamped average instead.
            damped += (average - damped) * 0.18f;

            const auto x = wet.getSample (channel, i);
            // Even at B = 1 the feedback is 0.965, so the tail dies away slowly and does not grow;
            // the clamp bounds what loud input can store.
            ring.write (channel, std::clamp (damped * amount + 0.25f * x, -1.2f, 1.2f));
            wet.setSample (channel, i, 0.75f * average + 0.45f * x);
        }

        ring.countWrite();
        ring.advance();
    }
}

//==============================================================================
void ResonatorUnit::prepare (double newSampleRate)
{
    sampleRate = validRate (newSampleRate);
    // `process` keeps the frequency at 20 Hz or above, a period of 50 ms, so even the longer
    // detuned tap fits easily in 0.12 s.
    ring.allocate (ringLengthFor (sampleRate, 0.12));
    frequency.reset (sampleRate, 0.025);
    feedback.reset (sampleRate, 0.04);
    wetLevel.reset (sampleRate, 0.02);
    clear();
}

void ResonatorUnit::reset() noexcept
{
    ring.restart();
    frequency.setCurrentAndTargetValue (440.0f);
    feedback.setCurrentAndTargetValue (0.35f);
    wetLevel.setCurrentAndTargetValue (0.0f);
    damping = {};
}

void ResonatorUnit::clear() noexcept
{
    ring.clearSamples();
    reset();
}

float ResonatorUnit::pitchFor (float a) noexcept
{
    // Spans six octaves: about 65.4 Hz at 0, 523 Hz at 0.5 and 4186 Hz at 1.
    return 65.406f * std::pow (64.0004f, std::clamp (a, 0.0f, 1.0f));
}

float ResonatorUnit::feedbackFor (float a, float b) noexcept
{
    // B chooses a decay time of 0.07 s to 2 s; times the pitch, that is the number of trips round
    // the loop, one per period. A = 0 and B = 0 give about 4.6 trips and a feedback of 0.80, while
    // B = 1 gives about 131 trips and 0.992, which the cap lowers to 0.935.
    const auto decayCycles = pitchFor (a) * (0.07f + 1.93f * std::clamp (b, 0.0f, 1.0f));
    return std::clamp (std::exp (-1.0f / std::max (decayCycles, 1.0f)), 0.0f, 0.935f);
}

void ResonatorUnit::process (juce::AudioBuffer<float>& wet, int numSamples, int numChannels,
                             const LiveEffectParameterRamp& ramp) noexcept
{
    const auto channels = processedChannels (wet, numChannels);
    const auto n = std::min (numSamples, wet.getNumSamples());
    const auto length = ring.getLength();

    if (length < 9 || n <= 0 || channels <= 0)
        return;

    feedback.setTargetValue (feedbackFor (ramp.a(), ramp.b()));
    frequency.setTargetValue (pitchFor (ramp.a()));
    wetLevel.setTargetValue (1.0f);

    const auto highest = static_cast<float> (0.45 * sampleRate);
    const auto longestPeriod = static_cast<double> (length - 4);
    constexpr std::array<double, 2> detune{0.997, 1.003};

    for (int i = 0; i < n; ++i)
    {
        auto f = frequency.getNextValue();
        // The upper limit stays below half the sample rate and keeps the period above 2 samples.
        f = f < 20.0f ? 20.0f : std::min (highest, f);
        const auto amount = feedback.getNextValue();
        const auto wetShare = wetLevel.getNextValue();
        const auto period = std::clamp (sampleRate / static_cast<double> (f), 2.0, longestPeriod);
        // The second tap is 0.6 % longer than the first, so the two beat slowly against each
        // other. At 440 Hz and 48 kHz the periods are about 109.1 and 109.7 samples.
        const auto secondPeriod = std::clamp (1.006 * period, 2.0, longestPeriod);
        const auto writePosition = static_cast<double> (ring.getWritePosition());
        const auto fill = static_cast<double> (ring.getFillCount());

        for (int channel = 0; channel < channels; ++channel)
        {
            // The channels differ by a further 0.3 % each way, which makes left and right drift
            // apart and widens the sound.
            const auto w = detune[(size_t)channel];
            const auto available = fill >= secondPeriod * w + 1.0;
            const auto e1 = available ? ring.tap (channel, writePosition - period * w) : 0.0f;
            const auto e2 = available ? ring.tap (channel, writePosition - secondPeriod * w) : 0.0f;
            const auto echo = 0.5f * (e1 + e2);
            auto& damped = damping[(size_t)channel];
            damped += (echo - damped) * 0.22f;

            const auto g = std::clamp (wet.getSample (channel, i), -2.0f, 2.0f);
            ring.write (channel, std::tanh (damped * amount + 0.35f * g));
            // With the wet level fully up, 28 % of the limited input remains beside 72 % of the
            // echo. The level has glided there from 0 since the last reset.
            wet.setSample (channel, i, g + (std::tanh (1.4f * echo) - g) * wetShare * 0.72f);
        }

        ring.advance();
        ring.countWrite();
    }
}

//==============================================================================
void PitchDiveUnit::prepare (double newSampleRate)
{
    sampleRate = validRate (newSampleRate);
    ring.allocate (ringLengthFor (sampleRate, 0.35));
    wetLevel.reset (sampleRate, 0.02);
    clear();
}

void PitchDiveUnit::reset() noexcept
{
    ring.restart();
    phase = 0.0;
    ratio.setCurrentAndTargetValue (1.0f);
    wetLevel.setCurrentAndTargetValue (0.0f);
}

void PitchDiveUnit::clear() noexcept
{
    ring.clearSamples();
    reset();
}

float PitchDiveUnit::ratioFor (float a) noexcept
{
    // A of 0, 0.5 and 1 gives ratios of 0.5, 1 and 2; 0.75 gives 6 twelfths, about 1.414.
    return std::pow (2.0f, (24.0f * std::clamp (a, 0.0f, 1.0f) - 12.0f) / 12.0f);
}

double PitchDiveUnit::getWindowLength() const noexcept
{
    return std::clamp (0.055 * sampleRate, 32.0, static_cast<double> (ring.getLength() - 8));
}

void PitchDiveUnit::process (juce::AudioBuffer<float>& wet, int numSamples, int numChannels,
                             const LiveEffectParameterRamp& ramp) noexcept
{
    const auto channels = processedChannels (wet, numChannels);
    const auto n = std::min (numSamples, wet.getNumSamples());

    if (ring.getLength() < 9 || n <= 0 || channels <= 0)
        return;

    // The glide restarts every sub-block: the ratio jumps to where the last glide was
    // heading and glides from there toward the new target.
    const auto glideSteps =
        static_cast<int> (std::floor ((0.008 + 0.592 * static_cast<double> (ramp.b())) * sampleRate));
    // B sets the glide length, from 8 ms at 0 to 0.6 s at 1.
    ratio.reset (glideSteps);
    ratio.setTargetValue (ratioFor (ramp.a()));
    wetLevel.setTargetValue (1.0f);

    const auto window = getWindowLength();
    // The span added to this lag runs from minus half a window to one window, so both taps stay
    // between 1 and 2.5 windows behind the write position. That is at most about 138 ms of the
    // 0.35 s ring.
    const auto baseLag = 1.5 * window;

    for (int i = 0; i < n; ++i)
    {
        for (int channel = 0; channel < channels; ++channel)
            ring.write (channel, wet.getSample (channel, i));

        ring.countWrite();

        const auto r = static_cast<double> (ratio.getNextValue());
        const auto wetShare = wetLevel.getNextValue();
        const auto phase1 = phase;
        auto phase2 = phase + 0.5;

        if (phase2 >= 1.0)
            phase2 -= 1.0;

        // Each tap's gain is 0 at the moment its phase wraps, which hides the jump of its read
        // position. The other tap is then half a window away at full gain: phase 0 gives 0 and 1,
        // phase 0.25 gives 0.5 and 0.5.
        const auto h1 = 0.5f - 0.5f * cosineOf (twoPi * phase1);
        const auto h2 = 0.5f - 0.5f * cosineOf (twoPi * phase2);
        const auto norm = 1.0f / std::max (h1 + h2, 0.001f);
        const auto span = (std::clamp (r, 0.5, 2.0) - 1.0) * window;
        const auto writePosition = static_cast<double> (ring.getWritePosition());
        const auto p1 = writePosition - baseLag - phase1 * span;
        const auto p2 = writePosition - baseLag - phase2 * span;
        // The largest lag either tap can have, plus one sample for interpolation. At 48 kHz and a
        // ratio of 1 the window is 2640 samples, so the input passes unchanged until about 3961
        // are written.
        const auto available = static_cast<double> (ring.getFillCount()) >= std::abs (span) + baseLag + 1.0;

        for (int channel = 0; channel < channels; ++channel)
        {
            const auto x = wet.getSample (channel, i);
            const auto y = available ? (ring.tap (channel, p2) * h2 + ring.tap (channel, p1) * h1) * norm : x;
            wet.setSample (channel, i, x + (y - x) * wetShare);
        }

        // One cycle lasts one window, 55 ms at common sample rates, whatever the ratio; the ratio
        // changes only how far the taps move within it.
        phase += 1.0 / window;

        if (phase >= 1.0)
            phase -= 1.0;

        ring.advance();
    }
}

} // namespace qo::audio::live
