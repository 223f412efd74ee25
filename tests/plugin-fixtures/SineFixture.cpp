/*
 * Builds a small instrument plug-in that turns MIDI notes into a sine wave with an exactly
 * predictable pitch and level. There is a single set of phase, level and note, so a new note-on
 * takes over from the one sounding. processBlock walks the MIDI events in order and renders the
 * stretch before each event with the old values, then applies the event, which makes notes start
 * and stop on their exact sample.
 */
#include "FixtureMode.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>

/*
    The sine fixture: an instrument with no inputs and a stereo output that
    plays one sine voice per held note at the note's pitch, at a level of
    velocity / 127 x 0.5. Silent until a note-on arrives.
*/
namespace qo::fixtures
{

class SineFixtureProcessor final : public juce::AudioProcessor
{
public:
    SineFixtureProcessor()
        : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    {
    }

    const juce::String getName() const override { return "QoSineFixture"; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    double getTailLengthSeconds() const override { return 0.0; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return "Default"; }
    void changeProgramName (int, const juce::String&) override {}

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override
    {
        const auto out = layouts.getMainOutputChannelSet();
        // An instrument layout: any enabled main input is refused, and the output may be mono or
        // stereo.
        return layouts.getMainInputChannelSet().isDisabled() && out.size() >= 1 && out.size() <= 2;
    }

    void prepareToPlay (double sampleRate, int) override
    {
        rate = sampleRate;
        level = 0.0;
    }

    void releaseResources() override {}

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
    {
        // render() writes nothing while the level is 0, so the buffer must already be silent.
        buffer.clear();
        int position = 0;

        for (const auto metadata : midi)
        {
            // With 256 samples, a note-on at 0 and its note-off at 100, the calls cover 0 to 0, 0
            // to 100, and after the loop 100 to 256, the last one silent.
            render (buffer, position, metadata.samplePosition);
            position = juce::jmax (position, metadata.samplePosition);
            const auto message = metadata.getMessage();

            if (message.isNoteOn())
            {
                note = message.getNoteNumber();
                level = message.getFloatVelocity() * 0.5;
                phase = 0.0;
            }
            else if (message.isNoteOff() && message.getNoteNumber() == note)
            {
                level = 0.0;
            }
        }

        render (buffer, position, buffer.getNumSamples());
    }

    bool hasEditor() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }

    void getStateInformation (juce::MemoryBlock& destination) override { destination.reset(); }
    void setStateInformation (const void*, int) override {}

private:
    void render (juce::AudioBuffer<float>& buffer, int start, int end)
    {
        if (level <= 0.0 || rate <= 0.0)
            return;

        // The phase advance per sample in radians: note 69 is 440 Hz, which at 44100 Hz gives
        // about 0.0627. The phase member carries over to the next call, so the wave runs on
        // without a jump across events and blocks.
        const auto step = juce::MathConstants<double>::twoPi * juce::MidiMessage::getMidiNoteInHertz (note) / rate;

        for (int i = juce::jmax (start, 0); i < juce::jmin (end, buffer.getNumSamples()); ++i)
        {
            const auto value = (float)(level * std::sin (phase));
            phase += step;

            for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
                buffer.setSample (channel, i, value);
        }
    }

    double rate = 44100.0;
    double phase = 0.0;
    double level = 0.0;
    int note = 60;
};

} // namespace qo::fixtures

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    qo::fixtures::applyCreationFault();
    return new qo::fixtures::SineFixtureProcessor();
}
