#pragma once

#include "audio/effects/CharacterProcessor.h"

#include <cstdint>

/*
    The Marl character engine: input DC blocker, drive into a tanh saturator,
    a blendable anti-alias low-pass and a pitch-tracking tone filter, a hold at
    a continuously variable rate (3000..20000 Hz), 12-bit quantisation with
    soft clipping, a low shelf and a touch of high emphasis, final smoothing,
    seeded noise, an output DC blocker and the output level.

        MarlCharacterProcessor marl;
        marl.prepare (48000.0);                                     // clear, fresh noise seed
        marl.setPitchTracking (ratio, MarlCharacterProcessor::pitchNoteForRatio (ratio));
        marl.applySettings (pad.character);
        for (...) sample = marl.processSample (sample);             // audio thread

    Every derived value is worked out again whenever a setting, the output
    rate or the pitch tracking changes, so a settings change takes effect at
    the next sample without touching any state. No member allocates, locks or throws; see `CharacterProcessor`.
*/
namespace qo::audio
{

class MarlCharacterProcessor final : public CharacterProcessor
{
public:
    /** The five MARL values: `rate` 30..200, the others 0..99. */
    struct Settings
    {
        std::int32_t rate = 100;
        std::int32_t filter = 99;
        std::int32_t aaFilter = 99;
        std::int32_t gain = 25;
        std::int32_t output = 66;

        bool operator== (const Settings&) const noexcept = default;
    };

    /** What the settings, output rate and pitch tracking give for one sample. */
    struct DerivedValues
    {
        double targetRate = 0.0;      // hold rate, Hz
        double curvePosition = 0.0;   // (rate - 30) / 170
        double antiAliasCutoff = 0.0; // Hz
        double antiAliasBlend = 0.0;  // 0 leaves the anti-alias filter out
        double levelTrim = 1.0;       // linear, -3 dB at aaFilter 0
        double filterCutoff = 0.0;    // tone filter, Hz
        double drive = 1.0;           // linear, -6 .. +18 dB
        double outputLevel = 0.0;     // linear
        double character = 0.0;       // 1 - rate / 200: shelf and noise amount
    };

    static constexpr std::uint32_t initialNoiseSeed = 0x12345678u;

    /** The derived values for settings already within their ranges, an output
        rate of at least 1 and a pitch ratio of at least 0.001.
    */
    static DerivedValues deriveValues (const Settings& settings, double hostSampleRate, double pitchRatio,
                                       std::int32_t pitchNote) noexcept;

    /** The held value at 12 bits (nearest of -2047..2047 after clamping to
        -1..1), then soft clipped: tanh(1.12 x k / 2047).
    */
    static float quantiseHeldValue (float heldValue) noexcept;

    /**
        std::tanh (x), bit for bit, worked out the way the C library works it out for
        2^-55 <= |x| < 22 (one call of expm1, then a division), and by std::tanh itself elsewhere.
        The C library's tanh calls its expm1 through one more function and keeps the pair's
        two channels from sharing the division step; a test holds the two equal over the
        whole range.
    */
    static double saturationTanh (double x) noexcept;

    /** 60 plus the nearest integer to 12 x log2(ratio), clamped to 0..127
        (a ratio at or below 0.001, or not a number, counts as 0.001).
    */
    static std::int32_t pitchNoteForRatio (double pitchRatio) noexcept;

    /** Starts at 44100 Hz, pitch ratio 1 (note 60), default settings, prepared. */
    MarlCharacterProcessor() noexcept;

    /** Fresh noise seed; hold value and every filter and DC-blocker state 0;
        output rate at least 1; the next sample is held at once. Settings and
        pitch tracking are kept.
    */
    void prepare (double sampleRate) noexcept override;

    /** Output rate at least 1; the hold phase is limited to the new rate; states kept. */
    void setHostSampleRate (double sampleRate) noexcept override;

    /** `prepare` at the current output rate. */
    void reset() noexcept override;

    /** `setSettings` with the MARL values of `settings`. */
    void applySettings (const domain::SampleCharacterSettings& settings) noexcept override;

    void processBlock (float* samples, int numSamples) noexcept override;

    double getHostSampleRate() const noexcept override { return hostSampleRate; }

    /** The voice's playback ratio (at or below 0.001, or not a number, becomes
        0.001) and its note (clamped to 0..127), as computed at voice start.
    */
    void setPitchTracking (double ratio, std::int32_t note) noexcept;

    /** Clamps `rate` to 30..200 and the other four to 0..99, stores them and
        writes the clamped values back into `settings`.
    */
    void setSettings (Settings& settings) noexcept;

    Settings getSettings() const noexcept;
    double getPitchRatio() const noexcept { return pitchRatio; }
    std::int32_t getPitchNote() const noexcept { return pitchNote; }
    std::uint32_t getNoiseSeed() const noexcept { return running.noiseSeed; }
    float getHeldValue() const noexcept { return running.heldValue; }

    /** The hold rate the settings give: 3000 Hz at `rate` 30 up to 20000 Hz at 200. */
    double getTargetRate() const noexcept;

    /** One sample through the engine. Audio thread. */
    float processSample (float x) noexcept;

    /**
        `processBlock` of two engines side by side, `first` over `firstSamples` and `second`
        over `secondSamples` (a stereo voice's two channels): each gives the samples it gives
        alone, and the two independent chains of filters overlap in the processor. Audio thread.
    */
    static void processPair (MarlCharacterProcessor& first, float* firstSamples, MarlCharacterProcessor& second,
                             float* secondSamples, int numSamples) noexcept;

private:
    struct DcBlockerState
    {
        float previousOutput = 0.0f;
        float previousInput = 0.0f;
    };

    /**
        What processSample needs of the settings, output rate and pitch tracking: the derived
        values and each filter's coefficient, worked out whenever one of them changes instead
        of every sample (the formulas are the same, so the samples are too).
    */
    struct Coefficients
    {
        DerivedValues derived;
        /** 1 - exp (-2 pi fc / fs) of each one-pole filter. */
        double antiAlias = 0.0;
        double filter = 0.0;
        double lowShelf = 0.0;
        double highSplit = 0.0;
        double smoothing = 0.0;
        /** rc / (1 / fs + rc) of each DC blocker. */
        double inputBlocker = 0.0;
        double outputBlocker = 0.0;
        /** The products of derived values with constants that processSample uses, each formed
            exactly as the per-sample expression forms it, so the results are the same. */
        double driveScale = 0.0;     // 1.012 x drive
        double shelfAmount = 0.0;    // 0.18 x character
        double smoothedShare = 0.0;  // 0.75 x antiAliasBlend
        double directShare = 0.0;    // 1 - 0.75 x antiAliasBlend
        double noiseAmplitude = 0.0; // 0.0018 x character + 0.0008
    };

    void updateCoefficients() noexcept;
    /** True when `other` holds the same bytes in every state, coefficient and the output rate. */
    bool sameStateAndCoefficients (const MarlCharacterProcessor& other) const noexcept;
    double onePoleCoefficient (double cutoff) const noexcept;
    double dcBlockCoefficient (double corner) const noexcept;
    static float onePole (float& state, double coefficient, double input) noexcept;
    static float dcBlock (DcBlockerState& state, double coefficient, double input) noexcept;

    double hostSampleRate = 44100.0;
    double pitchRatio = 1.0;
    std::int32_t pitchNote = 60;

    std::int32_t rate = 100;
    std::int32_t filter = 99;
    std::int32_t aaFilter = 99;
    std::int32_t gain = 25;
    std::int32_t output = 66;

    /** Everything a sample changes; a block works on a copy it keeps in registers. */
    struct RunningState
    {
        double phase = 44100.0;
        float heldValue = 0.0f;
        /** quantiseHeldValue (heldValue), worked out when a new value is held. */
        float quantisedHeldValue = 0.0f;

        float antiAlias = 0.0f;
        float filter = 0.0f;
        float smoothing = 0.0f;
        float lowShelf = 0.0f;
        float highSplit = 0.0f;

        DcBlockerState inputBlocker;
        DcBlockerState outputBlocker;

        std::uint32_t noiseSeed = initialNoiseSeed;
    };

    /**
        A sample goes through in stages: the input DC blocker and the saturator; the tone filters
        and the hold; the shelf and the emphasis; the smoothing, noise and output. Each stage
        keeps its own states, and a block runs one stage over a chunk before the next, so each
        loop's chain of dependent arithmetic stays short enough for the processor to overlap
        many samples (and the calls into tanh do not push the filters' states out of registers).
    */
    static constexpr int blockChunk = 128;
    static double saturateSample (RunningState& s, const Coefficients& c, float x) noexcept;
    static void saturate (RunningState& s, const Coefficients& c, const float* samples, double* saturated,
                          int count) noexcept;
    static float toneAndHold (RunningState& s, const Coefficients& c, double fs, double saturated) noexcept;
    static double emphasise (RunningState& s, const Coefficients& c, float quantisedHeld) noexcept;
    static float smoothAndLevel (RunningState& s, const Coefficients& c, double emphasised) noexcept;
    static float finish (RunningState& s, const Coefficients& c, double fs, double saturated) noexcept;
    /** `saturate` of a pair of engines over a chunk, their DC blockers in one vector. */
    static void saturatePair (RunningState& a, const Coefficients& ac, RunningState& b, const Coefficients& bc,
                              const float* firstSamples, const float* secondSamples, double* firstSaturated,
                              double* secondSaturated, int count) noexcept;
    /** `toneAndHold` of a pair of engines over a chunk, their filters in one vector. */
    static void toneAndHoldPair (RunningState& a, const Coefficients& ac, double firstRate, RunningState& b,
                                 const Coefficients& bc, double secondRate, const double* firstSaturated,
                                 const double* secondSaturated, float* firstHeld, float* secondHeld,
                                 int count) noexcept;
    /** `emphasise` and `smoothAndLevel` of a pair of engines over a chunk, the two in one vector. */
    static void emphasiseAndLevelPair (RunningState& a, const Coefficients& ac, RunningState& b, const Coefficients& bc,
                                       const float* firstHeld, const float* secondHeld, float* firstOut,
                                       float* secondOut, int count) noexcept;

    RunningState running;
    Coefficients coefficients;
};

} // namespace qo::audio
