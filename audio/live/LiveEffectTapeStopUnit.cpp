/*
 * Delays the signal by a growing fractional lag, which is what lowers its speed and pitch. For
 * each sample, process writes the input to a ring, reads it back lag samples behind through tapAt,
 * then updates the lag and finally the speed. prepare has to come first: while length is 0,
 * process leaves the buffer as it is.
 */
#include "audio/live/LiveEffectTapeStopUnit.h"

#include <algorithm>
#include <cmath>

namespace qo::audio::live
{

namespace
{
    // Reads a ring of `length` samples at a real position, wrapped once into 0..length,
    // interpolating linearly toward the next index (which wraps to 0).
    float tapAt (const float* ring, int length, double position) noexcept
    {
        if (position < 0.0)
            position += length;
        else if (position >= length)
            position -= length;

        const auto floorPosition = std::floor (position);
        auto index = static_cast<int> (floorPosition);
        const auto fraction = static_cast<float> (position - floorPosition);

        // Adding length to a tiny negative position can round to exactly length, so the index
        // needs its own wrap.
        if (index >= length)
            index -= length;

        const auto next = index + 1 == length ? 0 : index + 1;
        return ring[index] + fraction * (ring[next] - ring[index]);
    }
} // namespace

void TapeStopUnit::prepare (double newSampleRate)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    const auto newLength = static_cast<int> (std::ceil (4.0 * sampleRate)) + 4;

    if (newLength != length || tape.getNumChannels() != 2)
        tape.setSize (2, newLength);

    length = newLength;
    clear();
}

void TapeStopUnit::reset() noexcept
{
    writePosition = 0;
    // At zero, audio left on the tape is out of reach, because process reads no further back than
    // fillCount allows.
    fillCount = 0;
    lag = 0.0;
    speed = 1.0f;
    targetSpeed = 1.0f;
    speedCoefficient = 0.0f;
    running = false;
}

void TapeStopUnit::clear() noexcept
{
    tape.clear();
    reset();
}

float TapeStopUnit::finalSpeedFor (float b) noexcept
{
    // 0.83000004f is the single-precision 0.85 - 0.02, so B = 1 ends at 0.02.
    return 0.85f - 0.83000004f * std::clamp (b, 0.0f, 1.0f);
}

void TapeStopUnit::process (juce::AudioBuffer<float>& wet, int numSamples, int numChannels,
                            const LiveEffectParameterRamp& ramp) noexcept
{
    targetSpeed = finalSpeedFor (ramp.b());
    // Counted in samples: at 48000 Hz, A = 0 gives 2880, so each sample closes 1/2880 of the gap
    // to the target speed.
    const auto timeConstant = (0.06 + 2.44 * static_cast<double> (ramp.a())) * sampleRate;
    speedCoefficient = static_cast<float> (std::clamp (1.0 / std::max (timeConstant, 1.0), 0.0, 1.0));

    if (! running)
    {
        lag = 0.0;
        speed = 1.0f;
        running = true;
    }

    const auto channels = std::min ({numChannels, 2, wet.getNumChannels(), tape.getNumChannels()});
    const auto n = std::min (numSamples, wet.getNumSamples());

    if (length <= 2 || n <= 0 || channels <= 0)
        return;

    const auto maximumLag = static_cast<double> (length - 2);

    for (int i = 0; i < n; ++i)
    {
        // Written before the read, so a lag of 0 returns the current input and the effect starts
        // without a jump.
        for (int channel = 0; channel < channels; ++channel)
            tape.setSample (channel, writePosition, wet.getSample (channel, i));

        fillCount = std::min (fillCount + 1, length);

        auto readPosition = static_cast<double> (writePosition) - lag;

        if (readPosition < 0.0)
            readPosition += length;

        // Interpolation can reach the sample ceil(lag) back, which must have been written since
        // the reset; otherwise the input passes through.
        if (lag + 1.0 <= static_cast<double> (fillCount))
            for (int channel = 0; channel < channels; ++channel)
                wet.setSample (channel, i, tapAt (tape.getReadPointer (channel), length, readPosition));

        // At speed 0.85 the lag grows by 0.15 per sample, so the read position advances by 0.85.
        lag = std::clamp (lag + (1.0 - static_cast<double> (speed)), 0.0, maximumLag);

        if (++writePosition == length)
            writePosition = 0;

        speed += (targetSpeed - speed) * speedCoefficient;
    }
}

} // namespace qo::audio::live
