/*
 * Keeps one track's fields consistent as they are edited. Construction clears whatever the track's
 * kind may not hold, and the setters that can refuse an edit answer false and leave the track as
 * it was. Automation edits are checked against the insert chain the track holds at that moment, so
 * replacing the chain also refits the existing lanes.
 */
#include "domain/AudioTrack.h"

#include "domain/AutomationLaneEdits.h"
#include "domain/AutomationParameterCatalogue.h"

#include <utility>

namespace qo::domain
{

AudioTrack::AudioTrack (std::uint64_t id, std::string name, MixState mix, InsertChain insertChain,
                        TrackColour trackColour, AudioTrackChannelMode channelMode, AudioTrackKind kind,
                        std::optional<ExternalPluginInsertState> instrumentPlugin,
                        std::string instrumentMidiInputSourceId)
    : id_ (id)
    , name_ (std::move (name))
    , mix_ (mix)
    , insertChain_ (std::move (insertChain))
    , trackColour_ (trackColour)
    , channelMode_ (channelMode)
    , kind_ (kind)
    , instrumentPlugin_ (std::move (instrumentPlugin))
    , instrumentMidiInputSourceId_ (std::move (instrumentMidiInputSourceId))
{
    if (isInstrument())
    {
        // The plug-in never supplies a name here: with id 7, an empty name and a complete plug-in
        // the track is called "INSTRUMENT 7", not after the plug-in.
        if (instrumentPlugin_.has_value() && ! instrumentPlugin_->isValid())
            instrumentPlugin_.reset();
        nameAfterIdWhenUnnamed();
    }
    else
    {
        // Leftover instrument data would be invisible through instrumentPlugin() yet still make
        // two otherwise equal tracks differ under the defaulted operator==.
        instrumentPlugin_.reset();
        instrumentMidiInputSourceId_.clear();
    }
}

void AudioTrack::setName (std::string name)
{
    // An empty name is accepted even on an instrument track; the fallback name is applied only by
    // the constructor and clearInstrumentPlugin().
    name_ = std::move (name);
}

bool AudioTrack::setTrackColour (TrackColour colour) noexcept
{
    trackColour_ = colour;
    return true;
}

std::optional<ExternalPluginInsertState> AudioTrack::instrumentPlugin() const
{
    if (isInstrument() && instrumentPlugin_.has_value() && instrumentPlugin_->isValid())
        return instrumentPlugin_;
    return std::nullopt;
}

bool AudioTrack::setInstrumentPlugin (ExternalPluginInsertState plugin)
{
    if (! isInstrument() || ! plugin.isValid())
        return false;

    // The name has to be read before the move on the next line empties the plug-in state.
    name_ = plugin.displayName();
    instrumentPlugin_ = std::move (plugin);
    return true;
}

bool AudioTrack::clearInstrumentPlugin()
{
    if (! isInstrument() || ! instrumentPlugin_.has_value())
        return false;

    instrumentPlugin_.reset();
    nameAfterIdWhenUnnamed();
    return true;
}

bool AudioTrack::setInstrumentMidiInputSourceId (std::string sourceId)
{
    if (! isInstrument() || sourceId == instrumentMidiInputSourceId_)
        return false;

    instrumentMidiInputSourceId_ = std::move (sourceId);
    return true;
}

bool AudioTrack::setMix (const MixState& mix)
{
    if (! mix.isValid())
        return false;
    mix_ = mix;
    return true;
}

bool AudioTrack::setInsertChain (InsertChain chain)
{
    if (! isValidInsertChain (chain))
        return false;
    insertChain_ = std::move (chain);
    // Must follow the assignment, because the catalogue is built from the new chain. Lanes of an
    // insert that has gone are dropped, while "mix.pan" survives any chain.
    pruneChannelAutomationLanes (automation_, insertChain_);
    return true;
}

bool AudioTrack::setInsertParameter (std::string_view insertId, std::int32_t parameterIndex, float value)
{
    // The qualification is needed: the member of the same name hides the free function.
    return qo::domain::setInsertParameter (insertChain_, insertId, parameterIndex, value);
}

bool AudioTrack::setAutomationLane (AutomationLane lane)
{
    return setChannelAutomationLane (automation_, insertChain_, std::move (lane));
}

bool AudioTrack::setAutomationLanes (AutomationLaneList lanes)
{
    return setChannelAutomationLanes (automation_, insertChain_, std::move (lanes));
}

bool AudioTrack::removeAutomationLane (std::string_view parameterId)
{
    // No catalogue check here, so a lane can be removed whatever the chain holds.
    return qo::domain::removeAutomationLane (automation_, parameterId);
}

void AudioTrack::nameAfterIdWhenUnnamed()
{
    if (name_.empty())
        name_ = "INSTRUMENT " + std::to_string (id_);
}

} // namespace qo::domain
