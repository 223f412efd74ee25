#include "audio/mixer/EngineMixer.h"
#include "audio/effects/ExternalPluginInsertProcessor.h"
#include "audio/mixer/MixLaws.h"
#include "tests/support/RealtimeAllocationGuard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

using namespace qo::audio;
using qo::audio::EngineInsertSlot;
using qo::domain::InsertEffectType;

namespace
{
constexpr double sampleRate = 48000.0;
// Both the size the mixer is prepared with and the default length of a feed, so a feed without an
// explicit length fills a whole block.
constexpr int blockSize = 64;

/** A host whose plug-ins leave audio alone and report a latency per insert id. */
class LatencyReportingHost final : public ExternalPluginInsertProcessor
{
public:
    bool prepareInsert (int runtimeIndex, int globalInsertIndex, std::string_view insertId,
                        const qo::domain::ExternalPluginInsertState&, std::uint64_t, double, int, int) override
    {
        // Keeps one record per call in call order, so tests can tell how often plug-ins were
        // prepared, for which insert and under which runtime.
        prepared.push_back ({runtimeIndex, globalInsertIndex, std::string (insertId)});
        return true;
    }

    void releaseUnusedInserts (const std::vector<std::string>&) override {}
    // The buffer is left as it came in. A real plug-in would delay its audio by the latency it
    // reports; here that delay is missing, which makes the mixer's compensation visible on its
    // own.
    void processInsert (int, int, std::string_view, juce::AudioBuffer<float>&) override { ++processCalls; }

    // An insert id without an entry reports 0 samples, so a test needs to list just the plug-ins
    // that should be late.
    int getInsertLatencySamples (int, int, std::string_view insertId) override
    {
        const auto found = latencies.find (insertId);
        return found != latencies.end() ? found->second : 0;
    }

    std::uint64_t getLatencyGeneration() const noexcept override { return generation; }
    ExternalPluginProcessStats getProcessStats() override { return {}; }
    void resetProcessStats() override {}
    qo::domain::ExternalPluginInsertState captureInsertState (std::string_view) override { return {}; }
    void prepareInstrument (std::string_view, const qo::domain::ExternalPluginInsertState&, double, int, int) override
    {
    }
    void instrumentNoteOn (std::string_view, int, int, int) override {}
    void instrumentNoteOff (std::string_view, int, int) override {}
    void processInstrument (std::string_view, juce::AudioBuffer<float>&, int, int) override {}
    void releaseAll() override { ++releaseAllCalls; }

    // Raises the generation along with the value, so a mixer that is already running can notice
    // the new latency without another publication. Tests that assign the map directly do so before
    // they publish.
    void setLatency (const std::string& insertId, int samples)
    {
        latencies[insertId] = samples;
        ++generation;
    }

    struct Prepared
    {
        int runtimeIndex;
        int globalIndex;
        std::string insertId;
    };

    // The transparent comparator lets find take a string_view as it is, with no temporary
    // std::string and so no allocation during a lookup.
    std::map<std::string, int, std::less<>> latencies;
    std::uint64_t generation = 1;
    std::vector<Prepared> prepared;
    int processCalls = 0;
    int releaseAllCalls = 0;
};

// Builds a slot for a hosted plug-in. The id doubles as the plug-in's name and identifier, so one
// string ties together the slot, the host's latency table and the prepare records.
EngineInsertSlot pluginSlot (const std::string& id, int globalIndex)
{
    EngineInsertSlot slot;
    slot.used = 1;
    slot.isPlugin = 1;
    slot.insertId = id;
    slot.plugin.name = id;
    slot.plugin.formatName = "VST3";
    slot.plugin.identifier = id;
    slot.globalIndex = globalIndex;
    // Computed from the id and the plug-in description, so those fields must be filled in first.
    slot.identityKey = qo::audio::pluginInsertIdentityKey (id, slot.plugin);
    return slot;
}

// Builds a slot for a built-in effect with a chosen first parameter and the other four at 0.5. The
// global index is also the unit number under which tests look up its parameters and reset count.
EngineInsertSlot internalSlot (const std::string& id, InsertEffectType type, int globalIndex, float parameter0)
{
    EngineInsertSlot slot;
    slot.used = 1;
    slot.insertId = id;
    slot.effectType = type;
    slot.parameters = {parameter0, 0.5f, 0.5f, 0.5f, 0.5f};
    slot.globalIndex = globalIndex;
    // The key is made from the id alone. Editing the effect type or a parameter of a finished slot
    // therefore leaves the key unchanged, which the effect-state test relies on.
    slot.identityKey = qo::audio::internalInsertIdentityKey (id);
    return slot;
}

// Replaces the chain instead of appending to it, and slots land in list order. The list must fit
// into the chain's fixed slot array.
void setChain (EngineChannelMix& channel, std::initializer_list<EngineInsertSlot> slots)
{
    // Resets the count to 0 as well, so the loop starts at the first slot and an empty list leaves
    // the channel without inserts.
    channel.insertChain = {};

    for (const auto& slot : slots)
        channel.insertChain.slots[static_cast<std::size_t> (channel.insertChain.count++)] = slot;
}

EngineInsertSlot anInsert()
{
    return internalSlot ("x", InsertEffectType::reverb, 0, 0.5f);
}

// Writes the same value to the first numSamples of each channel; the buffer must be at least that
// long, and samples after them keep their content.
void fill (juce::AudioBuffer<float>& buffer, float value, int numSamples)
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (channel), value, numSamples);
}

// Writes the audio and then marks the pad, the two steps a source performs between the start of a
// block and the mixing of its pads.
void feedPad (EngineMixer& mixer, int pad, float value, int numSamples = blockSize)
{
    fill (mixer.getPadBuffer (pad), value, numSamples);
    mixer.markPadReceivedAudio (pad);
}

void feedTrack (EngineMixer& mixer, int track, float value, int numSamples = blockSize)
{
    fill (mixer.getTrackBuffer (track), value, numSamples);
    mixer.markTrackReceivedAudio (track);
}

// Sets one sample per channel and leaves the others alone, so it gives a lone impulse only when
// the mixer has cleared the buffer after the previous block.
void impulseIntoPad (EngineMixer& mixer, int pad, int sample, float value)
{
    auto& buffer = mixer.getPadBuffer (pad);

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        buffer.setSample (channel, sample, value);

    mixer.markPadReceivedAudio (pad);
}

/** A prepared mixer, the state the test edits and publishes, and the output of the last block. */
struct MixerRig
{
    // Attaches the host before preparing the device. The host is held by plain pointer and is not
    // owned, so tests declare it ahead of the rig and it is destroyed after it.
    explicit MixerRig (int channels = 2, LatencyReportingHost* host = nullptr)
    {
        mixer->setExternalPluginProcessor (host);
        mixer->prepare (sampleRate, blockSize, channels);
        // Keeps at least one output channel even if a rig is made with zero, so sample reads on
        // channel 0 stay in range.
        output.setSize (std::max (channels, 1), blockSize);
    }

    // Plug-ins are not prepared unless asked for, so a test that expects the host to prepare an
    // insert must pass true.
    void publish (bool preparePlugins = false) { mixer->publishMixState (*state, preparePlugins); }

    /** One block as the engine runs it; `write` plays the voices, clips and inputs. */
    template <typename Writer> const EngineMixState* render (Writer&& write)
    {
        // Cleared first, so a block in which the mixer adds nothing reads as zeros and not as the
        // previous block's samples.
        output.clear();
        // Lives until the function returns, so the writer callback runs under the guard too.
        // Callbacks should do no more than fill buffers and store results in variables the test
        // already owns.
        qo::test::ScopedRealtimeThread rendering;
        // Adoption comes before the block begins, so the whole block works from one state. The
        // result is null while nothing has been published.
        const auto* adopted = mixer->acquireMixState();
        mixer->beginBlock();
        write (*mixer);
        auto& peaks = mixer->getBlockPeaks();
        // Pads and tracks go before the buses because groups, sends and master are fed by them.
        // The same peaks object is passed through the three steps and collects the meter values of
        // the block.
        mixer->processPadChannels (0, blockSize, peaks);
        mixer->processAudioTrackChannels (blockSize, peaks);
        mixer->processBusesAndMaster (output, blockSize, peaks);
        // Until this call the peaks belong to the block in progress; afterwards a meter snapshot
        // can read them.
        mixer->publishBlockPeaks();
        mixer->endBlock();
        return adopted;
    }

    // Runs a full block in which no channel is marked as having received audio. What is heard then
    // comes from delay lines or from audio left in a buffer.
    const EngineMixState* renderSilence()
    {
        return render ([] (EngineMixer&) {});
    }

    float out (int channel, int sample) const { return output.getSample (channel, sample); }

    EngineMeterSnapshot meters() const
    {
        EngineMeterSnapshot snapshot;
        mixer->getMeterSnapshot (snapshot);
        return snapshot;
    }

    std::unique_ptr<EngineMixer> mixer = std::make_unique<EngineMixer>();
    std::unique_ptr<EngineMixState> state = std::make_unique<EngineMixState>();
    juce::AudioBuffer<float> output;
};
} // namespace

//==============================================================================
TEST (EngineMixer, NothingPublishedMixesNothing)
{
    MixerRig rig;

    // The pad is fed on purpose: silence here has to come from the missing state and not from a
    // missing source.
    EXPECT_EQ (rig.render ([] (EngineMixer& mixer) { feedPad (mixer, 0, 0.5f); }), nullptr);
    EXPECT_EQ (rig.output.getMagnitude (0, blockSize), 0.0f);
    EXPECT_EQ (rig.mixer->getPluginCompensationSamples(), 0);
    EXPECT_EQ (rig.meters().pads[0].left, 0.0f);
}

TEST (EngineMixer, BalancePanAndGainReachOutputAndMeters)
{
    struct PanCase
    {
        float gain;
        float pan;
        float left;
        float right;
    };

    // The pan is a balance that lowers the far side and leaves the near one alone. For gain 0.5
    // and pan 0.5, the input 0.5 becomes 0.25 on the right and 0.25 times 0.5, or 0.125, on the
    // left. A pan of 7 acts like 1, and a pan of -0.25 keeps 0.75 of the right side.
    const PanCase cases[] = {
        {1.0f, 0.0f, 0.5f, 0.5f},
        {1.0f, 1.0f, 0.0f, 0.5f},
        {1.0f, -1.0f, 0.5f, 0.0f},
        {0.5f, 0.5f, 0.125f, 0.25f},
        {1.0f, 7.0f, 0.0f, 0.5f},
        {levelDecibelsToGain (-96.0), 0.0f, 0.0f, 0.0f},
        {levelDecibelsToGain (12.0), -0.25f, 0.5f * 3.981072f, 0.5f * 3.981072f * 0.75f},
    };

    for (const auto& panCase : cases)
    {
        MixerRig rig;
        rig.state->pads[0].gain = panCase.gain;
        rig.state->pads[0].pan = panCase.pan;
        rig.publish();
        rig.render ([] (EngineMixer& mixer) { feedPad (mixer, 0, 0.5f); });

        const auto meters = rig.meters();
        SCOPED_TRACE (testing::Message() << "gain " << panCase.gain << " pan " << panCase.pan);
        EXPECT_FLOAT_EQ (rig.out (0, 0), panCase.left);
        EXPECT_FLOAT_EQ (rig.out (1, blockSize - 1), panCase.right);
        EXPECT_FLOAT_EQ (meters.pads[0].left, panCase.left);
        EXPECT_FLOAT_EQ (meters.pads[0].right, panCase.right);
        // The group fader is at its default here, so the group meter must repeat the pad's value
        // after gain and pan.
        EXPECT_FLOAT_EQ (meters.groups[0].right, panCase.right);
    }
}

TEST (EngineMixer, MinusNinetySixDecibelsIsExactlySilent)
{
    // Compared exactly, since the plain formula would give about 0.000016 at -96 dB and not zero.
    // The bottom of the fader range is a true off position.
    EXPECT_EQ (levelDecibelsToGain (-96.0), 0.0f);
    EXPECT_NEAR (levelDecibelsToGain (12.0), 3.981f, 0.0005f);

    MixerRig rig;
    // Just the master is turned off, so the pad meter, taken earlier in the path, still shows the
    // full 1.0.
    rig.state->master.gain = levelDecibelsToGain (-96.0);
    rig.publish();
    rig.render ([] (EngineMixer& mixer) { feedPad (mixer, 3, 1.0f); });

    EXPECT_EQ (rig.output.getMagnitude (0, blockSize), 0.0f);
    EXPECT_EQ (rig.meters().master.left, 0.0f);
    EXPECT_EQ (rig.meters().pads[3].left, 1.0f);
}

// With one output channel the balance is ignored. Pan 1.0 would remove the left side in stereo,
// yet the result is 0.5 times 0.5, or 0.25, and both meter sides show that value.
TEST (EngineMixer, MonoOutputTakesTheUnpannedGain)
{
    MixerRig rig (1);
    rig.state->pads[0].gain = 0.5f;
    rig.state->pads[0].pan = 1.0f;
    rig.publish();
    rig.render ([] (EngineMixer& mixer) { feedPad (mixer, 0, 0.5f); });

    EXPECT_FLOAT_EQ (rig.out (0, 10), 0.25f);
    EXPECT_FLOAT_EQ (rig.meters().pads[0].left, 0.25f);
    EXPECT_FLOAT_EQ (rig.meters().pads[0].right, 0.25f);
}

TEST (EngineMixer, PadSoloedWhileATrackIsSoloedIsSilencedThroughItsGroup)
{
    MixerRig rig;
    auto& state = *rig.state;
    state.pads[0].soloed = 1;
    state.pads[0].sendALevel = 1.0f;
    // The summary flag is a field of its own beside the soloed flag of the channel. Nothing in the
    // test derives one from the other, so both are set by hand.
    state.anyPadSoloed = 1;
    state.audioTrackCount = 1;
    state.audioTracks[0].trackId = 5;
    state.audioTracks[0].soloed = 1;
    state.anyAudioTrackSoloed = 1;
    rig.publish();

    rig.render (
        [] (EngineMixer& mixer)
        {
            feedPad (mixer, 0, 0.5f);
            feedTrack (mixer, 0, 0.25f);
        });

    // The track solo cuts the group, because no group is soloed. Output is therefore the track's
    // 0.25 alone, although the pad's own meter still reads 0.5.
    const auto meters = rig.meters();
    EXPECT_FLOAT_EQ (rig.out (0, 5), 0.25f);
    EXPECT_FLOAT_EQ (meters.pads[0].left, 0.5f) << "the pad itself plays";
    EXPECT_EQ (meters.groups[0].left, 0.0f);
    EXPECT_EQ (meters.sends[0].left, 0.0f) << "its sends are cut with its group";
}

TEST (EngineMixer, SoloingAPadSilencesOtherPadsAndTracksButNotGroupFadersOrSends)
{
    MixerRig rig;
    auto& state = *rig.state;
    state.pads[0].soloed = 1;
    state.pads[0].sendALevel = 1.0f;
    state.anyPadSoloed = 1;
    state.groups[0].gain = 0.5f;
    state.sendA.gain = 0.5f;
    state.audioTrackCount = 1;
    state.audioTracks[0].trackId = 5;
    rig.publish();

    // The sources use different powers of two, so a leak would show which channel caused it: pad 1
    // shares the soloed pad's group, pad 16 sits in another one, and the track bypasses the
    // groups.
    rig.render (
        [] (EngineMixer& mixer)
        {
            feedPad (mixer, 0, 0.5f);
            feedPad (mixer, 1, 0.25f);
            feedPad (mixer, 16, 0.125f);
            feedTrack (mixer, 0, 0.0625f);
        });

    // Pad 0 through its group at 0.5, plus its send at 0.5.
    EXPECT_FLOAT_EQ (rig.out (0, 0), 0.25f + 0.25f);
    const auto meters = rig.meters();
    EXPECT_EQ (meters.pads[1].left, 0.0f);
    EXPECT_EQ (meters.pads[16].left, 0.0f);
    ASSERT_EQ (meters.audioTrackCount, 1);
    EXPECT_EQ (meters.audioTracks[0].left, 0.0f);
}

// The pad turns 1.0 into 0.5 on the right and nothing on the left. Send A takes half of that,
// 0.25, and send B all of it, 0.5. With the group fader at zero the output holds the two returns
// alone, 0.75.
TEST (EngineMixer, SendsArePostFaderAndPostPan)
{
    MixerRig rig;
    auto& state = *rig.state;
    state.pads[0].gain = 0.5f;
    state.pads[0].pan = 1.0f;
    state.pads[0].sendALevel = 0.5f;
    state.pads[0].sendBLevel = 1.0f;
    state.groups[0].gain = 0.0f;
    rig.publish();

    rig.render ([] (EngineMixer& mixer) { feedPad (mixer, 0, 1.0f); });

    const auto meters = rig.meters();
    EXPECT_FLOAT_EQ (meters.sends[0].left, 0.0f);
    EXPECT_FLOAT_EQ (meters.sends[0].right, 0.25f);
    EXPECT_FLOAT_EQ (meters.sends[1].right, 0.5f);
    EXPECT_FLOAT_EQ (rig.out (0, 7), 0.0f);
    EXPECT_FLOAT_EQ (rig.out (1, 7), 0.75f);
}

TEST (EngineMixer, SendReturnObeysMuteButIgnoresSolo)
{
    struct SendCase
    {
        std::uint8_t muted;
        std::uint8_t soloed;
        float expected;
    };

    // A group is soloed in each row, so a return that obeyed solo would fall silent in the first
    // one. It stays at 0.5 there, and solo does not lift the mute in the last row.
    const SendCase cases[] = {{0, 0, 0.5f}, {0, 1, 0.5f}, {1, 0, 0.0f}, {1, 1, 0.0f}};

    for (const auto& sendCase : cases)
    {
        MixerRig rig;
        auto& state = *rig.state;
        state.groups[0].soloed = 1;
        // Closes the direct path, which leaves the send return as the sole thing to be heard at
        // the output.
        state.groups[0].gain = 0.0f;
        state.anyGroupSoloed = 1;
        state.pads[0].sendALevel = 1.0f;
        state.sendA.muted = sendCase.muted;
        state.sendA.soloed = sendCase.soloed;
        rig.publish();
        rig.render ([] (EngineMixer& mixer) { feedPad (mixer, 0, 0.5f); });

        // The casts make the flags print as numbers, since a std::uint8_t is streamed as a
        // character.
        EXPECT_FLOAT_EQ (rig.out (0, 3), sendCase.expected) << int (sendCase.muted) << int (sendCase.soloed);
    }
}

TEST (EngineMixer, PadOutsideTheGroupsIsSkippedEverywhere)
{
    // Valid groups are 0 to 7, so these values cover one below the range, the first one above it
    // and one far outside.
    for (const auto groupIndex : {-1, 8, 1000})
    {
        MixerRig rig;
        auto& state = *rig.state;
        state.pads[0].groupIndex = groupIndex;
        // Gives the pad a live input that would count if its group were valid; together with the
        // insert below it shows that routing is tested before either is considered.
        state.pads[0].audioInputFirstChannel = 0;
        state.pads[0].sendALevel = 1.0f;
        setChain (state.pads[0], {internalSlot ("x", InsertEffectType::reverb, 0, 0.5f)});
        rig.publish();
        EXPECT_FALSE (rig.mixer->hasLiveInput());

        // Starts as true, so the expected false can come only from the mixer's answer.
        bool anyInsert = true;
        rig.render (
            [&anyInsert] (EngineMixer& mixer)
            {
                anyInsert = mixer.hasAnyInsert();
                feedPad (mixer, 0, 0.5f);
            });

        EXPECT_FALSE (anyInsert);
        EXPECT_EQ (rig.output.getMagnitude (0, blockSize), 0.0f);
        EXPECT_EQ (rig.meters().pads[0].left, 0.0f);
        EXPECT_EQ (rig.meters().sends[0].left, 0.0f);

        // Its buffer is still cleared: back in a group, it brings no stale audio.
        state.pads[0].groupIndex = 0;
        // Empties the chain so that the reverb plays no part in the next block and the silence
        // speaks for the pad's buffer alone.
        setChain (state.pads[0], {});
        rig.publish();
        rig.renderSilence();
        EXPECT_EQ (rig.output.getMagnitude (0, blockSize), 0.0f) << groupIndex;
    }
}

TEST (EngineMixer, MetersHoldTheLastBlocksPeaksAfterFaderAndPan)
{
    MixerRig rig;
    auto& state = *rig.state;
    state.pads[0].gain = 0.5f;
    state.pads[0].pan = -0.5f;
    // Three slots are in use by count, but slot 1 has no id and slot 3 lies beyond the count.
    // Slots 0 and 2 remain as active tracks.
    state.audioTrackCount = 3;
    state.audioTracks[0].trackId = 5;
    state.audioTracks[2].trackId = 7;
    state.audioTracks[2].gain = 0.5f;
    state.audioTracks[3].trackId = 9;
    rig.publish();

    rig.render ([] (EngineMixer& mixer) { feedPad (mixer, 0, 0.8f); });
    // Gain 0.5 takes 0.8 to 0.4 on the left, and pan -0.5 halves that to 0.2 on the right.
    EXPECT_FLOAT_EQ (rig.meters().pads[0].left, 0.4f);
    EXPECT_FLOAT_EQ (rig.meters().pads[0].right, 0.2f);

    rig.render (
        [] (EngineMixer& mixer)
        {
            feedPad (mixer, 0, 0.2f);
            feedTrack (mixer, 0, 0.25f);
            feedTrack (mixer, 2, 1.0f);
            feedTrack (mixer, 3, 1.0f);
        });

    const auto meters = rig.meters();
    EXPECT_FLOAT_EQ (meters.pads[0].left, 0.1f) << "no hold from the louder block";
    EXPECT_FLOAT_EQ (meters.pads[0].right, 0.05f);
    EXPECT_FLOAT_EQ (meters.groups[0].left, 0.1f);
    // The snapshot packs the active tracks together: track id 7 comes from slot 2 but appears as
    // entry 1. Readers must match meters by track id and not by slot.
    ASSERT_EQ (meters.audioTrackCount, 2);
    EXPECT_EQ (meters.audioTracks[0].trackId, 5u);
    EXPECT_FLOAT_EQ (meters.audioTracks[0].left, 0.25f);
    EXPECT_EQ (meters.audioTracks[1].trackId, 7u);
    EXPECT_FLOAT_EQ (meters.audioTracks[1].right, 0.5f);
    EXPECT_EQ (meters.audioTracks[2].trackId, 0u);
    EXPECT_FLOAT_EQ (rig.out (0, 0), 0.1f + 0.25f + 0.5f) << "the track beyond the count is not mixed";
    EXPECT_FLOAT_EQ (meters.master.left, 0.1f + 0.25f + 0.5f);
}

TEST (EngineMixer, MutedTrackMetersItsPreFaderSignalAndMutedPadShowsZero)
{
    MixerRig rig;
    auto& state = *rig.state;
    state.pads[0].muted = 1;
    state.audioTrackCount = 1;
    state.audioTracks[0].trackId = 3;
    state.audioTracks[0].muted = 1;
    state.audioTracks[0].gain = 0.5f;
    rig.publish();

    rig.render (
        [] (EngineMixer& mixer)
        {
            feedPad (mixer, 0, 0.5f);
            feedTrack (mixer, 0, 0.75f);
        });

    const auto meters = rig.meters();
    EXPECT_EQ (meters.pads[0].left, 0.0f);
    ASSERT_EQ (meters.audioTrackCount, 1);
    EXPECT_FLOAT_EQ (meters.audioTracks[0].left, 0.75f);
    EXPECT_EQ (rig.output.getMagnitude (0, blockSize), 0.0f);
}

TEST (EngineMixer, TwoPublicationsBetweenBlocksAreBothSeenAndTheNewestWins)
{
    MixerRig rig;
    auto& state = *rig.state;
    // The send return applies its gain unsmoothed, so every block shows the state it used.
    state.groups[0].gain = 0.0f;
    // With the group closed and the pad sending 1.0, the output equals the gain of the send
    // return. Each publication can then be recognised by its number.
    state.pads[0].sendALevel = 1.0f;
    state.sendA.gain = 0.1f;
    // Pitch has no insert DSP, so audio passes unchanged while its parameter is still tracked.
    setChain (state.master, {internalSlot ("eq", InsertEffectType::pitch, 0, 0.3f)});
    rig.publish();

    float unitParameter = 0.0f;
    const auto render = [&rig, &unitParameter]
    {
        rig.render (
            [&unitParameter] (EngineMixer& mixer)
            {
                // Read inside the block, while the adopted runtime is the current one. Unit 0
                // matches the global index given to the insert.
                unitParameter = mixer.getCurrentRuntime()->getUnitParameters (0)[0];
                feedPad (mixer, 0, 1.0f);
            });
    };

    render();
    EXPECT_FLOAT_EQ (rig.out (0, 0), 0.1f);
    EXPECT_FLOAT_EQ (unitParameter, 0.3f);

    // The second of these lands in the slot the first block used: only the
    // publication counter tells it apart.
    state.sendA.gain = 0.25f;
    state.master.insertChain.slots[0].parameters[0] = 0.5f;
    rig.publish();
    state.sendA.gain = 0.5f;
    state.master.insertChain.slots[0].parameters[0] = 0.7f;
    rig.publish();

    // No block ran between the two publications, so 0.25 and 0.5 from the first must not appear;
    // both the gain and the insert parameter have to come from the second.
    render();
    EXPECT_FLOAT_EQ (rig.out (0, 0), 0.5f);
    EXPECT_FLOAT_EQ (unitParameter, 0.7f);
}

TEST (EngineMixer, GainChangesGlideWhileAChannelPlays)
{
    MixerRig rig;
    rig.publish();
    rig.render ([] (EngineMixer& mixer) { feedPad (mixer, 0, 0.5f); });
    EXPECT_FLOAT_EQ (rig.out (0, 0), 0.5f) << "a channel starts at its target";

    rig.state->pads[0].gain = 0.0f;
    rig.publish();
    rig.render ([] (EngineMixer& mixer) { feedPad (mixer, 0, 0.5f); });

    // Each sample covers the fraction k of the remaining distance. Towards zero the gain is 1 - k
    // after the first sample and (1 - k) to the power of 64 at the end of the block, so the step
    // is already applied at sample 0.
    const auto k = static_cast<float> (gainSmoothingCoefficient (sampleRate));
    EXPECT_NEAR (rig.out (0, 0), 0.5f * (1.0f - k), 1.0e-6f);
    EXPECT_NEAR (rig.out (1, blockSize - 1), 0.5f * std::pow (1.0f - k, static_cast<float> (blockSize)), 1.0e-5f);
    EXPECT_GT (rig.out (0, blockSize - 1), 0.0f);

    // The glide approaches its target without a fixed end. These 300 blocks are 19200 samples, or
    // 0.4 seconds at 48 kHz, enough to fall below the limit that follows.
    for (int block = 0; block < 300; ++block)
        rig.render ([] (EngineMixer& mixer) { feedPad (mixer, 0, 0.5f); });

    EXPECT_LT (rig.out (0, blockSize - 1), 1.0e-6f);
}

// A glide exists to avoid a jump in sounding audio. The gain here changes while the pad is silent,
// so its next audio starts at 0.5 times 0.5, or 0.25, from the first sample.
TEST (EngineMixer, SilentChannelStartsSoundingAtItsTargetGain)
{
    MixerRig rig;
    rig.publish();
    rig.render ([] (EngineMixer& mixer) { feedPad (mixer, 0, 0.5f); });

    rig.state->pads[0].gain = 0.5f;
    rig.publish();
    rig.renderSilence();
    EXPECT_EQ (rig.output.getMagnitude (0, blockSize), 0.0f) << "last block's audio was cleared";

    rig.render ([] (EngineMixer& mixer) { feedPad (mixer, 0, 0.5f); });
    EXPECT_FLOAT_EQ (rig.out (0, 0), 0.25f);
}

TEST (EngineMixer, SnappingGainsSkipsTheGlide)
{
    MixerRig rig;
    rig.publish();
    rig.render ([] (EngineMixer& mixer) { feedPad (mixer, 0, 0.5f); });

    rig.state->pads[0].gain = 0.5f;
    rig.state->master.gain = 0.5f;
    rig.publish();
    rig.render (
        [] (EngineMixer& mixer)
        {
            // Called after the block begins and before any channel is mixed, so pad and master
            // both start at their new gains: 0.5 times 0.5 times 0.5 gives 0.125 at sample 0.
            mixer.snapChannelGains();
            feedPad (mixer, 0, 0.5f);
        });

    EXPECT_FLOAT_EQ (rig.out (0, 0), 0.125f);
}

TEST (EngineMixer, AudioTracksWithoutIdOrBeyondTheCountAreSkipped)
{
    MixerRig rig;
    auto& state = *rig.state;
    // The count covers slots 0 and 1. Slot 0 has no id and slot 2 is past the count, so slot 1
    // alone is mixed, once directly and once through send B.
    state.audioTrackCount = 2;
    state.audioTracks[0].trackId = 0;
    state.audioTracks[1].trackId = 4;
    state.audioTracks[1].sendBLevel = 1.0f;
    state.audioTracks[2].trackId = 6;
    rig.publish();

    rig.render (
        [] (EngineMixer& mixer)
        {
            feedTrack (mixer, 0, 0.5f);
            feedTrack (mixer, 1, 0.25f);
            feedTrack (mixer, 2, 0.125f);
        });

    EXPECT_FLOAT_EQ (rig.out (0, 0), 0.25f + 0.25f) << "track 1 and its send B return";
    EXPECT_FLOAT_EQ (rig.meters().sends[1].left, 0.25f);
}

TEST (EngineMixer, WithoutPluginInsertsAudioPassesUncompensated)
{
    MixerRig rig;
    rig.state->audioTrackCount = 1;
    rig.state->audioTracks[0].trackId = 1;
    rig.publish();

    rig.render (
        [] (EngineMixer& mixer)
        {
            auto& pad = mixer.getPadBuffer (17);

            // A ramp gives each sample its own value, so a delay of even one sample would break
            // the comparison. The track impulse at sample 9 does the same for the track path.
            for (int i = 0; i < blockSize; ++i)
                pad.setSample (0, i, static_cast<float> (i) / 128.0f);

            mixer.markPadReceivedAudio (17);
            mixer.getTrackBuffer (0).setSample (0, 9, 0.25f);
            mixer.markTrackReceivedAudio (0);
        });

    EXPECT_EQ (rig.mixer->getPluginCompensationSamples(), 0);

    for (int i = 0; i < blockSize; ++i)
        EXPECT_FLOAT_EQ (rig.out (0, i), static_cast<float> (i) / 128.0f + (i == 9 ? 0.25f : 0.0f)) << i;
}

TEST (EngineMixer, LatencyCompensationAlignsPadsTracksAndGroups)
{
    LatencyReportingHost host;
    host.latencies = {{"padPlugin", 10}, {"groupPlugin", 5}};
    MixerRig rig (2, &host);
    auto& state = *rig.state;
    setChain (state.pads[0], {pluginSlot ("padPlugin", 0)});
    setChain (state.groups[1], {pluginSlot ("groupPlugin", 1)});
    state.audioTrackCount = 1;
    state.audioTracks[0].trackId = 1;
    rig.publish (true);
    // The total is the longest pad latency plus the longest group latency, 10 + 5, even though no
    // single path contains both plug-ins.
    EXPECT_EQ (rig.mixer->getPluginCompensationSamples(), 15);

    rig.render (
        [] (EngineMixer& mixer)
        {
            impulseIntoPad (mixer, 0, 0, 0.125f);
            impulseIntoPad (mixer, 16, 0, 0.25f);
            mixer.getTrackBuffer (0).setSample (0, 0, 0.5f);
            mixer.markTrackReceivedAudio (0);
        });

    EXPECT_GT (host.processCalls, 0);

    // The host's plug-ins report latency without delaying, so each channel shows
    // exactly the compensation it was given: pad 0 none, its group 5; pad 16 10,
    // its group none; the track 10 before and 5 after its fader.
    for (int i = 0; i < blockSize; ++i)
    {
        // With plug-ins that really delayed their audio, all three would meet at sample 15: pad 0
        // has 10 in its plug-in and 5 added, pad 16 has 10 added and 5 in its group's plug-in, and
        // the track gets 15 added.
        const auto expected = i == 5 ? 0.125f : (i == 10 ? 0.25f : (i == 15 ? 0.5f : 0.0f));
        EXPECT_FLOAT_EQ (rig.out (0, i), expected) << i;
    }
}

TEST (EngineMixer, DelayedAudioKeepsAChannelMixedUntilItHasLeft)
{
    LatencyReportingHost host;
    host.latencies = {{"padPlugin", 10}};
    MixerRig rig (2, &host);
    setChain (rig.state->pads[0], {pluginSlot ("padPlugin", 0)});
    rig.publish (true);

    // Pad 16 has no plug-in and is held back by 10 samples. The impulse at sample 62 is due at 72,
    // past the end of this block of 64, so the block is silent.
    rig.render ([] (EngineMixer& mixer) { impulseIntoPad (mixer, 16, blockSize - 2, 0.5f); });
    EXPECT_EQ (rig.output.getMagnitude (0, blockSize), 0.0f);

    // Nothing marks the pad in this block, yet it must still be mixed, or the impulse due at
    // sample 8 (72 - 64) would be lost.
    rig.renderSilence();
    EXPECT_FLOAT_EQ (rig.out (0, 8), 0.5f);
    EXPECT_FLOAT_EQ (rig.output.getMagnitude (0, blockSize), 0.5f);
}

TEST (EngineMixer, ANewLatencyClearsTheDelayLinesOnceAndRequestsAFlush)
{
    LatencyReportingHost host;
    host.latencies = {{"padPlugin", 10}};
    MixerRig rig (2, &host);
    setChain (rig.state->pads[0], {pluginSlot ("padPlugin", 0)});
    rig.publish (true);

    bool flush = false;
    const auto renderTakingFlush = [&rig, &flush] (bool withImpulse)
    {
        rig.render (
            [&flush, withImpulse] (EngineMixer& mixer)
            {
                // Taken on each block, so the flag always tells about the block just rendered and
                // not about an earlier one.
                flush = mixer.takeLatencyFlushRequest();

                if (withImpulse)
                    impulseIntoPad (mixer, 16, blockSize - 2, 0.5f);
            });
    };

    renderTakingFlush (false);
    EXPECT_TRUE (flush) << "first adoption: compensation went from 0 to 10";
    // Leaves an impulse waiting in the delay line of pad 16. With the latency still at 10 it would
    // sound at sample 8 of the next block.
    renderTakingFlush (true);
    EXPECT_FALSE (flush) << "unchanged latency";

    // No publication follows, so the change can reach the mixer only through the host during a
    // block. The lines are cleared because audio stored for a delay of 10 no longer fits a delay
    // of 20.
    host.setLatency ("padPlugin", 20);
    renderTakingFlush (false);
    EXPECT_TRUE (flush);
    EXPECT_EQ (rig.mixer->getPluginCompensationSamples(), 20);
    EXPECT_EQ (rig.output.getMagnitude (0, blockSize), 0.0f) << "the pending impulse was cleared";

    renderTakingFlush (false);
    EXPECT_FALSE (flush);
}

TEST (EngineMixer, PublicationBeforeTheDeviceIsPreparedAtDeviceStart)
{
    LatencyReportingHost host;
    auto mixer = std::make_unique<EngineMixer>();
    mixer->setExternalPluginProcessor (&host);
    auto state = std::make_unique<EngineMixState>();
    host.latencies = {{"p", 32}};
    setChain (state->sendB, {pluginSlot ("p", 0)});

    // Asks for plug-in preparation while there is no device yet. The host must not be called now;
    // the request is met when the device is prepared.
    mixer->publishMixState (*state, true);
    EXPECT_TRUE (host.prepared.empty());
    EXPECT_EQ (mixer->getPluginCompensationSamples(), 0);

    mixer->prepare (sampleRate, blockSize, 2);
    ASSERT_EQ (host.prepared.size(), 1u);
    EXPECT_EQ (host.prepared[0].insertId, "p");
    EXPECT_EQ (host.prepared[0].runtimeIndex, 0);
    EXPECT_EQ (mixer->getPluginCompensationSamples(), 32);

    // A publication on a prepared device prepares plug-ins only when asked.
    mixer->publishMixState (*state, false);
    EXPECT_EQ (host.prepared.size(), 1u);
    mixer->publishMixState (*state, true);
    ASSERT_EQ (host.prepared.size(), 2u);
    EXPECT_EQ (host.prepared[1].runtimeIndex, 0) << "the runtime of the slot it was written into";
}

TEST (EngineMixer, AMixerOfOnePublishedStatePreparesOnlyItsInsertsUnitsAndSoundsAsALiveOne)
{
    // A pad delay at unit 7, a group reverb at 3, a master compressor at 12; a plug-in at 9.
    auto state = std::make_unique<EngineMixState>();
    state->pads[0].groupIndex = 0;
    setChain (state->pads[0], {internalSlot ("echo", InsertEffectType::delay, 7, 0.3f)});
    setChain (state->groups[0], {internalSlot ("room", InsertEffectType::reverb, 3, 0.6f)});
    setChain (state->master, {pluginSlot ("p", 9), internalSlot ("glue", InsertEffectType::comp, 12, 0.5f)});

    // Pairs a construction mode with the unit numbers expected to be prepared under it.
    struct UnitsCase
    {
        EngineMixer::InsertUnits units;
        std::vector<int> prepared;
    };

    std::vector<int> all (InsertChainRuntime::unitCount);
    std::iota (all.begin(), all.end(), 0);
    // Unit 9 is missing from the short list because that slot is a plug-in, run by the host and
    // not by a built-in unit. The numbers are ascending since they are collected by scanning the
    // units in order.
    const UnitsCase cases[] = {{EngineMixer::InsertUnits::all, all},
                               {EngineMixer::InsertUnits::ofPublishedState, {3, 7, 12}}};
    std::vector<std::vector<float>> outputs;

    for (const auto& c : cases)
    {
        LatencyReportingHost host;
        auto mixer = std::make_unique<EngineMixer> (c.units);
        mixer->setExternalPluginProcessor (&host);
        // Published before the device is prepared, so the mixer already knows which inserts the
        // state uses when it prepares units.
        mixer->publishMixState (*state, true);
        mixer->prepare (sampleRate, blockSize, 2);

        juce::AudioBuffer<float> output (2, blockSize);
        std::vector<int> prepared;
        std::vector<float> heard;

        // Input arrives in the first four blocks, at samples 0, 7, 14 and 21. The other 36 blocks
        // compare what the effects go on producing after it stops.
        for (int block = 0; block < 40; ++block)
        {
            output.clear();
            // A fixed array takes the flags inside the guarded scope; the growing vectors are
            // filled after that scope has ended, because growing them may allocate.
            std::array<bool, InsertChainRuntime::unitCount> unitPrepared{};

            {
                qo::test::ScopedRealtimeThread rendering;
                ASSERT_NE (mixer->acquireMixState(), nullptr);
                mixer->beginBlock();

                if (block < 4)
                    impulseIntoPad (*mixer, 0, block * 7, 0.8f);

                auto& peaks = mixer->getBlockPeaks();
                mixer->processPadChannels (0, blockSize, peaks);
                mixer->processAudioTrackChannels (blockSize, peaks);
                mixer->processBusesAndMaster (output, blockSize, peaks);

                for (int unit = 0; unit < InsertChainRuntime::unitCount; ++unit)
                    unitPrepared[static_cast<std::size_t> (unit)] =
                        mixer->getCurrentRuntime()->getUnit (unit)->isPrepared();

                mixer->endBlock();
            }

            // Checked for the first block alone, otherwise each unit would be listed 40 times.
            for (int unit = 0; block == 0 && unit < InsertChainRuntime::unitCount; ++unit)
                if (unitPrepared[static_cast<std::size_t> (unit)])
                    prepared.push_back (unit);

            for (int channel = 0; channel < 2; ++channel)
                heard.insert (heard.end(), output.getReadPointer (channel),
                              output.getReadPointer (channel) + blockSize);
        }

        EXPECT_EQ (prepared, c.prepared);
        EXPECT_EQ (host.processCalls, 40) << "the plug-in insert runs either way";
        outputs.push_back (heard);
    }

    ASSERT_EQ (outputs.size(), 2u);
    // Makes sure something was heard, since two silent renders would also compare as equal.
    EXPECT_GT (*std::max_element (outputs[0].begin(), outputs[0].end()), 0.01f);
    EXPECT_TRUE (outputs[0] == outputs[1]) << "the same samples, bit for bit";
}

TEST (EngineMixer, OnlyAParameterChangeKeepsTheEffectStateAnotherTypeResetsIt)
{
    MixerRig rig;
    setChain (rig.state->groups[2], {internalSlot ("comp", InsertEffectType::comp, 0, 0.2f)});
    rig.publish();

    std::uint32_t resets = 0;
    float parameter = 0.0f;
    const auto render = [&]
    {
        rig.render (
            [&] (EngineMixer& mixer)
            {
                resets = mixer.getCurrentRuntime()->getUnitResetCount (0);
                parameter = mixer.getCurrentRuntime()->getUnitParameters (0)[0];
            });
    };

    render();
    // Adopting the first state may already count as a reset, so later counts are compared with
    // this one and not with zero.
    const auto initialResets = resets;

    rig.state->groups[2].insertChain.slots[0].parameters[0] = 0.9f;
    rig.publish();
    render();
    EXPECT_EQ (resets, initialResets);
    EXPECT_FLOAT_EQ (parameter, 0.9f);

    // The id and identity key stay the same, so the single additional reset is due to the change
    // of type.
    rig.state->groups[2].insertChain.slots[0].effectType = InsertEffectType::limit;
    rig.publish();
    render();
    EXPECT_EQ (resets, initialResets + 1);
}

TEST (EngineMixer, LiveInputFlagFollowsRoutedPadsAndEnabledTracks)
{
    struct LiveCase
    {
        const char* what;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        void (*apply) (EngineMixState&);
        bool expected;
    };

    const LiveCase cases[] = {
        {"nothing routed", [] (EngineMixState&) {}, false},
        {"pad with an audio return", [] (EngineMixState& s) { s.pads[5].audioInputFirstChannel = 2; }, true},
        {"enabled track input",
         [] (EngineMixState& s)
         {
             s.audioTrackCount = 1;
             s.audioTracks[0] = {};
             s.audioTracks[0].trackId = 1;
             s.audioTracks[0].inputEnabled = 1;
             s.audioTracks[0].inputFirstChannel = 0;
         },
         true},
        {"track input not enabled",
         [] (EngineMixState& s)
         {
             s.audioTrackCount = 1;
             s.audioTracks[0].trackId = 1;
             s.audioTracks[0].inputFirstChannel = 0;
         },
         false},
        {"track beyond the count",
         [] (EngineMixState& s)
         {
             s.audioTracks[0].trackId = 1;
             s.audioTracks[0].inputEnabled = 1;
             s.audioTracks[0].inputFirstChannel = 0;
         },
         false},
        {"track without id",
         [] (EngineMixState& s)
         {
             s.audioTrackCount = 1;
             s.audioTracks[0].inputEnabled = 1;
             s.audioTracks[0].inputFirstChannel = 0;
         },
         false},
    };

    // One mixer serves all cases, so a flag left over from a true case would fail the false one
    // after it. It is never prepared: the flag is valid as soon as a state is published.
    auto mixer = std::make_unique<EngineMixer>();

    for (const auto& liveCase : cases)
    {
        auto state = std::make_unique<EngineMixState>();
        liveCase.apply (*state);
        mixer->publishMixState (*state, false);
        EXPECT_EQ (mixer->hasLiveInput(), liveCase.expected) << liveCase.what;
    }
}

TEST (EngineMixer, ReleaseFreesEverythingAndTellsTheHost)
{
    LatencyReportingHost host;
    host.latencies = {{"p", 12}};
    MixerRig rig (2, &host);
    setChain (rig.state->master, {pluginSlot ("p", 0)});
    rig.publish (true);
    rig.render ([] (EngineMixer& mixer) { feedPad (mixer, 0, 0.5f); });
    ASSERT_GT (rig.meters().pads[0].left, 0.0f);

    rig.mixer->release();

    EXPECT_EQ (host.releaseAllCalls, 1);
    EXPECT_FALSE (rig.mixer->isPrepared());
    EXPECT_EQ (rig.mixer->getPluginCompensationSamples(), 0);
    EXPECT_EQ (rig.meters().pads[0].left, 0.0f);

    {
        // Fetching a pad buffer has to work after a release too; it returns an empty buffer with
        // no channels.
        qo::test::ScopedRealtimeThread rendering;
        EXPECT_EQ (rig.mixer->getPadBuffer (0).getNumChannels(), 0);
    }

    // A block without a device mixes nothing and does not crash.
    rig.renderSilence();
    EXPECT_EQ (rig.output.getMagnitude (0, blockSize), 0.0f);

    // Nothing is published again. The mixer must still hold the last state, so both the audio and
    // the compensation of 12 come back with the device.
    rig.mixer->prepare (sampleRate, blockSize, 2);
    rig.render ([] (EngineMixer& mixer) { feedPad (mixer, 0, 0.5f); });
    // The compensation total is 12, yet sample 1 already carries audio: a latency on the master is
    // shared by all paths, so none needs to be delayed against another.
    EXPECT_FLOAT_EQ (rig.out (1, 1), 0.5f);
    EXPECT_EQ (rig.mixer->getPluginCompensationSamples(), 12);
}

TEST (EngineMixer, ReleaseHandsEveryDelayLinesMemoryToTheStorageReleaseAndPlaysAgainAfterPrepare)
{
    LatencyReportingHost host;
    host.latencies = {{"p", 12}};
    MixerRig rig (2, &host);
    std::vector<std::vector<juce::AudioBuffer<float>>> handed;
    // The callback takes ownership by moving the buffers out. The vector it writes to is captured
    // by reference and must live as long as the mixer may release.
    rig.mixer->setStorageRelease ([&handed] (std::vector<juce::AudioBuffer<float>>&& storage)
                                  { handed.push_back (std::move (storage)); });
    setChain (rig.state->master, {pluginSlot ("p", 0)});
    rig.publish (true);
    rig.render ([] (EngineMixer& mixer) { feedPad (mixer, 0, 0.5f); });

    rig.mixer->release();

    // One hand-over of every line's memory, whole: nothing of it was freed in the release.
    ASSERT_EQ (handed.size(), 1u);
    // One line per pad and per group, two per track since a track is delayed both before and after
    // its fader, and two more.
    constexpr auto lines =
        static_cast<std::size_t> (EngineMixer::padCount + EngineMixer::groupCount + 2 * EngineMixer::trackCount + 2);
    ASSERT_EQ (handed[0].size(), lines);

    for (const auto& storage : handed[0])
    {
        EXPECT_EQ (storage.getNumChannels(), 2);
        // The size is that of the longest supported delay, not of the 12 samples in use, so a
        // latency can change later without new memory.
        EXPECT_EQ (storage.getNumSamples(), LatencyDelayLine::maxDelaySamples + blockSize + 1);
    }

    EXPECT_FALSE (rig.mixer->isPrepared());

    // The lines kept nothing: a second release has nothing left to hand over.
    rig.mixer->release();
    // The count stays at 1, so a release with nothing to give does not call the callback with an
    // empty list.
    EXPECT_EQ (handed.size(), 1u);

    rig.mixer->prepare (sampleRate, blockSize, 2);
    rig.render ([] (EngineMixer& mixer) { feedPad (mixer, 0, 0.5f); });
    EXPECT_FLOAT_EQ (rig.out (1, 1), 0.5f);
    EXPECT_EQ (rig.mixer->getPluginCompensationSamples(), 12);
}

TEST (EngineMixer, PadSegmentsMixLikeOneBlock)
{
    MixerRig rig;
    rig.state->pads[0].pan = 0.5f;
    rig.publish();

    rig.output.clear();
    {
        qo::test::ScopedRealtimeThread rendering;
        auto& mixer = *rig.mixer;
        mixer.acquireMixState();
        mixer.beginBlock();
        auto& peaks = mixer.getBlockPeaks();
        fill (mixer.getPadBuffer (0), 0.5f, blockSize);
        mixer.markPadReceivedAudio (0);
        mixer.processPadChannels (0, 20, peaks);
        mixer.processPadChannels (20, blockSize - 20, peaks);
        // Asks for 64 samples from position 40, which would end at 104 in a block of 64. It must
        // add nothing: mixing samples 40 to 63 again would double them to 0.5 and 1.0.
        mixer.processPadChannels (40, blockSize, peaks);
        mixer.processAudioTrackChannels (blockSize, peaks);
        mixer.processBusesAndMaster (rig.output, blockSize, peaks);
        mixer.publishBlockPeaks();
        mixer.endBlock();
    }

    for (int i = 0; i < blockSize; ++i)
    {
        EXPECT_FLOAT_EQ (rig.out (0, i), 0.25f) << i;
        EXPECT_FLOAT_EQ (rig.out (1, i), 0.5f) << i;
    }
}

TEST (EngineMixer, SilentMetersReplaceTheLastBlocksPeaks)
{
    MixerRig rig;
    rig.publish();
    rig.render ([] (EngineMixer& mixer) { feedPad (mixer, 0, 0.5f); });
    ASSERT_GT (rig.meters().master.left, 0.0f);

    {
        qo::test::ScopedRealtimeThread rendering;
        // Replaces the readings without running a block, so meters fall to zero even when nothing
        // is being rendered.
        rig.mixer->publishSilentMeters();
    }

    const auto meters = rig.meters();
    EXPECT_EQ (meters.pads[0].left, 0.0f);
    EXPECT_EQ (meters.groups[0].right, 0.0f);
    EXPECT_EQ (meters.master.left, 0.0f);
}

// An insert counts only if its channel takes part in the mix. For a track that means a non-zero id
// and a slot within the count, and the last two rows each drop one of these conditions.
TEST (EngineMixer, HasAnyInsertSeesOnlyChannelsThatAreMixed)
{
    struct InsertCase
    {
        const char* what;
        void (*apply) (EngineMixState&);
        bool expected;
    };

    const InsertCase cases[] = {
        {"no inserts", [] (EngineMixState&) {}, false},
        {"send B", [] (EngineMixState& s) { setChain (s.sendB, {anInsert()}); }, true},
        {"master", [] (EngineMixState& s) { setChain (s.master, {anInsert()}); }, true},
        {"group", [] (EngineMixState& s) { setChain (s.groups[7], {anInsert()}); }, true},
        {"pad", [] (EngineMixState& s) { setChain (s.pads[127], {anInsert()}); }, true},
        {"track",
         [] (EngineMixState& s)
         {
             s.audioTrackCount = 1;
             s.audioTracks[0].trackId = 2;
             setChain (s.audioTracks[0], {anInsert()});
         },
         true},
        {"track without id",
         [] (EngineMixState& s)
         {
             s.audioTrackCount = 1;
             setChain (s.audioTracks[0], {anInsert()});
         },
         false},
        {"track beyond the count",
         [] (EngineMixState& s)
         {
             s.audioTracks[0].trackId = 2;
             setChain (s.audioTracks[0], {anInsert()});
         },
         false},
    };

    for (const auto& insertCase : cases)
    {
        MixerRig rig;
        insertCase.apply (*rig.state);
        rig.publish();

        // Starts as the opposite of the expected answer, so a callback that never ran would fail
        // the case.
        bool anyInsert = ! insertCase.expected;
        rig.render ([&anyInsert] (EngineMixer& mixer) { anyInsert = mixer.hasAnyInsert(); });
        EXPECT_EQ (anyInsert, insertCase.expected) << insertCase.what;
    }
}
