// How many pad voices one core renders in real time at 48 kHz and 128-frame
// blocks ("voicesPerCore" = voices / share of the deadline used), for plain
// one-shots, looped voices pitched up a fifth, and voices through the heavier
// MARL character engine (the same sine in both channels, and a wide stereo one
// whose channels differ); one block through a master chain of 32 mixed
// internal inserts; and the whole engine loaded at once — 64 voices, the 32
// inserts and all eight live effect slots ("percentOfDeadline").
//
// The anchors, measured in the same run: a plain mixer adding the same number
// of stereo voices from the same sample into a block, by copying (rate 1) and
// by linear interpolation (a fifth up). Each voice run stops before the
// 20-second sample could end, and "silentVoices" counts the voices that had
// stopped by the end of the run (0 when the figure is honest). Times are the
// rendering thread's processor time, so a loaded machine skews them less.
#include "audio/effects/EngineInsertChainState.h"
#include "audio/engine/PadAuditionEngine.h"
#include "tests/audio/support/FakeAudioDevice.h"
#include "tests/audio/support/PadAuditionEngineTestAccess.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <ctime>
#include <memory>
#include <vector>

using namespace qo::audio;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 128;

enum class VoiceKind
{
    oneShot,
    loopedPitched,
    marlCharacter,
    /** MARL on a sample whose two channels differ: each channel's engine works on its own. */
    marlCharacterWideStereo,
};

/** Blocks in one voice run: fewer than the sample holds, so no one-shot ends while it is measured. */
constexpr int blocksPerRun = 6000;

/** Twenty seconds (7,500 blocks) of a sine in both channels, or 220 Hz left and 330 Hz right. */
std::shared_ptr<const juce::AudioBuffer<float>> sineSample (bool wide = false)
{
    auto buffer = std::make_shared<juce::AudioBuffer<float>> (2, static_cast<int> (sampleRate) * 20);

    for (int channel = 0; channel < 2; ++channel)
    {
        const auto frequency = wide && channel == 1 ? 330.0f : 220.0f;

        for (int frame = 0; frame < buffer->getNumSamples(); ++frame)
            buffer->setSample (
                channel, frame,
                0.5f * std::sin (2.0f * juce::MathConstants<float>::pi * frequency * (float)frame / (float)sampleRate));
    }

    return buffer;
}

PadPlaybackSettings settingsFor (int pad, VoiceKind kind, std::shared_ptr<const juce::AudioBuffer<float>> sample)
{
    PadPlaybackSettings settings;
    settings.valid = true;
    settings.padTrackId = qo::domain::PadTrackId::fromGroupAndPad (static_cast<std::uint16_t> (pad / 16 + 1),
                                                                   static_cast<std::uint16_t> (pad % 16 + 1));
    settings.sourceSampleRate = sampleRate;
    settings.regionLengthFrames = sample->getNumSamples();
    settings.sample = std::move (sample);
    settings.voice.maxVoices = 64;

    if (kind == VoiceKind::loopedPitched)
    {
        settings.loop.loopActive = true;
        settings.loop.loopStartNormalized = 0.1;
        settings.loop.loopEndNormalized = 0.6;
        settings.loop.crossfadeSeconds = 0.05;
        settings.pitchSemitones = 7;
    }

    if (kind == VoiceKind::marlCharacter || kind == VoiceKind::marlCharacterWideStereo)
        settings.character.characterMode = qo::domain::CharacterMode::marl;

    return settings;
}

/**
    Processor time of the calling thread: what one core spent on the block,
    without the time other programs on a shared machine took it away.
*/
double threadSeconds()
{
    timespec now{};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double> (now.tv_sec) + static_cast<double> (now.tv_nsec) * 1.0e-9;
}

void report (benchmark::State& state, double busySeconds, double voices)
{
    const auto audioSeconds = static_cast<double> (state.iterations()) * blockSize / sampleRate;
    const auto share = audioSeconds > 0.0 ? busySeconds / audioSeconds : 0.0;
    state.counters["percentOfDeadline"] = 100.0 * share;

    if (voices > 0.0)
    {
        state.counters["voices"] = voices;
        state.counters["voicesPerCore"] = share > 0.0 ? voices / share : 0.0;
    }
}

/** Runs blocks and reports the share of the deadline they used. */
template <typename Prepare> void measure (benchmark::State& state, int inputChannels, Prepare&& prepare, double voices)
{
    auto engine = std::make_unique<PadAuditionEngine> (PadAuditionEngineOptions{1, 0});
    qo::test::FakeAudioDevice device (sampleRate, blockSize, 2, inputChannels);
    engine->audioDeviceAboutToStart (&device);
    prepare (*engine);

    juce::AudioBuffer<float> inputs (2, blockSize);
    for (int channel = 0; channel < 2; ++channel)
        juce::FloatVectorOperations::fill (inputs.getWritePointer (channel), 0.25f, blockSize);

    juce::AudioBuffer<float> outputs (2, blockSize);
    const juce::AudioIODeviceCallbackContext context{};
    double busySeconds = 0.0;

    for (auto _ : state)
    {
        const auto start = threadSeconds();
        engine->audioDeviceIOCallbackWithContext (inputs.getArrayOfReadPointers(), inputChannels,
                                                  outputs.getArrayOfWritePointers(), 2, blockSize, context);
        busySeconds += threadSeconds() - start;
        benchmark::DoNotOptimize (outputs.getReadPointer (0)[blockSize - 1]);
    }

    report (state, busySeconds, voices);

    if (voices > 0.0)
        state.counters["silentVoices"] = voices - qo::audio::PadAuditionEngineTestAccess::countSoundingVoices (*engine);

    engine->audioDeviceStopped();
}

void voices (benchmark::State& state, VoiceKind kind)
{
    const auto count = static_cast<int> (state.range (0));
    const auto sample = sineSample (kind == VoiceKind::marlCharacterWideStereo);

    measure (
        state, 0,
        [&] (PadAuditionEngine& engine)
        {
            // Spread over the pads, as many as the pool holds.
            for (int voice = 0; voice < count; ++voice)
            {
                PadTrigger trigger;
                trigger.voiceKey = voice + 1;
                trigger.note = kind == VoiceKind::loopedPitched ? 67 : 60;
                engine.postPadNoteOn (settingsFor (voice % 128, kind, sample), trigger);
            }
        },
        count);
}

/**
    The anchor: `count` stereo voices read from one sample at `rate` frames
    per output frame (linear interpolation unless the rate is 1) and added
    into the block with a gain, each from its own position.
*/
void plainMixer (benchmark::State& state, double rate)
{
    const auto count = static_cast<int> (state.range (0));
    const auto sample = sineSample();
    juce::AudioBuffer<float> outputs (2, blockSize);
    std::vector<double> positions (static_cast<std::size_t> (count));

    for (int voice = 0; voice < count; ++voice)
        positions[static_cast<std::size_t> (voice)] = voice * 17.0;

    double busySeconds = 0.0;

    for (auto _ : state)
    {
        const auto start = threadSeconds();
        outputs.clear();

        for (int voice = 0; voice < count; ++voice)
        {
            auto& position = positions[static_cast<std::size_t> (voice)];
            const auto gain = 0.5f / static_cast<float> (count);

            for (int channel = 0; channel < 2; ++channel)
            {
                const auto* in = sample->getReadPointer (channel);
                auto* out = outputs.getWritePointer (channel);

                if (rate == 1.0)
                {
                    juce::FloatVectorOperations::addWithMultiply (out, in + static_cast<int> (position), gain,
                                                                  blockSize);
                    continue;
                }

                auto read = position;

                for (int frame = 0; frame < blockSize; ++frame, read += rate)
                {
                    const auto index = static_cast<int> (read);
                    const auto fraction = static_cast<float> (read - index);
                    out[frame] += gain * (in[index] + fraction * (in[index + 1] - in[index]));
                }
            }

            position += rate * blockSize;

            if (position + rate * blockSize + 2.0 >= sample->getNumSamples())
                position = 0.0;
        }

        busySeconds += threadSeconds() - start;
        benchmark::DoNotOptimize (outputs.getReadPointer (0)[blockSize - 1]);
    }

    report (state, busySeconds, count);
}

qo::audio::EngineInsertSlot internalSlot (int index, qo::domain::InsertEffectType type)
{
    qo::audio::EngineInsertSlot slot;
    slot.used = 1;
    slot.insertId = "bench-" + std::to_string (index);
    slot.effectType = type;
    slot.parameters = {0.7f, 0.6f, 0.5f, 0.4f, 0.5f};
    slot.globalIndex = index;
    slot.identityKey = qo::audio::internalInsertIdentityKey (slot.insertId);
    return slot;
}
} // namespace

static void plainOneShotVoices (benchmark::State& state)
{
    voices (state, VoiceKind::oneShot);
}
BENCHMARK (plainOneShotVoices)->Arg (16)->Arg (64)->Arg (256)->Iterations (blocksPerRun);

static void loopedPitchedVoices (benchmark::State& state)
{
    voices (state, VoiceKind::loopedPitched);
}
BENCHMARK (loopedPitchedVoices)->Arg (16)->Arg (64)->Arg (256)->Iterations (blocksPerRun);

static void marlCharacterVoices (benchmark::State& state)
{
    voices (state, VoiceKind::marlCharacter);
}
BENCHMARK (marlCharacterVoices)->Arg (16)->Arg (64)->Arg (256)->Iterations (blocksPerRun / 4);

static void marlCharacterWideStereoVoices (benchmark::State& state)
{
    voices (state, VoiceKind::marlCharacterWideStereo);
}
BENCHMARK (marlCharacterWideStereoVoices)->Arg (256)->Iterations (blocksPerRun / 4);

static void anchorPlainMixerCopy (benchmark::State& state)
{
    plainMixer (state, 1.0);
}
BENCHMARK (anchorPlainMixerCopy)->Arg (256)->Iterations (blocksPerRun);

static void anchorPlainMixerInterpolating (benchmark::State& state)
{
    plainMixer (state, std::pow (2.0, 7.0 / 12.0));
}
BENCHMARK (anchorPlainMixerInterpolating)->Arg (256)->Iterations (blocksPerRun);

static void masterChainOf32InternalInserts (benchmark::State& state)
{
    using qo::domain::InsertEffectType;
    const InsertEffectType types[] = {
        InsertEffectType::filterLowPass, InsertEffectType::eqLow,  InsertEffectType::comp,   InsertEffectType::delay,
        InsertEffectType::phaser,        InsertEffectType::reverb, InsertEffectType::eqHigh, InsertEffectType::limit};

    measure (
        state, 2,
        [&] (PadAuditionEngine& engine)
        {
            auto mix = std::make_unique<EngineMixState>();
            mix->pads[0].audioInputFirstChannel = 0;

            for (int index = 0; index < 32; ++index)
                mix->master.insertChain.slots[static_cast<std::size_t> (mix->master.insertChain.count++)] =
                    internalSlot (index, types[index % 8]);

            engine.publishMixState (*mix, false);
        },
        0.0);
}
BENCHMARK (masterChainOf32InternalInserts);

static void wholeEngineWith64Voices32InsertsAndTheRack (benchmark::State& state)
{
    using qo::audio::live::LiveEffectType;
    using qo::domain::InsertEffectType;
    const InsertEffectType types[] = {
        InsertEffectType::filterLowPass, InsertEffectType::eqLow,  InsertEffectType::comp,   InsertEffectType::delay,
        InsertEffectType::phaser,        InsertEffectType::reverb, InsertEffectType::eqHigh, InsertEffectType::limit};
    const LiveEffectType rack[] = {LiveEffectType::filter,    LiveEffectType::compressor, LiveEffectType::phaser,
                                   LiveEffectType::dubDelay,  LiveEffectType::stereoSpin, LiveEffectType::crusher,
                                   LiveEffectType::resonator, LiveEffectType::ringMod};
    const auto sample = sineSample();

    measure (
        state, 0,
        [&] (PadAuditionEngine& engine)
        {
            auto mix = std::make_unique<EngineMixState>();

            for (int index = 0; index < 32; ++index)
                mix->master.insertChain.slots[static_cast<std::size_t> (mix->master.insertChain.count++)] =
                    internalSlot (index, types[index % 8]);

            engine.publishMixState (*mix, false);

            for (int slot = 0; slot < 8; ++slot)
            {
                engine.setLiveEffectSlotType (slot, rack[slot]);
                engine.setLiveEffectSlotParameters (slot, 0.4f, 0.6f);
                engine.setLiveEffectSlotEnabled (slot, true);
            }

            for (int voice = 0; voice < 64; ++voice)
            {
                PadTrigger trigger;
                trigger.voiceKey = voice + 1;
                engine.postPadNoteOn (settingsFor (voice % 128, VoiceKind::oneShot, sample), trigger);
            }
        },
        64.0);
}
BENCHMARK (wholeEngineWith64Voices32InsertsAndTheRack);
