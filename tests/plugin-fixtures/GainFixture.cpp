/*
 * Builds a small effect plug-in whose parameters, latency, state and faults a host can be tested
 * against. The host creates it through createPluginFilter, which runs the creation faults before
 * the processor exists; the remaining modes are looked up where they apply, in the constructor,
 * the layout check, processBlock and createEditor. A changed latency parameter is reported to the
 * host at once, while a changed preset is handed to the message thread, which then sets gain and
 * latency. That second step comes back through the same listener, so the new latency gets reported
 * as well.
 */
#include "FixtureMode.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <stdexcept>

/*
    The gain fixture: an effect with as many outputs as inputs (1 to 8
    channels, stereo by default) that multiplies its signal by "gain". It
    reports the "latency" parameter as its latency in samples, and its
    "preset" parameter moves gain and latency together in one gesture of
    each (as a plug-in's own preset menu does). Its state is three floats:
    gain, latency, preset. Its editor is one rotary knob for the gain.
*/
namespace qo::fixtures
{

namespace
{
    struct PresetValues
    {
        float gain;
        int latency;
    };

    // Preset 0 ("Custom") leaves the other two alone.
    constexpr PresetValues presetValues[] = {{1.0f, 0}, {0.5f, 64}, {0.25f, 128}};
} // namespace

class GainFixtureProcessor final : public juce::AudioProcessor,
                                   private juce::AudioProcessorParameter::Listener,
                                   private juce::AsyncUpdater
{
public:
    // addParameter hands ownership to the AudioProcessor base, so the raw pointers stay valid as
    // long as the processor and must not be deleted here. It also gives each parameter the index
    // that parameterValueChanged compares, which is why the listeners are added afterwards.
    GainFixtureProcessor()
        : juce::AudioProcessor (busesFor (currentFixtureMode()))
    {
        const auto startGain = currentFixtureMode() == FixtureMode::halfGain ? 0.5f : 1.0f;
        gain = new juce::AudioParameterFloat (juce::ParameterID ("gain", 1), "Gain", 0.0f, 1.0f, startGain);
        latency = new juce::AudioParameterInt (juce::ParameterID ("latency", 1), "Latency", 0, 4096, 0);
        preset = new juce::AudioParameterChoice (juce::ParameterID ("preset", 1), "Preset",
                                                 juce::StringArray{"Custom", "Half", "Quarter"}, 0);
        addParameter (gain);
        addParameter (latency);
        addParameter (preset);
        latency->addListener (this);
        preset->addListener (this);
    }

    ~GainFixtureProcessor() override
    {
        // A queued update would otherwise call handleAsyncUpdate on a destroyed object. The
        // parameters belong to the AudioProcessor base and outlive this body, so the listeners can
        // still be removed from them.
        cancelPendingUpdate();
        latency->removeListener (this);
        preset->removeListener (this);
    }

    const juce::String getName() const override { return "QoGainFixture"; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    double getTailLengthSeconds() const override { return 0.0; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return "Default"; }
    void changeProgramName (int, const juce::String&) override {}

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override
    {
        const auto in = layouts.getMainInputChannelSet();
        const auto out = layouts.getMainOutputChannelSet();

        // A disabled set has no channels, so a layout without a main input or output is refused
        // along with unequal ones. Mono in with stereo out fails here too.
        if (in != out || in.isDisabled())
            return false;

        if (currentFixtureMode() == FixtureMode::monoOnly)
            return in == juce::AudioChannelSet::mono();

        return in.size() >= 1 && in.size() <= 8;
    }

    void prepareToPlay (double, int) override { setLatencySamples (latency->get()); }
    void releaseResources() override {}

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        if (currentFixtureMode() == FixtureMode::abortInProcess)
            std::abort();

        buffer.applyGain (gain->get());
    }

    bool hasEditor() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override;

    void getStateInformation (juce::MemoryBlock& destination) override
    {
        const float values[] = {gain->get(), (float)latency->get(), (float)preset->getIndex()};
        destination.replaceAll (values, sizeof (values));
    }

    void setStateInformation (const void* data, int size) override
    {
        if (data == nullptr || size < (int)sizeof (float))
            return;

        // The array starts with the current values and the copy is cut to the bytes given, so a
        // short state changes just its leading values. With 4 bytes the gain is replaced and
        // latency and preset stay; bytes past the twelfth are ignored.
        float values[3] = {gain->get(), (float)latency->get(), (float)preset->getIndex()};
        std::memcpy (values, data, (size_t)juce::jmin (size, (int)sizeof (values)));
        *gain = values[0];
        *latency = (int)values[1];
        *preset = (int)values[2];
        setLatencySamples (latency->get());
    }

    juce::AudioParameterFloat* gain = nullptr;
    juce::AudioParameterInt* latency = nullptr;
    juce::AudioParameterChoice* preset = nullptr;

private:
    // Static because it runs while the base class is being constructed, before any member of this
    // class exists.
    static BusesProperties busesFor (FixtureMode mode)
    {
        const auto set =
            mode == FixtureMode::monoOnly ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        return BusesProperties().withInput ("Input", set, true).withOutput ("Output", set, true);
    }

    // Any thread: the host may set a parameter from its audio thread.
    void parameterValueChanged (int parameterIndex, float) override
    {
        if (parameterIndex == latency->getParameterIndex())
            setLatencySamples (latency->get());
        else if (parameterIndex == preset->getParameterIndex())
            triggerAsyncUpdate();
    }

    void parameterGestureChanged (int, bool) override {}

    // Message thread: the preset moves the other two in one gesture each, as the
    // plug-in's own editor would.
    void handleAsyncUpdate() override
    {
        // AsyncUpdater merges several triggers into one call, so the index is read now and the
        // latest choice wins.
        const auto index = preset->getIndex();

        if (index <= 0 || index >= (int)std::size (presetValues))
            return;

        const auto values = presetValues[index];
        gain->beginChangeGesture();
        latency->beginChangeGesture();
        gain->setValueNotifyingHost (gain->convertTo0to1 (values.gain));
        // The host is notified in the normalised 0 to 1 range, so real values are converted first.
        // Preset 1 has a latency of 64, which over the range 0 to 4096 becomes 0.015625. The
        // notification reaches parameterValueChanged, which reports the 64 samples.
        latency->setValueNotifyingHost (latency->convertTo0to1 ((float)values.latency));
        gain->endChangeGesture();
        latency->endChangeGesture();
    }
};

class GainFixtureEditor final : public juce::AudioProcessorEditor
{
public:
    explicit GainFixtureEditor (GainFixtureProcessor& processor)
        : juce::AudioProcessorEditor (processor)
        , attachment (*processor.gain, knob)
    {
        knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        knob.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        addAndMakeVisible (knob);
        // Setting the size calls resized(), which places the knob: 240 by 200 reduced by 20 on
        // each side leaves 200 by 160.
        setSize (240, 200);
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::darkgrey); }
    void resized() override { knob.setBounds (getLocalBounds().reduced (20)); }

private:
    juce::Slider knob;
    // Declared after the knob because it is constructed with it, and so that it is destroyed first
    // and lets go of a slider that still exists.
    juce::SliderParameterAttachment attachment;
};

// Defined down here because it needs the complete editor class, which itself needs the complete
// processor. The caller owns the returned editor.
juce::AudioProcessorEditor* GainFixtureProcessor::createEditor()
{
    if (currentFixtureMode() == FixtureMode::throwInEditor)
        throw std::runtime_error ("fixture editor refused");

    return new GainFixtureEditor (*this);
}

} // namespace qo::fixtures

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    qo::fixtures::applyCreationFault();
    return new qo::fixtures::GainFixtureProcessor();
}
