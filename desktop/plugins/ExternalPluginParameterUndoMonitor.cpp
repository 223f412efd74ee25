/*
 * Turns a plug-in's parameter reports into single old-to-new changes. The listener callbacks write
 * only a parameter's atomics and raise its counter; pollParameterChanges compares that counter
 * with the one it saw last, opens a pending change on a difference and closes it once the
 * parameter has settled. The value committed at one close is the old value of the next change,
 * beginning with the values read in the constructor. A value the host applies itself must
 * therefore go through resetParameter, or the next change would start from an outdated one.
 */
#include "desktop/plugins/ExternalPluginParameterUndoMonitor.h"
#include "desktop/plugins/PluginRuntimeLog.h"

#include "desktop/plugins/PluginEditorWindow.h"

#include <algorithm>
#include <cmath>

namespace qo::desktop
{

namespace
{
    float clamped (float value)
    {
        // std::clamp would hand a NaN straight back, since its comparisons are all false.
        // Infinities become 0 here too, not the nearer end of the range.
        return std::isfinite (value) ? std::clamp (value, 0.0f, 1.0f) : 0.0f;
    }
} // namespace

juce::String parameterDisplayName (juce::AudioProcessorParameter& parameter, int index)
{
    try
    {
        if (const auto name = parameter.getName (80).trim(); name.isNotEmpty())
            return name.toUpperCase();
    }
    catch (const std::exception& exception)
    {
        writePluginRuntimeLog ("parameter display name exception index=" + juce::String (index) +
                               exceptionMessagePart (&exception));
    }
    catch (...)
    {
        writePluginRuntimeLog ("parameter display name exception index=" + juce::String (index));
    }

    // Reached for a blank name and after an exception alike; index 0 gives "PARAMETER 1".
    return "PARAMETER " + juce::String (index + 1);
}

juce::String parameterIdOf (juce::AudioProcessorParameter& parameter)
{
    try
    {
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (&parameter))
            return hosted->getParameterID();
    }
    catch (const std::exception& exception)
    {
        writePluginRuntimeLog ("parameter id exception" + exceptionMessagePart (&exception));
    }
    catch (...)
    {
        writePluginRuntimeLog ("parameter id exception");
    }

    return {};
}

ExternalPluginParameterUndoMonitor::ExternalPluginParameterUndoMonitor (std::string id,
                                                                        juce::AudioProcessor& processorToWatch,
                                                                        const std::atomic<bool>* suspendedFlag)
    : effectId (std::move (id))
    , processor (processorToWatch)
    , suspended (suspendedFlag)
{
    const auto effect = juce::String (effectId);

    try
    {
        const auto& list = processor.getParameters();
        parameters.reserve (static_cast<std::size_t> (list.size()));

        for (auto* parameter : list)
        {
            // A null parameter gets a state as well, so that positions in this vector stay equal
            // to the indices the plug-in reports.
            auto state = std::make_unique<ParameterState>();
            float value = 0.0f;

            // Caught for each parameter: one that throws starts at 0 and the others are still
            // read.
            try
            {
                if (parameter != nullptr)
                    value = clamped (parameter->getValue());
            }
            catch (const std::exception& exception)
            {
                writePluginRuntimeLog ("parameter initial value exception effect=" + effect +
                                       exceptionMessagePart (&exception));
            }
            catch (...)
            {
                writePluginRuntimeLog ("parameter initial value exception effect=" + effect);
            }

            state->latestValue.store (value);
            state->committedValue = value;
            parameters.push_back (std::move (state));
        }

        // Registered last, because reports may come from other threads at once and the vector must
        // not grow under them.
        processor.addListener (this);
        attached = true;
    }
    catch (const std::exception& exception)
    {
        writePluginRuntimeLog ("parameter monitor init exception effect=" + effect + exceptionMessagePart (&exception));
        // With no states, stateFor finds nothing and the poll loop runs zero times, so the monitor
        // stays idle.
        parameters.clear();
    }
    catch (...)
    {
        writePluginRuntimeLog ("parameter monitor init exception effect=" + effect);
        parameters.clear();
    }
}

ExternalPluginParameterUndoMonitor::~ExternalPluginParameterUndoMonitor()
{
    const auto effect = juce::String (effectId);

    // The listener goes before the states it writes to, and no exception may leave a destructor,
    // as that would end the program.
    try
    {
        if (attached)
            processor.removeListener (this);
    }
    catch (const std::exception& exception)
    {
        writePluginRuntimeLog ("parameter monitor release exception effect=" + effect +
                               exceptionMessagePart (&exception));
    }
    catch (...)
    {
        writePluginRuntimeLog ("parameter monitor release exception effect=" + effect);
    }

    parameters.clear();
}

ExternalPluginParameterUndoMonitor::ParameterState* ExternalPluginParameterUndoMonitor::stateFor (int index) noexcept
{
    // A null flag means never suspended. The range check covers indices that had no parameter when
    // the monitor was built.
    if ((suspended != nullptr && suspended->load()) || index < 0 || index >= static_cast<int> (parameters.size()))
        return nullptr;

    return parameters[static_cast<std::size_t> (index)].get();
}

void ExternalPluginParameterUndoMonitor::audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value)
{
    if (auto* state = stateFor (index))
    {
        // The value is stored before the counter rises, so a poll that sees the new count also
        // sees this value or a later one.
        state->latestValue.store (clamped (value));
        state->changeCounter.fetch_add (1);
    }
}

void ExternalPluginParameterUndoMonitor::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index)
{
    if (auto* state = stateFor (index))
    {
        state->gestureActive.store (true);
        state->changeCounter.fetch_add (1);
    }
}

void ExternalPluginParameterUndoMonitor::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index)
{
    if (auto* state = stateFor (index))
    {
        // A poll that falls between these two stores finds the gesture neither active nor ended
        // and simply leaves the change for a later poll.
        state->gestureActive.store (false);
        state->gestureEnded.store (true);
        state->changeCounter.fetch_add (1);
    }
}

void ExternalPluginParameterUndoMonitor::pollParameterChanges (std::vector<ParameterChange>& output)
{
    const auto& list = processor.getParameters();
    // The plug-in's list may have changed length since construction; only positions present in
    // both are visited.
    const auto count = std::min (static_cast<int> (parameters.size()), list.size());

    for (int i = 0; i < count; ++i)
    {
        auto* parameter = list[i];

        if (parameter == nullptr)
            continue;

        auto& state = *parameters[static_cast<std::size_t> (i)];
        // Loaded before the value: a report arriving in between is counted at the next poll, and
        // if its value already went out with this one, the reopened change finds no difference and
        // is dropped.
        const auto counter = state.changeCounter.load();

        if (counter != state.lastSeenCounter)
        {
            if (! state.pending)
            {
                // Only the first report sets the start, so moves from 0.2 to 0.5 and on to 0.8
                // become one change from 0.2 to 0.8.
                state.pending = true;
                state.startValue = state.committedValue;
            }

            state.lastSeenCounter = counter;
            state.stableTicks = 0;
        }
        else if (state.pending && ! state.gestureActive.load())
        {
            // If poll 1 sees the last report, polls 2 to 5 count 1 to 4 and the change goes out at
            // poll 5. A held gesture stops the count.
            ++state.stableTicks;
        }

        if (! state.pending || state.gestureActive.load())
            continue;

        // The exchange stands first so that the end flag is used up whenever a change closes, and
        // cannot close the following one early.
        if (! state.gestureEnded.exchange (false) && state.stableTicks < quietPollsToCommit)
            continue;

        const auto newValue = state.latestValue.load();
        const auto oldValue = state.startValue;
        state.pending = false;
        state.stableTicks = 0;
        state.committedValue = newValue;

        // A parameter moved from 0.5 to 0.9 and back before settling leaves no undo step.
        if (std::abs (oldValue - newValue) <= sameValueTolerance)
            continue;

        try
        {
            ParameterChange change;
            change.effectId = effectId;
            change.parameterId = parameterIdOf (*parameter);
            change.parameterIndex = parameter->getParameterIndex();
            change.parameterName = parameterDisplayName (*parameter, i);
            change.pluginName = processorDisplayName (processor, "parameter-monitor");
            change.oldValue = oldValue;
            change.newValue = newValue;
            output.push_back (std::move (change));
        }
        catch (const std::exception& exception)
        {
            writePluginRuntimeLog ("parameter monitor poll exception effect=" + juce::String (effectId) +
                                   exceptionMessagePart (&exception));
            // Parameters further down keep their unseen counters, so the next poll picks them up;
            // changes already appended stay in the output.
            return;
        }
        catch (...)
        {
            writePluginRuntimeLog ("parameter monitor poll exception effect=" + juce::String (effectId));
            return;
        }
    }
}

void ExternalPluginParameterUndoMonitor::resetParameter (int index, float value)
{
    // The range is checked here and not through stateFor, which returns nothing while reports are
    // suspended.
    if (index < 0 || index >= static_cast<int> (parameters.size()))
        return;

    auto& state = *parameters[static_cast<std::size_t> (index)];
    value = clamped (value);
    state.latestValue.store (value);
    state.committedValue = value;
    state.startValue = value;
    state.stableTicks = 0;
    state.pending = false;
    state.gestureEnded.store (false);
    // Reports counted up to now are taken as seen, so they do not open a change at the next poll.
    state.lastSeenCounter = state.changeCounter.load();
}

} // namespace qo::desktop
