#pragma once

#include "domain/AutomationLane.h"
#include "domain/MixState.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <string>

namespace qo::desktop
{

/**
    The mix parameters a channel strip edits, and the names the hosts give
    them for automation, MIDI mapping and undo steps. The numbers are those
    the hosts and the AI tools exchange. Pure functions; any thread.
*/
enum class ChannelStripEditKind : int
{
    pan = 0,
    volume = 1,
    sendA = 2,
    sendB = 3,
    mute = 4,
    solo = 5,
};

/** "PAN", "VOLUME", "SEND A", "SEND B", "MUTE", "SOLO"; "MIX" for any other value. */
juce::String mixerParameterLabel (ChannelStripEditKind kind);

/** "mix.pan", "mix.levelDecibels", "mix.sendA", "mix.sendB", "mix.mute", "mix.solo"; empty for
    any other value, which makes every automation operation on it a no-op. */
std::string mixerParameterId (ChannelStripEditKind kind);

/** "Change VOLUME for GROUP A": the label, then the channel label upper-cased. */
juce::String mixerGestureName (ChannelStripEditKind kind, const juce::String& channelLabel);

/** "GROUP A" .. "GROUP Z" for group numbers 1..26, "GROUP 27" and so on otherwise. */
juce::String formatGroupLabel (int groupNumber);

/** "GROUP A PAD 01": the group label, a space, "PAD " and the pad number with two digits. */
juce::String formatPadLabel (int groupNumber, int padNumber);

/** A new lane holding the kind's current value of the mix at beats 0 and 384 (mute and solo as
    1 or 0 on a step curve); empty parameter id for a kind without one. */
domain::AutomationLane makeMixerAutomationLane (const domain::MixState& mix, ChannelStripEditKind kind);

/** Stores a strip's value of that kind in a `domain::MixState` or `domain::PadTrackMixState`:
    sends clamped to 0..1, mute and solo on for any value but 0; nothing for any other kind. The
    rest is the session's to check when the mix is written. */
template <typename Mix> void storeMixerParameterValue (Mix& mix, ChannelStripEditKind kind, float value)
{
    switch (kind)
    {
    case ChannelStripEditKind::pan:
        mix.pan = value;
        break;
    case ChannelStripEditKind::volume:
        mix.levelDecibels = value;
        break;
    case ChannelStripEditKind::sendA:
        mix.sendALevel = std::clamp (value, 0.0f, 1.0f);
        break;
    case ChannelStripEditKind::sendB:
        mix.sendBLevel = std::clamp (value, 0.0f, 1.0f);
        break;
    case ChannelStripEditKind::mute:
        mix.muted = value != 0.0f;
        break;
    case ChannelStripEditKind::solo:
        mix.soloed = value != 0.0f;
        break;
    }
}

/** Whether a lane list holds a lane of that parameter; false for an empty id or no list. */
bool hasAutomationLaneForParameter (const domain::AutomationLaneList* lanes, const std::string& parameterId);

} // namespace qo::desktop
