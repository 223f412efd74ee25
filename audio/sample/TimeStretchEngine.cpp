/*
 * Changes the length of multichannel audio by re-phasing overlapped spectra: each hop of output
 * takes a frame from the matching input position, predicts its phases from earlier output and
 * neighbouring bands, and adds it to the ring in `frames`. After prepare, stretchToLength takes a
 * whole buffer through primeWithInput, stretchBlock and drainTail. Within a block, stretchBlock
 * fills the bands, processSpectra predicts along time and predictAlongFrequency makes the final
 * output. The band state, the position within the hop and the last input position carry over from
 * one stretchBlock call to the next.
 */
#include "audio/sample/TimeStretchEngine.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace qo::audio
{

namespace
{
    // Energies below this count as digital silence and guard every division by an energy.
    constexpr float noiseFloor = 1.0e-15f;
    constexpr float twoPi = 6.28318530717958647692f;

    using InputPointers = std::array<const float*, SpectralFrameProcessor::maxChannels>;
    using OutputPointers = std::array<float*, SpectralFrameProcessor::maxChannels>;
} // namespace

TimeStretcher::TimeStretcher()
    : random (std::random_device{}())
{
}

void TimeStretcher::prepare (int channelCount, int frameLength, int hopToUse)
{
    channels = std::clamp (channelCount, 1, SpectralFrameProcessor::maxChannels);
    frameLength = std::max (2, frameLength);
    hop = std::clamp (hopToUse, 1, frameLength);

    // The extra hop + 1 samples let analyseFrame reach a whole hop behind the newest frame.
    frames.prepare (channels, frameLength, hop + 1);
    frames.setHop (hop);
    bandCount = frames.getBandCount();
    // Distance in bands to the far neighbours in predictAlongFrequency: a transform length of 5120
    // and a hop of 1250 give 4.1, rounded to 4.
    longStep = std::max (
        1, static_cast<int> (std::round (static_cast<float> (frames.getTransformLength()) / static_cast<float> (hop))));

    bands.assign (static_cast<size_t> (channels) * static_cast<size_t> (bandCount), Band{});
    estimates.assign (bands.size(), BandEstimate{});
    inputScratch.assign (static_cast<size_t> (frameLength + hop), 0.0f);
    // outputDelay comes from the window peaks, so setHop has to run before this.
    preRoll.assign (static_cast<size_t> (channels) * static_cast<size_t> (std::max (1, outputDelay())), 0.0f);

    clearState();
}

void TimeStretcher::clearState()
{
    frames.clearState (0.1f);
    // With -1, a first block at input position 0 counts as an advance of 1 and is analysed.
    lastBlockInputPosition = -1;
    std::fill (bands.begin(), bands.end(), Band{});
    std::fill (estimates.begin(), estimates.end(), BandEstimate{});
    silentInputCount = 0;
    historyJustLoaded = false;
    clearBlockState();
}

void TimeStretcher::clearBlockState() noexcept
{
    outputSinceBlockStart = blockNotStarted;
    analyseNewInput = false;
    refreshPreviousInput = false;
}

int TimeStretcher::inputDelay() const noexcept
{
    // Samples from the window peak to the frame's end: a frame describes the input this far behind
    // the newest sample.
    return frames.getFrameLength() - frames.getAnalysisPeak();
}

int TimeStretcher::outputDelay() const noexcept
{
    // Frames are added at the read position, so a frame's peak comes out this many samples later.
    return frames.getSynthesisPeak();
}

void TimeStretcher::loadInputHistory (const float* const* inputs, int count, double rate)
{
    const int window = static_cast<int> (inputScratch.size());
    count = std::max (0, count);
    const int start = std::max (0, count - window);
    const int copied = count - start;
    float energy = 0.0f;

    for (int c = 0; c < channels; ++c)
    {
        // Right-aligned: a short input is preceded by silence.
        std::fill (inputScratch.begin(), inputScratch.end(), 0.0f);
        std::copy (inputs[c] + start, inputs[c] + count, inputScratch.begin() + (window - copied));

        for (int i = window - copied; i < window; ++i)
            energy += inputScratch[static_cast<size_t> (i)] * inputScratch[static_cast<size_t> (i)];

        frames.storeInput (c, 0, window, inputScratch.data());
    }

    frames.advanceInput (window);

    if (energy >= noiseFloor)
    {
        silentInputCount = 0;
        silenceStartPending = true;
    }

    // Makes the next block analyse the frame one hop back as well, since the bands hold no
    // spectrum of the loaded samples.
    historyJustLoaded = true;
    // Matches hop / max (1, advance) in stretchBlock for an advance of hop x rate: a rate of 0.5
    // gives 2 once hop is above 2, and a rate of 0 gives hop without dividing by it.
    primeStretchFactor =
        static_cast<double> (hop) * rate > 1.0 ? static_cast<float> (1.0 / rate) : static_cast<float> (hop);
}

void TimeStretcher::primeWithInput (const float* const* inputs, int count)
{
    clearState();

    // The first inputDelay samples only fill the history, which puts the peak of the next frame on
    // input sample 0. The rest is stretched into the outputDelay samples that precede the stream's
    // first one, so output and input start aligned.
    const int delay = outputDelay();
    const int extraInput = std::max (0, count - inputDelay());
    const float primeRate = static_cast<float> (extraInput) / static_cast<float> (std::max (1, delay));
    loadInputHistory (inputs, count - extraInput, primeRate);

    InputPointers remainingInput{};
    OutputPointers preRollOutput{};

    for (int c = 0; c < channels; ++c)
    {
        remainingInput[static_cast<size_t> (c)] = inputs[c] + (count - extraInput);
        preRollOutput[static_cast<size_t> (c)] = preRoll.data() + static_cast<size_t> (c) * static_cast<size_t> (delay);
    }

    stretchBlock (remainingInput.data(), extraInput, preRollOutput.data(), delay);

    // What the stream would have produced before its first sample is folded
    // back, inverted and time-reversed, onto its beginning.
    for (int c = 0; c < channels; ++c)
    {
        float* samples = preRollOutput[static_cast<size_t> (c)];
        std::reverse (samples, samples + delay);

        for (int i = 0; i < delay; ++i)
            samples[i] = -samples[i];

        // The read position has now reached the first real output sample, so offset 0 puts the
        // fold on the start of the stream.
        frames.addToOutput (c, 0, delay, samples);
    }
}

void TimeStretcher::stretchBlock (const float* const* inputs, int inputCount, float* const* outputs, int outputCount)
{
    inputCount = std::max (0, inputCount);
    outputCount = std::max (0, outputCount);

    const int historyWindow = static_cast<int> (inputScratch.size());
    int copiedInput = 0;

    // Only the last frameLength + hop samples can ever be analysed, so older
    // ones are skipped rather than written into the history.
    auto copyInputUpTo = [&] (int position)
    {
        if (position <= copiedInput)
            return;

        const int from = std::max (copiedInput, position - historyWindow);

        for (int c = 0; c < channels; ++c)
            frames.storeInput (c, 0, position - from, inputs[c] + from);

        frames.advanceInput (position - from);
        copiedInput = position;
    };

    float energy = 0.0f;

    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < inputCount; ++i)
            energy += inputs[c][i] * inputs[c][i];

    if (energy < noiseFloor)
    {
        // Tested before this call's input is counted, so zeros sent by drainTail still go through
        // synthesis and bring out the ring's contents, unless two frame lengths of silence came
        // before them.
        if (silentInputCount >= 2 * static_cast<std::int64_t> (frames.getFrameLength()))
        {
            // Long digital silence: pass it through instead of resynthesising it.
            if (silenceStartPending)
            {
                // Done once per silent passage; the old phases are dropped so that the next sound
                // does not continue from them.
                silenceStartPending = false;
                clearBlockState();

                for (auto& b : bands)
                    b = Band{};
            }

            for (int c = 0; c < channels; ++c)
                for (int i = 0; i < outputCount; ++i)
                    outputs[c][i] = inputCount > 0 ? inputs[c][i % inputCount] : 0.0f;

            copyInputUpTo (inputCount);
            return;
        }

        silentInputCount += inputCount;
    }
    else
    {
        silentInputCount = 0;
        silenceStartPending = true;
    }

    int i = 0;

    while (i < outputCount)
    {
        // The count survives between calls, so a call may end in mid-hop and the next one finishes
        // that hop first.
        if (outputSinceBlockStart >= static_cast<size_t> (hop))
        {
            if (cancelTest && cancelTest())
            {
                // The flag stays set until setCancelTest, so stretchToLength can check it later.
                // The remaining output is left unwritten.
                cancelled = true;
                return;
            }

            outputSinceBlockStart = 0;

            // Single precision as designed; clamped because the rounding of
            // very long buffers could otherwise point past the input.
            const auto mapped = std::round (static_cast<float> (i) * static_cast<float> (inputCount) /
                                            static_cast<float> (outputCount));
            const int blockInputPosition =
                std::clamp (static_cast<int> (std::min (mapped, static_cast<float> (inputCount))), 0, inputCount);
            // With hop 100, 500 input and 1000 output samples, the block at i = 100 maps to 50.
            // After a block at 0 the advance is 50 and the stretch factor 100 / 50 = 2.
            const int inputAdvance = blockInputPosition - lastBlockInputPosition;
            lastBlockInputPosition = blockInputPosition;
            copyInputUpTo (blockInputPosition);

            analyseNewInput = historyJustLoaded || inputAdvance > 0;
            // previousInput must lie one hop before the new frame. If the input moved by hop, give
            // or take one sample, the last block's spectrum serves; otherwise that frame is
            // analysed again from the history.
            refreshPreviousInput = analyseNewInput && (historyJustLoaded || std::abs (inputAdvance - hop) > 1);
            blockStretchFactor = historyJustLoaded
                                     ? primeStretchFactor
                                     : static_cast<float> (hop) / static_cast<float> (std::max (1, inputAdvance));
            historyJustLoaded = false;

            if (refreshPreviousInput)
            {
                for (int c = 0; c < channels; ++c)
                {
                    frames.analyseFrame (c, hop);
                    const Complex* spectrum = frames.spectrum (c);

                    for (int b = 0; b < bandCount; ++b)
                        band (c, b).previousInput = spectrum[b];
                }
            }

            if (analyseNewInput)
            {
                for (int c = 0; c < channels; ++c)
                {
                    frames.analyseFrame (c, 0);
                    const Complex* spectrum = frames.spectrum (c);

                    for (int b = 0; b < bandCount; ++b)
                        band (c, b).input = spectrum[b];
                }
            }

            processSpectra();

            for (int c = 0; c < channels; ++c)
            {
                Complex* spectrum = frames.spectrum (c);

                for (int b = 0; b < bandCount; ++b)
                    spectrum[b] = band (c, b).output;

                frames.synthesiseFrame (c);
            }
        }

        // Everything up to the next block start comes out of the ring as it is.
        const int run = std::min (hop - static_cast<int> (outputSinceBlockStart), outputCount - i);

        for (int c = 0; c < channels; ++c)
            frames.fetchOutput (c, 0, run, outputs[c] + i);

        frames.advanceOutput (run);
        outputSinceBlockStart += static_cast<size_t> (run);
        i += run;
    }

    copyInputUpTo (inputCount);
    // Makes the position relative to the next call's input: a last block at 900 of 1000 becomes
    // -100, and a block at 50 in the next call then has an advance of 150.
    lastBlockInputPosition -= inputCount;
}

void TimeStretcher::processSpectra()
{
    const float transformLength = static_cast<float> (frames.getTransformLength());

    if (analyseNewInput)
    {
        // Advance the stored phases by one hop at each band's centre frequency.
        const Complex firstTurn = std::polar (1.0f, twoPi * static_cast<float> (hop) * 0.5f / transformLength);
        const Complex stepTurn = std::polar (1.0f, twoPi * static_cast<float> (hop) / transformLength);

        for (int c = 0; c < channels; ++c)
        {
            Complex turn = firstTurn;

            for (int b = 0; b < bandCount; ++b)
            {
                auto& state = band (c, b);
                // output and previousInput have to turn together. The prediction below depends on
                // their phase difference, and turning only one would shift it by (b + 0.5) x hop /
                // transformLength cycles.
                state.output = SpectralFrameProcessor::multiply (state.output, turn);
                state.previousInput = SpectralFrameProcessor::multiply (state.previousInput, turn);
                turn = SpectralFrameProcessor::multiply (turn, stepTurn);
            }
        }
    }

    for (auto& state : bands)
        state.inputPower = std::norm (state.input);

    // Prediction along time: the output keeps turning by the input's phase
    // change over one hop.
    for (int c = 0; c < channels; ++c)
    {
        for (int b = 0; b < bandCount; ++b)
        {
            auto& state = band (c, b);
            auto& bandEstimate = estimate (c, b);
            // Still the power from the previous block, so it is read before being replaced.
            const float previousEnergy = bandEstimate.energy;
            bandEstimate.energy = state.inputPower;
            bandEstimate.input = state.input;

            const Complex twist = SpectralFrameProcessor::multiplyConjugate (state.input, state.previousInput);
            // Dividing by the larger energy weakens the prediction where the level jumps. With a
            // previous output and input of magnitude 1, a new input of 10 gives 1 x 10 / 100 =
            // 0.1, while a steady 1 stays at about 1. The size acts only as a weight, since shaped
            // sets the final magnitude.
            state.output = SpectralFrameProcessor::multiply (state.output, twist) /
                           (std::max (previousEnergy, bandEstimate.energy) + noiseFloor);
        }
    }

    predictAlongFrequency();

    if (analyseNewInput)
        for (auto& state : bands)
            state.previousInput = state.input;
}

void TimeStretcher::predictAlongFrequency()
{
    const float timeFactor = std::max (blockStretchFactor, 0.5f);
    const auto step = static_cast<float> (longStep);

    // The ascending order matters: at band b the bands below already hold final output, while
    // those above still hold the prediction along time, which enters the result through them.
    for (int b = 0; b < bandCount; ++b)
    {
        int leader = 0;

        for (int c = 1; c < channels; ++c)
            if (estimate (c, b).energy > estimate (leader, b).energy)
                leader = c;

        const Complex leaderInput = estimate (leader, b).input;
        Complex phase;

        if (b > 0)
        {
            // Stretching time by t multiplies phase differences between bands by t, so one step
            // between output bands is read across t input bands. For t = 2, the input's change
            // from b - 2 to b is added to the phase of output b - 1.
            const float t = drawTimeFactor (timeFactor);
            const auto position = static_cast<float> (b);
            phase += SpectralFrameProcessor::multiply (
                band (leader, b - 1).output,
                SpectralFrameProcessor::multiplyConjugate (leaderInput, inputAt (leader, position - t)));

            if (b >= longStep)
                phase += SpectralFrameProcessor::multiply (
                    band (leader, b - longStep).output,
                    SpectralFrameProcessor::multiplyConjugate (leaderInput, inputAt (leader, position - step * t)));
        }

        if (b < bandCount - 1)
        {
            const float t = drawTimeFactor (timeFactor);
            const auto above = static_cast<float> (b + 1);
            // This neighbour lies above, so the input's phase step is conjugated, that is,
            // subtracted from the neighbour's phase.
            phase += SpectralFrameProcessor::multiplyConjugate (
                band (leader, b + 1).output, SpectralFrameProcessor::multiplyConjugate (estimate (leader, b + 1).input,
                                                                                        inputAt (leader, above - t)));

            if (b < bandCount - longStep)
            {
                const auto far = static_cast<float> (b + longStep);
                phase += SpectralFrameProcessor::multiplyConjugate (
                    band (leader, b + longStep).output,
                    SpectralFrameProcessor::multiplyConjugate (estimate (leader, b + longStep).input,
                                                               inputAt (leader, far - step * t)));
            }
        }

        const Complex leaderOutput = shaped (phase, leader, b);
        // All channels of this band must be final before b moves on, because the next band may
        // follow a different leader.
        band (leader, b).output = leaderOutput;

        // Every other channel keeps its phase relation to the leader, so the
        // stereo image survives and identical channels stay identical.
        for (int c = 0; c < channels; ++c)
            if (c != leader)
                band (c, b).output =
                    shaped (SpectralFrameProcessor::multiply (leaderOutput, SpectralFrameProcessor::multiplyConjugate (
                                                                                estimate (c, b).input, leaderInput)),
                            c, b);
    }
}

TimeStretcher::Complex TimeStretcher::inputAt (int channel, float position) noexcept
{
    // Interpolates linearly and treats bands outside the range as zero: position 2.25 gives 0.75
    // of band 2 plus 0.25 of band 3, and -0.5 gives half of band 0.
    const float below = std::floor (position);
    const float fraction = position - below;
    const auto index = static_cast<int> (below);
    const Complex lower = (index >= 0 && index < bandCount) ? band (channel, index).input : Complex{};
    const Complex upper = (index + 1 >= 0 && index + 1 < bandCount) ? band (channel, index + 1).input : Complex{};
    return lower + (upper - lower) * fraction;
}

TimeStretcher::Complex TimeStretcher::shaped (Complex phase, int channel, int index) noexcept
{
    // Keep the predicted phase, take the magnitude from the channel's input.
    const auto& bandEstimate = estimate (channel, index);
    float norm = std::norm (phase);

    if (norm <= noiseFloor)
    {
        // Without a usable prediction the input's own phase is taken. The added floor keeps the
        // division below finite for an all-zero band, which then returns 0.
        phase = bandEstimate.input;
        norm = std::norm (phase) + noiseFloor;
    }

    // A phase of 3 + 4i has norm 25; with an energy of 4 it is scaled by 0.4 to 1.2 + 1.6i, whose
    // norm is 4.
    return phase * std::sqrt (bandEstimate.energy / norm);
}

float TimeStretcher::drawTimeFactor (float timeFactor) noexcept
{
    if (timeFactor <= 2.0f)
        return timeFactor;

    const float unit = static_cast<float> (random() >> 8) * (1.0f / 16777216.0f);
    // The range is centred on 2 and widens with the stretch: a factor of 3 draws from 1 to 3, a
    // factor of 6 from -2 to 6.
    const float lowest = 4.0f - timeFactor;
    return lowest + unit * (timeFactor - lowest);
}

void TimeStretcher::drainTail (float* const* outputs, int count, float rate)
{
    count = std::max (0, count);
    // The last hop, or the whole of a shorter tail, is not synthesised but read from what the ring
    // still holds.
    const int processed = std::max (0, count - hop);

    if (processed > 0)
    {
        const auto zeroCount = static_cast<int> (static_cast<float> (processed) * rate);
        // Kept at one element or more so that the pointer is valid even when zeroCount is 0. One
        // buffer serves all channels because stretchBlock only reads its inputs.
        silentInput.assign (static_cast<size_t> (std::max (1, zeroCount)), 0.0f);
        InputPointers zeros{};

        for (int c = 0; c < channels; ++c)
            zeros[static_cast<size_t> (c)] = silentInput.data();

        stretchBlock (zeros.data(), zeroCount, outputs, processed);
    }

    const int last = count - processed;
    // Must precede the reads: no more frames will arrive, and dividing by the falling window sum
    // would bring the fading overlap back up to full level.
    frames.settleTail (1.0f, 0);

    for (int c = 0; c < channels; ++c)
    {
        float* destination = outputs[c] + processed;
        // Leaves the read position in place for the fold below. With last = 4, the samples at
        // offsets 4 to 7 are subtracted from destinations 3 down to 0.
        frames.fetchOutput (c, 0, last, destination);

        // Output beyond the end is folded back, inverted and time-reversed.
        for (int i = 0; i < last; ++i)
            destination[last - 1 - i] -= frames.fetchOutput (c, last + i);
    }

    frames.clearState (0.1f);

    for (auto& state : bands)
    {
        state.output = {};
        state.previousInput = {};
    }
}

bool TimeStretcher::stretchToLength (const float* const* inputs, int inputCount, float* const* outputs, int outputCount)
{
    outputCount = std::max (0, outputCount);

    auto silenceOutput = [&]
    {
        for (int c = 0; c < channels; ++c)
            std::fill (outputs[c], outputs[c] + outputCount, 0.0f);
    };

    if (inputCount <= 0 || outputCount <= 0)
    {
        silenceOutput();
        return false;
    }

    const float rate = static_cast<float> (inputCount) / static_cast<float> (outputCount);
    // For 20000 input and 10000 output samples with both delays at 2500, rate is 2 and this is
    // 2500 x 2 + 2500 = 7500.
    const float primeLengthExact = static_cast<float> (outputDelay()) * rate + static_cast<float> (inputDelay());

    // A strong compression can need more priming input than an int holds.
    if (! (primeLengthExact < 2147483520.0f) || inputCount < static_cast<int> (primeLengthExact))
    {
        // Also reached when the input is shorter than the priming needs. The limit is the largest
        // float below 2^31, so the conversion to int stays in range.
        silenceOutput();
        return false;
    }

    const auto primeLength = static_cast<int> (primeLengthExact);
    primeWithInput (inputs, primeLength);

    // From here on drainTail supplies the output. With the numbers above, 10000 - 7500 / 2 = 6250,
    // so the remaining 12500 input samples fill 6250 outputs at the same rate of 2.
    const int outputStart = std::clamp (
        static_cast<int> (static_cast<float> (outputCount) - static_cast<float> (primeLength) / rate), 0, outputCount);

    InputPointers remainingInput{};
    OutputPointers tailOutput{};

    for (int c = 0; c < channels; ++c)
    {
        remainingInput[static_cast<size_t> (c)] = inputs[c] + primeLength;
        tailOutput[static_cast<size_t> (c)] = outputs[c] + outputStart;
    }

    stretchBlock (remainingInput.data(), inputCount - primeLength, outputs, outputStart);

    // Covers a stop during priming as well, as the flag stays set. stretchBlock returned half-way,
    // so its history and positions no longer fit together and are cleared.
    if (cancelled)
    {
        silenceOutput();
        clearState();
        return false;
    }

    drainTail (tailOutput.data(), outputCount - outputStart, rate);
    return true;
}

void TimeStretcher::setCancelTest (std::function<bool()> test)
{
    // stretchBlock polls this at each block start; an empty function turns the check off. Setting
    // a test is also what lifts an earlier cancellation, which clearState leaves in place.
    cancelTest = std::move (test);
    cancelled = false;
}

} // namespace qo::audio
