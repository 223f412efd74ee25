/*
 * Words the difference between two pad snapshots as the name of an undo step. describePadChange is
 * the entry point: it checks whether the source changed, then uses the old and new source kinds to
 * pick the MIDI, plugin or sample wording. The helpers compare fields in a fixed order and return
 * at the first difference, so a step that changed several things is named after one of them, and
 * reordering the checks changes the names. Mix and insert changes are named when no source change
 * can be.
 */
#include "desktop/undo/PadStepNames.h"

#include <cmath>

namespace qo::desktop
{
namespace
{
    juce::String onOff (bool on)
    {
        return on ? "ON" : "OFF";
    }

    // Takes the first non-empty text, from the most descriptive to the plain identifier; the
    // result is empty when all three are.
    juce::String instrumentName (const domain::ExternalPluginInsertState& plugin)
    {
        for (const auto* text : {&plugin.descriptiveName, &plugin.name, &plugin.identifier})
            if (! text->empty())
                return juce::String (*text).toUpperCase();

        return {};
    }

    juce::String triggerName (domain::SampleTriggerMode mode)
    {
        return mode == domain::SampleTriggerMode::gate ? "GATE" : "SHOT";
    }

    juce::String characterModeName (domain::CharacterMode mode)
    {
        // Switching on the integer lets a value outside the named modes reach the default instead
        // of going unhandled.
        switch (static_cast<int> (mode))
        {
        case 0:
            return "CLEAN";
        case 1:
            return "MARL";
        case 2:
            return "OSTRA";
        default:
            return "CHARACTER";
        }
    }

    juce::String chopTypeName (domain::ChopCreationMode mode)
    {
        switch (static_cast<int> (mode))
        {
        case 1:
            return "SPLIT";
        case 2:
            return "DETECT";
        // Covers 0 as well as values outside the known modes.
        default:
            return "MANUAL";
        }
    }

    juce::String bpmText (double bpm)
    {
        const auto whole = std::round (bpm);
        // The tolerance drops a decimal that would print as zero: 119.96 is 0.04 from 120 and
        // gives "120", while 119.9 gives "119.9".
        return std::abs (bpm - whole) <= 0.05 ? juce::String (static_cast<int> (whole)) : juce::String (bpm, 1);
    }

    // Expects a source already known to differ from the old one, since it has no answer for
    // "unchanged".
    juce::String describeMidiChange (const domain::PadTrackSource& after, const domain::MidiInstrumentSource& old,
                                     const juce::String& pad)
    {
        // Leaving MIDI reads as a removal even when a sample or plugin takes its place, because
        // describePadChange tests for an old MIDI source first.
        if (! after.midiInstrument.has_value() || after.kind != domain::PadTrackSourceKind::midiInstrument)
            return "Remove MIDI instrument from " + pad;

        const auto& now = *after.midiInstrument;

        if (old.midiOutputIdentifier != now.midiOutputIdentifier || old.midiOutputName != now.midiOutputName)
            return "Change MIDI OUT for " + pad;

        if (old.rootNoteMidi != now.rootNoteMidi)
            return "Change ROOT NOTE for " + pad;

        if (old.audioInputFirstChannel != now.audioInputFirstChannel || old.audioInputName != now.audioInputName)
            return "Change AUDIO IN for " + pad;

        if (old.latencyCompensationMs != now.latencyCompensationMs)
            return "Change LATENCY to " + juce::String (now.latencyCompensationMs) + " ms for " + pad;

        // Reached when the difference lies in a field not compared above.
        return "Change MIDI instrument for " + pad;
    }

    juce::String describePluginChange (const domain::PadTrackSource& after,
                                       const domain::ExternalPluginInsertState& old, const juce::String& pad)
    {
        if (after.kind == domain::PadTrackSourceKind::audioSample && after.audioSample.has_value())
            return "Replace instrument with " + sampleDisplayName (*after.audioSample) + " for " + pad;

        if (after.kind == domain::PadTrackSourceKind::instrumentPlugin && after.plugin.has_value())
        {
            const auto& now = *after.plugin;
            const auto name = instrumentName (now);

            // A different shared instance counts as another instrument. With the same instance, a
            // changed pad note is named next, and other differences fall to the general wording
            // below.
            if (now.sharedInstanceId != old.sharedInstanceId)
                return "Change INSTRUMENT to " + name + " for " + pad;

            if (now.padNoteMidi != old.padNoteMidi)
                return "Change PAD NOTE for " + name + " on " + pad;

            return "Replace instrument with " + name + " for " + pad;
        }

        // A new MIDI source doesn't get here, as describePadChange names it before calling this;
        // what remains is an emptied pad or a source without its data.
        return "Remove instrument from " + pad;
    }

    juce::String describeLoopChange (const domain::SampleLoopSettings& old, const domain::SampleLoopSettings& now,
                                     const juce::String& pad)
    {
        // Switching the loop outranks its points: turning it on while also moving the start is
        // named "Change LOOP to ON".
        if (old.loopActive != now.loopActive)
            return "Change LOOP to " + onOff (now.loopActive) + " for " + pad;

        if (old.loopStartNormalized != now.loopStartNormalized || old.loopEndNormalized != now.loopEndNormalized)
            return "Change LOOP START/END for " + pad;

        if (old.loopReleaseNormalized != now.loopReleaseNormalized)
            return "Change LOOP RELEASE for " + pad;

        if (old.crossfadeSeconds != now.crossfadeSeconds)
            return "Change LOOP XFADE for " + pad;

        return "Change LOOP for " + pad;
    }

    /** Empty when nothing of the sample changed. */
    juce::String describeSampleSettingsChange (const domain::AudioSampleSource& old,
                                               const domain::AudioSampleSource& now, const juce::String& pad)
    {
        // The checks run from region to analysis and the first hit names the step, so a change of
        // both pitch and ADSR is named after the pitch.
        const auto& a = old.playback;
        const auto& b = now.playback;

        if (a.region != b.region)
            return "Change START/END for " + pad;

        if (a.triggerMode != b.triggerMode)
            return "Change TYPE " + triggerName (a.triggerMode) + " to " + triggerName (b.triggerMode) + " for " + pad;

        if (a.pitchSemitones != b.pitchSemitones)
            return "Change PITCH " + formatSignedStep (a.pitchSemitones) + " to " +
                   formatSignedStep (b.pitchSemitones) + " for " + pad;

        if (a.adsr != b.adsr)
            return "Change ADSR for " + pad;

        if (a.loop != b.loop)
            return describeLoopChange (a.loop, b.loop, pad);

        if (a.reverse != b.reverse)
            return "Change REVERSE to " + onOff (b.reverse) + " for " + pad;

        // Compares only the fields PadVoiceSettings carries. A difference elsewhere in the voice
        // settings gives no name here and the later checks go on.
        if (const auto before = PadVoiceSettings::from (a.voice), after = PadVoiceSettings::from (b.voice);
            ! samePadVoiceSettings (before, after))
            return describePadVoiceChange (before, after, pad);

        if (a.character != b.character)
            return describeCharacterChange (a.character, b.character, pad);

        if (a.muteGroup != b.muteGroup)
            return "Change MUTE GROUP " + muteGroupText (a.muteGroup) + " to " + muteGroupText (b.muteGroup) + " for " +
                   pad;

        // Leftover cue positions beyond the count don't make the chops differ, so they cannot
        // produce a chop step.
        if (! sampleChopsEqual (old.chop, now.chop))
            return describeChopChange (old.chop, now.chop, pad);

        if (old.analysis != now.analysis)
        {
            // A tempo change needs an analysis on both sides. A first analysis, a removed one or a
            // change in its other values gets the general name below. A new confidence alone also
            // counts as a BPM change.
            if (old.analysis.has_value() && now.analysis.has_value() &&
                (old.analysis->bpm != now.analysis->bpm || old.analysis->bpmConfidence != now.analysis->bpmConfidence))
                return "Change BPM to " + bpmText (now.analysis->bpm) + " for " + pad;

            return "Analyze sample for " + pad;
        }

        // Empty tells describePadChange to fall back to the mix wording.
        return {};
    }

    juce::String describeMixChange (const PadTrackSnapshot& before, const PadTrackSnapshot& after,
                                    const juce::String& pad)
    {
        if (before.mix != after.mix)
            return "Change PAD MIX for " + pad;

        // Neither mix nor inserts differ, so the caller came here with a source difference it had
        // no name for, or with no difference at all.
        if (before.insertChain == after.insertChain)
            return "Change PAD for " + pad;

        return "Change PAD INSERTS for " + pad;
    }
} // namespace

juce::String formatSignedStep (int value)
{
    // Zero carries no sign: 3 gives "+3", 0 gives "0" and -2 gives "-2".
    return value >= 1 ? "+" + juce::String (value) : juce::String (value);
}

juce::String padRateModeLabel (int mode)
{
    static const char* const labels[]{"HIFI", "STANDARD", "LOFI", "LOFI2"};
    // The bound 3 is the last index of the table above; a new label needs both changed.
    return mode >= 0 && mode <= 3 ? labels[mode] : "RATE";
}

juce::String audioTrackChannelModeLabel (int mode)
{
    static const char* const labels[]{"STEREO", "LEFT", "RIGHT", "MONO"};
    return mode >= 0 && mode <= 3 ? labels[mode] : "CHANNEL";
}

PadVoiceSettings PadVoiceSettings::from (const domain::SampleVoiceSettings& voice)
{
    // A missing choke group is stored as 0 with the flag false, so the flag, not the number, tells
    // "none" from a real group 0.
    return {static_cast<int> (voice.allocationMode), voice.maxVoices, voice.chokeGroup.value_or (0),
            voice.chokeGroup.has_value(), static_cast<int> (voice.channelMode)};
}

bool samePadVoiceSettings (const PadVoiceSettings& a, const PadVoiceSettings& b)
{
    // The group numbers count only when both sides have a group; without one the stored number has
    // no meaning.
    return a.mode == b.mode && a.voiceCount == b.voiceCount && a.hasChokeGroup == b.hasChokeGroup &&
           (! a.hasChokeGroup || a.chokeGroup == b.chokeGroup) && a.channelMode == b.channelMode;
}

juce::String describePadVoiceChange (const PadVoiceSettings& before, const PadVoiceSettings& after,
                                     const juce::String& padName)
{
    const auto modeName = [] (int mode) { return juce::String (mode == 1 ? "MONO" : "POLY"); };
    const auto chokeText = [] (const PadVoiceSettings& s)
    { return s.hasChokeGroup ? juce::String (s.chokeGroup) : juce::String ("OFF"); };

    if (before.mode != after.mode)
        return "Change " + modeName (before.mode) + " to " + modeName (after.mode) + " for " + padName;

    if (before.voiceCount != after.voiceCount)
        return "Change VOICES " + juce::String (before.voiceCount) + " to " + juce::String (after.voiceCount) +
               " for " + padName;

    // Switching the group on or off counts as well as a new number: going from group 2 to none
    // reads "Change CHOKE 2 to OFF".
    if (before.hasChokeGroup != after.hasChokeGroup || (before.hasChokeGroup && before.chokeGroup != after.chokeGroup))
        return "Change CHOKE " + chokeText (before) + " to " + chokeText (after) + " for " + padName;

    if (before.channelMode != after.channelMode)
        return "Change CHANNEL " + audioTrackChannelModeLabel (before.channelMode) + " to " +
               audioTrackChannelModeLabel (after.channelMode) + " for " + padName;

    // Reached when the two settings are equal in each compared field, which the sample path rules
    // out beforehand with samePadVoiceSettings.
    return "Change VOICE SETTINGS for " + padName;
}

juce::String muteGroupText (int group)
{
    return group <= 0 ? juce::String ("OFF") : juce::String (group);
}

juce::String sampleDisplayName (const domain::AudioSampleSource& sample)
{
    if (! sample.asset.displayName.empty())
        return juce::String (sample.asset.displayName);

    const juce::String path (sample.asset.packageRelativeAssetPath);

    // Keeps what follows the last slash, so "kits/a/kick.wav" gives "kick.wav"; a path without a
    // slash is returned whole.
    if (path.isNotEmpty())
        return path.fromLastOccurrenceOf ("/", false, false);

    return "sample";
}

juce::String describeCharacterChange (const domain::SampleCharacterSettings& before,
                                      const domain::SampleCharacterSettings& after, const juce::String& padName)
{
    if (before.characterMode != after.characterMode)
        return "Change CHARACTER " + characterModeName (before.characterMode) + " to " +
               characterModeName (after.characterMode) + " for " + padName;

    // Table order is naming order: if the rate goes from 12 to 10 and the gain from 3 to 5, the
    // step reads "Change MARL RATE 12 to 10" and the gain isn't mentioned.
    const struct
    {
        const char* prefix;
        int old;
        int now;
    } numbers[]{{"Change MARL RATE ", before.marlRate, after.marlRate},
                {"Change MARL FILTER ", before.marlFilter, after.marlFilter},
                {"Change MARL AA FILTER ", before.marlAaFilter, after.marlAaFilter},
                {"Change MARL GAIN ", before.marlGain, after.marlGain},
                {"Change MARL OUTPUT ", before.marlOutput, after.marlOutput}};

    for (const auto& n : numbers)
        if (n.old != n.now)
            return n.prefix + juce::String (n.old) + " to " + juce::String (n.now) + " for " + padName;

    if (before.ostraRate != after.ostraRate)
        return "Change OSTRA RATE " + padRateModeLabel (static_cast<int> (before.ostraRate)) + " to " +
               padRateModeLabel (static_cast<int> (after.ostraRate)) + " for " + padName;

    return "Change CHARACTER for " + padName;
}

// Two chops are equal when type, count and the positions within the count match; entries past the
// count are ignored.
bool sampleChopsEqual (const domain::SampleChop& a, const domain::SampleChop& b)
{
    if (a.creationMode != b.creationMode || a.cueCount != b.cueCount)
        return false;

    // Keeps the index inside the fixed array: a negative count compares no positions, and one
    // above the maximum compares only those that exist.
    const auto count = std::clamp (a.cueCount, 0, domain::maxChopCues);

    for (int i = 0; i < count; ++i)
        if (! (a.cuePositionsNormalized[static_cast<size_t> (i)] == b.cuePositionsNormalized[static_cast<size_t> (i)]))
            return false;

    return true;
}

juce::String describeChopChange (const domain::SampleChop& before, const domain::SampleChop& after,
                                 const juce::String& padName)
{
    if (before.creationMode != after.creationMode)
        return "Change CHOP TYPE " + chopTypeName (before.creationMode) + " to " + chopTypeName (after.creationMode) +
               " for " + padName;

    // Only an unchanged count can be a move, and only when exactly one cue differs. Two moved cues
    // out of four fall through to "Set CHOP to 4 slices", and so does adding a fourth cue to
    // three.
    if (before.cueCount == after.cueCount)
    {
        int moved = 0;

        for (int i = 0; i < std::clamp (after.cueCount, 0, domain::maxChopCues); ++i)
            if (! (before.cuePositionsNormalized[static_cast<size_t> (i)] ==
                   after.cuePositionsNormalized[static_cast<size_t> (i)]))
                ++moved;

        if (moved == 1)
            return "Move CHOP cue for " + padName;
    }

    if (after.cueCount <= 0)
        return "Clear CHOP cues for " + padName;

    return "Set CHOP to " + juce::String (after.cueCount) + " slices for " + padName;
}

bool padSnapshotsDiffer (const PadTrackSnapshot& a, const PadTrackSnapshot& b)
{
    if (a.mix != b.mix || a.insertChain != b.insertChain)
        return true;

    // Works on copies because the chop is evened out before the comparison, and the caller's
    // snapshots must stay as they are.
    auto left = a.source;
    auto right = b.source;

    // Cue positions past the count are not part of the chop.
    if (left.audioSample.has_value() && right.audioSample.has_value() &&
        sampleChopsEqual (left.audioSample->chop, right.audioSample->chop))
        left.audioSample->chop = right.audioSample->chop;

    // With equal chops made identical above, stale positions past the count no longer affect this
    // comparison, while the source's other fields still do.
    return left != right;
}

juce::String describePadChange (const PadTrackSnapshot& before, const PadTrackSnapshot& after,
                                const juce::String& padName)
{
    using Kind = domain::PadTrackSourceKind;
    const auto& old = before.source;
    const auto& now = after.source;
    const auto& pad = padName;

    // Both temporaries get empty mix and inserts, so this compares the sources alone by the same
    // chop rule. With equal sources only the mix or the inserts are left to name.
    if (! padSnapshotsDiffer ({old, {}, {}}, {now, {}, {}}))
        return describeMixChange (before, after, pad);

    // Must come before the test for a new MIDI source, or changing a setting of a loaded MIDI
    // instrument would read as loading one.
    if (old.kind == Kind::midiInstrument && old.midiInstrument.has_value())
        return describeMidiChange (now, *old.midiInstrument, pad);

    if (now.kind == Kind::midiInstrument)
        return "Load MIDI instrument to " + pad;

    if (old.kind == Kind::audioSample && now.kind == Kind::instrumentPlugin && now.plugin.has_value())
        return "Replace sample with instrument " + instrumentName (*now.plugin) + " for " + pad;

    // A new plugin in place of a sample has been named above, so here the pad held a plugin before
    // and the helper decides between replaced, changed and removed.
    if (old.kind == Kind::instrumentPlugin && old.plugin.has_value())
        return describePluginChange (now, *old.plugin, pad);

    if (now.kind == Kind::instrumentPlugin && now.plugin.has_value())
        return "Load instrument " + instrumentName (*now.plugin) + " to " + pad;

    // Nothing was there to replace, so a new sample reads as a load, for example "Load kick.wav
    // to" and the pad's name.
    if (old.kind == Kind::empty || ! old.audioSample.has_value())
    {
        if (now.kind == Kind::audioSample && now.audioSample.has_value())
            return "Load " + sampleDisplayName (*now.audioSample) + " to " + pad;

        return describeMixChange (before, after, pad);
    }

    if (! now.audioSample.has_value())
        return "Remove sample from " + pad;

    // The asset is compared before the settings, so a swap that also brings another pitch or
    // region is named as a replacement.
    if (old.audioSample->asset != now.audioSample->asset)
        return "Replace sample with " + sampleDisplayName (*now.audioSample) + " for " + pad;

    if (auto name = describeSampleSettingsChange (*old.audioSample, *now.audioSample, pad); name.isNotEmpty())
        return name;

    // The sources differ but no sample setting explains it, so the name comes from the mix, then
    // the inserts, and failing both is "Change PAD".
    return describeMixChange (before, after, pad);
}

} // namespace qo::desktop
