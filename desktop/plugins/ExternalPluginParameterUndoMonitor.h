#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

/*
    Watches one hosted plug-in's parameters for the changes its own editor
    makes, so that they become undo steps. The plug-in reports from any
    thread (its audio thread included): a report only stores the value and
    gesture flags of its parameter in atomics and counts itself, taking no
    lock. The host's timer polls on the message thread (under the slot's
    lock) and receives a change once it has settled: at the end of its
    gesture, or after four polls in a row without a new report.

    While `suspended` is true (the host applying an undo value) reports are
    ignored.
*/
namespace qo::desktop
{

/** One settled change of a plug-in parameter. */
struct ParameterChange
{
    std::string effectId;
    juce::String parameterId;
    int parameterIndex = -1;
    juce::String parameterName;
    juce::String pluginName;
    float oldValue = 0.0f;
    float newValue = 0.0f;
};

/** The parameter's name (80 characters at most, trimmed, upper case), else "PARAMETER " + (index + 1). */
juce::String parameterDisplayName (juce::AudioProcessorParameter& parameter, int index);
/** A hosted parameter's ID, else empty. */
juce::String parameterIdOf (juce::AudioProcessorParameter& parameter);

class ExternalPluginParameterUndoMonitor final : public juce::AudioProcessorListener
{
public:
    static constexpr int quietPollsToCommit = 4;
    static constexpr float sameValueTolerance = 0.000001f;

    struct ParameterState
    {
        std::atomic<float> latestValue{0.0f};
        std::atomic<std::int32_t> changeCounter{0};
        std::atomic<bool> gestureActive{false};
        std::atomic<bool> gestureEnded{false};
        std::int32_t lastSeenCounter = 0;
        float committedValue = 0.0f;
        float startValue = 0.0f;
        std::int32_t stableTicks = 0;
        bool pending = false;
    };

    ExternalPluginParameterUndoMonitor (std::string effectId, juce::AudioProcessor& processor,
                                        const std::atomic<bool>* suspended);
    ~ExternalPluginParameterUndoMonitor() override;

    /** Message thread, the slot's lock held: appends the changes that settled since the last poll. */
    void pollParameterChanges (std::vector<ParameterChange>& output);
    /** After the host applied a value itself: the parameter rests at it, with nothing pending. */
    void resetParameter (int index, float value);

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override;
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

private:
    ParameterState* stateFor (int index) noexcept;

    std::string effectId;
    juce::AudioProcessor& processor;
    const std::atomic<bool>* suspended;
    std::vector<std::unique_ptr<ParameterState>> parameters;
    bool attached = false;
};

} // namespace qo::desktop
