#pragma once

#include "audio/sample/FftwPlan.h"

#include <complex>
#include <memory>
#include <vector>

/*
    The short-time spectral layer of the time stretcher.

    Keeps a ring of recent input per channel, turns the latest frame of it into
    a half-bin-shifted spectrum (band k centred on (k + 0.5) / N cycles per
    sample), turns a spectrum back into a windowed frame that is overlap-added
    into an output ring, and hands out output samples divided by the window
    products accumulated at each position. Frames may therefore be added at
    irregular positions, and an unchanged spectrum still comes back at unity
    gain, delayed by frameLength - analysisPeak + synthesisPeak samples.

    Use: prepare, setHop, clearState; then per block storeInput / advanceInput,
    analyseFrame, edit `spectrum (c)`, synthesiseFrame, fetchOutput and
    advanceOutput. prepare and setHop allocate; nothing else does. One instance
    belongs to one thread at a time (the offline routine's thread).
*/
namespace qo::audio
{

class SpectralFrameProcessor
{
public:
    using Complex = std::complex<float>;

    static constexpr int maxChannels = 8;

    // Plain complex products: std::complex's operator* guards against
    // infinities through a library call per product, which the band loops
    // cannot afford, and their values are always finite.
    static Complex multiply (Complex a, Complex b) noexcept
    {
        return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
    }

    /** a x conj (b). */
    static Complex multiplyConjugate (Complex a, Complex b) noexcept
    {
        return {a.real() * b.real() + a.imag() * b.imag(), a.imag() * b.real() - a.real() * b.imag()};
    }

    SpectralFrameProcessor();
    ~SpectralFrameProcessor();
    SpectralFrameProcessor (SpectralFrameProcessor&&) noexcept;
    SpectralFrameProcessor& operator= (SpectralFrameProcessor&&) noexcept;

    /** The transform length for a frame length: at least frameLength, 2^a x (1, 3 or 5). */
    static int transformLengthFor (int frameLength) noexcept;

    /** channels 1..8 (clamped), frameLength at least 2; sizes everything and clears with weight 1. */
    void prepare (int channels, int frameLength, int extraHistory);

    /** Designs the analysis and synthesis windows for this hop (1..frameLength) and finds their peaks. */
    void setHop (int hop);

    /**
        Empties every buffer and pre-loads the window sum with weight x the
        steady-state sum of frames placed every hop, so the first output is not
        divided by a near-zero value.
    */
    void clearState (float weight);

    void storeInput (int channel, int offset, int count, const float* samples) noexcept;
    void advanceInput (int count) noexcept;

    /** Spectrum of the frame that ends `back` samples before the input write position. */
    void analyseFrame (int channel, int back) noexcept;

    /** Overlap-adds the channel's spectrum as a windowed frame at the output read position. */
    void synthesiseFrame (int channel) noexcept;

    /** destination[i] = output / window sum at read position + offset + i. */
    void fetchOutput (int channel, int offset, int count, float* destination) const noexcept;
    float fetchOutput (int channel, int offset) const noexcept;

    /** Adds samples so that they come back unchanged from fetchOutput (at most frameLength of them). */
    void addToOutput (int channel, int offset, int count, const float* samples) noexcept;

    /** Passes count positions: their output becomes 0 and their window sum 1e-30. */
    void advanceOutput (int count) noexcept;

    /** Raises the window sum from offset to the end of the ring towards its running maximum. */
    void settleTail (float strength, int offset) noexcept;

    Complex* spectrum (int channel) noexcept
    {
        return spectra.data() + static_cast<size_t> (channel) * static_cast<size_t> (bandCount);
    }
    const Complex* spectrum (int channel) const noexcept
    {
        return spectra.data() + static_cast<size_t> (channel) * static_cast<size_t> (bandCount);
    }

    int getChannels() const noexcept { return channels; }
    int getFrameLength() const noexcept { return frameLength; }
    int getHop() const noexcept { return hop; }
    int getTransformLength() const noexcept { return transformLength; }
    int getBandCount() const noexcept { return bandCount; }
    int getHistoryLength() const noexcept { return historyLength; }
    int getAnalysisPeak() const noexcept { return analysisPeak; }
    int getSynthesisPeak() const noexcept { return synthesisPeak; }
    double getWindowBeta() const noexcept { return windowBeta; }
    const std::vector<float>& getAnalysisWindow() const noexcept { return analysisWindow; }
    const std::vector<float>& getSynthesisWindow() const noexcept { return synthesisWindow; }

    /** The window sum at read position + offset (for tests and the tail fold). */
    float getWindowSum (int offset) const noexcept;

private:
    void addWindowProduct() noexcept;
    void forwardTransform (Complex* destination) noexcept;
    void inverseTransform (const Complex* source) noexcept;

    int channels = 1;
    int frameLength = 0;
    int hop = 1;
    int transformLength = 0;
    int bandCount = 0;
    int historyLength = 0;
    int analysisPeak = 0;
    int synthesisPeak = 0;
    double windowBeta = 0.0;

    std::vector<float> inputHistory; // channels x historyLength
    int inputWritePosition = 0;
    std::vector<float> outputRing; // channels x frameLength
    std::vector<float> windowSum;  // frameLength
    int outputReadPosition = 0;

    std::vector<float> analysisWindow;
    std::vector<float> synthesisWindow;
    std::vector<Complex> spectra;  // channels x bandCount
    std::vector<float> timeBuffer; // transformLength

    // The half-bin transform packs N real samples into N / 2 complex ones.
    std::vector<Complex> preRotation;  // e^(-2 pi i j / N), j < N / 2
    std::vector<Complex> postRotation; // e^(-2 pi i (k + 0.5) / N), k < N / 2
    std::unique_ptr<FftwPlan> forwardPlan;
    std::unique_ptr<FftwPlan> inversePlan;
};

} // namespace qo::audio
