#include "audio/devices/RecordingInputSources.h"

#include "audio/devices/InputSourceIds.h"

namespace qo::audio
{
namespace
{
    juce::String deviceShortLabel (int firstChannel, int channelCount)
    {
        if (channelCount > 1)
            return juce::String (firstChannel + 1) + "/" + juce::String (firstChannel + 2);

        return juce::String (firstChannel + 1) + "M";
    }

    /** Device channels that no current choice offers may still be recorded from. */
    constexpr int deviceSourceChannelLimit = 16;
} // namespace

std::vector<RecordingInputSourceChoice>
makeRecordingInputSourceChoices (const std::vector<AudioChannelChoice>& inputChannelChoices)
{
    std::vector<RecordingInputSourceChoice> choices;
    choices.reserve (inputChannelChoices.size() + 1);

    for (const auto& channel : inputChannelChoices)
    {
        RecordingInputSourceChoice choice;
        choice.sourceId = makeInputSourceId (channel.firstChannel, channel.channelCount);
        choice.kind = "device";
        choice.firstChannel = channel.firstChannel;
        choice.channelCount = channel.channelCount;
        choice.shortLabel = deviceShortLabel (channel.firstChannel, channel.channelCount);
        choice.label = "DEVICE " + choice.shortLabel;

        if (channel.label.contains (" - "))
            choice.label << channel.label.fromFirstOccurrenceOf (" - ", true, false);

        choice.implemented = true;
        choices.push_back (choice);
    }

    RecordingInputSourceChoice systemAudio;
    systemAudio.sourceId = systemAudioSourceId;
    systemAudio.kind = "system_audio";
    systemAudio.firstChannel = -1;
    systemAudio.channelCount = 2;
    systemAudio.label = "SYSTEM AUDIO";
    systemAudio.shortLabel = "SYSTEM";
    systemAudio.implemented = false;
    choices.push_back (systemAudio);

    return choices;
}

std::vector<RecordingInputSourceChoice> withSystemAudioSupport (std::vector<RecordingInputSourceChoice> choices,
                                                                bool systemAudioSupported)
{
    for (auto& choice : choices)
        if (choice.sourceId == systemAudioSourceId)
            choice.implemented = systemAudioSupported;

    return choices;
}

std::optional<RecordingInputSourceChoice>
findRecordingInputSourceChoice (const std::vector<RecordingInputSourceChoice>& choices, const juce::String& sourceId)
{
    for (const auto& choice : choices)
        if (choice.sourceId == sourceId)
            return choice;

    return std::nullopt;
}

juce::String recordingInputSourceLabel (const std::vector<RecordingInputSourceChoice>& choices,
                                        const juce::String& sourceId)
{
    if (const auto choice = findRecordingInputSourceChoice (choices, sourceId))
    {
        const auto head = choice->label.upToFirstOccurrenceOf (" - ", false, false);
        return head.isNotEmpty() ? head : choice->label;
    }

    if (const auto channel = parseInputSourceChannel (sourceId); channel >= 0)
        return "DEVICE " + deviceShortLabel (channel, inputSourceChannelCount (sourceId));

    return sourceId.isEmpty() ? juce::String ("INPUT") : sourceId.toUpperCase();
}

juce::String inputChannelLabelForSource (const std::vector<AudioChannelChoice>& inputChannelChoices,
                                         const juce::String& sourceId)
{
    const auto channel = parseInputSourceChannel (sourceId);
    const auto count = inputSourceChannelCount (sourceId);

    if (channel == -1 || count == 0)
        return "NOT AVAILABLE";

    for (const auto& choice : inputChannelChoices)
        if (choice.firstChannel == channel && choice.channelCount == count)
            return choice.label;

    if (count > 1)
        return juce::String (channel + 1) + "/" + juce::String (channel + 2);

    return juce::String (channel + 1) + " (MONO)";
}

juce::String effectiveTrackInputSourceId (const juce::String& storedSourceId, const juce::String& defaultSourceId)
{
    if (storedSourceId.isNotEmpty())
        return storedSourceId;

    return defaultSourceId.isNotEmpty() ? defaultSourceId : makeInputSourceId (0, 2);
}

std::optional<RecordingInputSourceChoice>
resolveTrackInputSource (const std::vector<RecordingInputSourceChoice>& choices, const juce::String& sourceId)
{
    if (auto choice = findRecordingInputSourceChoice (choices, sourceId))
        return choice;

    const auto channel = parseInputSourceChannel (sourceId);

    if (channel < 0)
        return std::nullopt;

    RecordingInputSourceChoice built;
    built.sourceId = sourceId;
    built.kind = "device";
    built.firstChannel = channel;
    built.channelCount = inputSourceChannelCount (sourceId);
    built.shortLabel = deviceShortLabel (channel, built.channelCount);
    built.label = "DEVICE " + built.shortLabel;
    built.implemented = true;
    return built;
}

bool isValidTrackInputSource (const std::vector<RecordingInputSourceChoice>& choices, const juce::String& sourceId)
{
    if (const auto choice = findRecordingInputSourceChoice (choices, sourceId))
        return choice->implemented;

    const auto channel = parseInputSourceChannel (sourceId);
    return channel >= 0 && channel < deviceSourceChannelLimit;
}

} // namespace qo::audio
