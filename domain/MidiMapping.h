#pragma once

#include "domain/PadTrackId.h"

#include <cstdint>
#include <string>
#include <vector>

/*
    MIDI-learn mappings: each ties one incoming MIDI control (a controller, the
    pressure of one note, channel pressure or the pitch wheel of one channel)
    to one parameter of a mixer channel, a pad, an insert or an instrument.

    Plain values on the message thread. The project's list keeps the invariant
    that every mapping is valid and that no control and no parameter is mapped
    twice; the three list operations below are the only ways into it.
    Mappings whose target has since disappeared stay; the code that applies
    mappings skips them.
*/
namespace qo::domain
{

/** The values are stored in project and preset files. */
enum class MidiMappingSourceKind : std::uint8_t
{
    controller = 0,
    pitchWheel = 1,
    channelPressure = 2,
    notePressure = 3,
};

struct MidiMappingSource
{
    MidiMappingSourceKind kind = MidiMappingSourceKind::controller;
    std::int32_t channel = 1;
    /** The controller or note number (0..127); 0 for the pitch wheel and channel pressure. */
    std::uint32_t number = 0;

    /** Channel 1..16 and a number that fits the kind; an unknown kind is never valid. */
    bool isValid() const noexcept;

    /** Same kind, channel and number. */
    bool operator== (const MidiMappingSource&) const noexcept = default;
};

/** The values are stored in project and preset files. currentPad and currentGroup
    follow the selection; the others name one fixed channel. */
enum class MidiMappingTargetKind : std::uint8_t
{
    pad = 0,
    group = 1,
    currentPad = 2,
    currentGroup = 3,
    audioTrack = 4,
    sendA = 5,
    sendB = 6,
    master = 7,
};

struct MidiMappedParameter
{
    MidiMappingTargetKind targetKind = MidiMappingTargetKind::pad;
    PadTrackId padTrackId;          // used by targetKind pad
    std::uint16_t groupId = 0;      // used by targetKind group
    std::uint64_t audioTrackId = 0; // used by targetKind audioTrack
    std::string parameterId;        // "mix.pan", "pad.start", "insert:<id>:param:<n>", ...
    std::string targetLabel;
    std::string parameterLabel;

    /** Non-empty parameter id and labels, a known kind, and the id its kind uses present. */
    bool isValid() const noexcept;

    /** Same kind and parameter id and, for the fixed pad, group and track kinds, the same
        id of that kind (a pad id by its text alone). Ids in fields the kind does not use
        are ignored; an unknown kind equals nothing. */
    bool operator== (const MidiMappedParameter& other) const noexcept;
};

struct MidiMapping
{
    MidiMappingSource source;
    MidiMappedParameter parameter;

    bool isValid() const noexcept { return source.isValid() && parameter.isValid(); }

    /** Uses the same control or drives the same parameter: the two cannot share a list. */
    bool conflictsWith (const MidiMapping& other) const noexcept;

    /** The same control and the same parameter, labels included. */
    bool operator== (const MidiMapping& other) const noexcept;
};

using MidiMappingList = std::vector<MidiMapping>;

/** The list built from `mappings` in order, skipping invalid ones; each mapping displaces
    every earlier one with the same source or parameter, so later mappings win. */
MidiMappingList mergeMidiMappings (MidiMappingList mappings);

/** False, with the list unchanged, for an invalid mapping. Otherwise removes every mapping
    that conflicts with it (the rest keep their order), appends it and answers true. */
bool upsertMidiMapping (MidiMappingList& mappings, MidiMapping mapping);

/** Removes every mapping of the parameter; true when one was removed. */
bool removeMidiMappingsForParameter (MidiMappingList& mappings, const MidiMappedParameter& parameter);

} // namespace qo::domain
