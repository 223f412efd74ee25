/*
 * Turns the newest part of a per-channel input ring into a spectrum, and overlap-adds edited
 * spectra into an output ring that is read back divided by the accumulated window products.
 * prepare sizes the buffers, setHop designs the windows and clearState then preloads the window
 * sum from them, so the three run in that order. All channels share the window sum, the time
 * buffer and both ring positions: storing, analysing and synthesising work per channel, while
 * advanceInput and advanceOutput move all channels at once. Output has to be fetched before
 * advanceOutput, which wipes it.
 */
#include "audio/sample/SpectralFrameProcessor.h"

#include <algorithm>
#include <cmath>

namespace qo::audio
{

namespace
{
    constexpr double pi = 3.14159265358979323846;
    // Used instead of zero in the window sum, so a position that no frame has reached reads as 0 /
    // 1e-30 = 0 rather than 0 / 0.
    constexpr float emptyWindowSum = 1.0e-30f;

    // Modified Bessel function of the first kind, order 0, by its power
    // series, stopping at the first term that is no longer above 1e-4.
    double besselI0 (double z) noexcept
    {
        // Each term is the previous one times z x z / (4 k x k). For z = 2 the loop adds 1, 0.25,
        // 0.0278 and 0.0017 to the leading 1 and stops at 0.00007, which gives about 2.2795.
        double sum = 1.0;
        double term = 1.0;

        for (int k = 1;; ++k)
        {
            term *= z * z / (4.0 * static_cast<double> (k) * static_cast<double> (k));

            // The negated comparison lets a NaN term end the loop too.
            if (! (term > 1.0e-4))
                break;

            sum += term;
        }

        return sum;
    }

    int wrap (int position, int length) noexcept
    {
        // % keeps the sign of the dividend, so negative positions need the correction below: -3
        // with length 10 gives 7. length must be above 0.
        position %= length;
        return position < 0 ? position + length : position;
    }

    int findPeak (const std::vector<float>& window) noexcept
    {
        const auto length = static_cast<int> (window.size());
        // Starting in the middle with a strict comparison keeps the centre when it ties for the
        // maximum, so a flat window reports length / 2.
        int peak = length / 2;

        for (int i = 0; i < length; ++i)
            if (window[static_cast<size_t> (i)] > window[static_cast<size_t> (peak)])
                peak = i;

        return peak;
    }
} // namespace

SpectralFrameProcessor::SpectralFrameProcessor() = default;
SpectralFrameProcessor::~SpectralFrameProcessor() = default;
SpectralFrameProcessor::SpectralFrameProcessor (SpectralFrameProcessor&&) noexcept = default;
SpectralFrameProcessor& SpectralFrameProcessor::operator= (SpectralFrameProcessor&&) noexcept = default;

int SpectralFrameProcessor::transformLengthFor (int length) noexcept
{
    // Working in quarters makes the result a multiple of 4. For 5000, quarter is 1250, the loops
    // stop at radix2 = 256, remainder becomes 5 and the result is 4 x 256 x 5 = 5120.
    const int quarter = ((std::max (length, 1) + 1) / 2 + 1) / 2;
    int radix2 = 1;

    while (radix2 < quarter && radix2 < 16)
        radix2 *= 2;

    while (8 * radix2 < quarter)
        radix2 *= 2;

    int remainder = (quarter + radix2 - 1) / radix2;

    // The loops leave remainder within 1..8, where 7 is the one value that would bring in a prime
    // factor above 5. Length 1700 gives 7 with radix2 = 64, so it gets 2048 rather than 1792.
    if (remainder == 7)
        remainder = 8;

    return 4 * radix2 * remainder;
}

void SpectralFrameProcessor::prepare (int channelCount, int frameLengthToUse, int extraHistory)
{
    channels = std::clamp (channelCount, 1, maxChannels);
    frameLength = std::max (2, frameLengthToUse);
    // frameLength plus the `back` passed to analyseFrame must fit in this length; beyond it the
    // ring holds newer samples.
    historyLength = frameLength + std::max (0, extraHistory);
    transformLength = transformLengthFor (frameLength);
    bandCount = transformLength / 2;

    inputHistory.assign (static_cast<size_t> (channels) * static_cast<size_t> (historyLength), 0.0f);
    outputRing.assign (static_cast<size_t> (channels) * static_cast<size_t> (frameLength), 0.0f);
    windowSum.assign (static_cast<size_t> (frameLength), 0.0f);
    spectra.assign (static_cast<size_t> (channels) * static_cast<size_t> (bandCount), Complex{});
    timeBuffer.assign (static_cast<size_t> (transformLength), 0.0f);

    preRotation.resize (static_cast<size_t> (bandCount));
    postRotation.resize (static_cast<size_t> (bandCount));

    for (int j = 0; j < bandCount; ++j)
    {
        const double pre = -2.0 * pi * static_cast<double> (j) / static_cast<double> (transformLength);
        const double post = -2.0 * pi * (static_cast<double> (j) + 0.5) / static_cast<double> (transformLength);
        preRotation[static_cast<size_t> (j)] =
            Complex (static_cast<float> (std::cos (pre)), static_cast<float> (std::sin (pre)));
        postRotation[static_cast<size_t> (j)] =
            Complex (static_cast<float> (std::cos (post)), static_cast<float> (std::sin (post)));
    }

    forwardPlan = std::make_unique<FftwPlan> (bandCount, FftwPlan::Direction::forward);
    inversePlan = std::make_unique<FftwPlan> (bandCount, FftwPlan::Direction::inverse);

    // Until setHop designs the real windows, a frame-long rectangle keeps
    // every operation well defined.
    hop = frameLength;
    analysisWindow.assign (static_cast<size_t> (frameLength), 1.0f);
    synthesisWindow = analysisWindow;
    analysisPeak = synthesisPeak = frameLength / 2;

    clearState (1.0f);
}

// Leaves the rings and the window sum as they are, so clearState has to follow for the preloaded
// sum to match the new windows.
void SpectralFrameProcessor::setHop (int hopToUse)
{
    hop = std::clamp (hopToUse, 1, frameLength);

    // Kaiser window whose shape follows the overlap ratio.
    const double ratio = static_cast<double> (frameLength) / static_cast<double> (hop);
    // A ratio of 1 gives r1 = 0.5 + 1 + 0.5 = 2 and a beta of 0, a flat window; a ratio of 4 gives
    // about 4.16 and a beta of about 5.74. The floor of 2 in r2 keeps the square root real.
    const double r1 = 8.0 / ((ratio + 3.0) * (ratio + 3.0)) + ratio + 0.25 * std::max (0.0, 3.0 - ratio);
    const double r2 = std::max (2.0, r1);
    windowBeta = pi * std::sqrt (r2 * r2 / 4.0 - 1.0);

    // Puts x = 0 on index frameLength / 2 for both parities: 2 x 4 / 8 - 1 for length 8, (2 x 3 +
    // 1) / 7 - 1 for length 7.
    const double offset = (frameLength % 2 == 0) ? 0.0 : 1.0;
    const double i0Beta = besselI0 (windowBeta);
    std::vector<double> window (static_cast<size_t> (frameLength));

    for (int i = 0; i < frameLength; ++i)
    {
        const double x = (2.0 * static_cast<double> (i) + offset) / static_cast<double> (frameLength) - 1.0;
        window[static_cast<size_t> (i)] = besselI0 (windowBeta * std::sqrt (std::max (0.0, 1.0 - x * x))) / i0Beta;
    }

    // Scale each residue class of the hop so its squares sum to 1: frames
    // placed every hop then add up to a flat window product.
    for (int residue = 0; residue < hop; ++residue)
    {
        double sum = 0.0;

        for (int i = residue; i < frameLength; i += hop)
            sum += window[static_cast<size_t> (i)] * window[static_cast<size_t> (i)];

        const double scale = sum > 0.0 ? 1.0 / std::sqrt (sum) : 0.0;

        for (int i = residue; i < frameLength; i += hop)
            window[static_cast<size_t> (i)] *= scale;
    }

    for (int i = 0; i < frameLength; ++i)
        analysisWindow[static_cast<size_t> (i)] = static_cast<float> (window[static_cast<size_t> (i)]);

    // The scaling above normalised squares, which is the analysis-synthesis product only while
    // both windows are equal.
    synthesisWindow = analysisWindow;
    analysisPeak = findPeak (analysisWindow);
    synthesisPeak = findPeak (synthesisWindow);
}

void SpectralFrameProcessor::clearState (float weight)
{
    // Without extra history frameLength would be one past the end of the ring, hence the modulo.
    inputWritePosition = frameLength % historyLength;
    outputReadPosition = 0;

    std::fill (inputHistory.begin(), inputHistory.end(), 0.0f);
    std::fill (outputRing.begin(), outputRing.end(), 0.0f);
    std::fill (windowSum.begin(), windowSum.end(), 0.0f);
    std::fill (spectra.begin(), spectra.end(), Complex{});

    addWindowProduct();

    // The frames that a steady stream would have placed at -hop, -2 hop, ...
    for (int i = frameLength - hop - 1; i >= 0; --i)
        windowSum[static_cast<size_t> (i)] += windowSum[static_cast<size_t> (i + hop)];

    for (auto& sum : windowSum)
        sum = weight * sum + emptyWindowSum;

    // Steps past the first hop, which leaves the overlap of the earlier frames at the read
    // position. With weight 1 the next frame then completes the sum to about transformLength.
    advanceOutput (hop);
}

void SpectralFrameProcessor::storeInput (int channel, int offset, int count, const float* samples) noexcept
{
    float* history = inputHistory.data() + static_cast<size_t> (channel) * static_cast<size_t> (historyLength);
    // The write position itself stays put, so every channel stores at the same place before a
    // single advanceInput.
    int position = wrap (inputWritePosition + offset, historyLength);

    while (count > 0)
    {
        const int run = std::min (count, historyLength - position);
        std::copy (samples, samples + run, history + position);
        samples += run;
        count -= run;
        position = 0;
    }
}

void SpectralFrameProcessor::advanceInput (int count) noexcept
{
    inputWritePosition = wrap (inputWritePosition + count, historyLength);
}

void SpectralFrameProcessor::analyseFrame (int channel, int back) noexcept
{
    const float* history = inputHistory.data() + static_cast<size_t> (channel) * static_cast<size_t> (historyLength);
    int position = wrap (inputWritePosition + 2 * historyLength - frameLength - back, historyLength);

    // transformLength can exceed frameLength, and the slots between the two parts of the frame
    // must be zero.
    std::fill (timeBuffer.begin(), timeBuffer.end(), 0.0f);

    // The frame's time origin sits at the window peak; the half-bin transform
    // is anti-periodic in N, so samples before the peak wrap with their sign flipped.
    for (int i = 0; i < frameLength; ++i)
    {
        const float value = analysisWindow[static_cast<size_t> (i)] * history[position];

        // With a transform length of 8 and a peak of 4, sample 4 lands in slot 0, sample 7 in slot
        // 3, and sample 3, negated, in slot 7.
        if (i >= analysisPeak)
            timeBuffer[static_cast<size_t> (i - analysisPeak)] = value;
        else
            timeBuffer[static_cast<size_t> (transformLength + i - analysisPeak)] = -value;

        if (++position == historyLength)
            position = 0;
    }

    forwardTransform (spectrum (channel));
}

void SpectralFrameProcessor::synthesiseFrame (int channel) noexcept
{
    // The window sum serves all channels, so a frame adds its product once. Every frame therefore
    // has to include channel 0, and advanceOutput must not come between its channels.
    if (channel == 0)
        addWindowProduct();

    inverseTransform (spectrum (channel));

    float* output = outputRing.data() + static_cast<size_t> (channel) * static_cast<size_t> (frameLength);
    int position = outputReadPosition;

    for (int i = 0; i < frameLength; ++i)
    {
        const float value = i >= synthesisPeak ? timeBuffer[static_cast<size_t> (i - synthesisPeak)]
                                               : -timeBuffer[static_cast<size_t> (transformLength + i - synthesisPeak)];
        output[position] += synthesisWindow[static_cast<size_t> (i)] * value;

        if (++position == frameLength)
            position = 0;
    }
}

void SpectralFrameProcessor::fetchOutput (int channel, int offset, int count, float* destination) const noexcept
{
    const float* output = outputRing.data() + static_cast<size_t> (channel) * static_cast<size_t> (frameLength);
    int position = wrap (outputReadPosition + offset, frameLength);

    for (int i = 0; i < count; ++i)
    {
        destination[i] = output[position] / windowSum[static_cast<size_t> (position)];

        if (++position == frameLength)
            position = 0;
    }
}

float SpectralFrameProcessor::fetchOutput (int channel, int offset) const noexcept
{
    float value = 0.0f;
    fetchOutput (channel, offset, 1, &value);
    return value;
}

void SpectralFrameProcessor::addToOutput (int channel, int offset, int count, const float* samples) noexcept
{
    float* output = outputRing.data() + static_cast<size_t> (channel) * static_cast<size_t> (frameLength);
    int position = wrap (outputReadPosition + offset, frameLength);
    count = std::min (count, frameLength);

    for (int i = 0; i < count; ++i)
    {
        // Multiplying by the present sum cancels the division in fetchOutput. A frame added in
        // between raises the sum, and the share of these samples shrinks accordingly.
        output[position] += samples[i] * windowSum[static_cast<size_t> (position)];

        if (++position == frameLength)
            position = 0;
    }
}

void SpectralFrameProcessor::advanceOutput (int count) noexcept
{
    const int cleared = std::min (std::max (count, 0), frameLength);
    int position = outputReadPosition;

    // Passed positions become the far end of the ring for later frames, so their old output and
    // window products must be gone before reuse.
    for (int i = 0; i < cleared; ++i)
    {
        for (int c = 0; c < channels; ++c)
            outputRing[static_cast<size_t> (c) * static_cast<size_t> (frameLength) + static_cast<size_t> (position)] =
                0.0f;

        windowSum[static_cast<size_t> (position)] = emptyWindowSum;

        if (++position == frameLength)
            position = 0;
    }

    outputReadPosition = wrap (outputReadPosition + count, frameLength);
}

void SpectralFrameProcessor::settleTail (float strength, int offset) noexcept
{
    float runningMaximum = 0.0f;

    for (int i = std::max (offset, 0); i < frameLength; ++i)
    {
        auto& sum = windowSum[static_cast<size_t> (wrap (outputReadPosition + i, frameLength))];
        // Taken from the sum before it is changed. Sums of 8, 5 and 2 become 8, 6.5 and 5 at
        // strength 0.5, and 8, 8 and 8 at strength 1, so a tail with few frames fades out instead
        // of being divided back up to full level.
        runningMaximum = std::max (runningMaximum, sum);
        // sum + (max - sum) x strength, in a form that lands exactly on the
        // maximum at strength 1, so a fully settled tail never dips by an ulp.
        sum = sum * (1.0f - strength) + runningMaximum * strength;
    }
}

float SpectralFrameProcessor::getWindowSum (int offset) const noexcept
{
    return windowSum[static_cast<size_t> (wrap (outputReadPosition + offset, frameLength))];
}

void SpectralFrameProcessor::addWindowProduct() noexcept
{
    // The transform pair scales by N; the window sum carries the same factor.
    const int shift = synthesisPeak - analysisPeak;
    const auto scale = static_cast<float> (transformLength);
    int position = outputReadPosition;

    for (int i = 0; i < frameLength; ++i)
    {
        // Synthesis index i reads time slot i - synthesisPeak, which analyseFrame filled from
        // index i - synthesisPeak + analysisPeak.
        const int analysisIndex = i - shift;

        if (analysisIndex >= 0 && analysisIndex < frameLength)
            windowSum[static_cast<size_t> (position)] +=
                analysisWindow[static_cast<size_t> (analysisIndex)] * synthesisWindow[static_cast<size_t> (i)] * scale;

        if (++position == frameLength)
            position = 0;
    }
}

void SpectralFrameProcessor::forwardTransform (Complex* destination) noexcept
{
    // Even samples become the real parts, odd ones the imaginary parts; the
    // pre-rotation moves every band half a bin so that two interleaved
    // half-length spectra can be told apart again after the FFT.
    Complex* packed = forwardPlan->input();

    for (int j = 0; j < bandCount; ++j)
        packed[j] =
            multiply (Complex (timeBuffer[static_cast<size_t> (2 * j)], timeBuffer[static_cast<size_t> (2 * j + 1)]),
                      preRotation[static_cast<size_t> (j)]);

    forwardPlan->execute();
    const Complex* z = forwardPlan->output();

    for (int k = 0; k < bandCount; ++k)
    {
        // The half-bin shift pairs band k with bandCount - 1 - k. bandCount is even, so no band is
        // its own mirror and none needs separate handling.
        const Complex mirrored = std::conj (z[bandCount - 1 - k]);
        const Complex even = (z[k] + mirrored) * 0.5f;
        const Complex difference = z[k] - mirrored;
        const Complex odd (0.5f * difference.imag(), -0.5f * difference.real()); // difference / 2i
        destination[k] = even + multiply (postRotation[static_cast<size_t> (k)], odd);
    }
}

void SpectralFrameProcessor::inverseTransform (const Complex* source) noexcept
{
    Complex* packed = inversePlan->input();

    for (int k = 0; k < bandCount; ++k)
    {
        const Complex mirrored = std::conj (source[bandCount - 1 - k]);
        // There is no halving as in the forward pass; the resulting factor of 2 is part of the N
        // that addWindowProduct puts into the window sum.
        const Complex even = source[k] + mirrored;
        const Complex odd = multiplyConjugate (source[k] - mirrored, postRotation[static_cast<size_t> (k)]);
        packed[k] = even + Complex (-odd.imag(), odd.real()); // even + i x odd
    }

    inversePlan->execute();
    const Complex* z = inversePlan->output();

    for (int j = 0; j < bandCount; ++j)
    {
        const Complex value = multiplyConjugate (z[j], preRotation[static_cast<size_t> (j)]);
        timeBuffer[static_cast<size_t> (2 * j)] = value.real();
        timeBuffer[static_cast<size_t> (2 * j + 1)] = value.imag();
    }
}

} // namespace qo::audio
