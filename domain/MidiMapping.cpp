/*
 * Validates MIDI mappings, compares them and keeps a list in which no control and no parameter
 * appears twice. Insertion and merging both run through `upsertMidiMapping`, which uses
 * `conflictsWith` to find what a new mapping displaces. Two notions of equality are at work:
 * parameters compare by what they address, while whole mappings also compare labels and unused id
 * fields.
 */
#include "domain/MidiMapping.h"

#include <algorithm>

namespace qo::domain
{

bool MidiMappingSource::isValid() const noexcept
{
    if (channel < 1 || channel > 16)
        return false;

    switch (kind)
    {
    case MidiMappingSourceKind::controller:
    case MidiMappingSourceKind::notePressure:
        // The number is unsigned, so only the upper bound needs a test.
        return number <= 127;
    case MidiMappingSourceKind::pitchWheel:
    case MidiMappingSourceKind::channelPressure:
        // Source equality compares the number as well, so a stray value would make one pitch wheel
        // look like two different controls.
        return number == 0;
    }
    return false;
}

bool MidiMappedParameter::isValid() const noexcept
{
    if (parameterId.empty() || targetLabel.empty() || parameterLabel.empty())
        return false;

    switch (targetKind)
    {
    case MidiMappingTargetKind::pad:
        return ! padTrackId.text().empty();
    case MidiMappingTargetKind::group:
        return groupId != 0;
    case MidiMappingTargetKind::audioTrack:
        return audioTrackId != 0;
    case MidiMappingTargetKind::currentPad:
    case MidiMappingTargetKind::currentGroup:
    case MidiMappingTargetKind::sendA:
    case MidiMappingTargetKind::sendB:
    case MidiMappingTargetKind::master:
        return true;
    }
    return false;
}

bool MidiMappedParameter::operator== (const MidiMappedParameter& other) const noexcept
{
    // Labels are left out on purpose of the comparison: a renamed pad must still count as the same
    // target.
    if (targetKind != other.targetKind || parameterId != other.parameterId)
        return false;

    switch (targetKind)
    {
    case MidiMappingTargetKind::pad:
        return padTrackId.text() == other.padTrackId.text();
    case MidiMappingTargetKind::group:
        return groupId == other.groupId;
    case MidiMappingTargetKind::audioTrack:
        return audioTrackId == other.audioTrackId;
    case MidiMappingTargetKind::currentPad:
    case MidiMappingTargetKind::currentGroup:
    case MidiMappingTargetKind::sendA:
    case MidiMappingTargetKind::sendB:
    case MidiMappingTargetKind::master:
        return true;
    }
    return false;
}

bool MidiMapping::conflictsWith (const MidiMapping& other) const noexcept
{
    return source == other.source || parameter == other.parameter;
}

bool MidiMapping::operator== (const MidiMapping& other) const noexcept
{
    // Stricter than the parameter's own equality: two mappings that differ only in a label are
    // unequal here, yet still conflict.
    const auto& a = parameter;
    const auto& b = other.parameter;
    return source == other.source && a.targetKind == b.targetKind && a.padTrackId == b.padTrackId &&
           a.groupId == b.groupId && a.audioTrackId == b.audioTrackId && a.parameterId == b.parameterId &&
           a.targetLabel == b.targetLabel && a.parameterLabel == b.parameterLabel;
}

MidiMappingList mergeMidiMappings (MidiMappingList mappings)
{
    MidiMappingList merged;
    merged.reserve (mappings.size());
    for (auto& mapping : mappings)
        upsertMidiMapping (merged, std::move (mapping));
    return merged;
}

bool upsertMidiMapping (MidiMappingList& mappings, MidiMapping mapping)
{
    // Checked before anything is erased, so a rejected mapping displaces nothing.
    if (! mapping.isValid())
        return false;

    // One mapping can displace two. With controller 1 on pan and controller 2 on start, adding
    // controller 1 on start removes both and leaves a single entry.
    std::erase_if (mappings, [&mapping] (const MidiMapping& existing) { return existing.conflictsWith (mapping); });
    mappings.push_back (std::move (mapping));
    return true;
}

bool removeMidiMappingsForParameter (MidiMappingList& mappings, const MidiMappedParameter& parameter)
{
    // Labels play no part in the match, so the caller needs only the kind, its id and the
    // parameter id.
    const auto removed = std::erase_if (mappings, [&parameter] (const MidiMapping& existing)
                                        { return existing.parameter == parameter; });
    return removed > 0;
}

} // namespace qo::domain
