/*
 * Gives each strip parameter its label, its stored id, its undo step name and its first automation
 * lane. The id ties these together: makeMixerAutomationLane writes it into the lane, and
 * hasAutomationLaneForParameter later finds the lane by it. Changing an id here would therefore
 * stop lanes that carry the former one from being found.
 */
#include "desktop/mixer/MixerParameters.h"

#include <algorithm>

namespace qo::desktop
{

namespace
{
    // Beat of a new lane's second point; the first is at 0.
    constexpr double newLaneEndBeat = 384.0;
}

juce::String mixerParameterLabel (ChannelStripEditKind kind)
{
    switch (kind)
    {
    case ChannelStripEditKind::pan:
        return "PAN";
    case ChannelStripEditKind::volume:
        return "VOLUME";
    case ChannelStripEditKind::sendA:
        return "SEND A";
    case ChannelStripEditKind::sendB:
        return "SEND B";
    case ChannelStripEditKind::mute:
        return "MUTE";
    case ChannelStripEditKind::solo:
        return "SOLO";
    }

    return "MIX";
}

std::string mixerParameterId (ChannelStripEditKind kind)
{
    switch (kind)
    {
    case ChannelStripEditKind::pan:
        return "mix.pan";
    case ChannelStripEditKind::volume:
        return "mix.levelDecibels";
    case ChannelStripEditKind::sendA:
        return "mix.sendA";
    case ChannelStripEditKind::sendB:
        return "mix.sendB";
    case ChannelStripEditKind::mute:
        return "mix.mute";
    case ChannelStripEditKind::solo:
        return "mix.solo";
    }

    // Reached only by a value outside the enumerators; the lane lookup below treats an empty id as
    // no lane.
    return {};
}

juce::String mixerGestureName (ChannelStripEditKind kind, const juce::String& channelLabel)
{
    return "Change " + mixerParameterLabel (kind) + " for " + channelLabel.toUpperCase();
}

juce::String formatGroupLabel (int groupNumber)
{
    // Letters cover 1 to 26: group 3 gives 'A' + 3 - 1, "GROUP C", while 27 stays "GROUP 27".
    if (groupNumber >= 1 && groupNumber <= 26)
        return "GROUP " + juce::String::charToString (static_cast<juce::juce_wchar> ('A' + groupNumber - 1));

    return "GROUP " + juce::String (groupNumber);
}

juce::String formatPadLabel (int groupNumber, int padNumber)
{
    // Padded to at least two digits, so pad 3 of group 1 is "GROUP A PAD 03".
    return formatGroupLabel (groupNumber) + " PAD " + juce::String (padNumber).paddedLeft ('0', 2);
}

domain::AutomationLane makeMixerAutomationLane (const domain::MixState& mix, ChannelStripEditKind kind)
{
    double value = 0.0;

    switch (kind)
    {
    case ChannelStripEditKind::pan:
        value = mix.pan;
        break;
    case ChannelStripEditKind::volume:
        value = mix.levelDecibels;
        break;
    case ChannelStripEditKind::sendA:
        value = mix.sendALevel;
        break;
    case ChannelStripEditKind::sendB:
        value = mix.sendBLevel;
        break;
    case ChannelStripEditKind::mute:
        value = mix.muted ? 1.0 : 0.0;
        break;
    case ChannelStripEditKind::solo:
        value = mix.soloed ? 1.0 : 0.0;
        break;
    }

    domain::AutomationLane lane;
    lane.parameterId = mixerParameterId (kind);
    // Mute and solo are on or off, held as 1 and 0; a linear curve between them would pass through
    // values that are neither.
    lane.curve = kind == ChannelStripEditKind::mute || kind == ChannelStripEditKind::solo
                     ? domain::AutomationCurve::step
                     : domain::AutomationCurve::linear;
    lane.enabled = true;
    // Both points hold the current value, so the new lane is flat and does not move the parameter.
    lane.points = {{0.0, value}, {newLaneEndBeat, value}};
    return lane;
}

bool hasAutomationLaneForParameter (const domain::AutomationLaneList* lanes, const std::string& parameterId)
{
    // A null list stands for a channel without lanes; an empty id never matches, even if a lane
    // had one.
    if (lanes == nullptr || parameterId.empty())
        return false;

    return std::any_of (lanes->begin(), lanes->end(),
                        [&] (const domain::AutomationLane& lane) { return lane.parameterId == parameterId; });
}

} // namespace qo::desktop
