/*
 * Records the slot's signal into a two-channel ring and fades the wet signal over to short
 * windowed pieces read back from it. capture writes at captureCounter and notes when enough has
 * been recorded; process smooths the two controls, starts a grain when the countdown has run out
 * and sums the active ones. Positions are counted in captured samples and wrapped to the ring only
 * when read. fillCount tells which ring indices were written since the last reset, which lets
 * reset leave the ring contents alone. Until prepare has set a length, capture and process return
 * early.
 */
#include "audio/live/LiveEffectGrainScatterUnit.h"
#include "audio/live/LiveEffectUnitMath.h"

#include <algorithm>
#include <cmath>

namespace qo::audio::live
{

GrainScatterUnit::GrainScatterUnit (std::uint32_t seed) noexcept
    : randomState (seed != 0 ? seed : defaultSeed)
{
}

void GrainScatterUnit::prepare (double newSampleRate)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    const auto newLength = static_cast<int> (std::ceil (1.2 * sampleRate)) + 4;

    // At 48000 Hz the ring holds 57604 samples and grains run from 720 to 16800 samples. The clear
    // at the end is needed even when the size stays the same, since the old audio may belong to
    // another preparation.
    if (newLength != length || ring.getNumChannels() != 2)
        ring.setSize (2, newLength);

    length = newLength;
    minimumGrain = std::max (8, static_cast<int> (0.015 * sampleRate));
    maximumGrain = std::max (minimumGrain + 1, static_cast<int> (0.35 * sampleRate));
    wetStep = static_cast<float> (1.0 / std::max (0.015 * sampleRate, 1.0));
    smoothing = static_cast<float> (1.0 / std::max (0.03 * sampleRate, 1.0));
    clear();
}

void GrainScatterUnit::reset() noexcept
{
    grains = {};
    // captureCounter and fillCount must go back to 0 together: readRing takes the indices below
    // fillCount as written, which holds only if recording starts again at index 0.
    captureCounter = 0;
    referenceCounter = 0;
    fillCount = 0;
    ready = false;
    spawnCountdown = 0;
    sizeTarget = 0.0f;
    scatterTarget = 0.0f;
    sizeSmoothed = 0.0f;
    scatterSmoothed = 0.0f;
    wetGain = 0.0f;
    running = false;
}

void GrainScatterUnit::clear() noexcept
{
    ring.clear();
    reset();
}

void GrainScatterUnit::capture (const juce::AudioBuffer<float>& source, int numSamples, int numChannels) noexcept
{
    const auto channels = std::min ({numChannels, 2, source.getNumChannels()});
    const auto n = std::min (numSamples, source.getNumSamples());

    if (length <= 0 || channels <= 0)
        return;

    for (int i = 0; i < n; ++i)
    {
        const auto index = static_cast<int> (captureCounter % length);

        for (int channel = 0; channel < channels; ++channel)
            ring.setSample (channel, index, source.getSample (channel, i));

        ++captureCounter;
        fillCount = std::min (fillCount + 1, length);
        // spawnGrain turns this off when it lacks audio for its grain; the next capture turns it
        // on again if the shortest grain fits.
        ready = fillCount >= minimumGrain + 4;
    }
}

int GrainScatterUnit::grainLengthFor (float size) const noexcept
{
    // The scale is exponential: a size of 0.5 gives about 72.5 ms, which is 3477 samples at 48000
    // Hz.
    const auto seconds = std::pow (23.333334, static_cast<double> (std::clamp (size, 0.0f, 1.0f))) * 15.0 * 0.001;
    return static_cast<int> (seconds * sampleRate);
}

float GrainScatterUnit::nextRandom() noexcept
{
    randomState ^= randomState << 13;
    randomState ^= randomState >> 17;
    randomState ^= randomState << 5;
    // The low 24 bits fit a float exactly, so the result runs from 0 up to, but not including, 1.
    return static_cast<float> (randomState & 0xFFFFFFu) / 16777216.0f;
}

float GrainScatterUnit::readRing (int channel, double position) const noexcept
{
    // Only what was captured since the last reset is ever heard: after a slot reset the
    // ring still holds older audio, and an index not written since reads as silence.
    const auto floorPosition = std::floor (position);
    const auto fraction = static_cast<float> (position - floorPosition);
    auto index = static_cast<std::int64_t> (floorPosition) % length;

    // A grain can start before position 0 soon after a reset. Position -0.25 floors to -1 with
    // fraction 0.75, and since % keeps the minus sign, index -1 has to be moved to length - 1.
    if (index < 0)
        index += length;

    const auto first = static_cast<int> (index);
    const auto next = first + 1 == length ? 0 : first + 1;
    const auto* samples = ring.getReadPointer (channel);
    const auto a = first < fillCount ? samples[first] : 0.0f;
    const auto b = next < fillCount ? samples[next] : 0.0f;
    return a + fraction * (b - a);
}

void GrainScatterUnit::spawnGrain() noexcept
{
    const auto unlimited = grainLengthFor (sizeSmoothed);
    const auto grainLength = unlimited < minimumGrain ? minimumGrain : std::min ({unlimited, maximumGrain, length - 8});

    // Starting every half grain makes neighbouring Hann windows of equal length and level add up
    // to 1. The countdown is set before the checks below, so a full pool or a lack of audio is
    // retried half a grain later, not on the next sample.
    spawnCountdown = std::max (grainLength / 2, 1);

    auto* grain = std::find_if (grains.begin(), grains.end(), [] (const Grain& g) { return ! g.active; });

    if (grain == grains.end())
        return;

    if (fillCount < grainLength + 4)
    {
        ready = false;
        return;
    }

    ready = true;

    const auto scatter = static_cast<double> (std::clamp (scatterSmoothed, 0.0f, 1.0f));
    const auto furthest = static_cast<double> (std::max (grainLength + 1, length - grainLength - 4));
    const auto r1 = static_cast<double> (nextRandom());
    // An offset of at least one grain length keeps the stretch to be read from reaching past
    // referenceCounter. With length 57604, a 720-sample grain, scatter 0.5 and r1 = 0.5, furthest
    // is 56880 and the offset is 720 + 0.25 x 56160 = 14760.
    const auto offset =
        std::clamp (grainLength + r1 * scatter * (furthest - grainLength), static_cast<double> (grainLength), furthest);
    const auto r2 = static_cast<double> (nextRandom());
    const auto r3 = nextRandom();

    grain->amplitude = 1.0f - r3 * static_cast<float> (scatter) * 0.4f;

    // At full scatter about 60 percent of the grains pass this test; at 0 none do, since r2 is not
    // below 0. A backwards grain starts at the far end of the same stretch and reads towards its
    // beginning.
    if (scatter * 0.6 > r2)
    {
        grain->position = static_cast<double> (referenceCounter) + grainLength - offset;
        grain->step = -1.0;
    }
    else
    {
        grain->position = static_cast<double> (referenceCounter) - offset;
        grain->step = 1.0;
    }

    grain->age = 0;
    grain->length = grainLength;
    grain->active = true;
}

void GrainScatterUnit::process (juce::AudioBuffer<float>& wet, int numSamples, int numChannels,
                                const LiveEffectParameterRamp& ramp) noexcept
{
    sizeTarget = ramp.a();
    scatterTarget = ramp.b();

    if (! running)
    {
        // Grains are placed relative to the moment the unit starts.
        referenceCounter = captureCounter;

        for (auto& grain : grains)
            grain.active = false;

        spawnCountdown = 0;
        // The smoothed values jump to their targets, so the first grain uses the current controls
        // instead of a glide up from 0.
        sizeSmoothed = sizeTarget;
        scatterSmoothed = scatterTarget;
        running = true;
    }

    const auto channels = std::min ({numChannels, 2, wet.getNumChannels()});
    const auto n = std::min (numSamples, wet.getNumSamples());

    if (length <= 8 || n <= 0 || channels <= 0)
        return;

    for (int i = 0; i < n; ++i)
    {
        sizeSmoothed += (sizeTarget - sizeSmoothed) * smoothing;
        scatterSmoothed += (scatterTarget - scatterSmoothed) * smoothing;

        if (ready && spawnCountdown < 1)
            spawnGrain();

        // Held at 0 rather than counted below it, so a long wait cannot overflow.
        spawnCountdown = std::max (spawnCountdown - 1, 0);

        std::array<float, 2> sum{};

        for (auto& grain : grains)
        {
            if (! grain.active)
                continue;

            const auto grainLength = std::max (grain.length, 1);
            const auto angle = static_cast<float> (twoPi * grain.age / grainLength);
            const auto window = (0.5f - 0.5f * std::cos (angle)) * grain.amplitude;

            for (int channel = 0; channel < channels; ++channel)
                sum[(size_t)channel] +=
                    readRing (std::min (channel, ring.getNumChannels() - 1), grain.position) * window;

            ++grain.age;
            grain.position += grain.step;

            if (grain.age >= grain.length)
                grain.active = false;
        }

        // After a reset this climbs to 1 in about 15 ms, 720 samples at 48000 Hz. It also climbs
        // while no grain sounds yet, so the input fades out meanwhile.
        wetGain = std::min (1.0f, wetGain + wetStep);

        for (int channel = 0; channel < channels; ++channel)
        {
            const auto x = wet.getSample (channel, i);
            const auto y = std::clamp (0.9f * sum[(size_t)channel], -1.5f, 1.5f);
            wet.setSample (channel, i, x + (y - x) * wetGain);
        }
    }
}

} // namespace qo::audio::live
