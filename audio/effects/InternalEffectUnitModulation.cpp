// The modulation internal effects: ring modulator, flanger, phaser and vinyl. Rendering
// thread. The chorus and phaser are prepared for stereo once; a mono buffer runs through
// them with a scratch copy as its second channel, so a channel-count change never
// re-prepares (allocates) them here.

#include "audio/effects/InternalEffectUnit.h"

#include <algorithm>
#include <cmath>

namespace qo::audio
{
namespace
{
    // Produces movement and wear: a sine multiplier, a swept chorus, a swept phaser, and a
    // record-like chain that ends in those same two processors. The flanger, phaser and vinyl turn
    // their parameters into ModulationSettings, pass them to applyChorus or applyPhaser, and only
    // then call runStereoProcessor. The flanger and vinyl share one chorus, the phaser effect and
    // vinyl share one phaser, and chorusApplied and phaserApplied record what each was last given.
    // ringPhase and the vinyl filters carry over between blocks so the sound continues without a
    // break.
    constexpr double modulationTwoPi = juce::MathConstants<double>::twoPi;

    float lerpModulation (float from, float to, float amount) noexcept
    {
        return from + (to - from) * amount;
    }

    /** Calls `set` when `value` differs from `applied` (NaN = never applied). */
    template <typename Setter> void applyIfChanged (float& applied, float value, Setter&& set) noexcept
    {
        // NaN is unequal to every number, so a field that was never applied always gets past this
        // test.
        if (applied == value)
            return;

        set (value);
        applied = value;
    }
} // namespace

// Needs at least one channel. Blocks longer than maxBlockSize are cut into pieces: with a limit of
// 512, 1200 samples run as 512, 512 and 176. An empty buffer does nothing.
template <typename Processor>
void InternalEffectUnit::runStereoProcessor (Processor& processor, juce::AudioBuffer<float>& buffer) noexcept
{
    const auto numSamples = buffer.getNumSamples();
    const auto mono = buffer.getNumChannels() == 1;

    // Further channels beyond the first two are left alone, as the reverb does.
    for (int start = 0; start < numSamples; start += maxBlockSize)
    {
        const auto length = std::min (maxBlockSize, numSamples - start);
        std::array<float*, 2> pointers{buffer.getWritePointer (0, start),
                                       mono ? monoScratch.data() : buffer.getWritePointer (1, start)};

        // Refilled for each piece, because processing overwrites it. Both channels then receive
        // the same input, and the scratch channel's output is dropped.
        if (mono)
            std::copy (pointers[0], pointers[0] + length, monoScratch.data());

        juce::dsp::AudioBlock<float> block (pointers.data(), 2, static_cast<std::size_t> (length));
        processor.process (juce::dsp::ProcessContextReplacing<float> (block));
    }
}

void InternalEffectUnit::applyChorus (const ModulationSettings& settings) noexcept
{
    // Must be read before the setters below run, since applying the mix replaces the NaN that
    // marks first use.
    const auto firstUse = std::isnan (chorusApplied.mix);

    applyIfChanged (chorusApplied.rate, settings.rate, [this] (float v) { chorus.setRate (v); });
    applyIfChanged (chorusApplied.depth, settings.depth, [this] (float v) { chorus.setDepth (v); });
    applyIfChanged (chorusApplied.centre, settings.centre, [this] (float v) { chorus.setCentreDelay (v); });
    applyIfChanged (chorusApplied.feedback, settings.feedback, [this] (float v) { chorus.setFeedback (v); });
    applyIfChanged (chorusApplied.mix, settings.mix, [this] (float v) { chorus.setMix (v); });

    // After a reset the chorus starts at its settings instead of gliding from the last ones.
    if (firstUse)
        chorus.reset();
}

void InternalEffectUnit::applyPhaser (const ModulationSettings& settings) noexcept
{
    const auto firstUse = std::isnan (phaserApplied.mix);

    applyIfChanged (phaserApplied.rate, settings.rate, [this] (float v) { phaser.setRate (v); });
    applyIfChanged (phaserApplied.depth, settings.depth, [this] (float v) { phaser.setDepth (v); });
    // The requested frequency is remembered, not the limited one. If the sample rate changes while
    // the request stays the same, the limit is worked out again only after the applied value has
    // been cleared.
    applyIfChanged (phaserApplied.centre, settings.centre,
                    [this] (float v) { phaser.setCentreFrequency (limitBelowNyquist (v)); });
    applyIfChanged (phaserApplied.feedback, settings.feedback, [this] (float v) { phaser.setFeedback (v); });
    applyIfChanged (phaserApplied.mix, settings.mix, [this] (float v) { phaser.setMix (v); });

    if (firstUse)
        phaser.reset();
}

void InternalEffectUnit::processRingModulator (juce::AudioBuffer<float>& buffer) noexcept
{
    // Spans 18 to 1600 Hz, with 809 Hz at 0.5.
    const auto frequency = 18.0 + 1582.0 * currentParameters[0];
    const auto mix = std::clamp (currentParameters[1], 0.0f, 1.0f);
    const auto increment = modulationTwoPi * frequency / sampleRate;
    const auto numChannels = buffer.getNumChannels();
    auto* const* channelData = buffer.getArrayOfWritePointers();

    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        // One carrier value serves all channels of a sample, which keeps them in phase with each
        // other.
        const auto carrier = static_cast<float> (std::sin (ringPhase));
        ringPhase += increment;

        // One subtraction is enough as long as the frequency stays below the sample rate. Wrapping
        // keeps the phase small, so the sine stays precise however long it runs.
        if (ringPhase >= modulationTwoPi)
            ringPhase -= modulationTwoPi;

        for (int channel = 0; channel < numChannels; ++channel)
        {
            const auto x = channelData[channel][i];
            // A crossfade between the multiplied and the plain signal: at mix 0.5 a carrier of -1
            // cancels the sample, and a carrier of 1 leaves it unchanged.
            channelData[channel][i] = x * carrier * mix + x * (1.0f - mix);
        }
    }
}

void InternalEffectUnit::processFlanger (juce::AudioBuffer<float>& buffer) noexcept
{
    const auto amount = currentParameters[0];
    // One amount moves rate, depth, centre delay and feedback together. At 0.5 they are 0.315 Hz,
    // 0.5, 3.15 ms and 0.4.
    applyChorus ({lerpModulation (0.08f, 0.55f, amount), lerpModulation (0.08f, 0.92f, amount),
                  lerpModulation (1.4f, 4.9f, amount), lerpModulation (0.08f, 0.72f, amount),
                  std::clamp (currentParameters[1], 0.0f, 1.0f)});
    runStereoProcessor (chorus, buffer);
}

void InternalEffectUnit::processPhaser (juce::AudioBuffer<float>& buffer) noexcept
{
    const auto amount = currentParameters[0];
    // Works like the flanger, but the centre is a frequency here: amount 0.5 gives 1760 Hz.
    applyPhaser ({lerpModulation (0.08f, 1.2f, amount), lerpModulation (0.18f, 0.95f, amount),
                  lerpModulation (320.0f, 3200.0f, amount), lerpModulation (0.12f, 0.74f, amount),
                  std::clamp (currentParameters[1], 0.0f, 1.0f)});
    runStereoProcessor (phaser, buffer);
}

void InternalEffectUnit::processVinyl (juce::AudioBuffer<float>& buffer) noexcept
{
    const auto amount = std::clamp (currentParameters[0], 0.0f, 1.0f);
    const auto noise = std::clamp (currentParameters[1], 0.0f, 1.0f);
    const auto wow = std::clamp (currentParameters[2], 0.0f, 1.0f);
    const auto tone = std::clamp (currentParameters[3], 0.0f, 1.0f);

    // The high-pass cutoff, 18 to 72 Hz: a larger amount removes more low end. Raising tone
    // darkens the sound, lowering the low-pass from 14500 to 6100 Hz.
    const auto rumble = 18.0f + 54.0f * amount;
    const auto toneCut = 14500.0f - 8400.0f * tone;

    if (recomputeVinyl || ! approximatelySame (rumble, vinylAppliedRumble) ||
        ! approximatelySame (toneCut, vinylAppliedTone))
    {
        for (auto& filter : highPassB)
        {
            filter.setCutoffFrequency (limitBelowNyquist (rumble));
            filter.setResonance (0.62f);
        }

        for (auto& filter : lowPassC)
        {
            filter.setCutoffFrequency (limitBelowNyquist (toneCut));
            filter.setResonance (0.74f);
        }

        vinylAppliedRumble = rumble;
        vinylAppliedTone = toneCut;
        recomputeVinyl = false;
    }

    const auto drive = 1.0f + 0.75f * amount;
    // At full noise each sample has a 0.105 % chance of a click, about 50 per second and channel
    // at 48000 Hz. At zero noise the threshold is 1, which nextFloat never reaches.
    const auto crackleChance = 1.0f - 0.00105f * noise;

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        const auto bank = static_cast<std::size_t> (lineIndexFor (channel));
        // The click level lives in the echo line's filterState, the field the tape delay uses for
        // its tone filter, so it decays smoothly across blocks.
        auto& crackle = echoLines[bank].filterState;
        auto* samples = buffer.getWritePointer (channel);

        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const auto shaped = std::tanh (drive * samples[i]);
            const auto filtered = lowPassC[bank].processSample (0, highPassB[bank].processSample (0, shaped));
            const auto hiss = random.nextFloat();
            const auto chance = random.nextFloat();

            // A hit draws a third random number for the click's sign and size, at most 0.022.
            // Between hits it shrinks by 0.76 per sample, leaving about 6 % after ten samples.
            if (chance > crackleChance)
                crackle = (2.0f * random.nextFloat() - 1.0f) * 0.022f * noise;
            else
                crackle *= 0.76f;

            // Hiss and clicks join after the two filters, so tone does not dull them, but they do
            // pass through the chorus and phaser below.
            samples[i] = (2.0f * hiss - 1.0f) * 0.00042f * noise + filtered + crackle;
        }
    }

    applyChorus ({lerpModulation (0.08f, 0.55f, wow), lerpModulation (0.08f, 0.92f, wow),
                  lerpModulation (1.4f, 4.9f, wow), lerpModulation (0.08f, 0.72f, wow), 0.62f * wow});
    runStereoProcessor (chorus, buffer);

    // The mix starts at 0.06, so a trace of phasing remains even at zero amount.
    applyPhaser ({lerpModulation (0.05f, 0.18f, amount), lerpModulation (0.08f, 0.34f, amount),
                  lerpModulation (480.0f, 1600.0f, amount), lerpModulation (0.04f, 0.22f, amount),
                  lerpModulation (0.06f, 0.20f, amount)});
    runStereoProcessor (phaser, buffer);
}

} // namespace qo::audio
