#pragma once

#include "audio/effects/CharacterProcessor.h"

#include <cmath>

/*
    The Ostra character engine: holds the input at one of four fixed rates
    ("HIFI" 31250 Hz, "STANDARD" 15625 Hz, "LOFI" 7812.5 Hz, "LOFI2"
    3906.25 Hz) with a one-pole filter before and after the hold and a
    make-up gain. HIFI at an output rate at or below 31250 Hz passes the
    signal through bit for bit.

        OstraCharacterProcessor ostra;
        ostra.prepare (48000.0);                              // clear, hold at once
        ostra.setRateMode (domain::OstraRateMode::lofi);
        for (...) sample = ostra.processSample (sample);      // audio thread

    No member allocates, locks or throws; see `CharacterProcessor` for threads.
*/
namespace qo::audio
{

class OstraCharacterProcessor final : public CharacterProcessor
{
public:
    /** The hold rate of a mode; a value outside the four modes counts as hifi. */
    static double rateForMode (domain::OstraRateMode mode) noexcept;

    /** Starts at 44100 Hz in mode hifi, prepared. */
    OstraCharacterProcessor() noexcept;

    /** Output rate at least 1; hold value, slope and both filter states 0; the
        next sample is held at once. The mode is kept.
    */
    void prepare (double sampleRate) noexcept override;

    /** The same rate update as `prepare`, keeping every state. */
    void setHostSampleRate (double sampleRate) noexcept override;

    /** `prepare` at the current output rate. */
    void reset() noexcept override;

    /** `setRateMode (settings.ostraRate)`. */
    void applySettings (const domain::SampleCharacterSettings& settings) noexcept override;

    void processBlock (float* samples, int numSamples) noexcept override;

    double getHostSampleRate() const noexcept override { return hostSampleRate; }

    /** Stores the mode (a value outside the four becomes hifi) with its
        coefficients, sets the hold rate to the mode's rate limited to the
        output rate, and holds the next sample at once. Filter states are kept.
    */
    void setRateMode (domain::OstraRateMode mode) noexcept;

    domain::OstraRateMode getRateMode() const noexcept { return rateMode; }

    /** The hold rate actually used: the mode's rate, at most the output rate, at least 1. */
    double getTargetRate() const noexcept { return targetRate; }

    /** One sample through the engine. Audio thread. */
    float processSample (float x) noexcept
    {
        phase += targetRate;

        // The hifi input filter is transparent (coefficient 1); taking x itself
        // keeps the pass-through bit for bit, where s + (x - s) x 1 may round.
        if (rateMode == domain::OstraRateMode::hifi)
            inputState = x;
        else
            inputState += (x - inputState) * inputCoefficient;

        if (phase >= hostSampleRate)
        {
            phase = std::fmod (phase, hostSampleRate);

            if (rateMode == domain::OstraRateMode::standard)
            {
                // Standard keeps the raw sample and remembers how far the
                // filtered path lags it; that lag is added back after the
                // output filter for its brighter edge.
                heldValue = x;
                heldSlope = x - inputState;
            }
            else
            {
                heldValue = inputState;
                heldSlope = 0.0f;
            }
        }

        if (rateMode == domain::OstraRateMode::hifi)
            return heldValue;

        outputState += (heldValue - outputState) * outputCoefficient;
        return (heldSlope * slopeAmount + outputState) * outputGain;
    }

private:
    void updateTargetRate() noexcept;

    double hostSampleRate = 44100.0;
    double targetRate = 31250.0;
    double phase = 44100.0;

    float inputCoefficient = 1.0f;
    float outputCoefficient = 1.0f;
    float slopeAmount = 0.0f;
    float outputGain = 1.0f;

    float heldValue = 0.0f;
    float heldSlope = 0.0f;
    float inputState = 0.0f;
    float outputState = 0.0f;

    domain::OstraRateMode rateMode = domain::OstraRateMode::hifi;
};

} // namespace qo::audio
