#pragma once

#include "audio/sample/SpectralFrameProcessor.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <vector>

/*
    TimeStretcher changes the duration of multichannel audio (1..8 channels)
    without changing its pitch: a phase vocoder that, every hop of output,
    analyses the frame of input the output time maps to, predicts each band's
    phase along time (from the previous output) and along frequency (from
    neighbouring bands), locks every channel to the loudest channel of each
    band and resynthesises through SpectralFrameProcessor.

    Offline use: prepare once, then stretchToLength for a whole buffer. A
    stream may also be driven by primeWithInput, stretchBlock calls and one
    drainTail. Inputs and outputs are arrays of channel pointers. prepare
    allocates; the streaming calls only resize scratch space. One instance
    belongs to one thread at a time; instances share nothing.

    Blocks whose stretch factor is above 2 draw random phase offsets (from a
    generator seeded by std::random_device), so such stretches differ in
    detail from run to run; stretches at or below 2 are deterministic.
*/
namespace qo::audio
{

class TimeStretcher
{
public:
    using Complex = SpectralFrameProcessor::Complex;

    TimeStretcher();

    /** channels 1..8, frameLength (e.g. 0.12 s of samples) and hop (e.g. 0.03 s). */
    void prepare (int channels, int frameLength, int hop);

    /** Starts over: empty history and output, band state zero. */
    void clearState();

    /** Input samples between an input frame's end and its window peak. */
    int inputDelay() const noexcept;
    /** Output samples from the synthesis position to the frame's window peak. */
    int outputDelay() const noexcept;

    /** Fills the input history with the last samples of inputs[0, count) without producing output. */
    void loadInputHistory (const float* const* inputs, int count, double rate);

    /** Starts a stream at the beginning of inputs[0, count). */
    void primeWithInput (const float* const* inputs, int count);

    /** Consumes inputCount input frames and produces outputCount output frames. */
    void stretchBlock (const float* const* inputs, int inputCount, float* const* outputs, int outputCount);

    /** Produces the last count output frames of a stream, then clears for a new one. */
    void drainTail (float* const* outputs, int count, float rate);

    /**
        Stretches inputs[0, inputCount) to exactly outputCount frames. Returns
        false, with every output sample 0, when the input is shorter than the
        engine needs to fill its first frame (about 0.12 s at a ratio of 1).
    */
    bool stretchToLength (const float* const* inputs, int inputCount, float* const* outputs, int outputCount);

    /** Read once per hop by `stretchBlock` (and so by `stretchToLength`): when it returns true the
        stretch stops, its output is silence and `wasCancelled` turns true. May be empty. */
    void setCancelTest (std::function<bool()> test);
    bool wasCancelled() const noexcept { return cancelled; }

    int getChannels() const noexcept { return channels; }
    const SpectralFrameProcessor& getFrames() const noexcept { return frames; }

private:
    struct Band
    {
        Complex input, previousInput, output;
        float inputPower = 0.0f;
    };

    struct BandEstimate
    {
        float energy = 0.0f;
        Complex input;
    };

    static constexpr size_t blockNotStarted = std::numeric_limits<size_t>::max();

    Band& band (int channel, int index) noexcept
    {
        return bands[static_cast<size_t> (channel) * static_cast<size_t> (bandCount) + static_cast<size_t> (index)];
    }
    BandEstimate& estimate (int channel, int index) noexcept
    {
        return estimates[static_cast<size_t> (channel) * static_cast<size_t> (bandCount) + static_cast<size_t> (index)];
    }

    void processSpectra();
    void predictAlongFrequency();
    Complex inputAt (int channel, float band) noexcept;
    Complex shaped (Complex phase, int channel, int index) noexcept;
    float drawTimeFactor (float timeFactor) noexcept;
    void clearBlockState() noexcept;

    int channels = 1;
    std::function<bool()> cancelTest;
    bool cancelled = false;
    int hop = 1;
    int bandCount = 0;
    int longStep = 1;
    SpectralFrameProcessor frames;
    std::vector<Band> bands;
    std::vector<BandEstimate> estimates;

    size_t outputSinceBlockStart = blockNotStarted;
    bool analyseNewInput = false;
    bool refreshPreviousInput = false;
    float blockStretchFactor = 1.0f;
    std::int64_t silentInputCount = 0;
    bool silenceStartPending = true;
    int lastBlockInputPosition = -1;
    bool historyJustLoaded = false;
    float primeStretchFactor = 1.0f;
    std::mt19937 random;

    std::vector<float> inputScratch; // frameLength + hop
    std::vector<float> preRoll;      // channels x outputDelay
    std::vector<float> silentInput;  // zeros fed while draining
};

} // namespace qo::audio
