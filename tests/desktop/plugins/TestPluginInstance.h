#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

/*
    In-process plug-in instances for the host's tests, made through the host's
    instance factory seam (no child could load them, so the tests answer the
    probe themselves). Unlike a real VST3 plug-in behind JUCE's wrapper, they
    neither lock nor allocate while processing, so the host's rendering path
    can run under the real-time allocation guard with them, failures
    included: their processing failure throws an exception whose text needs
    no allocation.

    The kind comes from the description's name:

        "Test Gain"            in = out (1..8, stereo first), multiplies by its gain; a
                               4-byte float state is its gain; reports `latency`
        "Test Throwing"        as Test Gain, but processBlock throws
        "Test Restore Throws"  as Test Gain, but setStateInformation throws
        "Test Synth"           no inputs, 2 outputs: `velocity / 127` on every sample while
                               a note is held; records the notes it received
        "Test Synth 2 In"      the synth with 2 inputs it cannot drop
        "Test Synth 4 In"      the synth with 4 inputs it cannot drop
        "Test Editor ..."      as Test Gain, with an editor (see createEditor)
        "Test Editor Refuses Parent"  an editor that throws once it is put into a window,
                               which no guard around createEditor sees
        "Test Params"          as Test Gain, with two parameters its own editor would move:
                               "gain" (Gain) and "preset" (Preset, 0..2)
        "Test Unnamed"         as Test Gain, with one parameter of no name

    Every instance reports to one `TestPluginLedger` (message thread, except
    the processing records).
*/
namespace qo::desktop::test
{

struct StaticPluginFailure final : std::exception
{
    const char* what() const noexcept override { return "test plug-in failed"; }
};

/** What the instances did; shared by all instances of one test. */
struct TestPluginLedger
{
    struct ReceivedNote
    {
        int note = 0;
        int velocity = 0;
        bool on = false;
    };

    /** "create <name>", "destroy <name>", "prepare <name> <rate> <block> <ins>/<outs>". */
    std::vector<std::string> events;
    /** The instance made last, while it lives. */
    juce::AudioPluginInstance* latest = nullptr;
    /** Every living instance. */
    std::vector<juce::AudioPluginInstance*> live;

    /** The living instance of that kind made last; null when none. */
    juce::AudioPluginInstance* findLive (const juce::String& kind) const
    {
        for (auto it = live.rbegin(); it != live.rend(); ++it)
            if ((*it)->getName() == kind)
                return *it;

        return nullptr;
    }
    /** The latency every instance reports from its next preparation on. */
    std::atomic<int> latency{0};
    std::atomic<int> processCalls{0};
    /** Frames of every processing call added up: how far the plug-ins' time has run. */
    std::atomic<int> framesRendered{0};
    std::array<ReceivedNote, 64> notes{};
    std::atomic<int> noteCount{0};

    int countEvents (const std::string& start) const
    {
        int count = 0;

        for (const auto& event : events)
            count += event.rfind (start, 0) == 0 ? 1 : 0;

        return count;
    }
};

class TestPluginInstance final : public juce::AudioPluginInstance
{
public:
    TestPluginInstance (const juce::PluginDescription& descriptionToUse, TestPluginLedger& ledgerToUse)
        : juce::AudioPluginInstance (busesFor (descriptionToUse.name))
        , description (descriptionToUse)
        , ledger (ledgerToUse)
        , kind (descriptionToUse.name)
    {
        if (kind == "Test Params")
        {
            addHostedParameter (
                std::make_unique<juce::AudioParameterFloat> (juce::ParameterID ("gain", 1), "Gain", 0.0f, 1.0f, 1.0f));
            addHostedParameter (
                std::make_unique<juce::AudioParameterInt> (juce::ParameterID ("preset", 1), "Preset", 0, 2, 0));
        }
        else if (kind == "Test Unnamed")
        {
            addHostedParameter (
                std::make_unique<juce::AudioParameterFloat> (juce::ParameterID ("x", 1), "", 0.0f, 1.0f, 0.0f));
        }

        ledger.events.push_back ("create " + kind.toStdString());
        ledger.latest = this;
        ledger.live.push_back (this);
    }

    ~TestPluginInstance() override
    {
        ledger.events.push_back ("destroy " + kind.toStdString());

        if (ledger.latest == this)
            ledger.latest = nullptr;

        ledger.live.erase (std::remove (ledger.live.begin(), ledger.live.end(), this), ledger.live.end());
    }

    bool isSynth() const { return kind.startsWith ("Test Synth"); }

    const juce::String getName() const override { return description.name; }
    void fillInPluginDescription (juce::PluginDescription& target) const override { target = description; }

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override
    {
        if (isSynth())
            return layouts == fixedLayout;

        const auto in = layouts.getMainInputChannelSet();
        return in == layouts.getMainOutputChannelSet() && in.size() >= 1 && in.size() <= 8;
    }

    void prepareToPlay (double rate, int block) override
    {
        setLatencySamples (ledger.latency.load());
        ledger.events.push_back ("prepare " + kind.toStdString() + " " + juce::String (rate, 1).toStdString() + " " +
                                 std::to_string (block) + " " + std::to_string (getTotalNumInputChannels()) + "/" +
                                 std::to_string (getTotalNumOutputChannels()));
    }

    void releaseResources() override {}

    using juce::AudioPluginInstance::processBlock;

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
    {
        ledger.processCalls.fetch_add (1);
        ledger.framesRendered.fetch_add (buffer.getNumSamples());

        if (kind == "Test Throwing")
            throw StaticPluginFailure();

        if (! isSynth())
        {
            buffer.applyGain (gain);
            return;
        }

        for (const auto metadata : midi)
        {
            const auto message = metadata.getMessage();

            if (message.isNoteOnOrOff())
            {
                if (const auto index = ledger.noteCount.load(); index < (int)ledger.notes.size())
                {
                    ledger.notes[(size_t)index] = {message.getNoteNumber(), message.getVelocity(), message.isNoteOn()};
                    ledger.noteCount.store (index + 1);
                }

                level = message.isNoteOn() ? (float)message.getVelocity() / 127.0f : 0.0f;
            }
        }

        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (channel), level, buffer.getNumSamples());
    }

    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return isSynth(); }
    bool producesMidi() const override { return false; }
    /** A 240 x 200 editor whose own code throws when it is given a parent component. */
    struct ParentRefusingEditor final : juce::GenericAudioProcessorEditor
    {
        explicit ParentRefusingEditor (juce::AudioProcessor& owner)
            : juce::GenericAudioProcessorEditor (owner)
        {
            setSize (240, 200);
        }

        void parentHierarchyChanged() override
        {
            if (getParentComponent() != nullptr)
                throw std::runtime_error ("test editor refused its window");
        }
    };

    // "Test Editor Throws": createEditor throws; "Test Editor 0x0": an editor of no size;
    // "Test Editor 240x200" and "Test Editor 640x400": an editor of that size; "Test Editor
    // Refuses Parent": see above; the others have none.
    juce::AudioProcessorEditor* createEditor() override
    {
        if (kind == "Test Editor Throws")
            throw std::runtime_error ("test editor refused");

        if (kind == "Test Editor Refuses Parent")
            return new ParentRefusingEditor (*this);

        if (kind == "Test Editor 0x0" || kind == "Test Editor 240x200" || kind == "Test Editor 640x400")
        {
            const auto size = kind.fromLastOccurrenceOf (" ", false, false);
            auto editor = std::make_unique<juce::GenericAudioProcessorEditor> (*this);
            editor->setResizeLimits (0, 0, 4096, 4096);
            editor->setSize (size.upToFirstOccurrenceOf ("x", false, false).getIntValue(),
                             size.fromFirstOccurrenceOf ("x", false, false).getIntValue());
            return editor.release();
        }

        return nullptr;
    }
    bool hasEditor() const override { return kind.startsWith ("Test Editor"); }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destination) override
    {
        destination.replaceAll (&gain, sizeof (gain));
    }

    void setStateInformation (const void* data, int size) override
    {
        if (kind == "Test Restore Throws")
            throw std::runtime_error ("restore refused");

        if (size == (int)sizeof (gain))
            std::memcpy (&gain, data, sizeof (gain));
    }

    float gain = 1.0f;

private:
    static BusesProperties busesFor (const juce::String& name)
    {
        const auto stereo = juce::AudioChannelSet::stereo();

        if (name == "Test Synth")
            return BusesProperties().withOutput ("Output", stereo, true);

        if (name == "Test Synth 2 In")
            return BusesProperties().withInput ("Input", stereo, true).withOutput ("Output", stereo, true);

        if (name == "Test Synth 4 In")
            return BusesProperties()
                .withInput ("Input", juce::AudioChannelSet::discreteChannels (4), true)
                .withOutput ("Output", stereo, true);

        return BusesProperties().withInput ("Input", stereo, true).withOutput ("Output", stereo, true);
    }

    juce::PluginDescription description;
    TestPluginLedger& ledger;
    juce::String kind;
    BusesLayout fixedLayout = getBusesLayout();
    float level = 0.0f;
};

} // namespace qo::desktop::test
