/*
 * Turns MIDI control messages into changes of project parameters and groups them into undo steps.
 * A waiting learn takes a message first and stores a mapping for its source; otherwise every
 * mapping with that source gets the value, which is sent on by parameter id to an insert, a mix or
 * a pad's sample settings. Successive values for one parameter share an open edit. It closes when
 * another target, a learn or a mapping removal comes along, or when `commitWhenIdle` finds the
 * control at rest, so that method has to be called repeatedly.
 */
#include "desktop/midimapping/DesktopMidiMappedControl.h"

#include "desktop/chrome/MidiMonitorText.h"
#include "desktop/midimapping/MidiMappedValues.h"
#include "domain/AutomationParameterCatalogue.h"
#include "runtime/ProjectSession.h"

#include <algorithm>
#include <cmath>

namespace qo::desktop
{

namespace
{
    using Kind = domain::MidiMappingTargetKind;

    /** Keeps a region's or a loop's start below its end. */
    constexpr double minimumGap = 0.0005;

    // Rounds halves away from zero, so 2.5 gives 3 and -2.5 gives -3; a bare cast would cut the
    // fraction off and make the top choice of a range reachable at the very end of the travel
    // alone.
    int roundToInt (double value)
    {
        return static_cast<int> (std::round (value));
    }

    // A query hook that was left empty counts as "no".
    bool call (const std::function<bool()>& query)
    {
        return query != nullptr && query();
    }
} // namespace

DesktopMidiMappedControl::DesktopMidiMappedControl (runtime::ProjectSession& sessionToUse, Hooks hooksToUse)
    : session (sessionToUse)
    , hooks (std::move (hooksToUse))
{
}

// The hook can replace the clock. Both readings are in milliseconds and serve for differences
// alone, so their starting point does not matter.
double DesktopMidiMappedControl::now() const
{
    return hooks.nowMilliseconds != nullptr ? hooks.nowMilliseconds() : juce::Time::getMillisecondCounterHiRes();
}

void DesktopMidiMappedControl::announceMappings()
{
    if (hooks.mappingsChanged != nullptr)
        hooks.mappingsChanged (session.getMidiMappings());
}

//==============================================================================
void DesktopMidiMappedControl::beginMidiLearn (const domain::MidiMappedParameter& parameter, bool changesExisting)
{
    if (! parameter.isValid())
        return;

    // Commits what a moving control has open, because completing the learn opens an edit of its
    // own.
    finishMidiControlEdit();
    // A second call before any message arrives replaces the first target.
    pendingTarget = parameter;
    learnChangesExisting = changesExisting;

    if (hooks.showMidiInputActivity != nullptr)
        hooks.showMidiInputActivity ("MAP MIDI: " + describeMidiMappingTarget (parameter));
}

void DesktopMidiMappedControl::handleMidiControlMessage (const MidiControlMessage& message)
{
    // The learned message stops here, so mappings that already use the same source do not move
    // while it is being learned.
    if (pendingTarget.has_value())
    {
        completeMidiLearn (message);
        return;
    }

    // By index over the session's own list: applying a value never changes the mappings, and a
    // copy of the whole list for every value of a busy fader would cost more than the values.
    for (std::size_t i = 0; i < session.getMidiMappings().size(); ++i)
    {
        if (! (session.getMidiMappings()[i].source == message.source))
            continue;

        // Copied out of the list, so the mapping does not depend on the session's storage while
        // the hooks and setters below run.
        const auto mapping = session.getMidiMappings()[i];
        // True when this very message opened the edit. If its value is then refused, the empty
        // edit is cancelled; an edit opened by an earlier message stays open, because it already
        // holds accepted values.
        const auto opened = beginMidiControlEdit (mapping);

        if (applyMidiMappedValue (mapping.parameter, message.value))
        {
            lastControlTime = now();
        }
        else if (opened && controlEditOpen)
        {
            // Cleared before the hook runs, so nothing called from it finds an edit that is still
            // marked open.
            controlEditOpen = false;
            controlEditTarget.reset();

            if (hooks.cancelProjectEdit != nullptr)
                hooks.cancelProjectEdit();
        }
    }
}

void DesktopMidiMappedControl::completeMidiLearn (const MidiControlMessage& message)
{
    if (! pendingTarget.has_value())
        return;

    const auto parameter = *pendingTarget;
    // Cleared first, so the learn is used up by one message and the next one is handled as
    // ordinary control.
    pendingTarget.reset();

    const auto sourceText = describeMidiMappingSource (message.source);
    const auto targetText = describeMidiMappingTarget (parameter);
    // Reads `learnChangesExisting`, so it must come before the flag is reset below.
    const auto stepName =
        learnChangesExisting ? "Change MIDI map for " + targetText : "Map MIDI " + sourceText + " to " + targetText;
    learnChangesExisting = false;

    if (hooks.beginProjectEdit != nullptr)
        hooks.beginProjectEdit (stepName);

    session.setMidiMapping ({message.source, parameter});
    // Applied inside the same edit as the mapping, so one undo step covers both. The result is
    // ignored on purpose of the flow: the mapping is kept even when the value finds nothing to
    // change.
    applyMidiMappedValue (parameter, message.value);

    if (hooks.commitProjectEdit != nullptr)
        hooks.commitProjectEdit (stepName);

    announceMappings();

    if (hooks.setMonitorText != nullptr)
        hooks.setMonitorText ("MAPPED " + sourceText + " TO " + targetText);
}

// Returns true when it opened a new edit. False means either that the value joins the edit already
// open for this parameter or that it applies without one, so the caller must not cancel anything.
bool DesktopMidiMappedControl::beginMidiControlEdit (const domain::MidiMapping& mapping)
{
    if (controlEditOpen && controlEditTarget.has_value() && *controlEditTarget == mapping.parameter)
    {
        lastControlTime = now();
        return false;
    }

    // An edit belongs to a single parameter, so one left open for another target is committed
    // before this one starts.
    finishMidiControlEdit();

    // Inside someone else's edit, or while the history moves, the value applies without a step
    // of its own.
    if (call (hooks.isProjectEditOpen) || call (hooks.isPerformingUndoRedo))
        return false;

    if (hooks.beginProjectEdit != nullptr)
        hooks.beginProjectEdit ("Change " + describeMidiMappingTarget (mapping.parameter) + " from MIDI");

    controlEditOpen = true;
    controlEditTarget = mapping.parameter;
    lastControlTime = now();
    return true;
}

// Does nothing without an open edit, which lets the other methods call it unconditionally before
// they start a step.
void DesktopMidiMappedControl::finishMidiControlEdit()
{
    if (! controlEditOpen)
        return;

    controlEditOpen = false;
    controlEditTarget.reset();

    if (hooks.commitProjectEdit != nullptr)
        hooks.commitProjectEdit ({});
}

// Measures from the last value, not from the start of the edit, so a long continuous movement
// remains one step.
void DesktopMidiMappedControl::commitWhenIdle()
{
    if (controlEditOpen && now() - lastControlTime >= idleCommitMilliseconds)
        finishMidiControlEdit();
}

void DesktopMidiMappedControl::removeMidiMapping (const domain::MidiMappedParameter& parameter)
{
    if (! parameter.isValid())
        return;

    // Commits a control movement first, so that it does not end up inside the removal's step or
    // get lost when that step is cancelled.
    finishMidiControlEdit();
    const auto targetText = describeMidiMappingTarget (parameter);
    const auto stepName = "Remove MIDI map for " + targetText;

    if (hooks.beginProjectEdit != nullptr)
        hooks.beginProjectEdit (stepName);

    // With no mapping for the parameter the edit is cancelled, which leaves no empty step, and
    // neither listeners nor the monitor hear of it.
    if (! session.removeMidiMapping (parameter))
    {
        if (hooks.cancelProjectEdit != nullptr)
            hooks.cancelProjectEdit();

        return;
    }

    if (hooks.commitProjectEdit != nullptr)
        hooks.commitProjectEdit (stepName);

    announceMappings();

    if (hooks.setMonitorText != nullptr)
        hooks.setMonitorText ("REMOVED MIDI MAP FOR " + targetText);
}

//==============================================================================
bool DesktopMidiMappedControl::applyMidiMappedValue (const domain::MidiMappedParameter& parameter, double value)
{
    // The id's prefix decides before the target kind does: "insert:" and "mix." ids work for pads,
    // groups, tracks, sends and the master, while the remaining ids need a pad. False means that
    // nothing was changed, which callers use to drop an edit they opened.
    const auto& id = parameter.parameterId;

    if (id.starts_with ("insert:"))
    {
        // An insert's bypass is a switch like mute: on from the middle of the control's travel.
        if (const auto bypassed = parseInsertBypassKey (id))
        {
            // `bypassed` holds the parsed key of the insert, not a state; the state is the
            // comparison with 0.5.
            const auto target = resolveMidiMappingInsertTarget (parameter);
            return target.has_value() && session.setInsertBypassed (*target, *bypassed, value >= 0.5);
        }

        const auto key = parseInsertParameterKey (id);
        // The target is looked up only for a key that parsed, so the single check below covers a
        // malformed id as well as a missing target.
        const auto target = key.has_value() ? resolveMidiMappingInsertTarget (parameter) : std::nullopt;

        if (! target.has_value())
            return false;

        return session.setInsertParameter (*target, key->first, static_cast<std::uint32_t> (key->second),
                                           static_cast<float> (std::clamp (value, 0.0, 1.0)));
    }

    if (id.starts_with ("mix."))
        return applyMidiMappedMixValue (parameter, value);

    if (parameter.targetKind == Kind::pad || parameter.targetKind == Kind::currentPad)
        return applyMidiMappedPadValue (parameter, value);

    return false;
}

// The current pad and current group are resolved for each value, so such a mapping follows the
// selection; with nothing selected the result is empty. The fixed kinds are built from the ids in
// the mapping without checking here that they still exist.
std::optional<runtime::MixerInsertTarget>
DesktopMidiMappedControl::resolveMidiMappingInsertTarget (const domain::MidiMappedParameter& parameter)
{
    runtime::MixerInsertTarget target;

    switch (parameter.targetKind)
    {
    case Kind::pad:
        return runtime::MixerInsertTarget::forPad (parameter.padTrackId);
    case Kind::group:
        return runtime::MixerInsertTarget::forGroup (parameter.groupId);
    case Kind::currentPad:
        if (const auto* pad = session.findSelectedPadTrack())
            return runtime::MixerInsertTarget::forPad (pad->id());
        return std::nullopt;
    case Kind::currentGroup:
        if (const auto* group = session.findSelectedGroup())
            return runtime::MixerInsertTarget::forGroup (group->id());
        return std::nullopt;
    case Kind::audioTrack:
        target.kind = runtime::MixerInsertTarget::audioTrack;
        target.audioTrackId = parameter.audioTrackId;
        return target;
    case Kind::sendA:
        target.kind = runtime::MixerInsertTarget::sendA;
        return target;
    case Kind::sendB:
        target.kind = runtime::MixerInsertTarget::sendB;
        return target;
    case Kind::master:
        target.kind = runtime::MixerInsertTarget::master;
        return target;
    }

    return std::nullopt;
}

bool DesktopMidiMappedControl::applyMidiMappedMixValue (const domain::MidiMappedParameter& parameter, double value)
{
    const auto& id = parameter.parameterId;

    // Takes null for a pad that was deleted or when none is selected, and then reports that
    // nothing changed.
    const auto applyPad = [&] (const domain::PadTrack* pad)
    {
        if (pad == nullptr)
            return false;

        auto mix = pad->mix().mixState();

        if (! applyMixParameterValue (mix, id, value))
            return false;

        // `applyMixParameterValue` works on the general mix state, which is not the pad's own mix
        // type. Its six values are written over a fresh copy of the pad's mix, so whatever else
        // that holds is kept.
        auto padMix = pad->mix();
        padMix.levelDecibels = mix.levelDecibels;
        padMix.pan = mix.pan;
        padMix.sendALevel = mix.sendALevel;
        padMix.sendBLevel = mix.sendBLevel;
        padMix.muted = mix.muted;
        padMix.soloed = mix.soloed;
        return session.setPadTrackMix (pad->id(), padMix);
    };

    const auto applyGroup = [&] (const domain::PadGroup* group)
    {
        if (group == nullptr)
            return false;

        auto mix = group->mix();
        // The order of the two calls matters: an id the mix does not know stops before the setter,
        // so the unchanged mix is not written back.
        return applyMixParameterValue (mix, id, value) && session.setGroupMix (group->id(), mix);
    };

    switch (parameter.targetKind)
    {
    case Kind::pad:
        return applyPad (session.findPadTrack (parameter.padTrackId));
    case Kind::currentPad:
        return applyPad (session.findSelectedPadTrack());
    case Kind::group:
        return applyGroup (session.findGroup (parameter.groupId));
    case Kind::currentGroup:
        return applyGroup (session.findSelectedGroup());
    case Kind::audioTrack:
    {
        const auto* track = session.findAudioTrack (parameter.audioTrackId);

        if (track == nullptr)
            return false;

        auto mix = track->mix();
        return applyMixParameterValue (mix, id, value) && session.setAudioTrackMix (parameter.audioTrackId, mix);
    }
    case Kind::sendA:
    case Kind::sendB:
    {
        // The session numbers the send returns from 0: A is 0 and B is 1.
        const auto index = parameter.targetKind == Kind::sendA ? 0 : 1;
        auto mix = session.getSendReturnMix (index);
        return applyMixParameterValue (mix, id, value) && session.setSendReturnMix (index, mix);
    }
    case Kind::master:
    {
        auto mix = session.getProject().masterMix();
        return applyMixParameterValue (mix, id, value) && session.setMasterMix (mix);
    }
    }

    return false;
}

bool DesktopMidiMappedControl::applyMidiMappedPadValue (const domain::MidiMappedParameter& parameter, double value)
{
    const auto* pad = parameter.targetKind == Kind::currentPad ? session.findSelectedPadTrack()
                                                               : session.findPadTrack (parameter.padTrackId);

    if (pad == nullptr)
        return false;

    // A copy, so `playback` below keeps the values from before this message even after a setter
    // has run. A pad without a sample has none of these settings.
    const auto source = pad->audioSampleSource();

    if (! source.has_value())
        return false;

    const auto& id = parameter.parameterId;
    // Looked up for the range, and it also turns away ids that the catalogue does not offer for
    // this pad and its insert chain.
    const auto entry = domain::findPadAutomationParameter (pad->insertChain(), id);

    if (! entry.has_value())
        return false;

    const auto padId = pad->id();
    const auto clamped = std::clamp (value, 0.0, 1.0);
    // Spreads the control's travel over the catalogue's range: with a range of -24 to 24, a value
    // of 0.75 gives -24 + 48 * 0.75 = 12. Switches use `on` instead, which flips at the middle of
    // the travel whatever the range is.
    const auto scaled = entry->minimumValue + (entry->maximumValue - entry->minimumValue) * clamped;
    const auto on = value >= 0.5;
    const auto& playback = source->playback;

    if (id == "pad.type")
        return session.setPadTriggerMode (padId,
                                          on ? domain::SampleTriggerMode::gate : domain::SampleTriggerMode::oneShot);

    if (id == "pad.poly" || id == "pad.panMode")
    {
        // Starts from the pad's current voice settings, since the setter takes the whole group and
        // the other fields must survive. The groups below are changed the same way.
        auto voice = playback.voice;

        if (id == "pad.poly")
        {
            voice.allocationMode =
                on ? domain::VoiceAllocationMode::monophonic : domain::VoiceAllocationMode::polyphonic;
        }
        else
        {
            // Values outside 0 to 3 fall to the nearest end: 0 or less is stereo, 3 or more is
            // mono.
            const auto mode = roundToInt (scaled);
            voice.channelMode = mode <= 0   ? domain::SampleChannelMode::stereo
                                : mode == 1 ? domain::SampleChannelMode::monoLeft
                                : mode == 2 ? domain::SampleChannelMode::monoRight
                                            : domain::SampleChannelMode::mono;
        }

        return session.setPadVoice (padId, voice);
    }

    if (id == "pad.pitch")
        return session.setPadPitch (padId, std::clamp (roundToInt (scaled), -24, 24));

    if (id == "pad.muteGroup")
        return session.setPadMuteGroup (padId, roundToInt (scaled));

    if (id == "pad.reverse")
        return session.setPadReverse (padId, on);

    if (id == "pad.loop" || id == "pad.loopActive")
    {
        auto loop = playback.loop;
        loop.loopActive = on;
        // Both setters run on their own account, and either one succeeding counts as a change;
        // joining them with a short circuit could skip the gate. Switching the loop off leaves the
        // trigger mode as it is.
        const auto looped = session.setPadLoop (padId, loop);
        // A loop only sounds while the pad is held: switching it on makes the pad a gate pad.
        const auto gated = on && playback.triggerMode != domain::SampleTriggerMode::gate &&
                           session.setPadTriggerMode (padId, domain::SampleTriggerMode::gate);
        return looped || gated;
    }

    if (id == "pad.character" || id == "pad.rate" || id == "pad.filter" || id == "pad.aa" || id == "pad.gain" ||
        id == "pad.output")
    {
        auto character = playback.character;
        // Not used for the rate in ostra mode. That has four choices, so the travel itself is
        // spread over 0 to 3: a value of 0.5 gives 1.5, which rounds to choice 2. In the other
        // modes the same id sets the marl rate from the catalogue's range.
        const auto rounded = roundToInt (scaled);

        if (id == "pad.character")
            character.characterMode = rounded <= 0   ? domain::CharacterMode::clean
                                      : rounded == 1 ? domain::CharacterMode::marl
                                                     : domain::CharacterMode::ostra;
        else if (id == "pad.rate" && character.characterMode == domain::CharacterMode::ostra)
            character.ostraRate = static_cast<domain::OstraRateMode> (std::clamp (roundToInt (clamped * 3.0), 0, 3));
        else if (id == "pad.rate")
            character.marlRate = rounded;
        else if (id == "pad.filter")
            character.marlFilter = rounded;
        else if (id == "pad.aa")
            character.marlAaFilter = rounded;
        else if (id == "pad.gain")
            character.marlGain = rounded;
        else
            character.marlOutput = rounded;

        return session.setPadCharacter (padId, character);
    }

    if (id == "pad.start" || id == "pad.end")
    {
        auto region = playback.region;

        // The edge being moved stops at the other one instead of pushing it. With the end at 0.5
        // the start gets no further than 0.4995, and with the start at 0.4995 the end gets no
        // lower than 0.5. The limits 0 and 1 come first, so the gap can shrink right at the edges
        // of the sample.
        if (id == "pad.start")
            region.startNormalized = std::min (scaled, std::max (0.0, region.endNormalized - minimumGap));
        else
            region.endNormalized =
                std::max (std::min (scaled, 1.0), std::min (region.startNormalized + minimumGap, 1.0));

        return session.setPadRegion (padId, region);
    }

    if (id == "pad.adsrAttack" || id == "pad.adsrDecaySustain" || id == "pad.adsrRelease")
    {
        auto adsr = playback.adsr;

        // The combined decay and sustain control writes the sustain level alone.
        if (id == "pad.adsrAttack")
            adsr.attackFraction = scaled;
        else if (id == "pad.adsrDecaySustain")
            adsr.sustainLevel = scaled;
        else
            adsr.releaseFraction = scaled;

        return session.setPadAdsr (padId, adsr);
    }

    if (id == "pad.loopStart" || id == "pad.loopEnd" || id == "pad.loopRelease" || id == "pad.loopCrossfade")
    {
        auto loop = playback.loop;

        // Start and end keep the same gap as the region's edges; release and crossfade are merely
        // capped at 1.
        if (id == "pad.loopStart")
            loop.loopStartNormalized = std::min (scaled, std::max (0.0, loop.loopEndNormalized - minimumGap));
        else if (id == "pad.loopEnd")
            loop.loopEndNormalized =
                std::max (std::min (scaled, 1.0), std::min (loop.loopStartNormalized + minimumGap, 1.0));
        else if (id == "pad.loopRelease")
            loop.loopReleaseNormalized = std::min (scaled, 1.0);
        else
            loop.crossfadeSeconds = std::min (scaled, 1.0);

        return session.setPadLoop (padId, loop);
    }

    if (id.starts_with (domain::padChopCueParameterIdPrefix))
    {
        // The cue number follows the prefix and counts from 1.
        const auto numberText = juce::String (id.substr (domain::padChopCueParameterIdPrefix.size()));

        // Checked as text first, because `getIntValue` would read a number out of something like
        // "3x". Two digits at most keep the number at 99 or below.
        if (numberText.isEmpty() || ! numberText.containsOnly ("0123456789") || numberText.length() > 2)
            return false;

        const auto number = numberText.getIntValue();

        if (number < 1 || number > source->chop.cueCount)
            return false;

        // The session counts cues from 0, so an id ending in 3 moves cue index 2.
        return session.movePadChopCue (padId, number - 1, std::min (scaled, 1.0));
    }

    // "pad.slices", "pad.sensitivity" and "pad.adsr" are in the catalogue but no value sets them.
    return false;
}

} // namespace qo::desktop
