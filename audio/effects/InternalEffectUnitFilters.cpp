// The filter internal effects: low-pass with drive, band-pass, high-pass and the three
// equaliser bands. Rendering thread; coefficients are recomputed at most once per block
// and only when a mapped value moved, and never allocate.

#include "audio/effects/InternalEffectUnit.h"

#include <algorithm>
#include <cmath>

namespace qo::audio
{
namespace
{
    using Type = domain::InsertEffectType;

    // Maps normalised parameters to cutoff, Q and gain, refreshes filter coefficients when those
    // values move, then filters the buffer in place. Every effect has a bank of filters, picked
    // per channel through lineIndexFor, so each filter holds the history of a single signal. The
    // last applied values and the recompute flags persist between blocks and decide whether
    // coefficients are set again; raising a flag forces it. The coefficient step has to precede
    // the sample loop, and it leaves the filters' history alone, so a parameter change does not
    // restart the sound. Only processFilter glides its values; the other two use them directly.
    void setFilter (std::array<juce::dsp::StateVariableTPTFilter<float>, 2>& bank, float cutoff,
                    float resonance) noexcept
    {
        for (auto& filter : bank)
        {
            filter.setCutoffFrequency (cutoff);
            filter.setResonance (resonance);
        }
    }
} // namespace

void InternalEffectUnit::processFilter (juce::AudioBuffer<float>& buffer, FilterMode mode) noexcept
{
    const auto lowPass = mode == FilterMode::lowPass;
    const auto cutoffValue = currentParameters[0];
    const auto resonance = currentParameters[1];

    auto q = lowPass ? 0.2f + 2.8f * resonance : 0.3f + 2.9f * resonance;
    // The power curve gives low cutoffs more of the parameter's travel: 0.5 maps to about 2570 Hz
    // in a range of 220 to 9000 Hz. The other mode is linear over 180 to 4500 Hz, with 2340 Hz at
    // 0.5.
    auto cutoff = lowPass ? 220.0f + 8780.0f * std::pow (cutoffValue, 1.9f) : 180.0f + 4320.0f * cutoffValue;

    // Within one mode, cutoff and Q glide 35 % per block toward the new values.
    if (filterGlideCutoff != -1.0f && filterGlideMode == mode)
    {
        q = filterGlideQ + (q - filterGlideQ) * 0.35f;
        cutoff = filterGlideCutoff + (cutoff - filterGlideCutoff) * 0.35f;
    }

    filterGlideQ = q;
    filterGlideCutoff = cutoff;
    filterGlideMode = mode;

    // The second low-pass follows at 0.42 of the cutoff but stops at 240 Hz, which it reaches once
    // the cutoff passes about 571 Hz.
    const auto body = std::clamp (0.42f * cutoff, 70.0f, 240.0f);
    const auto drive = lowPass ? 1.2f * currentParameters[2] : 0.0f;

    // While a glide is under way these comparisons keep failing, so coefficients follow it block
    // by block and rest once it settles.
    if (recomputeFilters || mode != filterAppliedMode || ! approximatelySame (cutoff, filterAppliedCutoff) ||
        ! approximatelySame (q, filterAppliedQ) || ! approximatelySame (body, filterAppliedBody) ||
        ! approximatelySame (drive, filterAppliedDrive))
    {
        // Only the value given to the filters is limited. The applied fields keep the unlimited
        // one, so the next block compares like with like.
        const auto safeCutoff = limitBelowNyquist (cutoff);
        setFilter (lowPassA, safeCutoff, q);
        setFilter (bandPass, safeCutoff, q);
        setFilter (lowPassB, limitBelowNyquist (body), 0.62f);
        filterAppliedMode = mode;
        filterAppliedCutoff = cutoff;
        filterAppliedQ = q;
        filterAppliedBody = body;
        filterAppliedDrive = drive;
        recomputeFilters = false;
    }

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        const auto bank = static_cast<std::size_t> (lineIndexFor (channel));
        auto* samples = buffer.getWritePointer (channel);

        if (lowPass)
        {
            for (int i = 0; i < buffer.getNumSamples(); ++i)
            {
                // Each filter serves one signal, hence channel index 0 throughout. The drive is an
                // added share of the low end of the already filtered signal, up to 1.2 times; at
                // zero the second filter still runs and its history stays current.
                const auto o = lowPassA[bank].processSample (0, samples[i]);
                samples[i] = o + drive * lowPassB[bank].processSample (0, o);
            }
        }
        else
        {
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                samples[i] = bandPass[bank].processSample (0, samples[i]);
        }
    }
}

void InternalEffectUnit::processHighPass (juce::AudioBuffer<float>& buffer) noexcept
{
    // Covers 24 to 8200 Hz, with 0.5 landing near 2540 Hz.
    const auto cutoff = 24.0f + 8176.0f * std::pow (currentParameters[0], 1.7f);
    const auto q = 0.55f + 0.63f * currentParameters[1];

    // Compared exactly, so even the smallest parameter change sets the coefficients again.
    if (recomputeHighPass || cutoff != highPassAppliedCutoff || q != highPassAppliedQ)
    {
        setFilter (highPassA, limitBelowNyquist (cutoff), q);
        highPassAppliedCutoff = cutoff;
        highPassAppliedQ = q;
        recomputeHighPass = false;
    }

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        auto& filter = highPassA[static_cast<std::size_t> (lineIndexFor (channel))];
        auto* samples = buffer.getWritePointer (channel);

        for (int i = 0; i < buffer.getNumSamples(); ++i)
            samples[i] = filter.processSample (0, samples[i]);
    }
}

void InternalEffectUnit::processEqualiser (juce::AudioBuffer<float>& buffer) noexcept
{
    const auto gainDb = 30.0f * currentParameters[0] - 15.0f;

    // The parameter's middle, 0.5, is 0 dB. Within 0.05 dB of it the band is skipped and its
    // filters keep their old history.
    if (std::abs (gainDb) < 0.05f)
        return;

    auto& bank = effectType == Type::eqLow ? eqLowFilters : effectType == Type::eqMid ? eqMidFilters : eqHighFilters;

    // Frequency and Q are not compared here. A change in either takes effect when
    // recomputeEqualiser is raised, or along with a new gain or type.
    if (recomputeEqualiser || effectType != eqAppliedType || ! approximatelySame (gainDb, eqAppliedGainDb))
    {
        using Factory = juce::dsp::IIR::ArrayCoefficients<float>;
        const auto q = 0.3f + 1.7f * currentParameters[2];
        // The filter designs take an amplitude factor rather than decibels: +6 dB becomes about
        // 1.995.
        const auto factor = std::pow (10.0f, gainDb / 20.0f);
        const auto freq = currentParameters[1];

        const auto coefficients =
            effectType == Type::eqLow
                ? Factory::makeLowShelf (sampleRate, limitBelowNyquist (40.0f + 160.0f * freq), q, factor)
            : effectType == Type::eqMid
                ? Factory::makePeakFilter (sampleRate, limitBelowNyquist (400.0f + 1600.0f * freq), q, factor)
                : Factory::makeHighShelf (sampleRate, limitBelowNyquist (4000.0f + 5000.0f * freq), q, factor);

        // Overwrites the second-order set prepared for each filter: same order, storage
        // already reserved, so nothing is allocated and the filter state is kept.
        for (auto& filter : bank)
            *filter.coefficients = coefficients;

        eqAppliedGainDb = gainDb;
        eqAppliedType = effectType;
        recomputeEqualiser = false;
    }

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        auto& filter = bank[static_cast<std::size_t> (lineIndexFor (channel))];
        auto* samples = buffer.getWritePointer (channel);

        for (int i = 0; i < buffer.getNumSamples(); ++i)
            samples[i] = filter.processSample (samples[i]);

        // Clears vanishingly small values from the filter history, which would otherwise slow the
        // arithmetic once the input falls silent.
        filter.snapToZero();
    }
}

} // namespace qo::audio
